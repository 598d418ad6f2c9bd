#include <gtest/gtest.h>

#include "font/cff_bar_glyphs.h"
#include "font/cff_builder.h"

namespace zvk::font {
namespace {

using test::cs;

constexpr int kHstem = 1, kVmoveto = 4, kRlineto = 5, kHlineto = 6, kVlineto = 7, kRrcurveto = 8,
              kCallsubr = 10, kReturn = 11, kEndchar = 14, kHintmask = 19, kRmoveto = 21, kCallgsubr = 29;

const std::string kEndcharOp = cs({}, kEndchar);

// The en dash of a publisher's symbol font, as its program draws it: the
// width, a move to the lower right corner, then up, left and down.
const std::string kPublisherDash = cs({750, 700, 274}, kRmoveto) + cs({52, -650, -52}, kVlineto) + kEndcharOp;

struct BarCase {
    const char* label;
    std::string glyph;
    std::vector<std::string> local_subrs;
    std::vector<std::string> global_subrs;
    std::optional<GlyphBar> bar;  // in em
};

std::string one_glyph_cff(const BarCase& c, const std::string& top_dict_tail = "") {
    test::CffFont font;
    font.strings = {"g"};
    font.glyph_count = 2;
    font.charset_data = std::string(1, '\0') + test::cff_card16(391);
    font.char_strings = {kEndcharOp, c.glyph};
    font.local_subrs = c.local_subrs;
    font.global_subrs = c.global_subrs;
    font.top_dict_tail = top_dict_tail;
    return test::build_cff(font);
}

TEST(CffBarGlyphs, FindsGlyphsDrawnAsOneFlatRectangle) {
    const BarCase cases[] = {
        {"publisher_dash", kPublisherDash, {}, {}, GlyphBar{0.05, 0.274, 0.7, 0.326}},
        // Hints before the outline, and a hint mask whose byte must be
        // stepped over, not read as an operator.
        {"hinted_rlineto",
         cs({274, 52}, kHstem) + cs({}, kHintmask) + std::string(1, '\x80') + cs({50, 274}, kRmoveto) +
             cs({650, 0, 0, 52, -650, 0}, kRlineto) + kEndcharOp,
         {}, {}, GlyphBar{0.05, 0.274, 0.7, 0.326}},
        // The move in a global subroutine, the lines in a local one; each
        // index is stored less the bias of 107 of a short INDEX.
        {"through_subroutines", cs({-107}, kCallgsubr) + cs({-107}, kCallsubr) + kEndcharOp,
         {cs({500, 0, 0, 40, -500, 0}, kRlineto) + cs({}, kReturn)}, {cs({0, 250}, kRmoveto) + cs({}, kReturn)},
         GlyphBar{0.0, 0.25, 0.5, 0.29}},
        {"starts_with_vmoveto", cs({300}, kVmoveto) + cs({1000, 50, -1000}, kHlineto) + kEndcharOp, {}, {},
         GlyphBar{0.0, 0.3, 1.0, 0.35}},
        // Shapes that are not one flat filled rectangle.
        {"curve", cs({50, 274}, kRmoveto) + cs({100, 0, 100, 52, 0, 52}, kRrcurveto) + kEndcharOp, {}, {},
         std::nullopt},
        {"two_bars_equals_sign",
         cs({50, 200}, kRmoveto) + cs({650, 0, 0, 40, -650, 0}, kRlineto) + cs({0, 120}, kRmoveto) +
             cs({650, 0, 0, 40, -650, 0}, kRlineto) + kEndcharOp,
         {}, {}, std::nullopt},
        {"upright_stroke", cs({50, 0}, kRmoveto) + cs({60, 0, 0, 700, -60, 0}, kRlineto) + kEndcharOp, {}, {},
         std::nullopt},
        {"square", cs({50, 0}, kRmoveto) + cs({300, 0, 0, 200, -300, 0}, kRlineto) + kEndcharOp, {}, {},
         std::nullopt},
        {"l_shape_within_a_flat_box",
         cs({0, 0}, kRmoveto) + cs({600, 0, 0, 20, -500, 0, 0, 30, -100, 0}, kRlineto) + kEndcharOp, {}, {},
         std::nullopt},
        {"slanted_side", cs({0, 0}, kRmoveto) + cs({600, 0, 20, 50, -620, 0}, kRlineto) + kEndcharOp, {}, {},
         std::nullopt},
        {"no_endchar", cs({0, 0}, kRmoveto) + cs({600, 0, 0, 50, -600, 0}, kRlineto), {}, {}, std::nullopt},
        // An accented composite (seac): endchar with four operands.
        {"seac", cs({0, 0, 65, 194}, kEndchar), {}, {}, std::nullopt},
        {"arithmetic", cs({1, 2}, 0x0C00 | 10) + kPublisherDash, {}, {}, std::nullopt},
        {"missing_subroutine", cs({-107}, kCallsubr) + kEndcharOp, {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const ProgramGlyphs glyphs = read_cff_glyph_bars(one_glyph_cff(c));
        ASSERT_TRUE(glyphs.by_name.contains("g")) << c.label;
        const std::optional<GlyphBar>& bar = glyphs.by_name.at("g");
        ASSERT_EQ(bar.has_value(), c.bar.has_value()) << c.label;
        if (!bar) continue;
        EXPECT_NEAR(bar->x0, c.bar->x0, 1e-9) << c.label;
        EXPECT_NEAR(bar->y0, c.bar->y0, 1e-9) << c.label;
        EXPECT_NEAR(bar->x1, c.bar->x1, 1e-9) << c.label;
        EXPECT_NEAR(bar->y1, c.bar->y1, 1e-9) << c.label;
    }
}

struct OutlineBoxCase {
    const char* label;
    std::string glyph;
    std::optional<GlyphBar> box;  // in em
};

// Each curve operator steps through its control points and end in its own
// order; a step taken in the wrong order or missed moves the curve, and the
// box of its ink (the curve followed in short pieces, so a bulge stops short
// of its control points) comes out wrong on that side.
TEST(CffGlyphOutlines, BoxHoldsTheInkTheOutlineDraws) {
    constexpr int kVvcurveto = 26, kHhcurveto = 27, kVhcurveto = 30, kHvcurveto = 31, kRcurveline = 24,
                  kRlinecurve = 25;
    const OutlineBoxCase cases[] = {
        // A radical as TeX's symbol fonts draw it: down from its origin.
        {"hangs_below_the_baseline",
         cs({73, 40}, kRmoveto) + cs({-20, -300, 100, -500, 0, -200}, kRrcurveto) + cs({780, 0}, kRlineto) +
             kEndcharOp,
         GlyphBar{0.070695, -0.96, 0.933, 0.04}},
        {"lines_only", kPublisherDash, GlyphBar{0.05, 0.274, 0.7, 0.326}},
        {"rcurveline", cs({0, 0}, kRmoveto) + cs({10, 20, 30, 40, 50, 60, 70, -500}, kRcurveline) + kEndcharOp,
         GlyphBar{0.0, -0.38, 0.16, 0.12}},
        {"rlinecurve", cs({0, 0}, kRmoveto) + cs({0, -300, 10, 20, 30, 40, 50, 60}, kRlinecurve) + kEndcharOp,
         GlyphBar{0.0, -0.3, 0.09, 0.0}},
        // An odd operand first: the first curve starts across its run.
        {"vvcurveto_with_dx1", cs({0, 0}, kRmoveto) + cs({-40, 100, 20, 30, 200}, kVvcurveto) + kEndcharOp,
         GlyphBar{-0.025, 0.0, 0.0, 0.33}},
        {"hhcurveto_with_dy1", cs({0, 0}, kRmoveto) + cs({-70, 100, 20, 30, 200}, kHhcurveto) + kEndcharOp,
         GlyphBar{0.0, -0.04625, 0.32, 0.0}},
        // Two curves, the second turning the other way, the last ending
        // with the odd operand along the other axis.
        {"hvcurveto_alternates", cs({0, 0}, kRmoveto) + cs({100, 50, 50, 100, 100, -50, 50, -100, -30}, kHvcurveto) +
                                     kEndcharOp,
         GlyphBar{0.0, 0.0, 0.15, 0.277969}},
        {"vhcurveto_alternates", cs({0, 0}, kRmoveto) + cs({-100, 50, -50, 100, 100, 50, 50, -100}, kVhcurveto) +
                                     kEndcharOp,
         GlyphBar{0.0, -0.2, 0.3, 0.0}},
        {"flex", cs({0, 0}, kRmoveto) + cs({10, -5, 10, -5, 10, 0, 10, 5, 10, 5, 10, 0, 50}, 0x0C00 | 35) + kEndcharOp,
         GlyphBar{0.0, -0.01, 0.06, 0.0}},
        {"hflex", cs({0, 0}, kRmoveto) + cs({10, 10, -8, 10, 10, 10, 10}, 0x0C00 | 34) + kEndcharOp,
         GlyphBar{0.0, -0.008, 0.06, 0.0}},
        {"hflex1", cs({0, 0}, kRmoveto) + cs({10, 3, 10, 4, 10, 10, 10, -6, 10}, 0x0C00 | 36) + kEndcharOp,
         GlyphBar{0.0, 0.0, 0.06, 0.007}},
        {"flex1", cs({0, 0}, kRmoveto) + cs({10, -9, 10, -9, 10, 0, 10, 4, 10, 4, 10}, 0x0C00 | 37) + kEndcharOp,
         GlyphBar{0.0, -0.018, 0.06, 0.0}},
        // Nothing drawn, or an outline that cannot be followed.
        {"moves_alone", cs({0, 0}, kRmoveto) + cs({500, 500}, kRmoveto) + kEndcharOp, std::nullopt},
        {"seac", cs({0, 0, 65, 194}, kEndchar), std::nullopt},
        {"arithmetic", cs({1, 2}, 0x0C00 | 10) + kPublisherDash, std::nullopt},
        {"rrcurveto_short", cs({0, 0}, kRmoveto) + cs({1, 2, 3, 4, 5}, kRrcurveto) + kEndcharOp, std::nullopt},
    };
    for (const auto& c : cases) {
        const ProgramGlyphs glyphs = read_cff_glyph_bars(one_glyph_cff({c.label, c.glyph, {}, {}, std::nullopt}));
        const auto found = glyphs.boxes.find("g");
        ASSERT_EQ(found != glyphs.boxes.end(), c.box.has_value()) << c.label;
        if (!c.box) continue;
        EXPECT_NEAR(found->second.x0, c.box->x0, 1e-6) << c.label;
        EXPECT_NEAR(found->second.y0, c.box->y0, 1e-6) << c.label;
        EXPECT_NEAR(found->second.x1, c.box->x1, 1e-6) << c.label;
        EXPECT_NEAR(found->second.y1, c.box->y1, 1e-6) << c.label;
        // A curved outline is never a bar, whatever its box.
        if (c.glyph != kPublisherDash) {
            EXPECT_FALSE(glyphs.by_name.at("g").has_value()) << c.label;
        }
    }
}

TEST(CffBarGlyphs, MeasuresInEmThroughTheFontMatrix) {
    // FontMatrix [0.002 0 0 0.002 0 0]: a font of 500 units to the em.
    const std::string half = test::cff_bytes({30, 0x0A, 0x00, 0x2F});
    const std::string zero = test::cff_bytes({30, 0x0F});
    const std::string matrix = half + zero + zero + half + zero + zero + "\x0C\x07";
    const BarCase dash{"dash", kPublisherDash, {}, {}, std::nullopt};
    const ProgramGlyphs glyphs = read_cff_glyph_bars(one_glyph_cff(dash, matrix));
    ASSERT_TRUE(glyphs.by_name.at("g").has_value());
    EXPECT_NEAR(glyphs.by_name.at("g")->x1, 1.4, 1e-9);
    EXPECT_NEAR(glyphs.by_name.at("g")->y0, 0.548, 1e-9);
    EXPECT_EQ(dash_text_of_bar(*glyphs.by_name.at("g")), std::nullopt);  // too high for a dash now

    // A slanting matrix turns the rectangle: nothing is a bar.
    const std::string slant = test::cff_bytes({30, 0x0A, 0x00, 0x1F});
    const std::string slanted = half + zero + slant + half + zero + zero + "\x0C\x07";
    const ProgramGlyphs slanting = read_cff_glyph_bars(one_glyph_cff(dash, slanted));
    EXPECT_FALSE(slanting.by_name.contains("g") && slanting.by_name.at("g").has_value());
}

TEST(CffBarGlyphs, TellsSignsInEmThroughTheFontMatrix) {
    // Two bars 0.65 em long at 0.30 and 0.44 em: an equals sign in a font
    // of 1000 units to the em; in one of 500 units they stand at 0.60 and
    // 0.88 em, above the letters, and are no sign.
    const BarCase equals{"equals",
                         cs({50, 300}, kRmoveto) + cs({650, 0, 0, 20, -650, 0}, kRlineto) + cs({0, 120}, kRmoveto) +
                             cs({650, 0, 0, 20, -650, 0}, kRlineto) + kEndcharOp,
                         {}, {}, std::nullopt};
    const ProgramGlyphs thousand = read_cff_glyph_bars(one_glyph_cff(equals));
    ASSERT_TRUE(thousand.signs.contains("g"));
    EXPECT_EQ(thousand.signs.at("g"), "=");
    EXPECT_FALSE(thousand.by_name.at("g").has_value());  // two bars are no dash

    const std::string half = test::cff_bytes({30, 0x0A, 0x00, 0x2F});
    const std::string zero = test::cff_bytes({30, 0x0F});
    const std::string matrix = half + zero + zero + half + zero + zero + "\x0C\x07";
    EXPECT_FALSE(read_cff_glyph_bars(one_glyph_cff(equals, matrix)).signs.contains("g"));
}

TEST(CffBarGlyphs, CidKeyedOrBrokenProgramsGiveNothing) {
    const BarCase dash{"dash", kPublisherDash, {}, {}, std::nullopt};
    const std::string ros = test::cff_int(391) + test::cff_int(391) + test::cff_int(0) + "\x0C\x1E";
    EXPECT_TRUE(read_cff_glyph_bars(one_glyph_cff(dash, ros)).by_name.empty());
    const std::string program = one_glyph_cff(dash);
    EXPECT_TRUE(read_cff_glyph_bars(program.substr(0, 20)).by_name.empty());
}

TEST(CffBarGlyphs, ProgramEncodingNamesCodes) {
    test::CffFont font;
    font.strings = {"g"};
    font.glyph_count = 2;
    font.charset_data = std::string(1, '\0') + test::cff_card16(391);
    font.encoding_data = test::cff_bytes({0, 1, 0x65});
    font.char_strings = {kEndcharOp, kPublisherDash};
    const ProgramGlyphs glyphs = read_cff_glyph_bars(test::build_cff(font));
    EXPECT_EQ(glyphs.builtin_names[0x65], "g");
    EXPECT_EQ(glyphs.builtin_names[0x66], "");
}

TEST(CffBarGlyphs, DashByPlaceAndLength) {
    const struct {
        const char* label;
        GlyphBar bar;
        std::optional<std::string> text;
    } cases[] = {
        {"hyphen", {0.04, 0.2, 0.3, 0.26}, "-"},
        {"en_dash", {0.05, 0.274, 0.7, 0.326}, "\u2013"},
        {"em_dash", {0.0, 0.22, 1.0, 0.26}, "\u2014"},
        {"underscore_below_baseline", {0.0, -0.12, 0.5, -0.08}, std::nullopt},
        {"overline_at_cap_height", {0.0, 0.66, 0.5, 0.7}, std::nullopt},
        {"thick_block", {0.0, 0.1, 0.6, 0.4}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(dash_text_of_bar(c.bar), c.text) << c.label;
}

}  // namespace
}  // namespace zvk::font
