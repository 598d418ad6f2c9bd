// A big operator drawn from a math extension font that gives it no text (the
// sum or product of an inline formula, TeX's text-size form) is one formula
// with its limits and the terms set against it. Formula runs join glyphs
// with text only, and the sign, carried on its own, was drawn apart from the
// formula it sums over.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "content/records.h"

namespace zvk::geometry {

// For each carried sign of a math extension font in `groups` at body size
// (`size` the body size; a NaN or small size counts as 1) that stands over no
// body-size glyph with text on its line (an accent does): the groups holding
// a limit of it (a glyph of script size, 0.84 sizes or less, whose origin
// lies over the sign's width widened by 0.3 sizes on each side, within 0.7
// sizes of the sign's baseline), the group holding the body-size glyph that
// starts on its baseline (within 0.35 sizes) at most 0.55 sizes after the
// sign and its limits end, and the group holding the glyph (on the baseline
// or a script of it, within 0.65 sizes) that ends at most 0.55 sizes before
// the sign, all join the sign's group. A limit row that no group holds (the
// glyphs of script size on the limit's baseline, each within 0.3 sizes of
// the next) joins it too. Groups keep their order; those merged away go.
void join_operator_terms(std::vector<std::vector<std::uint32_t>>& groups, std::span<const Glyph* const> glyphs,
                         float size);

}  // namespace zvk::geometry
