// Words of a display formula: an operator name set upright ("min", "max",
// "arg"), or a function name with its index ("f" with a lowered "comp"),
// stand in the formula's line, and segmentation gives them a segment of their
// own once the math glyphs around them are left out. Sent alone, a translator
// answers them in Chinese, which is then drawn inside the formula. They belong
// to the formula and stay as they are.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "content/records.h"
#include "segment/segmentation.h"

namespace zvk::geometry {

// The indices (ascending) of the units that are words of a display formula:
// a unit without a formula placeholder, of one line, with 1 to 11 ASCII
// letters, whose line (the glyphs on its baseline that follow one another
// within 1.5 × size) holds a math-font glyph or a relation or operator sign,
// and begins at least 2.5 × size right of the left edge of the paragraphs of
// its column above or below it (units of 20 letters or more overlapping the
// line horizontally, within 8 × size vertically). A unit with no such
// paragraph near it is not judged.
std::vector<std::size_t> display_formula_word_units(std::span<const Segment> units, std::span<const Glyph> glyphs);

}  // namespace zvk::geometry
