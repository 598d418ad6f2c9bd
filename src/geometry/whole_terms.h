// A formula token stands for whole terms of the line. When a formula ends
// inside a number ("73" of 73,367.57) or holds one bracket of a pair, the
// text sent to the translator carries the rest ("⟦5⟧,367.57", "(3⟦1⟧"):
// the number is split between the token and the sentence, and the lone
// bracket comes back moved, doubled or dropped.
#pragma once

#include <span>

#include "content/records.h"
#include "geometry/glyph_runs.h"

namespace zvk::geometry {

// Within one line, a number (its digits, groups of thousands after commas
// and decimals after a point) part of which is in a formula joins that
// formula whole. A bracket pair ("()", "[]", "{}") one half of which is in a
// formula, or whose halves are in two formulas, becomes one formula with what
// lies between when that is formula material (glyphs of formulas, math-font
// glyphs, Greek letters, digits, scripts, lone letters and signs); when a
// word of the sentence lies between, the formulas give their halves back.
// `size` is the body size.
void complete_formula_terms(std::span<const Glyph* const> glyphs, float size, FormulaGroups& groups);

}  // namespace zvk::geometry
