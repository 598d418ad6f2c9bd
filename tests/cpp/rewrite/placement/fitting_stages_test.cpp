#include "rewrite/placement/fitting_stages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "rewrite/placement/placement_fixture.h"

namespace zvk::rewrite {
namespace {

using test::line_of;
using test::PageGlyphs;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(FittingPageBox, MediaBoxOfThePageOrALetterPage) {
    ExtractedDocument document;
    PageInfo info;
    info.index = 4;
    info.media_box = {10, 20, 500, 700};
    document.pages.push_back(info);
    const PageContext context(document);
    const FittingPage found = fitting_page_box(context, 4);
    EXPECT_TRUE(found.known);
    EXPECT_EQ(found.box, (std::array<float, 4>{10, 20, 500, 700}));
    const FittingPage missing = fitting_page_box(context, 5);
    EXPECT_FALSE(missing.known);
    EXPECT_EQ(missing.box, (std::array<float, 4>{0, 0, 612, 792}));
}

// A line of body text at size 10 opened by one quote glyph of the given
// text and size; the quote stands at x 50, the text from x 80.
struct QuoteCase {
    const char* name;
    const char* quote;
    float quote_size;
    bool taken_out;
};

TEST(TakeOutBigQuotes, OnlyLargeQuoteGlyphsLeaveTheirLine) {
    const QuoteCase cases[] = {
        {"large opening quote", "\u201C", 30, true},
        {"corner bracket", "\u300C", 30, true},
        {"low double quote", "\u201E", 30, true},
        {"a low single quote is no quote here", "\u201A", 30, false},
        {"a letter is no quote", "A", 30, false},
        {"below 14 points", "\u201C", 13.9f, false},
        {"below 1.7 times the median", "\u201C", 16.9f, false},
        {"exactly 1.7 times the median", "\u201C", 17, true},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        PageGlyphs page;
        page.add(c.quote, 50, 700, c.quote_size, 0.5f * c.quote_size);
        page.write("abcdefg", 80, 700);
        std::vector<geometry::RewriteLine> lines = {line_of(page.glyphs, 0, page.glyphs.size() - 1)};
        const QuotelessLines out = take_out_big_quotes(std::move(lines));
        ASSERT_EQ(out.lines.size(), 1u);
        if (c.taken_out) {
            ASSERT_EQ(out.big_quotes.size(), 1u);
            EXPECT_EQ(out.big_quotes[0], &page.glyphs[0]);
            EXPECT_EQ(out.lines[0].glyphs.size(), 7u);
            EXPECT_EQ(out.lines[0].x0, 80);  // measured again without the quote
        } else {
            EXPECT_TRUE(out.big_quotes.empty());
            EXPECT_EQ(out.lines[0].glyphs.size(), 8u);
            EXPECT_EQ(out.lines[0].x0, 50);
        }
    }
}

TEST(TakeOutBigQuotes, RemeasuresEveryLineFromItsVisibleGlyphsAndDropsEmptyLines) {
    PageGlyphs page;
    page.add("\u201D", 300, 720, 30, 15);  // a closing quote alone on its line
    page.add(" ", 60, 700);                 // a blank glyph left of the text
    page.write("abcd", 80, 700);
    page.add("e", 102, 703);                // baselines 700 ×4, 703 ×2: upper median 700
    page.add("f", 108, 703);
    std::vector<geometry::RewriteLine> lines = {line_of(page.glyphs, 0, 0), line_of(page.glyphs, 1, 7)};
    lines[1].baseline = 0;  // whatever the grouping said, the line is measured anew
    const QuotelessLines out = take_out_big_quotes(std::move(lines));
    ASSERT_EQ(out.big_quotes.size(), 1u);
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0].x0, 80);   // the blank glyph does not count
    EXPECT_EQ(out.lines[0].x1, 113);  // box right edge of "f"
    EXPECT_EQ(out.lines[0].baseline, 700);
}

TEST(TakeOutBigQuotes, NoSizeOfAtLeastOneLeavesTheLinesAlone) {
    PageGlyphs page;
    page.add("\u201C", 50, 700, 0.5f);
    page.add("a", 60, 700, 0.5f);
    std::vector<geometry::RewriteLine> lines = {line_of(page.glyphs, 0, 1)};
    lines[0].baseline = 123;
    const QuotelessLines out = take_out_big_quotes(std::move(lines));
    EXPECT_TRUE(out.big_quotes.empty());
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0].baseline, 123);
}

TEST(SegmentBodySize, TwoSizeGroupsCountOnlyOnASingleLine) {
    PageGlyphs page;
    const float sizes[] = {10, 10, 12.5f, 10, 12.5f, 10};
    float x = 72;
    for (const float s : sizes) {
        page.add("a", x, 700, s);
        x += 8;
    }
    const std::vector<geometry::RewriteLine> one = {line_of(page.glyphs, 0, 5)};
    EXPECT_EQ(segment_body_size(one), 12.5f);
    const std::vector<geometry::RewriteLine> two = {line_of(page.glyphs, 0, 2), line_of(page.glyphs, 3, 5)};
    EXPECT_EQ(segment_body_size(two), 10.0f);
}

TEST(SegmentBodySize, UpperMedianAtLeastOne) {
    struct Case {
        std::vector<float> sizes;
        float expected;
    };
    const Case cases[] = {
        {{9, 10, 11, 12}, 11},           // upper median of an even count
        {{0.2f, 0.3f}, 1},               // raised to 1
        {{10, 10, 10, 12.5f, 12.5f, 12.5f}, 12.5f},  // the larger group is no minority: the median
        {{kNaN}, 1},                     // a NaN size does not reach the fit
    };
    for (const Case& c : cases) {
        PageGlyphs page;
        float x = 72;
        for (const float s : c.sizes) {
            page.add("a", x, 700, s);
            x += 8;
        }
        const std::vector<geometry::RewriteLine> lines = {line_of(page.glyphs, 0, page.glyphs.size() - 1)};
        EXPECT_EQ(segment_body_size(lines), c.expected);
    }
}

TEST(MeasureLineSpans, NarrowLinesTakeASyntheticWidth) {
    PageGlyphs page;
    page.write("abcdef", 100, 700);           // 0..5: an ordinary line, 100 .. 132.5
    page.add("x", 80, 686, 10, 0).advance = {2, 0};  // 6, 7: zero-width boxes, advances 2 + 3
    page.add("y", 80, 686, 10, 0).advance = {-3, 0};
    page.add("z", 90, 672, 10, 0).advance = {1, 0};  // 8, 9: advances too small
    page.add("w", 90, 672, 10, 0).advance = {1, 0};
    page.add("v", 95, 658, 10, 0).advance = {0, 0};  // 10: one glyph, at least one size
    const std::vector<geometry::RewriteLine> lines = {line_of(page.glyphs, 0, 5), line_of(page.glyphs, 6, 7),
                                            line_of(page.glyphs, 8, 9), line_of(page.glyphs, 10, 10)};
    const LineSpans spans = measure_line_spans(lines, 10);
    ASSERT_EQ(spans.spans.size(), 4u);
    EXPECT_EQ(spans.spans[0].left, 100);
    EXPECT_EQ(spans.spans[0].right, 132.5f);
    EXPECT_EQ(spans.spans[1].right, 85);   // 80 + |2| + |-3|
    EXPECT_EQ(spans.spans[2].right, 100);  // 90 + max(2 × 5, 10)
    EXPECT_EQ(spans.spans[3].right, 105);  // 95 + max(1 × 5, 10)
    EXPECT_EQ(spans.left, 80);
    EXPECT_EQ(spans.right, 132.5f);
}

TEST(OverlayBaselines, AboveTheSourceUnlessThePageTopIsNear) {
    struct Case {
        float b0;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {700, {712, 697}},  // 700 + 1.2 × 10, then one pitch down
        {775, {763, 748}},  // 775 + 12 + 10 > 792: below the source line
        {770, {782, 767}},  // 782 + 10 = 792 still fits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlay_baselines(c.b0, 10, 15, 2, 792), c.expected) << c.b0;
    }
}

TEST(BaselinesWithinPage, LimitsAndNonFiniteValues) {
    struct Case {
        const char* name;
        std::vector<float> baselines;
        float first;
        bool ok;
    };
    const Case cases[] = {
        {"inside", {700, 686}, 700, true},
        {"down to the bottom less 0.5", {10, -0.5f}, 10, true},
        {"below it", {10, -0.51f}, 10, false},
        {"first baseline on the page top", {792}, 792, true},
        {"first baseline above the page top", {792.5f}, 792.5f, false},
        {"a NaN baseline", {700, kNaN}, 700, false},
        {"a NaN first baseline", {kNaN}, kNaN, false},
        {"an infinite baseline", {700, -kInf}, 700, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(baselines_within_page(c.baselines, c.first, 0, 792), c.ok) << c.name;
    }
}

TEST(TextRunsAreFinite, EveryDrawnNumberIsChecked) {
    TextRun good;
    good.x = 72;
    good.baseline = 700;
    good.font_size = 10;
    good.advances = {10, 10};
    good.gap_adjustments = {0.5f};
    EXPECT_TRUE(text_runs_are_finite(std::vector<TextRun>{good, good}));
    EXPECT_TRUE(text_runs_are_finite(std::vector<TextRun>{}));
    const std::vector<void (*)(TextRun&)> faults = {
        [](TextRun& r) { r.x = kNaN; },
        [](TextRun& r) { r.baseline = kNaN; },
        [](TextRun& r) { r.baseline = -kInf; },
        [](TextRun& r) { r.font_size = kInf; },
        [](TextRun& r) { r.advances[1] = kNaN; },
        [](TextRun& r) { r.gap_adjustments[0] = kInf; },
    };
    for (std::size_t i = 0; i < faults.size(); ++i) {
        TextRun bad = good;
        faults[i](bad);
        EXPECT_FALSE(text_runs_are_finite(std::vector<TextRun>{good, bad})) << i;
    }
}

TEST(MarkerFlags, FollowATrimmedTextAndItsSlots) {
    // "“注1" trimmed to "注1": the marker flag stays on the digit.
    EXPECT_EQ(flags_of_tail("\u201C\u6CE81", std::vector<std::uint8_t>{0, 0, 1}, "\u6CE81"),
              (std::vector<std::uint8_t>{0, 1}));
    // Not a tail: no flags rather than wrong ones.
    EXPECT_EQ(flags_of_tail("ab1", std::vector<std::uint8_t>{0, 0, 1}, "x1"), (std::vector<std::uint8_t>{0, 0}));
    // "值⟦12⟧注1": the placeholder (4 characters) became a 3-character slot;
    // the marker after it keeps its flag.
    EXPECT_EQ(flags_after_slots("\u503C\u27E612\u27E7\u6CE81", std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 1},
                                "\u503C12\u3000\u6CE81"),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 1}));
    // A text without slots keeps its flags as they are.
    EXPECT_EQ(flags_after_slots("a1", std::vector<std::uint8_t>{0, 1}, "a1"), (std::vector<std::uint8_t>{0, 1}));
}

TEST(FittingStages, LinesInSeparateColumns) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<LineArea> spans;
        bool separate;
    };
    const std::vector<Case> cases = {
        {{{60, 297}, {60, 290}, {60, 120}}, false},   // one column, a short last line
        {{{60, 297}, {311, 548}}, true},              // the foot of one column, the head of the next
        {{{60, 297}, {297, 548}}, true},              // touching is not sharing
        {{{60, 297}, {296, 548}}, false},             // overlapping by a point
        {{{60, 297}, {nan, nan}, {100, 200}}, false}, // NaN decides nothing
        {{{60, 297}}, false},
        {{}, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(spans_stand_in_separate_columns(cases[i].spans), cases[i].separate) << i;
    }
}

}  // namespace
}  // namespace zvk::rewrite
