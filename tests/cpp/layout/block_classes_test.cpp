// Block classes, size scales, expansion, captions and the small line tests.
#include "layout/block_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "layout_font.h"

namespace zvk {
namespace {

// Each row feeds a line count, a bold flag, the text and a font size, and pins the returned class.
// Most rows come in pairs on either side of one limit, such as 11.5 against 11.1 pt, 150 against
// 160 characters over three lines, or one digit against two digits below 12 pt unless bold.
TEST(ClassifyHeadingBlock, Table) {
    struct Case {
        const char* name;
        std::uint64_t lines;
        bool bold;
        std::string text;
        float size;
        int expected;
    };
    const std::string twenty = "abcdefghijklmnopqrst";
    const Case cases[] = {
        {"bold line", 1, true, twenty, 10, 1},
        {"bold line with a stop at 13 pt", 1, true, twenty + ".", 13, 0},
        {"large line", 1, false, twenty + "abcdefghij", 13, 3},
        {"small heading", 1, false, twenty, 11.5f, 2},
        {"below small heading size", 1, false, twenty, 11.1f, 0},
        {"three lines at 14 pt, 150 characters", 3, false, repeat("a", 150), 14, 3},
        {"three lines at 14 pt, 160 characters", 3, false, repeat("a", 160), 14, 0},
        {"four lines at 14 pt", 4, false, "short", 14, 0},
        {"two lines at 13 pt", 2, false, "short", 13, 3},
        {"section number", 1, false, "3 Methods", 10, 2},
        {"section number at 9 pt", 1, false, "3 Methods", 9, 2},
        {"numbered note at 7.5 pt", 1, false, "1 Department of Medicine", 7.5f, 0},
        {"numbered affiliation at 8 pt", 1, false, "1 School of Informatics", 8, 0},
        {"two-number note at 8 pt", 1, false, "2.1 Setup", 8, 0},
        {"bold numbered line at 8 pt", 1, true, "3 Methods", 8, 2},
        {"two digits and a space below 12 pt", 1, false, "12 Results", 10, 0},
        {"two digits and a space when bold", 1, true, "12 Results", 10, 2},
        {"two digits and a space at 12 pt", 1, false, "12 Results", 12, 2},
        {"two numbers", 1, false, "2.1 Setup", 10, 1},
        {"two numbers ending a sentence", 1, false, "2.1 Setup.", 10, 0},
        {"three components", 1, false, "1.2.3 Details", 10, 0},
        {"stop without a digit", 1, false, "1. Intro", 10, 0},
        {"three digits", 1, false, "123 Main", 10, 0},
        {"cjk after the number", 1, false, "3章节", 10, 2},
        {"one letter-digit run", 1, false, "3 Layer2 model", 10, 2},
        {"two letter-digit runs", 1, false, "3 Layer2 and H2O", 10, 0},
        {"ends with de", 1, true, "我们的", 10, 0},
        {"ends with a fullwidth comma", 1, true, "我们，", 16, 0},
        {"ends with a comma", 1, true, "Results,", 16, 0},
        {"chinese caption", 1, true, "图 3", 16, 0},
        {"latin caption", 1, true, "Fig. 2", 16, 0},
        {"list item over two lines", 2, false, "1. Item text", 14, 0},
        {"empty", 1, true, "  ", 16, 0},
    };
    // The case name goes into the failure message so a failing row can be found in the table.
    for (const Case& c : cases) {
        EXPECT_EQ(classify_heading_block(c.lines, c.bold, c.text, c.size), c.expected) << c.name;
    }
}

// Class 0, the unknown class 9 and a NaN size all return the ladder's first value, 0.9. Class 2 at
// 14 pt returns 0.96, which matches the third value, and class 3 returns 1.0, which matches the
// fourth.
TEST(ClassSizeScale, Table) {
    const CjkSizeLadder ladder{0.9f, 1.02f, 0.96f, 1.0f, 1.6f, 1.408f};
    struct Case {
        int block_class;
        float size;
        float expected;
    };
    const Case cases[] = {
        {0, 10, 0.9f},
        // The 10 pt floor of a bold line or a small heading never lifts a
        // block above its source's size (it came out at 10.2 or 11.6).
        {1, 8, 1.0f},
        {1, 9.5f, 1.0f},
        {1, 20, 1.0f},
        {1, 2, 1.0f},
        {2, 10, 1.0f},
        {2, 11, 1.0f},
        {2, 7.5f, 1.0f},
        {2, 14, 0.96f},
        {3, 10, 1.0f},
        {9, 10, 0.9f},
        {0, std::numeric_limits<float>::quiet_NaN(), 0.9f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(class_size_scale(static_cast<std::uint8_t>(c.block_class), ladder, c.size), c.expected)
            << c.block_class << " at " << c.size;
    }
    // Never below the body scale.
    const CjkSizeLadder high{1.05f, 1.05f, 1.0f, 1.0f, 1.6f, 1.408f};
    // When the first value, 1.05, sits above every other step, class 3 and a small class 1 line
    // both come back at 1.05 rather than at a lower step.
    EXPECT_FLOAT_EQ(class_size_scale(3, high, 20), 1.05f);
    EXPECT_FLOAT_EQ(class_size_scale(1, high, 7.5f), 1.05f);
    // A small ladder's floor still lifts a small bold line up to its source.
    const CjkSizeLadder low = make_cjk_size_ladder(0.65f, 1.5f);
    // Worked example: 0.77 times the 10 pt floor is 7.7 pt. From an 8 pt source that needs 7.7 / 8
    // = 0.9625, which is below 1, so it stands. From 7 pt it would need 1.1, so the result is held
    // at 1.0.
    EXPECT_FLOAT_EQ(class_size_scale(1, low, 8), 0.77f * 10.0f / 8.0f);
    EXPECT_FLOAT_EQ(class_size_scale(1, low, 7), 1.0f);
}

TEST(CjkSizeLadder, FromScaleAndLeading) {
    struct Case {
        float s, l;
        CjkSizeLadder expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.9f, 1.6f, {0.9f, 1.02f, 0.96f, 0.96f, 1.6f, 1.408f}},
        {2.0f, 3.0f, {1.05f, 1.05f, 1.05f, 1.0f, 2.2f, 1.936f}},
        {nan, nan, {0.65f, 0.77f, 0.96f, 0.71f, 1.25f, 1.25f}},
        {0.1f, 1.0f, {0.65f, 0.77f, 0.96f, 0.71f, 1.25f, 1.25f}},
    };
    for (const Case& c : cases) {
        const CjkSizeLadder got = make_cjk_size_ladder(c.s, c.l);
        EXPECT_FLOAT_EQ(got.k0, c.expected.k0) << c.s;
        EXPECT_FLOAT_EQ(got.k1, c.expected.k1) << c.s;
        EXPECT_FLOAT_EQ(got.k2, c.expected.k2) << c.s;
        EXPECT_FLOAT_EQ(got.k3, c.expected.k3) << c.s;
        EXPECT_FLOAT_EQ(got.leading, c.expected.leading) << c.l;
        EXPECT_FLOAT_EQ(got.min_leading, c.expected.min_leading) << c.l;
    }
}

// The factor here is 2.0 or 0. Bullets, captions, text with an at sign, bold lines and a 12.5 pt
// line get 0 whatever their line count or ending. The 24- and 23-letter rows put the length limit
// for a one-line Latin sentence between them.
TEST(BlockExpansionFactor, Table) {
    struct Case {
        const char* name;
        std::uint64_t lines;
        bool bold;
        std::string text;
        float size;
        float expected;
    };
    // The one-line rows share these thirty ideographs, so they differ only in terminator, at sign,
    // boldness or size.
    const std::string sentence = repeat("这", 30);
    const Case cases[] = {
        {"multi-line body", 3, false, "some body text", 10, 2.0f},
        {"one-line heading", 1, false, "3 Methods", 10, 0},
        {"one-line sentence", 1, false, sentence + "。", 10, 2.0f},
        {"one-line sentence without a terminator", 1, false, sentence, 10, 0},
        {"24 letters", 1, false, repeat("a", 24) + ".", 10, 2.0f},
        {"23 letters", 1, false, repeat("a", 23) + ".", 10, 0},
        {"bullet", 3, false, "\u2022 item", 10, 0},
        {"caption", 3, false, "Figure 2: a plot", 10, 0},
        {"address", 1, false, sentence + "a@b。", 10, 0},
        {"bold line", 1, true, sentence + "。", 10, 0},
        {"large line", 1, false, sentence + "。", 12.5f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(block_expansion_factor(c.lines, c.bold, c.text, c.size), c.expected) << c.name;
    }
}

// Case and leading spaces are ignored, and short forms are accepted with or without a stop. "Fig2"
// and "Tabular" are refused. The ideographic labels need a following space, colon or ideographic
// space, so a lone label or a following ideograph is refused.
TEST(IsCaptionText, Table) {
    const std::pair<const char*, bool> cases[] = {
        {"Figure 3", true}, {"fig. 2", true}, {"FIG 1", true}, {"Table", true}, {"tab. 3", true},
        {"  Figures", true}, {"Tabular", false}, {"Fig2", false}, {"图 3", true}, {"图：结构", true},
        {"表\u30001", true}, {"图像", false}, {"图", false}, {"", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(is_caption_text(text), expected) << text;
}

// Stops, question marks and exclamation marks count in either width. A trailing space or a comma
// gives false.
TEST(EndsWithSentenceTerminator, Table) {
    const std::pair<const char*, bool> cases[] = {
        {"好。", true}, {"Why?", true}, {"Yes!", true}, {"好！", true}, {"好？", true},
        {"ok. ", false}, {"", false}, {"好，", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ends_with_sentence_terminator(text), expected) << text;
}

// The index names the current line, and the check looks at the next one. A last line or an empty
// list gives false. Text, digits and then a colon is refused, but the same text without the colon
// is accepted.
TEST(HasJoinableNextLine, Table) {
    using Lines = std::vector<std::string>;
    EXPECT_FALSE(has_joinable_next_line(Lines{"a", "股票600000：上涨"}, 0));
    EXPECT_TRUE(has_joinable_next_line(Lines{"a", "股票上涨"}, 0));
    EXPECT_TRUE(has_joinable_next_line(Lines{"a", "股票600000"}, 0));  // digits to the end: no item
    EXPECT_FALSE(has_joinable_next_line(Lines{"a", "b"}, 1));
    EXPECT_FALSE(has_joinable_next_line(Lines{}, 0));
}

// Each inserted space gets flag 0. A digit between ideographs gets no space, and an existing space
// is not doubled. Empty flags come back as zeros sized to the new text.
TEST(SpaceCjkLatinBoundaries, Table) {
    struct Case {
        std::string text;
        std::vector<std::uint8_t> flags;
        std::string expected;
        std::vector<std::uint8_t> expected_flags;
    };
    const Case cases[] = {
        {"使用GPU训练", {1, 1, 2, 2, 2, 3, 3}, "使用 GPU 训练", {1, 1, 0, 2, 2, 2, 0, 3, 3}},
        {"第3章", {1, 1, 1}, "第3章", {1, 1, 1}},
        {"中a", {}, "中 a", {0, 0, 0}},
        {"a 中", {5}, "a 中", {5, 0, 0}},
        {"", {}, "", {}},
    };
    for (const Case& c : cases) {
        const auto [text, flags] = space_cjk_latin_boundaries(c.text, c.flags);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(flags, c.expected_flags) << c.text;
    }
}

// A finite positive setting wins, as 0.8 does. Otherwise the variable is trimmed of ASCII and
// ideographic spaces and must parse fully to a finite positive number, or else the fallback 7 is
// returned.
TEST(PositiveF32FromEnv, Table) {
    const char* name = "ZVK_TEST_LAYOUT_POSITIVE_F32";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* value;  // nullptr: unset
        float setting;
        float expected;
    };
    const Case cases[] = {
        {" 1.2 ", 0, 1.2f}, {"abc", 0, 7}, {"-1", 0, 7}, {"0", 0, 7}, {"inf", 0, 7}, {"nan", 0, 7},
        {"1.2x", 0, 7},     {"", 0, 7},    {nullptr, 0, 7}, {"1.2", 0.8f, 0.8f}, {"1.2", nan, 1.2f},
        {"1.2", inf, 1.2f}, {"1.2", -3, 1.2f}, {"\u30001.5\u3000", 0, 1.5f},
    };
    for (const Case& c : cases) {
        if (c.value) {
            setenv(name, c.value, 1);
        } else {
            unsetenv(name);
        }
        EXPECT_FLOAT_EQ(positive_f32_from_env(name, c.setting, 7), c.expected)
            << (c.value ? c.value : "unset") << " " << c.setting;
    }
    // The variable is removed so that later tests never see it.
    unsetenv(name);
}

// The floor is 0.7 of the body (10 gives 7.0) but no more than scale times body, so a 0.65 scale
// gives 6.5. A body that is zero, negative, NaN or infinite gives no floor, and the other fields
// are kept.
TEST(CjkSizeLadder, LegibleFloorFollowsTheBodyAndTheScale) {
    struct Case {
        float scale, body, least;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.9f, 10.0f, 7.0f},    // 0.7 of the body
        {0.9f, 8.0f, 5.6f},
        {0.65f, 10.0f, 6.5f},   // never over the body's own translated size
        {0.9f, 0.0f, 0.0f},     // no body size: no floor
        {0.9f, -3.0f, 0.0f},
        {0.9f, nan, 0.0f},
        {0.9f, inf, 0.0f},
    };
    for (const Case& c : cases) {
        const CjkSizeLadder plain = make_cjk_size_ladder(c.scale, 1.6f);
        const CjkSizeLadder got = with_legible_floor(plain, c.body);
        EXPECT_FLOAT_EQ(got.least_size, c.least) << c.scale << " " << c.body;
        EXPECT_FLOAT_EQ(got.k0, plain.k0);
        EXPECT_FLOAT_EQ(got.min_leading, plain.min_leading);
    }
}

}  // namespace
}  // namespace zvk
