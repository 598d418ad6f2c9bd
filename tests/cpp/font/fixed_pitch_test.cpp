#include "font/fixed_pitch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/font_fixture.h"

namespace zvk::font {
namespace {

using test::load_fixture_font;

// Times-Roman's widths of a to z.
const std::vector<int> kTimesLower = {444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500, 278, 778,
                                      500, 500, 500, 500, 333, 389, 278, 500, 500, 722, 500, 500, 444};

// /Widths from 'a' (97) for the letters of `letters`, 0 (unused) elsewhere.
std::string widths_for(const std::string& letters, const std::vector<int>& lower) {
    std::string out = "/FirstChar 97 /LastChar 122 /Widths [";
    for (char c = 'a'; c <= 'z'; ++c) {
        const bool used = letters.find(c) != std::string::npos;
        out += std::to_string(used ? lower[static_cast<std::size_t>(c - 'a')] : 0) + " ";
    }
    return out + "]";
}

std::vector<int> all_width(int w) { return std::vector<int>(26, w); }

// /Widths from '0' (48) to 'z': `others` for the codes that are no letters,
// `letters` for the letters.
std::string widths_with_others(int others, int letters) {
    std::string out = "/FirstChar 48 /LastChar 122 /Widths [";
    for (int c = 48; c <= 122; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        out += std::to_string(letter ? letters : others) + " ";
    }
    return out + "]";
}

std::string simple_font(const std::string& widths) {
    return "<< /Type /Font /Subtype /TrueType /BaseFont /BookMasterGothic /Encoding /WinAnsiEncoding " +
           widths + " /FontDescriptor 11 0 R >>";
}

std::string descriptor(int flags) {
    return "<< /Type /FontDescriptor /FontName /BookMasterGothic /Flags " + std::to_string(flags) + " >>";
}

TEST(FixedPitch, SimpleFontsByFlagAndWidths) {
    const std::string all = "abcdefghijklmnopqrstuvwxyz";
    struct Case {
        const char* label;
        std::string widths;
        int flags;
        bool fixed;
    } cases[] = {
        {"flag_and_equal_widths", widths_for(all, all_width(600)), 33, true},
        {"equal_widths_without_the_flag", widths_for(all, all_width(600)), 32, true},
        {"flag_without_widths", "/MissingWidth 600", 33, true},
        // A listing's few letters: a narrow 'i' as wide as the others.
        {"listing_letters_with_a_narrow_one", widths_for("selctifrom", all_width(500)), 32, true},
        {"proportional_widths_without_the_flag", widths_for(all, kTimesLower), 32, false},
        // Widths that differ overrule a flag set by mistake.
        {"flag_contradicted_by_widths", widths_for(all, kTimesLower), 33, false},
        // "bound" in Times: five letters of one width, none narrow or wide.
        {"one_word_of_regular_letters_in_times", widths_for("bound", kTimesLower), 32, false},
        {"too_few_letters", widths_for("ion", all_width(600)), 32, false},
        {"no_letters_no_flag", "/MissingWidth 600", 32, false},
        {"digits_and_signs_as_wide_as_the_letters", widths_with_others(600, 600), 32, true},
        // A symbol font whose unused codes carry one filler width and read as
        // letters, while its drawn signs have widths of their own.
        {"symbol_font_with_filler_widths_for_its_letter_codes", widths_with_others(1000, 333), 4, false},
    };
    for (const auto& c : cases) {
        auto loaded = load_fixture_font({{10, {simple_font(c.widths), std::nullopt}},
                                         {11, {descriptor(c.flags), std::nullopt}}});
        EXPECT_EQ(loaded->font.fixed_pitch, c.fixed) << c.label;
    }
}

TEST(FixedPitch, TypeZeroFontsReadTheirWidthsUnderIdentity) {
    // CIDs 0x41..0x5A and 0x61..0x7A are the letters.
    const std::string to_unicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
        "2 beginbfrange <0041> <005A> <0041> <0061> <007A> <0061> endbfrange\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    struct Case {
        const char* label;
        std::string encoding;
        std::string w;
        int flags;
        bool fixed;
    } cases[] = {
        {"equal_widths_under_identity", "/Identity-H", "[65 90 600 97 122 600]", 32, true},
        {"varied_widths_under_identity", "/Identity-H", "[65 90 600 97 [444 500 444 500 444 333] 103 122 500]", 32,
         false},
        {"flag_under_identity", "/Identity-H", "[97 122 500]", 33, true},
        // Codes that are not CIDs leave only the flag to go by.
        {"equal_widths_under_a_predefined_cmap", "/UniGB-UCS2-H", "[65 90 600 97 122 600]", 32, false},
    };
    for (const auto& c : cases) {
        auto loaded = load_fixture_font({
            {10, {"<< /Type /Font /Subtype /Type0 /BaseFont /BookMasterGothic /Encoding " + c.encoding +
                      " /DescendantFonts [12 0 R] /ToUnicode 13 0 R >>",
                  std::nullopt}},
            {11, {descriptor(c.flags), std::nullopt}},
            {12, {"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /BookMasterGothic /W " + c.w +
                      " /FontDescriptor 11 0 R >>",
                  std::nullopt}},
            {13, {"<< >>", to_unicode}},
        });
        EXPECT_EQ(loaded->font.fixed_pitch, c.fixed) << c.label;
    }
}

}  // namespace
}  // namespace zvk::font
