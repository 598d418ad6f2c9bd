// A font the fuzz targets set text in where no real CJK font is at hand: one
// glyph an em wide for every code point asked for, so that fitting and
// measuring run as they do with a subset font, without loading one.
#pragma once

#include <cstdint>
#include <span>

#include "font/subset_font.h"

namespace zvk::fuzz {

inline font::SubsetFont stand_in_font(std::span<const std::uint32_t> code_points) {
    font::SubsetFont font;
    font.font_bytes = "stand-in";
    font.units_per_em = 1000;
    std::uint16_t glyph = 1;
    for (const std::uint32_t c : code_points) font.glyphs[c] = {glyph++, 1000};
    return font;
}

}  // namespace zvk::fuzz
