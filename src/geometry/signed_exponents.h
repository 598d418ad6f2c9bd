// Exponents written with their sign (the −1 of mm−1, the −5 of 10−5): a
// raised number with a sign set tight after a number, a unit or a variable
// belongs to that term, whatever fonts the two are set in.
#pragma once

#include <span>
#include <vector>

#include "content/records.h"

namespace zvk::geometry {

// The sign of an exponent: a minus, a hyphen standing for one, or a plus.
bool is_exponent_sign(char32_t c);

// The term that `scripts` are the signed exponent of, or empty. `scripts`
// are the glyphs of one group of scripts, `line` the body glyphs of the line
// they belong to (baseline `baseline`) in x order, `size` the glyph size
// the distances are measured in. The scripts read, left to right, as a sign
// and then digits, each glyph raised over the baseline; the line glyph
// nearest before them ends in a letter or a digit and abuts their first
// glyph (its right edge at most 0.2 sizes past that glyph's left edge and
// at most 0.12 sizes short of it). The term is that glyph with the glyphs of
// its font before it that abut one another and hold only letters and digits:
// the whole number or unit, never a piece of it.
std::vector<const Glyph*> signed_exponent_term(std::span<const Glyph* const> scripts,
                                               std::span<const Glyph* const> line, float baseline, float size);

}  // namespace zvk::geometry
