/*
 * Tests two helpers: split_text_into_line_count, which cuts a short first word off onto its own
 * line or else falls back to the general split, and enforce_baseline_step, which lowers later
 * baselines to keep a minimum gap between them. The first test builds its fallback expectation
 * with general_split, which runs split_lines_to_count on the trimmed text.
 */
#include "rewrite/placement/line_split.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "base/text.h"
#include "layout/split_lines.h"
#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

using test::kNaN;
using Lines = std::vector<std::string>;

// Builds the reference result: the text as one line, broken into `count` lines by
// split_lines_to_count.
Lines general_split(const std::string& text, std::size_t count) {
    Lines lines = {text};
    split_lines_to_count(lines, count);
    return lines;
}

TEST(SplitTextIntoLineCount, ShortFirstWordOrTheGeneralSplit) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t count;
        Lines first_word_cut;  // empty: the general split applies
    };
    // These cases mark the limits of the first-word cut: a first word of at most 12 characters
    // (counted as characters, not bytes), a rest of at least three visible characters, and exactly
    // two lines. A rest that opens with a closing mark, or a first word that is an opening mark,
    // falls back to the general split.
    const std::vector<Case> cases = {
        {"first word of 12 characters", "Abcdefghijkl and the rest", 2, {"Abcdefghijkl", "and the rest"}},
        {"first word of 12 CJK characters (36 bytes)",
         "\u4E00\u4E01\u4E02\u4E03\u4E04\u4E05\u4E06\u4E07\u4E08\u4E09\u4E0A\u4E0B \u4E2D\u6587\u5B57",
         2,
         {"\u4E00\u4E01\u4E02\u4E03\u4E04\u4E05\u4E06\u4E07\u4E08\u4E09\u4E0A\u4E0B", "\u4E2D\u6587\u5B57"}},
        {"text trimmed, rest trimmed", "  Short   rest here \t", 2, {"Short", "rest here"}},
        {"a rest of exactly three visible characters", "Word a b c", 2, {"Word", "a b c"}},
        {"first word of 13 characters", "Abcdefghijklm and the rest", 2, {}},
        {"a rest of two characters", "Word ab", 2, {}},
        {"no space", "\u4E2D\u6587\u5B57\u4E2D\u6587\u5B57", 2, {}},
        {"three lines wanted", "Word and the rest of it", 3, {}},
        {"rest would start with a closing mark", "Word ) and the rest", 2, {}},
        {"first word an opening mark", "( and the rest", 2, {}},
    };
    for (const Case& c : cases) {
        const Lines got = split_text_into_line_count(c.text, c.count);
        if (!c.first_word_cut.empty()) {
            EXPECT_EQ(got, c.first_word_cut) << c.name;
        } else {
            // The expected general split uses the trimmed text, just as split_text_into_line_count
            // trims before it splits.
            const std::string trimmed = std::string(trim_white_space(c.text));
            EXPECT_EQ(got, general_split(trimmed, c.count)) << c.name;
        }
    }
}

TEST(EnforceBaselineStep, LowersLaterLinesToTheMinimumStep) {
    struct Case {
        const char* name;
        std::vector<float> baselines;
        float size;
        std::vector<float> expected;
    };
    // The minimum step is 1.05 × size, and each baseline is measured from the one above after that
    // one has moved. At size 10, 690 becomes 700 − 10.5 = 689.5, so 689 must drop to 689.5 − 10.5
    // = 679.
    const std::vector<Case> cases = {
        {"two steps", {700, 690, 689}, 10, {700, 689.5f, 679}},
        {"already far enough apart", {700, 689.5f, 679}, 10, {700, 689.5f, 679}},
        {"a size below 1 counts as 1", {700, 700}, 0.5f, {700, 700.0f - 1.05f}},
        {"a NaN size counts as 1", {700, 700}, kNaN, {700, 700.0f - 1.05f}},
        {"one baseline", {700}, 10, {700}},
        {"none", {}, 10, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(enforce_baseline_step(c.baselines, c.size), c.expected) << c.name;

    // A NaN distance lowers nothing.
    const std::vector<float> with_nan = enforce_baseline_step({700, kNaN, 600}, 10);
    // The size is asserted before the three elements are indexed.
    ASSERT_EQ(with_nan.size(), 3u);
    EXPECT_EQ(with_nan[0], 700);
    EXPECT_TRUE(std::isnan(with_nan[1]));
    EXPECT_EQ(with_nan[2], 600);
}

}  // namespace
}  // namespace zvk::rewrite
