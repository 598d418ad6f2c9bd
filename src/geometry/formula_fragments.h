// Whether the glyphs of one segment are a piece of a formula rather than
// prose: a display equation's numerator, denominator or right-hand side cut
// off as a line of its own. Such a piece must keep its source drawing even
// where no glyph of it is set in a font that names itself a math font (Times
// italic variables, Greek from a Symbol clone).
#pragma once

#include <span>

#include "content/records.h"

namespace zvk::geometry {

// True when the glyphs hold no English word and at least one sign of
// mathematics. A word is a run of three or more ASCII letters (ligatures
// count as their letters) set next to each other in one font on one
// baseline, at 0.85 of the largest size or more, other than the usual
// operator names (log, max, sin, ...); letters from different fonts (an
// italic variable after a roman "ln") make separate words, and letters of a
// smaller script ("comp" in an index) make none. The signs: a glyph whose skip reason is "formula", a Greek letter,
// a mathematical operator, relation or arrow, = < > and the like, or an ASCII
// letter set in an italic font. Footnote markers are no sign.
bool reads_as_formula_fragment(std::span<const Glyph* const> glyphs);

}  // namespace zvk::geometry
