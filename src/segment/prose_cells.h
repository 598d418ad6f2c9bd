// Cells of running text inside a table that is kept. A table stays in its
// source language because its figures and short labels read the same in any
// language and would only be disturbed by a rewrite; but a column of notes or
// conclusions set as sentences wrapped within their cells is text a reader
// needs translated. Such cells are given back to translation, each one a
// paragraph of its own so that its translation stays in its cell; the
// numbers and labels of the same rows stay kept where they stand.
#pragma once

#include <vector>

#include "segment/segmentation.h"
#include "segment/text_line.h"

namespace zvk {

// On each page, the lines whose glyphs are all kept as "table" are read as
// columns (lines sharing a left edge, or hanging under the line above them
// in its column, as a bullet's text does, or standing at the left edge of
// such a hanging line above them) and each column as
// cells (a new cell where a row opens beside the line after a step wider
// than the column's line pitch; where its row holds more cells than the
// baseline above while the line does not run on from the one above it; or
// where its baseline holds two cells or more and no fewer than the one
// above, unless the line above ends on a broken word or a comma). A cell is
// given back when
//  - it reads as prose: six words or more, at least half of them starting
//    with a lower-case letter and at least half of them words of letters
//    alone (a column head, a name, a placeholder, a short label or a cell
//    of codes and operators is not);
//  - it opens a row: another kept line stands apart from it on its first
//    baseline (a text box of a figure has no row beside it);
//  - its column is one of sentences: half of its cells or more are such
//    cells, and two or more of them are a sentence wrapped over two lines
//    or more, most of their lines going on from the line above (a column
//    of one-line titles, or of labels stacked in a cell, is labels).
// A kept line that runs across the left edge of a column that three of its
// lines or more start at (a row whose cells stand closer than a gutter, read
// as one line) is cut there first, where the text at the edge follows a gap
// of half a size or more and twice the line's other word spaces, and no line
// between it and the column runs across the edge uncut; the cut stays only
// where one of its pieces is given back.
// Text kept as a figure's stays: a chart's labels and legends stack in
// columns too, with nothing to tell them from a table's cells.
// Its glyphs lose their "table" and "figure" records (other reasons stay),
// its lines get its number as their `cell` (1 for the first cell given
// back, and so on), its first line `cell_break_above` and its last
// `cell_break_below`.
void release_prose_cells(std::vector<TextLine>& lines, std::vector<SkippedGlyph>& skipped);

}  // namespace zvk
