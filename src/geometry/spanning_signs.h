// Tall signs of an inline fraction: TeX sets a fraction under a radical, or
// between big brackets, in running text with a sign of its extension font
// about two lines tall that maps to no text, drawn from an origin over the
// line down past the denominator. Such a sign is a glyph of the fraction it
// spans: it goes with it wherever the fraction goes.
#pragma once

#include <span>
#include <vector>

#include "content/records.h"

namespace zvk::geometry {

// A sign without text that can be drawn anew (is_redrawable_sign), a piece
// of a math extension font taller than one line (no carried sign) and at
// most 2.5 of its size tall: the \Big and \bigg forms of a radical or a
// bracket, not a display operator built up with its limits.
bool is_two_level_sign(const Glyph& sign);

// For a two-level sign, the glyphs with text among `glyphs` of the fraction
// it spans: glyphs of its page set at most 0.85 of its size, whose baselines
// lie within the sign's box, on one side of it (after it, as under a radical
// or an opening bracket, or before it, as before a closing one) from 0.1 of
// its size inside its edge to 1.5 sizes out (a denominator narrower than its
// numerator is centred under it), when some of them stand over the line the
// sign is seated on (seated_baseline) and some under it, by 0.08 of its size
// or more. The side after the sign is looked at first. Empty for any other
// sign, or when no such fraction stands beside it.
std::vector<const Glyph*> spanned_fraction(const Glyph& sign, std::span<const Glyph* const> glyphs);

}  // namespace zvk::geometry
