// Glyphs of a bare CFF program whose outline is one filled, axis-aligned
// rectangle lying flat (a dash), or a sign no letter or digit is drawn as,
// whatever the glyph is named. Some publishers' symbol fonts draw their
// dashes and signs under the names of the keys that type them (an en dash
// named "e", an equals sign named "onequarter"), so the outline tells what
// the name does not.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "font/program_glyphs.h"

namespace zvk::font {

// The glyphs of the program's first font (program_glyphs.h) and the names
// its own encoding gives. Empty for a CID-keyed program and for one whose structure cannot be
// followed.
ProgramGlyphs read_cff_glyph_bars(std::string_view program);

// The dash a bar draws, by its place and length: none unless it lies on the
// middle of the lower-case letters (its centre 0.1 to 0.5 em above the
// baseline, at most 0.15 em thick); then a hyphen up to 0.4 em long, an em
// dash from 0.8 em, an en dash between.
std::optional<std::string> dash_text_of_bar(const GlyphBar& bar);

}  // namespace zvk::font
