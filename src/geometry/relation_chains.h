// Inline formulas set in the fonts of the text. TeX takes capital Greek,
// "=", "+", digits and brackets from the roman face and operator names
// (exp, log, sin) are roman too, so "Λ = 0" holds no math-font glyph and
// "t = 2ν" or "1 − exp(−3 log d₂)" only a few, each a formula of its own or
// none: sent as text, the letters come back as words and the signs between
// them are redrawn in the translation's font or lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "content/records.h"
#include "geometry/glyph_runs.h"

namespace zvk::geometry {

// Thresholds of relation chains that the other passes widening a line's
// formulas share. Distances are in multiples of the line's body size.
namespace relation_chains_thresholds {
// White between terms of one formula (multiples of the size): terms stand
// no more than 0.6 s apart; a relation between two formulas this close
// links them.
constexpr float kMaxTermGap = 0.6f;
}  // namespace relation_chains_thresholds

// Within one line, a run of glyphs linked by relations or operators (= < >
// ≤ ≥ ≈ ≠ ≡ ± × · / + − →, any font), whose operands are math-font glyphs,
// Greek letters of any font, digits, brackets, scripts, glyphs already in a
// formula, an operator name followed by its argument, or a one-letter word
// set against a variable (the d of dθ), and that holds some mark of math
// beyond digits and brackets, is one formula: the groups it touches merge
// with its other glyphs into one group. Words, "and/or", hyphens, dates and
// ranges part no formula and join none. `size` is the body size.
void join_relation_chains(std::span<const Glyph* const> glyphs, float size, FormulaGroups& groups);

// The trimmed text is one of the relations and operators that link the
// terms of such a run.
bool is_linking_relation_text(std::string_view text);

// The trimmed text is a relation proper (= < > ≤ ≥ ≈ ≠ ≡ ∼ →), no operator:
// the sign that parts a formula's sides.
bool is_relation_sign_text(std::string_view text);

// The groups at the indices `touched` and the glyphs `fresh` of no group
// become one group, put last; the others keep their order.
void join_formula_groups(FormulaGroups& groups, std::vector<std::size_t> touched, std::vector<std::uint32_t> fresh);

// A page's glyphs by the baseline cluster they stand on, left to right: a
// glyph within 0.35 × `size` of its cluster, a script of it (at most 0.84 ×
// `size`, 0.08 to 0.65 × `size` off it) or one that `grouped` says is in a
// formula. A glyph set over the line at full size stands on none.
std::map<float, std::vector<const Glyph*>> formula_lines(std::span<const Glyph* const> page, float size,
                                                         const std::function<bool(const Glyph&)>& grouped);

}  // namespace zvk::geometry
