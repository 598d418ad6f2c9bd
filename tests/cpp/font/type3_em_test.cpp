// The em of a Type3 font in text space: from its matrix where the glyph
// widths agree with it, from the widths where they put it far away (dvips's
// pixel fonts, a 1000-unit em under a matrix of a hundredth), and on the
// side of the baseline where the glyph procedures draw their ink.
#include "font/type3_em.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "font/font_fixture.h"

namespace zvk::font {
namespace {

using test::FixtureObject;
using test::load_fixture_font;

struct InkCase {
    const char* name;
    std::string procedure;
    std::optional<float> middle;
};

TEST(ProcedureInkMiddle, ReadsTheD1BoxThatOpensTheProcedure) {
    const InkCase cases[] = {
        {"dvips_letter_over_the_baseline", "17 0 1 0 15 13 d1\n0.01 0 0 0.01 0 0 cm", 6.5f},
        {"ink_drawn_below_the_origin", "66 0 2 -51 82 6 d1 q 80 0 0 57 2 -51 cm", -22.5f},
        {"comment_and_signed_numbers", "% glyph\n+5 0 -1.5 -.5 +4 2.5 d1", 1.0f},
        {"d0_has_no_box", "50 0 d0 0 0 10 10 re f", std::nullopt},
        {"five_numbers", "5 0 0 0 4 d1", std::nullopt},
        {"name_among_the_numbers", "5 0 0 /x 4 6 d1", std::nullopt},
        {"other_operator", "5 0 0 0 4 6 re", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const InkCase& c : cases) EXPECT_EQ(procedure_ink_middle(c.procedure), c.middle) << c.name;
}

// A Type3 font of the letters "aeinost" and the digits 0-9, their widths
// Times-Roman's scaled to `units_per_em` glyph units, each procedure a d1
// box from `ink_bottom` to `ink_top` (in em) and a filled rectangle.
std::map<std::uint32_t, FixtureObject> letter_font(const std::string& matrix, float units_per_em, float ink_bottom,
                                                   float ink_top, const std::string& letters = "aeinost0123456789") {
    // Times-Roman's widths of the letters and digits, in thousandths.
    const std::map<char, int> times = {{'a', 444}, {'e', 444}, {'i', 278}, {'n', 500}, {'o', 500},
                                       {'s', 389}, {'t', 278}, {'0', 500}, {'1', 500}, {'2', 500},
                                       {'3', 500}, {'4', 500}, {'5', 500}, {'6', 500}, {'7', 500},
                                       {'8', 500}, {'9', 500}};
    static const char* const digit_names[] = {"zero", "one", "two",   "three", "four",
                                              "five", "six", "seven", "eight", "nine"};
    std::map<std::uint32_t, FixtureObject> objects;
    std::string widths;
    std::string differences;
    std::string procs;
    std::uint32_t number = 20;
    for (int code = 48; code <= 122; ++code) {
        const char c = static_cast<char>(code);
        const bool shown = letters.find(c) != std::string::npos;
        const float w = shown ? std::round(times.at(c) / 1000.0f * units_per_em) : 0.0f;
        widths += std::to_string(static_cast<int>(w)) + " ";
        if (!shown) continue;
        const std::string name = c >= '0' && c <= '9' ? digit_names[c - '0'] : std::string(1, c);
        differences += std::to_string(code) + " /" + name + " ";
        procs += "/" + name + " " + std::to_string(number) + " 0 R ";
        const std::string width = std::to_string(static_cast<int>(w));
        objects[number++] = {"<< >>", width + " 0 0 " + std::to_string(ink_bottom * units_per_em) + " " + width +
                                          " " + std::to_string(ink_top * units_per_em) + " d1 0 0 1 1 re f"};
    }
    objects[10] = {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [" + matrix +
                       "] /FirstChar 48 /LastChar 122 /Widths [" + widths + "] /Encoding << /Differences [" +
                       differences + "] >> /CharProcs << " + procs + ">> >>",
                   std::nullopt};
    return objects;
}

// A colour-emoji face turned Type3 at 1/2048 under a mirrored matrix: d0
// procedures that draw an image from y = 512 down, so only the FontBBox
// says where the ink is.
std::map<std::uint32_t, FixtureObject> emoji_font(const std::string& font_box) {
    std::map<std::uint32_t, FixtureObject> objects;
    objects[10] = {"<< /Type /Font /Subtype /Type3 /FontBBox [" + font_box +
                       "] /FontMatrix [0.00048828125 0 0 -0.00048828125 0 0] /FirstChar 75 /LastChar 75 "
                       "/Widths [2555] /Encoding << /Differences [75 /g618] >> /CharProcs << /g618 20 0 R >> >>",
                   std::nullopt};
    objects[20] = {"<< >>", "2555 0 d0 2560 0 0 -2432 0 512 cm 0 0 1 1 re f"};
    return objects;
}

struct EmCase {
    const char* name;
    std::map<std::uint32_t, FixtureObject> objects;
    float em_height;  // expected, within 5 %
};

TEST(Type3EmHeight, IsTheMatrixEmUnlessTheWidthsPutItFarAway) {
    const EmCase cases[] = {
        // dvips at 300 dpi: pixels under [1 0 0 -1 0 0], an em of 41.5 of
        // them at ten points; letters drawn over the baseline, so the em
        // points down the mirrored text space.
        {"dvips_pixels_under_a_mirrored_matrix", letter_font("1 0 0 -1 0 0", 41.5f, 0.0f, 0.45f), -41.5f},
        {"thousand_unit_em_under_a_hundredth", letter_font("0.01 0 0 0.01 0 0", 1000.0f, 0.0f, 0.45f), 10.0f},
        // A PK font scaled to its size: the em is one unit of text space.
        {"pk_font_scaled_to_its_size", letter_font("0.011 0 0 0.011 0 0", 91.0f, 0.0f, 0.45f), 1.0f},
        // Mirrored and drawn below the origin: its glyphs stand upright.
        {"mirrored_matrix_ink_below_the_origin", letter_font("0.0116 0 0 -0.0116 0 0", 86.0f, -0.45f, 0.0f), 1.0f},
        {"mirrored_matrix_ink_above_the_origin", letter_font("0.001 0 0 -0.001 0 0", 1000.0f, 0.0f, 0.45f), -1.0f},
        // Too few letters and digits to compare: the median advance is
        // half an em.
        {"one_digit_too_few_to_compare_by_median_advance", letter_font("1 0 0 -1 0 0", 41.5f, 0.0f, 0.45f, "0"), -41.5f},
        // The matrix's own em stands when the widths come near it.
        {"default_matrix_thousand_units", letter_font("0.001 0 0 0.001 0 0", 1000.0f, 0.0f, 0.45f), 1.0f},
        {"twice_the_matrix_em_stays_with_the_matrix", letter_font("0.001 0 0 0.001 0 0", 2000.0f, 0.0f, 0.45f), 1.0f},
        {"d0_procedures_ink_below_by_the_font_box", emoji_font("0 508 2556 -1898"), 1.0f},
        {"d0_procedures_ink_above_by_the_font_box", emoji_font("0 -508 2556 1898"), -1.0f},
        {"not_a_type3_font",
         {{10, {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>", std::nullopt}}}, 1.0f},
    };
    for (const EmCase& c : cases) {
        auto loaded = load_fixture_font(c.objects);
        EXPECT_NEAR(loaded->font.em_height, c.em_height, std::fabs(c.em_height) * 0.05f) << c.name;
        EXPECT_NEAR(type3_em_height(loaded->font), c.em_height, std::fabs(c.em_height) * 0.05f) << c.name;
    }
}

}  // namespace
}  // namespace zvk::font
