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
// a unit of one line (glyphs off its baseline only as a formula's stacked
// parts: math-font glyphs or glyphs without letters, within 2 × size of it
// and between the line's first and last glyph), with 1 to 11 ASCII letters
// outside its placeholders (none at all in a unit with placeholders), whose line (the glyphs on its baseline that
// follow one another within 2 × size) holds math (math-font glyphs or
// relation and operator signs), and either is mostly math (4 such glyphs or
// more, at least twice its letters in text faces), or goes on in a displayed
// fraction (a numerator and a denominator that share some width, 0.6 to 0.9
// × size over and under its baseline, over its glyphs or up to 2 × size
// after them) -- neither for a unit with a formula placeholder -- or begins at
// least 2.5 × size right of the left edge
// of the paragraph lines of its column above or below it (lines of units of
// 20 letters or more overlapping it horizontally, within 8 × size
// vertically; with no such line near, this test does not hold). A display
// formula gathered into a unit with its placeholders is such a unit.
std::vector<std::size_t> display_formula_word_units(std::span<const Segment> units, std::span<const Glyph> glyphs);

}  // namespace zvk::geometry
