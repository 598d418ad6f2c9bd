// Whether the document sets a heading style centred, for a line whose own
// place cannot tell: a line that fills its column reads as flush left and as
// centred alike, and the other lines drawn in its font at its size decide.
#pragma once

#include "geometry/rewrite_lines.h"
#include "rewrite/placement/page_context.h"

namespace zvk::rewrite {

// The line opens in a bold face (a heading's), and more lines of the
// document in that font at that size (those of its first non-blank glyph,
// within 1 %), other than the line itself, stand centred in their columns
// than start at their column's left edge without filling it. Every page's
// boxes are read: ask only of lines that fill their column.
bool font_set_centred_elsewhere(PageContext& context, const geometry::RewriteLine& line);

}  // namespace zvk::rewrite
