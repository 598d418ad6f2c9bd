// Text set flush right with ragged left edges: which lines of a page form
// such a block, and which two of them go on as one paragraph.
#pragma once

#include <span>
#include <vector>

#include "segment/text_line.h"

namespace zvk {

// No left edge (within 3 pt) is shared by more than a third of `lefts`: the
// left edges of lines ending at one right edge, set flush right. A justified
// column shares its right edge too, but most of its lines start at one left
// edge, or at two where lines hang.
bool no_left_edge_shared_by_a_third(std::span<const float> lefts);

// Two lines of one page, one font and one size (within 0.05 s), both of a
// flush-right block (`ragged_left`), ending within 2 pt of each other: lines
// of one paragraph set ragged left, however far apart their left edges.
bool is_ragged_left_pair(const TextLine& prev, const TextLine& next);
// Marks the lines of flush-right blocks (`ragged_left`) of each page. A line
// is marked when three or more lines of its page at its size (within 0.2 s),
// at least 0.8 s wide and with no text right of them on their baseline, end
// within 2 pt of it, one of them at least 15 s wide, their left edges spread
// over more than 4 s, and no left edge (within 3 pt) shared by more than a
// third of them: a justified column shares its right edge too, but most of
// its lines start at one left edge, or at two where lines hang.
void mark_ragged_left_lines(std::vector<TextLine>& lines);

}  // namespace zvk
