// Drop capitals: the first letter of a paragraph set several lines tall at
// its left, its baseline on one of the lower lines beside it. The walk puts
// it on the line whose baseline it shares, so that line reads "Tbicistronic"
// and the paragraph's first line lacks its letter; this pass gives the
// letter back to the paragraph's first line.
#pragma once

#include <vector>

#include "segment/text_line.h"

namespace zvk {

// A line's leftmost glyph (or a line of one glyph) that is one upper-case
// letter at least twice the size of the lines beside it, whose height
// reaches a line above its baseline (at least one size above it, at most
// the letter's size) that starts right of the letter, within two of that
// line's sizes: the letter goes to the highest such line, the paragraph's
// first, which takes it in origin-x order and its text and extents anew. A
// line left without glyphs goes.
void attach_drop_capitals(std::vector<TextLine>& lines);

}  // namespace zvk
