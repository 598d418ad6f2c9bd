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
    bool larger_fit = false;  // a fit tried took room below its source (larger_fits.h)
    // Formula pieces of the segment set apart from a placed translation
    // (set_apart_stray_formula_runs): they keep their source drawing.
    std::vector<const Glyph*> kept_apart;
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

// What placing the items of one output font reads.
struct SegmentPlacementInput {
    std::span<const AcceptedTranslation> work_items;  // the items, in the order they are placed
    const SubsetFont& font;                           // the output font they are set in
    std::string_view font_resource;                   // its resource name in the pages' resources
    const CjkSizeLadder& ladder;                      // the document's size ladder
    float skew = 0.0f;                                // the slant of the font's runs (a synthesized italic)
    std::span<const TranslationRecord> records;       // every record; an item names one by index
    PageContext& context;                             // the pages around the segments
    const geometry::GlyphIdIndex& glyph_index;        // glyph ids to their place in the document
    bool overlay = false;                             // the source stays drawn; the text goes between its lines
    const WrappedTocEntries& pairs;                   // joined pairs of contents lines, by lead record
    std::span<SegmentFit> prepared = {};              // prepare_segment_fits' fits of the items, or none
};

// Places each item of `input` in order with its output font. A record that is the second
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
// A heading set over more lines than its source appends the push of the
// text under it to `column_pushes`, where given; a joined pair appends its
// shifts to `pair_shifts`.
void place_translated_segment(const SegmentPlacementInput& input, GlyphIdSet& placed_glyph_ids,
                              std::vector<TextRun>& runs, GlyphReasons& keep_reasons,
                              std::vector<BlockShift>& pair_shifts, std::vector<GlyphShift>& formula_moves,
                              std::vector<BlockShift>* column_pushes = nullptr);

}  // namespace zvk::rewrite
