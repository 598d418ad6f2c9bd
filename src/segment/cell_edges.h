// The column edges of a table inside a glyph line. The cells of one table
// row stand on one baseline, often closer than a page's column gutter (a
// ruled table pads its cells by a point or two, a plain one by a little more
// than a word space), so the walk reads a row as one line that runs from
// cell to cell. What marks the cell's edge is the page, not the line: a
// vertical rule drawn through the gap, or the same left edge of text after a
// gap on row after row.
#pragma once

#include <span>
#include <vector>

#include "base/geometry.h"
#include "segment/line_runs.h"

namespace zvk {

// The boxes of a page's vertical rules: painted paths (or bar images) under
// 2 pt thick, at least 3 pt tall and three times as tall as thick.
std::vector<Box> vertical_rules_of(std::span<const Box> path_boxes);

// The sides two stroked boxes share, as rule boxes (the span between the
// two strokes, over the height both boxes cover): a form that draws each of
// its cells as a box of its own, the boxes side by side within a rule's
// thickness and at least 3 pt tall together. A lone box's sides are no
// edge of a cell inside a line: a frame around a paragraph or a page stands
// beside its lines, and the box around a word or a code span stands inside
// a sentence, which reads on across it. A box inside another (a field or a
// tick box in a cell) shares no side with it.
std::vector<Box> shared_box_sides(std::span<const Box> stroked_boxes);

// For each glyph line of one page (in reading order), the ascending x
// positions where it is cut at a table's column edge: the box left of the
// inked glyph that closes the gap. A gap is a column edge when
//  - one of `rules` (a vertical rule, or a side two stroked boxes share)
//    runs through it across the line's baseline band and the text after it
//    opens with a letter, or
//  - it is half a size wide or more and 2.5 times the word spaces on either
//    side of it, the text after it opens with a letter and starts at one x
//    (within half a point) on three or more rows near one another, rows
//    between them that have ink at that x ending the chain, and the rows are
//    no copies of one pattern (the second word after the gap starts at
//    other places). A list's label (a bullet, a number, a section number),
//    an equation's sign or a formula's side are no cell: the text before
//    such a gap that holds fewer than two letters or is a label, or text set
//    in a math face on either side, makes no candidate; neither do blanks
//    that fill the gap up to the text after it (code and plain-text tables
//    aligned with spaces). Columns of numbers are left to the table rules;
//  - a tick box stands in it: a square drawn as a path (one of
//    `path_boxes`, with a tick box's shape and place, tick_boxes.h) inside
//    the gap, or a box character between two glyphs of the line (then the
//    line is cut on both sides of it), the text after it opens with a letter
//    or is a form's line number, neither side is set in a math face, and no
//    bracket open before the box makes it a key inside a sentence.
std::vector<std::vector<float>> find_cell_edges(std::span<const GlyphRun> lines, std::span<const Box> rules,
                                                std::span<const Box> path_boxes);

// The runs of one line (each ordered by box left) cut before every glyph
// whose box left reaches one of the ascending `edges` past the glyph before
// it; runs no edge falls inside stay as they are.
std::vector<GlyphRun> cut_runs_at_cell_edges(std::vector<GlyphRun> runs, std::span<const float> edges);

}  // namespace zvk
