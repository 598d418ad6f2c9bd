// Font-size fitting: the floors of each kind of text, the legible size, the
// heading reserve, the pitch rules, the last-line balancing and non-finite
// inputs.
#include "layout/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "layout_font.h"

namespace zvk {
namespace {

using Lines = std::vector<std::string>;

const CjkSizeLadder kLadder{1.0f, 1.0f, 1.0f, 1.0f, 1.6f, 1.4f};

struct Box {
    float a;  // source size
    float c;  // box width
    float e;  // baseline span
};

std::optional<FittedText> fit(std::string_view text, Box box) {
    return fit_text_in_box(text, layout_font(), kLadder, false, box.a, 1.0f, box.c, 0.0f, box.e, 0.0f,
                           DigitPairWidthMap{});
}

TEST(FitTextInBox, SingleLineSlotAtTheStartSize) {
    const auto got = fit("甲乙丙", {10, 100, 0});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->lines, (Lines{"甲乙丙"}));
    EXPECT_FLOAT_EQ(got->font_size, 10);
    EXPECT_FLOAT_EQ(got->line_pitch, 16);
    EXPECT_FLOAT_EQ(got->first_line_indent, 0);
}

TEST(FitTextInBox, HeadingReturnsItsLargestTwoLineResult) {
    // 30 characters at 18 pt never fit 300 points on one line, not even at
    // the floor of 0.8 x 18.
    const auto got = fit(repeat("甲", 30), {18, 300, 0});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->lines.size(), 2u);
    EXPECT_FLOAT_EQ(got->font_size, 18);
    EXPECT_FLOAT_EQ(got->line_pitch, 1.05f * 18);
    // Six characters: the first two-line result (at 20 pt) is held back
    // while smaller sizes are tried, and wins at the floor.
    const auto six = fit("甲乙丙丁戊己", {20, 62, 0});
    ASSERT_TRUE(six);
    EXPECT_EQ(six->lines, (Lines{"甲乙丙", "丁戊己"}));
    EXPECT_FLOAT_EQ(six->font_size, 20);
    EXPECT_FLOAT_EQ(six->line_pitch, 21);
    // Five: the last line of two characters is a short tail, never held
    // back; the heading is taken at its floor of 0.8 x 20.
    const auto five = fit("甲乙丙丁戊", {20, 62, 0});
    ASSERT_TRUE(five);
    EXPECT_EQ(five->lines, (Lines{"甲乙丙", "丁戊"}));
    EXPECT_FLOAT_EQ(five->font_size, 16);
    EXPECT_FLOAT_EQ(five->line_pitch, 1.05f * 16);
}

TEST(FitTextInBox, FloorsOfEachKind) {
    struct Case {
        const char* name;
        std::string text;
        Box box;
        float below;     // the result is smaller than this
        float at_least;  // and not smaller than this
        std::size_t lines;
    };
    const Case cases[] = {
        // Four characters or fewer: down to 0.5 x a.
        {"short heading", "甲乙丙丁", {20, 50, 0}, 16, 10, 1},
        // Every gap unbreakable: down to 0.5 x a.
        {"unbreakable text", "www.example.com", {10, 39, 0.6f}, 6.2f, 5, 1},
        // A single-line slot whose last line keeps three characters or fewer
        // lowers its floor once from 0.8 x a to 0.62 x a.
        {"floor lowered once", repeat("甲", 6) + " abc", {10, 62, 0}, 8, 6.2f, 1},
    };
    for (const Case& c : cases) {
        const auto got = fit(c.text, c.box);
        ASSERT_TRUE(got) << c.name;
        EXPECT_LT(got->font_size, c.below) << c.name;
        EXPECT_GE(got->font_size, c.at_least) << c.name;
        EXPECT_EQ(got->lines.size(), c.lines) << c.name;
    }
}

TEST(FitTextInBox, AcceptedAtTheFloor) {
    // Body text with a baseline span: the floor is 0.62 x a, and there the
    // span pitch is taken when it is at least 1.05 x the size.
    const auto body = fit(repeat("甲", 20), {10, 100, 7});
    ASSERT_TRUE(body);
    EXPECT_FLOAT_EQ(body->font_size, 0.62f * 10);
    EXPECT_EQ(body->lines.size(), 2u);
    EXPECT_FLOAT_EQ(body->line_pitch, 7);
    // The same span at 5 is too tight at the floor: no result.
    EXPECT_FALSE(fit(repeat("甲", 20), {10, 100, 5}));
    // A narrow single-line slot accepts two lines at 0.8 x a with the pitch
    // equal to the size when the last line holds four characters or more.
    const auto narrow = fit(repeat("甲", 12), {10, 62, 0});
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->lines.size(), 2u);
    EXPECT_FLOAT_EQ(narrow->font_size, 8);
    EXPECT_FLOAT_EQ(narrow->line_pitch, 8);
}

TEST(FitTextInBox, SpanPitch) {
    // At a span of 20 three lines need 20 / 2 + 0.8 >= 1.4 x s; two lines
    // take min(1.6 x s, 20).
    const auto got = fit(repeat("甲", 20), {10, 100, 20});
    ASSERT_TRUE(got);
    ASSERT_EQ(got->lines.size(), 2u);
    EXPECT_FLOAT_EQ(got->font_size, 10);
    EXPECT_FLOAT_EQ(got->line_pitch, 16);
}

TEST(FitTextInBox, ShrinkStopsAtFourFifthsOfTheSourceSize) {
    // Sizes from 10 in 6 % steps: 9.4, 8.836, 8.306, then 8 before 7.807.
    struct Case {
        const char* name;
        std::string text;
        Box box;
        float size;
        std::size_t lines;
    };
    const Case cases[] = {
        // 13 characters a line fit 105 points at 8, 12 at 8.306: two lines
        // of 13 fit a span of 12 at 8 and not at 8.306 (three lines).
        {"two lines at 0.8", repeat("甲", 26), {10, 105, 12}, 8.0f, 2},
        // A wide single-line slot (its floor 0.62): 21 characters take 168
        // points at 8, 174 at 8.306.
        {"one line at 0.8", repeat("甲", 21), {10, 170, 0}, 8.0f, 1},
        // Text that fits at 8.306 stays there.
        {"above 0.8 unchanged", repeat("甲", 24), {10, 105, 12}, 10 * 0.94f * 0.94f * 0.94f, 2},
        // Text that does not fit at 8 goes on with the 6 % steps where they
        // were: 7.807, then 7.339.
        {"steps resumed under 0.8", repeat("甲", 28), {10, 106, 12}, 10 * 0.94f * 0.94f * 0.94f * 0.94f * 0.94f, 2},
    };
    for (const Case& c : cases) {
        const auto got = fit(c.text, c.box);
        ASSERT_TRUE(got) << c.name;
        EXPECT_FLOAT_EQ(got->font_size, c.size) << c.name;
        EXPECT_EQ(got->lines.size(), c.lines) << c.name;
    }
}

TEST(FitTextInBox, LastLineBalancingAndStrandedCharacters) {
    // The last line "甲。" holds one CJK character: it takes the one before.
    const auto balanced = fit("乙乙乙甲。", {10, 30, 40});
    ASSERT_TRUE(balanced);
    EXPECT_EQ(balanced->lines, (Lines{"乙乙", "乙甲。"}));
    // Large text: two CJK characters after a Latin word go to the next line.
    const auto large = fit("abcdefgh甲乙丙丁", {16, 100, 40});
    ASSERT_TRUE(large);
    EXPECT_EQ(large->lines, (Lines{"abcdefgh", "甲乙丙丁"}));
    EXPECT_FLOAT_EQ(large->line_pitch, 1.6f * 16);
}

TEST(FitTextInBox, IndentOfTheFirstLine) {
    const auto ems = fit_text_in_box("甲乙丙丁戊己", layout_font(), kLadder, false, 10, 1, 40, 2, 40, 99, {});
    ASSERT_TRUE(ems);
    EXPECT_EQ(ems->lines, (Lines{"甲乙", "丙丁戊己"}));
    EXPECT_FLOAT_EQ(ems->first_line_indent, 20);
    const auto absolute = fit_text_in_box("甲乙丙丁戊己", layout_font(), kLadder, true, 10, 1, 40, 2, 40, 10, {});
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->lines, (Lines{"甲乙丙", "丁戊己"}));
    EXPECT_FLOAT_EQ(absolute->first_line_indent, 10);
}

// The floor a result reports is the one its search had: a caller shrinking
// the text further must stop there, and breaking the text again at a size
// gives the lines the search gives at that size.
TEST(FitTextInBox, FloorOfAResultAndLinesAtAGivenSize) {
    const auto heading = fit(repeat("甲", 30), {18, 300, 0});
    ASSERT_TRUE(heading);
    EXPECT_FLOAT_EQ(heading->font_size, 18);
    EXPECT_FLOAT_EQ(heading->floor_size, 0.8f * 18);
    const auto again = wrap_text_at_size(repeat("甲", 30), layout_font(), 18, 300, 300, true, {});
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, heading->lines);
    const auto body = fit(repeat("甲", 20), {10, 100, 7});
    ASSERT_TRUE(body);
    EXPECT_FLOAT_EQ(body->floor_size, 0.62f * 10);

    struct Case {
        const char* name;
        std::string text;
        float size, first_width, width;
        bool large;
        std::optional<Lines> lines;
    };
    const Case cases[] = {
        {"a narrower first line", "甲乙丙丁戊己", 10, 20, 40, false, Lines{"甲乙", "丙丁戊己"}},
        {"a single CJK character on the last line takes one", "乙乙乙甲。", 10, 30, 30, false,
         Lines{"乙乙", "乙甲。"}},
        {"large text moves stranded characters", "abcdefgh甲乙丙丁", 16, 100, 100, true,
         Lines{"abcdefgh", "甲乙丙丁"}},
        {"a character wider than the box", "甲乙", 10, 5, 5, false, std::nullopt},
        {"no size", "甲乙", 0, 100, 100, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrap_text_at_size(c.text, layout_font(), c.size, c.first_width, c.width, c.large, {}), c.lines);
    }
}

// A raised note mark belongs to the word before it: no line opens with it,
// whether it follows the word directly, after a space or after the full stop
// that the repair of short line ends would otherwise pull up alone; the
// search and the wrapping at one size agree on that. Without flags the same
// digits are text and may start a line.
TEST(FitTextInBox, RaisedMarkStaysWithTheWordBeforeIt) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::uint8_t> flags;
        float width;
        Lines lines;
    };
    const Case cases[] = {
        {"mark right after the word", "甲乙丙2丁", {0, 0, 0, 1, 0}, 30, Lines{"甲乙", "丙2丁"}},
        {"mark after a space", "甲乙丙 2丁", {0, 0, 0, 0, 1, 0}, 30, Lines{"甲乙", "丙 2丁"}},
        {"mark after a full stop", "甲乙丙。2丁戊", {0, 0, 0, 0, 1, 0, 0}, 40, Lines{"甲乙", "丙。2", "丁戊"}},
        {"marks after a full stop", "甲乙丙。1,2丁", {0, 0, 0, 0, 1, 1, 1, 0}, 40, Lines{"甲乙", "丙。1,2", "丁"}},
        {"plain digits may open a line", "甲乙丙。2丁戊", {}, 40, Lines{"甲乙丙。", "2丁戊"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrap_text_at_size(c.text, layout_font(), 10, c.width, c.width, false, {}, c.flags), c.lines);
        if (c.flags.empty()) continue;
        const auto fitted =
            fit_text_in_box(c.text, layout_font(), kLadder, false, 10, 1, c.width, 0, 60, 0, {}, c.flags);
        ASSERT_TRUE(fitted);
        for (const std::string& line : fitted->lines) EXPECT_FALSE(line.front() >= '0' && line.front() <= '9') << line;
    }
}

TEST(FitTextInBox, NoSmallerThanTheLegibleSizeWhileTheBoxHoldsIt) {
    // A document whose body is 10 pt: the class scale sets its body at 9 pt
    // and nothing is set under 7 pt (or its source's size) while it fits.
    const CjkSizeLadder plain = make_cjk_size_ladder(0.9f, 1.6f);
    const CjkSizeLadder floored = with_legible_floor(plain, 10.0f);
    struct Case {
        const char* name;
        std::string text;
        float a, c, e;
        float size;   // the size set with the legible floor
        float pitch;  // and its line pitch
        std::size_t lines;
    };
    const Case cases[] = {
        // The scale alone would set these at 6.75 and 5.4.
        {"a note at 0.75 of the body", "甲乙丙丁", 7.5f, 200, 0, 7.0f, 1.6f * 7.0f, 1},
        {"a note under the legible size keeps its own", "甲乙丙丁", 6.0f, 200, 0, 6.0f, 1.6f * 6.0f, 1},
        {"body text keeps its scaled size", "甲乙丙丁", 10.0f, 200, 0, 9.0f, 1.6f * 9.0f, 1},
        // Two lines of four at 7 pt in its 30 points, 10 apart: the
        // ordinary pitch, where the scale would set 6.75.
        {"a note of two lines in its own room", "甲乙丙丁戊己庚辛", 7.5f, 30, 10, 7.0f, 10.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = fit_text_in_box(c.text, layout_font(), floored, false, c.a, 0.9f, c.c, 0, c.e, 0, {});
        ASSERT_TRUE(got);
        EXPECT_FLOAT_EQ(got->font_size, c.size);
        EXPECT_FLOAT_EQ(got->line_pitch, c.pitch);
        EXPECT_EQ(got->lines.size(), c.lines);
    }
}

TEST(FitTextInBox, UnderTheLegibleSizeWhereTheBoxTakesNothingLarger) {
    // Where the legible size does not fit the box (too narrow for one line,
    // or its lines too close for the ordinary pitch), the text is set as
    // without the floor: smaller, never past its box.
    const CjkSizeLadder plain = make_cjk_size_ladder(0.9f, 1.6f);
    const CjkSizeLadder floored = with_legible_floor(plain, 10.0f);
    struct Case {
        const char* name;
        std::string text;
        float a, c, e;
    };
    const Case cases[] = {
        {"a label in a narrow box", "甲乙丙丁", 10.0f, 26, 0},
        {"a note of two lines 8.5 apart", "甲乙丙丁戊己庚辛", 7.5f, 30, 8.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = fit_text_in_box(c.text, layout_font(), floored, false, c.a, 0.9f, c.c, 0, c.e, 0, {});
        const auto without = fit_text_in_box(c.text, layout_font(), plain, false, c.a, 0.9f, c.c, 0, c.e, 0, {});
        ASSERT_TRUE(got);
        ASSERT_TRUE(without);
        EXPECT_LT(got->font_size, 7.0f);
        EXPECT_FLOAT_EQ(got->font_size, without->font_size);
        EXPECT_EQ(got->lines, without->lines);
        for (const std::string& line : got->lines) {
            EXPECT_LE(measure_line_width(std::string_view(line), layout_font(), DigitPairWidthMap{}, got->font_size), c.c + 1.0f);
        }
    }
}

TEST(FitTextInBox, NonFiniteInputsEndInNoneOrAFiniteResult) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An infinite start size has no size to shrink from.
    EXPECT_FALSE(fit("甲乙丙", {inf, 100, 0}));
    EXPECT_FALSE(fit_text_in_box("甲乙丙", layout_font(), kLadder, false, 10, inf, 100, 0, 0, 0, {}));
    struct Case {
        float a, b, c, e;
    };
    const Case cases[] = {
        {nan, 1, 100, 0}, {10, nan, 100, 0}, {10, 1, nan, 0}, {10, 1, inf, 0}, {10, 1, 100, nan},
        {10, 1, 100, inf}, {-10, 1, 100, 0}, {10, 1, -5, 30}, {0, 0, 0, 0}, {nan, nan, nan, nan},
    };
    for (const Case& c : cases) {
        const auto got =
            fit_text_in_box(repeat("甲乙 ", 10), layout_font(), kLadder, false, c.a, c.b, c.c, 0, c.e, 0, {});
        if (!got) continue;
        EXPECT_TRUE(std::isfinite(got->font_size) && got->font_size > 0) << c.a << " " << c.b << " " << c.c;
        EXPECT_TRUE(std::isfinite(got->line_pitch)) << c.a << " " << c.b << " " << c.c << " " << c.e;
        EXPECT_FALSE(got->lines.empty());
    }
}

}  // namespace
}  // namespace zvk
