// What a glyph's outline shows when it is a plain figure of bars, a
// filled triangle or one of the few symbols no letter or digit is ever
// drawn as ("=", "±", solid triangles, "†", "µ"). Some publishers' symbol
// fonts name such glyphs after the keys that type them, so the outline
// tells what the name does not.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "font/outline_pen.h"

namespace zvk::font {

// A box in em units (glyph space through the font matrix): x0 < x1, y0 < y1.
struct GlyphBar {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
};

// The box of every point the contours draw through; none when nothing is
// drawn (a space, or moves alone).
std::optional<GlyphBar> outline_box(const std::vector<OutlineContour>& contours);

// The box a contour fills: every straight edge (the closing one included)
// parallel to an axis, and its area that of its box, or, when some of its
// edges are curves (rounded ends), at least nine tenths of it. None for a
// contour that draws nothing.
std::optional<GlyphBar> filled_box(const OutlineContour& contour);

// The sign the contours (in em) draw: two flat bars of one length, one
// above the other, on the middle of the lower-case letters: "="; a plus
// with thin arms above a flat bar as wide as its arm: "±"; one filled
// triangle with a side parallel to an axis and its tip over that side's
// middle part: the solid triangle pointing the same way (U+25B6, U+25C0,
// U+25B2, U+25BC); one contour mirrored about an upright axis, a thin stem
// reaching below the baseline crossed by one bar nearer its top: "†"; one
// contour drawn as a u whose left stem alone goes on below the baseline:
// "µ" (U+00B5, as the glyph name mu reads). None for anything else.
std::optional<std::string> sign_of_outline(const std::vector<OutlineContour>& contours);

}  // namespace zvk::font
