// A symbolic font whose Encoding dictionary names no base encoding: the codes
// its Differences leave alone mean what the embedded program's own encoding
// puts there, as a renderer draws them.
#include "font/simple_font.h"

#include <gtest/gtest.h>

#include "font/font_fixture.h"
#include "font/type1_builder.h"

namespace zvk::font {
namespace {

using test::FixtureObject;
using test::load_fixture_font;
using test::text_of;

// A symbol font's program (Type 1) that puts its copyright sign, under a
// catalogue name no glyph list knows, at the code of r, a bullet at the
// code of x and a radical at the code of V.
std::string pi_font_program() {
    test::ProgramSpec spec = test::radical_spec();
    spec.glyphs.push_back({"H23040", test::radical_charstring()});
    spec.glyphs.push_back({"bullet", test::radical_charstring()});
    spec.encoding = "dup 86 /radical put dup 114 /H23040 put dup 120 /bullet put";
    return test::type1_program(spec);
}

TEST(SimpleFontOwnEncoding, UnnamedBaseOfASymbolicFontIsTheProgramsEncoding) {
    const struct {
        const char* label;
        std::string encoding;
        int flags;
        std::vector<std::pair<std::uint8_t, std::optional<std::string>>> expected;
    } cases[] = {
        // r is not what the program draws at 114; its name has no text, so
        // the code has none. Differences still win; codes the program's
        // encoding leaves empty keep StandardEncoding's text.
        {"symbolic_differences_only", "/Encoding << /Differences [127 /mu 97 /B] >>", 4,
         {{114, std::nullopt}, {120, "\u2022"}, {127, "\u00B5"}, {97, "B"}, {65, "A"}, {86, "\u221A"}}},
        {"differences_name_the_code", "/Encoding << /Differences [114 /registered] >>", 4,
         {{114, "\u00AE"}, {120, "\u2022"}}},
        // A named base is the producer's word; a non-symbolic font's text
        // comes from StandardEncoding.
        {"base_encoding_named", "/Encoding << /BaseEncoding /StandardEncoding /Differences [127 /mu] >>", 4,
         {{114, "r"}, {120, "x"}, {86, "V"}}},
        {"nonsymbolic", "/Encoding << /Differences [127 /mu] >>", 32, {{114, "r"}, {120, "x"}}},
    };
    const std::string program = pi_font_program();
    for (const auto& c : cases) {
        std::map<std::uint32_t, FixtureObject> objects;
        objects[10] = {"<< /Type /Font /Subtype /Type1 /BaseFont /OICLJA+Universal-NewswithCommPi " + c.encoding +
                           " /FontDescriptor 11 0 R >>",
                       std::nullopt};
        objects[11] = {"<< /Type /FontDescriptor /Flags " + std::to_string(c.flags) + " /FontFile 12 0 R >>",
                       std::nullopt};
        objects[12] = {"<< >>", program};
        auto loaded = load_fixture_font(objects);
        for (const auto& [code, text] : c.expected) {
            EXPECT_EQ(text_of(loaded->font, code), text) << c.label << " code " << int(code);
        }
    }
}

}  // namespace
}  // namespace zvk::font
