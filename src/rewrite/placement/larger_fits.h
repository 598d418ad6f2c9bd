// Fits that take room their source did not hold (a paragraph running on
// into free room under it so that it keeps its size) are a first choice
// only: a segment whose larger fit a later step turns down is fitted again
// without it and keeps the ordinary, smaller fit instead of its English.
#pragma once

#include <span>

#include "content/records.h"

namespace zvk::rewrite {

// Whether the fits of one segment may take room beyond their source, and
// whether one of them did. It travels with the fit as an argument, so that
// one segment's choice never reaches another's, whatever thread fits it.
struct LargerFitChoice {
    bool allowed = true;  // read by the fits: they may take room beyond their source
    bool taken = false;   // set by a fit tried on the way that took such room
};

// Whether a paragraph of one line from `left` to `right` at baseline `y`
// (its size `size`) may run on onto a second line under it: a line at least
// eight sizes wide (a label or a numeral one or two characters wide would
// stand as a column of single characters), under other text of its page
// (the page's top line is its running head, no paragraph), and in no drawn
// area (an image, a filled or framed path) that reaches under it: the room
// under a line in a figure or a box is the figure's or the box's.
bool single_line_may_run_on(std::span<const Glyph* const> page_glyphs, std::span<const Region* const> page_regions,
                            float left, float right, float y, float size);

}  // namespace zvk::rewrite
