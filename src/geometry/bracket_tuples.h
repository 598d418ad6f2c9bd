// Formulas whose punctuation is the text's: the commas of "(s1, s2)" and
// "f(label, wi, wj)", the "=" that ends a line after "C". Left out of the
// formula, such a sign goes to the translator as text, and a translation may
// change or drop the punctuation it is given, so the formula comes back
// with its comma turned into an ideograph or its "=" gone.
#pragma once

#include <span>

#include "content/records.h"
#include "geometry/glyph_runs.h"

namespace zvk::geometry {

// Within one line, an opening bracket ("(", "[", "{"), the terms inside it
// parted by commas or relations, and its closing bracket are one formula
// when every term is a formula term (glyphs already in a formula, math-font
// glyphs, Greek letters, digits, scripts, points and ellipses) and one of
// them is more than digits: "(1990, 2000)", "[3, 4]", "(Smith, 2000)" and
// "(see Table 2, p. 5)" stay the sentence's. A formula letter set against
// the bracket (the f of f(...)) joins it. A relation that ends a line right
// after a formula, or opens one right before a formula, belongs to that
// formula ("ΩCDM =" with its number on the next line). `size` is the body
// size.
void join_bracket_tuples(std::span<const Glyph* const> glyphs, float size, FormulaGroups& groups);

}  // namespace zvk::geometry
