// Tables of words: rows of cells side by side whose columns line up from row
// to row, the cells holding labels and short sentences rather than figures.
// Read as prose, a column's cells would run together into one paragraph and
// its translation would no longer stand beside the cells of its rows; so
// each cell stays a paragraph of its own.
#pragma once

#include <vector>

#include "segment/text_line.h"

namespace zvk {

// On each page, rows of two cells or more (lines on one baseline, at least a
// size apart), each lining up with the row before (every cell in a column
// of that row: an edge within half a size, or overlapping half the
// narrower), with at most two rows of one line between them (a group's
// heading, a label run over two lines) over a column of the grid, make a
// grid once three such rows are linked. Columns of running text are none:
// a grid whose lines go on from the line above in their column (a small
// first letter, a hyphen before) more than one time in four, or with a
// column of lines that mostly fill its width (justified text), is left as
// it is. Each line of a grid gets `cell_break_above` unless it goes on with
// the cell above it in its column, and `cell_break_below` unless the line
// under it in its column goes on with it; captions are never grid lines.
void mark_text_grids(std::vector<TextLine>& lines);

}  // namespace zvk
