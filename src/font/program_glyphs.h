// What each named glyph of an embedded font program draws, as far as the
// text and boxes of its glyphs need: its ink box, and whether it is a flat
// bar or a sign. Bare CFF and Type 1 programs are both read into it.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "font/outline_signs.h"

namespace zvk::font {

struct ProgramGlyphs {
    // Every named glyph of the program, with its bar when it is drawn as
    // exactly one contour filling a rectangle at least twice as wide as it
    // is high (filled_box: its ends may be rounded). A glyph whose
    // charstring could not be followed has none.
    std::map<std::string, std::optional<GlyphBar>> by_name;
    // The named glyphs whose outline is a sign (sign_of_outline), with it.
    std::map<std::string, std::string> signs;
    // The box, in em, that holds each named glyph's ink, for every glyph
    // whose charstring could be followed and that draws anything.
    std::map<std::string, GlyphBar> boxes;
    // The stem (stem_weight.h), in em, of each plain lower-case letter
    // whose charstring could be followed.
    std::map<std::string, double> stems;
    // The glyph name the program's own encoding gives each code (empty: none).
    std::array<std::string, 256> builtin_names;
};

// A font matrix that only scales glyph units up and shifts them; a matrix
// that turns or slants the glyphs would turn a bar too, and such a font is
// left alone.
bool is_upright_font_matrix(const std::array<double, 6>& matrix);

// Records the glyph `name`, with what its contours (in glyph units; none
// when its charstring could not be followed) draw through the upright
// `matrix`.
void add_program_glyph(ProgramGlyphs& glyphs, const std::string& name,
                       std::optional<std::vector<OutlineContour>> contours, const std::array<double, 6>& matrix);

}  // namespace zvk::font
