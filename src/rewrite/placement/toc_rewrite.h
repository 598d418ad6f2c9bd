// The contents pass of `save`: after every translation is placed, it settles
// the text-showing operations that draw more than a translated segment (a
// contents title with its leader dots and page number, a label beside
// translated words). Where the other glyphs cannot be drawn again the title
// keeps its source ("shared-operator"); otherwise page numbers, single
// glyphs and leader rows are redrawn in an output font, the leader laid out
// again between the translated title and its number.
#pragma once

#include <span>
#include <vector>

#include "content/records.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/placement/covering_font.h"
#include "rewrite/placement/operator_map.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// What the driver hands the pass. The sets of ids are read; `erased_ids`
// (glyphs whose operations will be blanked), `keep_reasons` and `runs` are
// what it changes. Every id in `operator_glyphs` and `co_drawn_ids` names a
// glyph of `glyphs` through `glyph_index`.
//   operator_glyphs - every operation with the ids of all glyphs it shows
//   co_drawn_ids    - glyphs shown by an operation of a translated segment
//                     without belonging to that segment
//   toc_numeral_ids - single-numeral contents glyphs next to a placed line
//                     whose source glyphs are erased
//   spared_ids      - glyphs that may vanish with an erased operation
//                     without being drawn again; disjoint from the other two
// A glyph id is pending while it is in `erased_ids` and has no keep reason.
// Not for overlay output, which blanks nothing: there the pass would drop
// translations and draw numbers and dots over their own source.
void rewrite_table_of_contents(const geometry::OperatorGlyphs& operator_glyphs, const GlyphIdSet& co_drawn_ids,
                               const GlyphIdSet& toc_numeral_ids, const GlyphIdSet& spared_ids,
                               GlyphIdSet& erased_ids, GlyphReasons& keep_reasons, std::vector<TextRun>& runs,
                               std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& glyph_index,
                               std::span<const FontEntry> font_entries, const OutputFontStyles& font_styles);

}  // namespace zvk::rewrite
