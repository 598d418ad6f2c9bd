// An output font and a one-page document for the fitting tests: ten CJK
// characters one em wide, a few Latin characters half an em wide, the space,
// U+3000 and the curly opening quote.
#pragma once

#include <cstdint>
#include <vector>

#include "content/records.h"
#include "font/subset_font.h"

namespace zvk::test {

inline constexpr char32_t kFittingCjk[] = {0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94,
                                           0x516D, 0x4E03, 0x516B, 0x4E5D, 0x5341};

// `cjk_units`: the advance of the CJK characters in font units (of 1000).
inline font::SubsetFont fitting_font(std::uint16_t cjk_units = 1000) {
    font::SubsetFont font;
    font.units_per_em = 1000;
    std::uint16_t id = 1;
    for (const char32_t c : kFittingCjk) font.glyphs[c] = {id++, cjk_units};
    for (const char32_t c : U"0123456789abcdefghij,.") font.glyphs[c] = {id++, 500};
    font.glyphs.erase(0);  // the terminator of the literal above
    font.glyphs[U' '] = {id++, 250};
    font.glyphs[0x3000] = {id++, 1000};
    font.glyphs[0x201C] = {id++, 500};
    font.glyphs[0xFF1A] = {id++, 1000};
    return font;
}

// A document of one letter page (index 0) holding the given glyphs.
inline ExtractedDocument one_page_document(std::vector<Glyph> glyphs) {
    ExtractedDocument document;
    PageInfo page;
    page.index = 0;
    page.media_box = {0, 0, 612, 792};
    document.pages.push_back(page);
    document.glyphs = std::move(glyphs);
    return document;
}

inline std::vector<const Glyph*> glyph_refs(const std::vector<Glyph>& glyphs) {
    std::vector<const Glyph*> out;
    for (const Glyph& g : glyphs) out.push_back(&g);
    return out;
}

}  // namespace zvk::test
