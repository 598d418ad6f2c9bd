/*
 * Tests for choosing a covering font for a glyph and for building text runs from one glyph or a
 * group of glyphs. SelectCoveringFont checks which entry is picked: the best style score, with
 * ties going to the earlier entry, among entries whose mapping covers the trimmed text. It also
 * checks the slant the choice carries. BuildTextRunForGlyph and BuildTextRunForGlyphs check the
 * run's text, size, position, colour and ids, and the cases where no run is built.
 */
#include "rewrite/placement/covering_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "toc_fixture.h"

namespace zvk::rewrite {
namespace {

using test::font_mapping;
using test::glyph_at;

// Shared NaN used as a glyph size and as a right edge, to check that both fall back to a defined
// value.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(SelectCoveringFont, StyleScoresAndSlant) {
    // Loaded for (serif, bold, italic) = (1,0,0), (0,1,0), (1,0,1); a serif
    // italic glyph scores 5, 0 and 7 against them.
    const std::vector<FontEntry> all = {
        {"ZVK0", font_mapping("7")}, {"ZVK1", font_mapping("7")}, {"ZVK2", font_mapping("7")}};
    const OutputFontStyles styles = {{"ZVK0", kFontStyleSerif},
                                     {"ZVK1", kFontStyleBold},
                                     {"ZVK2", kFontStyleSerif | kFontStyleItalic}};
    Glyph italic = glyph_at(0, "7", 100, 5, 500, 1);
    italic.font_name = "Times-Italic";
    // The scores in the comment above assume this serif-italic reading of the name, so the test
    // stops here if the classification differs.
    ASSERT_EQ(classify_font_name(italic.font_name), kFontStyleSerif | kFontStyleItalic);
    struct Case {
        const char* name;
        std::vector<FontEntry> entries;
        const char* chosen;
        float slant;
    };
    // Each case narrows or reorders the entries; with equal scores the earlier entry wins, and an
    // entry whose mapping lacks "7" is skipped even when listed first.
    const std::vector<Case> cases = {
        {"score 7 beats 5 and 0; loaded for italics: slanted", all, "ZVK2", 0.25f},
        {"score 5 beats 0; italic glyph, entry not bold: slanted", {all[0], all[1]}, "ZVK0", 0.25f},
        {"only the bold entry: not slanted", {all[1]}, "ZVK1", 0.0f},
        {"equal scores: the earlier entry", {all[0], {"ZVK3", font_mapping("7")}}, "ZVK0", 0.25f},
        {"an entry that does not map the text is passed over", {{"ZVK9", font_mapping("8")}, all[1]}, "ZVK1", 0.0f},
    };
    // A copy of the styles map that leaves out the ZVK3 and ZVK9 resource names.
    OutputFontStyles with_unnamed = styles;  // ZVK3 and ZVK9 are not in it: serif, upright, regular
    for (const Case& c : cases) {
        // Every case must find a font, since each list holds at least one entry mapping "7".
        const auto choice = select_covering_font(italic, c.entries, with_unnamed);
        ASSERT_TRUE(choice) << c.name;
        EXPECT_EQ(choice->resource_name, c.chosen) << c.name;
        EXPECT_EQ(choice->slant, c.slant) << c.name;
    }
    // An upright glyph is never slanted by a regular entry.
    EXPECT_EQ(select_covering_font(glyph_at(1, "7", 0, 5, 0, 1), all, styles)->slant, 0.0f);
}

// Coverage checks: outer white space is trimmed before lookup, inner white space must be mapped,
// and blank or empty text is never covered.
TEST(SelectCoveringFont, CoverTest) {
    const std::vector<FontEntry> digits = {{"ZVKF", font_mapping("12")}};
    const std::vector<FontEntry> with_space = {{"ZVKF", font_mapping("1 2")}};
    struct Case {
        const char* name;
        const char* text;
        const std::vector<FontEntry>& entries;
        bool covered;
    };
    const std::vector<Case> cases = {
        {"outer white space is trimmed", " 1 ", digits, true},
        {"inner white space must be mapped", "1 2", digits, false},
        {"mapped inner space", "1 2", with_space, true},
        {"blank text is covered by nothing", " ", with_space, false},
        {"empty text", "", digits, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(select_covering_font(glyph_at(0, c.text, 0, 5, 0, 1), c.entries, {}).has_value(), c.covered)
            << c.name;
    }
    // An entry with an empty mapping covers nothing, so no font is chosen.
    EXPECT_FALSE(select_covering_font(glyph_at(0, "1", 0, 5, 0, 1), std::vector<FontEntry>{{"E", {}}}, {}));
}

// The fixture font maps "1", "2" and the space; "3" is unmapped.
TEST(BuildTextRunForGlyph, InPlaceAtTheGlyphSize) {
    const font::SubsetFont font = font_mapping("12 ");
    struct Case {
        const char* name;
        const char* text;
        float size;
        bool built;
        const char* run_text;
        float run_size;
    };
    const std::vector<Case> cases = {
        {"ordinary", "1", 12.0f, true, "1", 12.0f},
        {"white space taken out of the text", " 1 2", 10.0f, true, "12", 10.0f},
        {"size below 1 becomes 1", "2", 0.5f, true, "2", 1.0f},
        {"NaN size becomes 1", "2", kNaN, true, "2", 1.0f},
        {"blank glyph", "  ", 10.0f, false, "", 0},
        {"character the font lacks", "3", 10.0f, false, "", 0},
    };
    for (const Case& c : cases) {
        // Every glyph shares id 42, x 310.5 and baseline 480.25; only the text and size change, so
        // the later checks on position and ids hold in every built case.
        Glyph g = glyph_at(42, c.text, 310.5f, 5, 480.25f, 1, c.size);
        g.fill_color = Color{ColorSpace::DeviceRGB, {1, 0, 0}};
        const auto run = build_text_run_for_glyph(g, font, "ZVK3", 0.25f);
        ASSERT_EQ(run.has_value(), c.built) << c.name;
        if (!run) continue;
        EXPECT_EQ(run->text, c.run_text) << c.name;
        EXPECT_EQ(run->font_size, c.run_size) << c.name;
        EXPECT_EQ(run->x, 310.5f) << c.name;
        EXPECT_EQ(run->baseline, 480.25f) << c.name;
        EXPECT_EQ(run->skew, 0.25f) << c.name;
        EXPECT_EQ(run->font_resource, "ZVK3") << c.name;
        EXPECT_EQ(run->source_glyph_ids, std::vector<std::uint32_t>{42}) << c.name;
        EXPECT_EQ(run->fill_color.components, (std::vector<float>{1, 0, 0})) << c.name;
        // Each run has one fewer gap adjustment than advances.
        EXPECT_EQ(run->gap_adjustments.size() + 1, run->advances.size()) << c.name;
    }
}

// The run's x is its total advance (5 + 5 = 10) taken from the larger of the given edge and the
// glyphs' own right end (305). An edge of 320 gives 320 − 10 = 310, while an edge of 290 or NaN
// gives 305 − 10 = 295.
TEST(BuildTextRunForGlyphs, RightAlignedAtTheLargerRightEnd) {
    // "1" and "2" ending at 300 and 305; 500 units at size 10: 5 each.
    const font::SubsetFont font = font_mapping("12");
    // The glyph baselines differ (400 and 400.5), which shows the run takes the first glyph's
    // baseline.
    const std::vector<Glyph> glyphs = {glyph_at(7, "1", 295, 5, 400, 1), glyph_at(8, "2", 300, 5, 400.5f, 1)};
    const std::vector<const Glyph*> refs = {&glyphs[0], &glyphs[1]};
    struct Case {
        const char* name;
        float right_edge;
        float x;
    };
    const std::vector<Case> cases = {
        {"at the given right edge", 305, 295},
        {"never left of the glyphs' own right end", 290, 295},
        {"moved right to a larger edge", 320, 310},
        {"NaN edge: the glyphs' own end", kNaN, 295},
    };
    for (const Case& c : cases) {
        const auto run = build_text_run_for_glyphs(refs, font, "ZVK0", c.right_edge, 0.0f);
        ASSERT_TRUE(run) << c.name;
        EXPECT_EQ(run->x, c.x) << c.name;
        EXPECT_EQ(run->text, "12") << c.name;
        EXPECT_EQ(run->baseline, 400) << c.name;  // the first glyph's
        EXPECT_EQ(run->source_glyph_ids, (std::vector<std::uint32_t>{7, 8})) << c.name;
        EXPECT_EQ(run->gap_adjustments, std::vector<float>{0.0f}) << c.name;
    }
    // The largest size of the group, and no run when a glyph is blank, not
    // covered, or the advances add up to nothing.
    std::vector<Glyph> mixed = glyphs;
    // Raising only the second glyph's size to 14 shows the run takes the group's largest size, not
    // the first glyph's.
    mixed[1].font_size = 14;
    const std::vector<const Glyph*> mixed_refs = {&mixed[0], &mixed[1]};
    EXPECT_EQ(build_text_run_for_glyphs(mixed_refs, font, "ZVK0", 0, 0)->font_size, 14.0f);
    // A single blank or unmapped glyph in the group is enough to prevent any run.
    mixed[1].unicode = " ";
    EXPECT_FALSE(build_text_run_for_glyphs(mixed_refs, font, "ZVK0", 0, 0));
    mixed[1].unicode = "3";
    EXPECT_FALSE(build_text_run_for_glyphs(mixed_refs, font, "ZVK0", 0, 0));
    EXPECT_FALSE(build_text_run_for_glyphs(refs, font_mapping("12", 0), "ZVK0", 0, 0));
}

}  // namespace
}  // namespace zvk::rewrite
