// A bold run-in heading ("Definition 2.1.", "Proof:") translated and placed
// as a unit of its own ends up as a block apart from the paragraph it opens.
// After the paragraph refit this sets each such heading and its paragraph
// again as one text: after the heading on its line, or below it; when the
// paragraph's first line already stands beside the heading, only the heading
// is set again and that line closes up, with the redraws that travel on it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/placement/covering_font.h"
#include "rewrite/placement/glyph_shift.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// Rebuilds `runs`: the runs of every merged pair leave the list, the other
// runs keep their order and the merged texts' runs follow at the end. The dx
// of a redraw request on a closed-up line moves with it. Never fails; a pair
// that fails a test stays as placed; so does a paragraph that carries
// formulas placement set into its lines (a redraw request on its glyphs),
// unless only the heading is set again; and so does a pair whose heading
// carries a formula placement set into its own text (its slot would close
// over it). Nor is text beside the heading a body of it when it stands
// across a column gutter: a plain paragraph of the heading's own column,
// on the line under it, runs past the heading's end and stops short of that
// text. A paragraph placed over a page break
// is measured on the heading's page only: its runs there may close up
// beside the heading, but it is set again as a whole only when all of it
// lies on that page (else the next page's text would land on this one).
//
// `regions` are the document's drawn regions: a pair set in a cell that an
// upright rule closes on the right ends its lines a clearance before it,
// with no final mark hung onto it (rule_clearance.h).
void merge_run_in_headings(std::vector<TextRun>& runs, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index,
                           std::span<const FontEntry> fonts, std::vector<GlyphShift>& shifts,
                           std::span<const Region> regions = {});

// Two non-blank runs on one baseline (within 0.8), the right one starting
// more than 0.45 sizes beyond the left one's end: a line set in pieces.
bool has_side_by_side_runs(std::span<const TextRun* const> runs);

// The trimmed texts in the given order, blank ones passed over, with one
// space where an ASCII letter or digit meets another and the font maps the
// space; CJK text joins directly.
std::string join_run_texts(std::span<const TextRun* const> runs, const SubsetFont& font);

// One line of text as a run, its CJK gaps spread to `width` when `justify`
// holds and the line is nearly full.
struct JustifiedRunPlace {
    std::uint32_t page_index = 0;
    Color fill_color;
    float x = 0.0f;
    float baseline = 0.0f;
    float size = 0.0f;
    float skew = 0.0f;
    float width = 0.0f;
    std::string_view font_resource;
    bool justify = false;
    bool marks_hang = true;  // a final mark may hang past the width (justified, it does)
};
TextRun build_justified_text_run(const JustifiedRunPlace& place, std::string_view text, const SubsetFont& font,
                                 std::vector<std::uint32_t> source_glyph_ids);

// The glyphs the ids name, in the ids' order; ids the index lacks (or maps
// past the list) are passed over.
std::vector<const Glyph*> glyphs_for_ids(std::span<const std::uint32_t> ids, const geometry::GlyphIdIndex& index,
                                         std::span<const Glyph> glyphs);

}  // namespace zvk::rewrite
