// What tells a formula from prose that merely borrows a math font: a script
// hung on its line, an operator or relation, an italic letter standing for a
// variable. A segment whose formulas hold such a mark cannot go to the
// translator as plain text: the script would come back on the baseline and
// the signs and letters would be redrawn in a text font.
#pragma once

#include <span>

#include "content/records.h"
#include "geometry/glyph_runs.h"

namespace zvk::geometry {

// Some group of `groups` (ids among `glyphs`) holds a mark of mathematics:
//   a script   - a glyph at most 0.84 of the group's largest size, its
//                baseline at least 0.08 of that size off the group's body
//                baseline (the upper median of its glyphs at 0.85 of the
//                largest size and more);
//   an operator - a math-font glyph without ASCII letters or digits
//                (is_math_operator_glyph) that is no bracket or bar and no
//                list bullet other than a centred dot;
//   a variable - a math-font letter (Latin, Greek or mathematical
//                alphanumeric) that abuts at most one other such letter: a
//                run of three or more reads as a word set in that font; or
//                a variable of a text italic (find_italic_variables);
//   linked terms - a relation or operator of any font
//                (is_linking_relation_text) among two other glyphs with text.
// Groups of other glyphs (a word or a note marker set in a math font, the
// bars of a norm alone) hold none.
bool formula_groups_hold_math(std::span<const Glyph* const> glyphs, const FormulaGroups& groups);

}  // namespace zvk::geometry
