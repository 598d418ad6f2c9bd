// The text of a symbol font's codes is a guess unless the file's own map
// gives it: such glyphs are drawn from their own font, never re-set by it.
#include "font/symbol_fonts.h"

#include <gtest/gtest.h>

#include "font/decode.h"
#include "font/font_fixture.h"

namespace zvk::font {
namespace {

using test::FixtureObject;
using test::load_fixture_font;

TEST(SymbolFontName, NamesFontsOfSigns) {
    const std::pair<const char*, bool> cases[] = {
        {"Symbol", true},
        {"ABCDEF+SymbolMT", true},
        {"ABCDEF+AdvPSymbol", true},
        {"MT-Extra", true},
        {"MTExtra", true},
        {"Wingdings-Regular", true},
        {"ZapfDingbats", true},
        {"symbol", true},
        // Text fonts, and TeX's math fonts, whose names read right.
        {"ABCDEF+CMSY10", false},
        {"CMEX10", false},
        {"ABCDEF+MSAM10", false},
        {"Times-Roman", false},
        {"ABCDEF+CMR10", false},
        {"ABCDEF+CMMI10", false},
        {"Helvetica", false},
        {"", false},
    };
    for (const auto& [name, symbol] : cases) EXPECT_EQ(is_symbol_font_name(name), symbol) << name;
}

std::string to_unicode_of(const std::string& code, const std::string& text) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
           "1 begincodespacerange <00> <FF> endcodespacerange\n"
           "1 beginbfchar <" + code + "> <" + text + "> endbfchar\n"
           "endcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// Glyphs of a symbol font without a ToUnicode entry carry a guessed text;
// a text font marked symbolic (as pdfTeX marks every font it embeds) and a
// code the map gives keep theirs; a blank text draws nothing to misread,
// an ASCII sign at its own code (Symbol's = < +) is that sign, and a
// bullet opens a list item whatever font draws it.
TEST(SymbolFontText, UntrustedWithoutTheFilesOwnMap) {
    struct Case {
        const char* label;
        std::string font;
        std::optional<std::string> to_unicode;
        std::vector<std::pair<std::uint8_t, bool>> untrusted;
    };
    const std::string descriptor = " /FontDescriptor 11 0 R";
    const Case cases[] = {
        {"standard_symbol", "/Subtype /Type1 /BaseFont /Symbol", std::nullopt,
         {{0x44, true}, {0xB1, true}, {0x30, true}, {0x61, true}, {0x20, false}, {0x2B, false}, {0x3D, false},
          {0x3C, false}, {0xB7, false}}},
        {"symbol_with_a_map", "/Subtype /Type1 /BaseFont /Symbol /ToUnicode 14 0 R", to_unicode_of("44", "0394"),
         {{0x44, false}, {0xB1, true}}},
        {"mt_extra_by_its_own_encoding", "/Subtype /TrueType /BaseFont /MTExtra /Encoding /WinAnsiEncoding" + descriptor,
         std::nullopt, {{0x4E, true}}},
        {"tex_symbols_by_name",
         "/Subtype /Type1 /BaseFont /ABCDEF+CMSY10 /Encoding << /Differences [6 /plusminus 49 /infinity] >>" +
             descriptor,
         std::nullopt, {{0x06, false}, {0x31, false}}},
        {"text_font_marked_symbolic", "/Subtype /Type1 /BaseFont /ABCDEF+CMR10" + descriptor, std::nullopt,
         {{0x43, false}, {0x31, false}}},
        {"truetype_text_font", "/Subtype /TrueType /BaseFont /Arial", std::nullopt, {{0x2B, false}}},
        {"truetype_symbol", "/Subtype /TrueType /BaseFont /ABCDEF+Wingdings /Encoding /WinAnsiEncoding" + descriptor,
         std::nullopt,
         {{0x6C, true}}},
    };
    for (const auto& c : cases) {
        std::map<std::uint32_t, FixtureObject> objects;
        objects[10] = {"<< /Type /Font " + c.font + " >>", std::nullopt};
        objects[11] = {"<< /Type /FontDescriptor /Flags 4 >>", std::nullopt};
        if (c.to_unicode) objects[14] = {"<< >>", *c.to_unicode};
        auto loaded = load_fixture_font(objects);
        for (const auto& [code, untrusted] : c.untrusted) {
            const DecodedChar decoded = decode_char_code(loaded->font, code, std::string(1, static_cast<char>(code)));
            EXPECT_EQ(decoded.text_untrusted, untrusted) << c.label << " code " << int(code);
        }
    }
}

}  // namespace
}  // namespace zvk::font
