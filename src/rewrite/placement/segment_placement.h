// Where the rewrite decides, segment by segment, whether a translation goes
// onto the page or the source text stays: joined pairs of lines first, page
// numbers near the page edges kept, the fitting engine, formulas moved into
// their slots, and a keep word on every glyph of a segment that is not placed.
#pragma once

#include <optional>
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

// What placing one item comes to from the document alone, once no joined
// pair took it: the runs of its fitted translation (with its formulas' moves)
// or the keep word of its glyphs.
struct SegmentFit {
    bool ready = false;                 // worked out; a default one never is
    std::vector<const Glyph*> segment;  // the glyphs it was worked out for
    std::string_view keep_word;         // empty when the translation is placed
    std::vector<TextRun> runs;
    std::vector<GlyphShift> moves;
    std::optional<BlockShift> column_push;  // a heading set over more lines than its source
};

// The items placed with one output font.
struct FitGroup {
    std::span<const AcceptedTranslation> items;
    const SubsetFont* font = nullptr;
    std::string_view font_resource;
    float skew = 0.0f;
};

// The fits of every item of `groups` (by group, by item), worked out at once
// on worker threads with the keep words as they are now. An item that
// placement passes over before fitting, or that a failed worker left, is not
// ready. Builds every page's boxes in `context` first.
std::vector<std::vector<SegmentFit>> prepare_segment_fits(std::span<const FitGroup> groups,
                                                          const CjkSizeLadder& ladder,
                                                          std::span<const TranslationRecord> records,
                                                          PageContext& context,
                                                          const geometry::GlyphIdIndex& glyph_index, bool overlay,
                                                          const GlyphReasons& keep_reasons,
                                                          const WrappedTocEntries& pairs);

// Places each item in order with one output font. A record that is the second
// line of an entry of `pairs` is passed over (its lead places the joined
// text); a display-formula glyph ("math-block") is left out of its segment,
// keeps that word and is never marked placed. A placed segment appends its
// runs and marks its glyphs placed; its formulas' moves are appended to
// `formula_moves` and their glyphs lose their keep words. A segment not
// placed gets a keep word on each of its glyphs. Every record index is below
// `records.size()` and every glyph id of a record is in `glyph_index`.
// `prepared`, where given, holds prepare_segment_fits' fits of these items
// in order; one is taken (moved out) where its segment is still the item's,
// with the same outcome as working it out here.
void place_translated_segment(std::span<const AcceptedTranslation> work_items, const SubsetFont& font,
                              std::string_view font_resource, const CjkSizeLadder& ladder, float skew,
                              std::span<const TranslationRecord> records, PageContext& context,
                              const geometry::GlyphIdIndex& glyph_index, bool overlay, GlyphIdSet& placed_glyph_ids,
                              std::vector<TextRun>& runs, GlyphReasons& keep_reasons,
                              const WrappedTocEntries& pairs, std::vector<BlockShift>& pair_shifts,
                              std::vector<GlyphShift>& formula_moves, std::span<SegmentFit> prepared = {},
                              std::vector<BlockShift>* column_pushes = nullptr);

}  // namespace zvk::rewrite
