// Math fonts told by how their glyphs are used, not by their names. Old TeX
// papers made with dvips embed bitmap (Type 3) fonts with no name at all: the
// reader calls them by their resource names ("F1", "Fa", "R293"), which say
// nothing, so the name tests of math_glyphs.h and the formula classes never
// see their formulas and the math italic's letters go out as words. The
// math italic shows itself by its use: its letters stand alone (a variable
// "n", "k_1") where a text face sets words.
#pragma once

#include <span>

#include "content/records.h"

namespace zvk {

// Sets Glyph::math_font on every glyph of a nameless font (its name is its
// resource name: the font dictionary named none) whose letters mostly stand
// alone: of its glyphs with one ASCII letter as text, at least 8, and at
// least 0.3 of them, stand in a run of one glyph, where a run is the glyphs
// of one font drawn one after the other on one baseline (within 0.2 of the
// size), each starting within -0.15 to 0.2 of the size of where the one
// before it ended. Prose in such a font (the body text of those papers)
// sets its letters in words and keeps its flag off.
void mark_math_usage_fonts(std::span<Glyph> glyphs);

}  // namespace zvk
