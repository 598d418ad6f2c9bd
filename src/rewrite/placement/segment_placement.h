// Where the rewrite decides, segment by segment, whether a translation goes
// onto the page or the source text stays: joined pairs of lines first, page
// numbers near the page edges kept, the fitting engine, formulas moved into
// their slots, and a keep word on every glyph of a segment that is not placed.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "layout/size_ladder.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/placement/block_shift.h"
#include "rewrite/placement/glyph_shift.h"
#include "rewrite/placement/operator_map.h"
#include "rewrite/placement/page_context.h"
#include "rewrite/placement/segment_keep_reasons.h"
#include "rewrite/placement/text_run.h"
#include "rewrite/placement/translation_acceptance.h"
#include "rewrite/placement/wrapped_toc_entries.h"
#include "translate/outcome.h"

namespace zvk::rewrite {

// Places each item in order with one output font. A record that is the second
// line of an entry of `pairs` is passed over (its lead places the joined
// text); a display-formula glyph ("math-block") is left out of its segment,
// keeps that word and is never marked placed. A placed segment appends its
// runs and marks its glyphs placed; its formulas' moves are appended to
// `formula_moves` and their glyphs lose their keep words. A segment not
// placed gets a keep word on each of its glyphs. Every record index is below
// `records.size()` and every glyph id of a record is in `glyph_index`.
void place_translated_segment(std::span<const AcceptedTranslation> work_items, const SubsetFont& font,
                              std::string_view font_resource, const CjkSizeLadder& ladder, float skew,
                              std::span<const TranslationRecord> records, PageContext& context,
                              const geometry::GlyphIdIndex& glyph_index, bool overlay, GlyphIdSet& placed_glyph_ids,
                              std::vector<TextRun>& runs, GlyphReasons& keep_reasons,
                              const WrappedTocEntries& pairs, std::vector<BlockShift>& pair_shifts,
                              std::vector<GlyphShift>& formula_moves);

}  // namespace zvk::rewrite
