// What the fuzz targets that rewrite whole pages share: the check that ends
// a run on a broken promise, and a stand-in font.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "font/subset_font.h"

// Ends the run, naming the line and the condition, when `condition` fails:
// libFuzzer keeps the input that did it.
#define require(condition)                                                               \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition); \
            std::abort();                                                                \
        }                                                                                \
    } while (false)

namespace zvk::fuzz {

// A font to set text in where no real CJK font is at hand: one glyph an em
// wide for every code point asked for, so that fitting and measuring run as
// they do with a subset font, without loading one.
inline font::SubsetFont stand_in_font(std::span<const std::uint32_t> code_points) {
    font::SubsetFont font;
    font.font_bytes = "stand-in";
    font.units_per_em = 1000;
    std::uint16_t glyph = 1;
    for (const std::uint32_t c : code_points) font.glyphs[c] = {glyph++, 1000};
    return font;
}

}  // namespace zvk::fuzz
