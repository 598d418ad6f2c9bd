// Glyphs of a bare CFF program whose outline is one filled, axis-aligned
// rectangle lying flat (a dash), or a sign no letter or digit is drawn as,
// whatever the glyph is named. Some publishers' symbol fonts draw their
// dashes and signs under the names of the keys that type them (an en dash
// named "e", an equals sign named "onequarter"), so the outline tells what
// the name does not.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "font/outline_signs.h"

namespace zvk::font {

struct CffGlyphBars {
    // Every named glyph of the program's first font, with its bar when it is
    // drawn as exactly one contour filling a rectangle at least twice as
    // wide as it is high (filled_box: its ends may be rounded). A glyph whose
    // charstring uses flex, arithmetic, a seac accent or a subroutine it
    // cannot reach has none.
    std::map<std::string, std::optional<GlyphBar>> by_name;
    // The named glyphs whose outline is a sign (sign_of_outline), with it.
    std::map<std::string, std::string> signs;
    // The box, in em, that holds each named glyph's ink, for every glyph
    // whose charstring could be followed and that draws anything.
    std::map<std::string, GlyphBar> boxes;
    // The glyph name the program's own encoding gives each code (empty: none).
    std::array<std::string, 256> builtin_names;
};

// Empty for a CID-keyed program and for one whose structure cannot be
// followed.
CffGlyphBars read_cff_glyph_bars(std::string_view program);

// The dash a bar draws, by its place and length: none unless it lies on the
// middle of the lower-case letters (its centre 0.1 to 0.5 em above the
// baseline, at most 0.15 em thick); then a hyphen up to 0.4 em long, an em
// dash from 0.8 em, an en dash between.
std::optional<std::string> dash_text_of_bar(const GlyphBar& bar);

}  // namespace zvk::font
