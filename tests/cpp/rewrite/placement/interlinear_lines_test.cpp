#include "rewrite/placement/interlinear_lines.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "rewrite/placement/fitting_fixture.h"
#include "rewrite/placement/placement_fixture.h"

namespace zvk::rewrite {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string cjk(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) append_utf8(out, test::kFittingCjk[i % 10]);
    return out;
}

TEST(MedianBaselineStep, UpperMedianOfStepsWithinEachColumn) {
    struct Case {
        const char* name;
        std::vector<std::vector<float>> columns;
        std::optional<float> expected;
    };
    const std::vector<Case> cases = {
        {"even leading", {{700, 688, 676}}, 12},
        {"one wider step (a formula between)", {{700, 688, 650, 638}}, 12},
        {"two steps: the larger", {{700, 690, 678}}, 12},
        {"the step between columns does not count", {{100, 88}, {700, 690, 680}}, 10},
        {"a line on each page: no step", {{100}, {700}}, std::nullopt},
        {"one line", {{700}}, std::nullopt},
        {"a NaN baseline", {{700, kNaN, 676, 664}}, 12},
        {"lines out of order", {{688, 700}}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(median_baseline_step(c.columns), c.expected) << c.name;
    }
}

TEST(LeastInterlinearSize, ThreeFifthsOfThePapersBodyAtMostSixPoints) {
    struct Case {
        float paper_body;
        float least;
    };
    const std::vector<Case> cases = {{10, 6}, {12, 6}, {9, 5.4f}, {8, 4.8f}, {5, 3}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(least_interlinear_size(c.paper_body), c.least) << c.paper_body;
}

TEST(InterlinearSizes, FromHalfThePitchDownToItsFloor) {
    struct Case {
        const char* name;
        float pitch;
        float body;
        float paper_body;
        float first;
        float last;
        std::size_t count;
    };
    const std::vector<Case> cases = {
        {"24 pt leading, capped at the body size", 24, 10, 10, 10, 7.2f, 13},  // 10 ... 7.25, then 0.3 × 24
        // 6 points less 2 %, the spread between papers set alike, is the floor.
        {"12 pt leading in a 10 pt paper: about 6 pt or nothing", 12, 10, 10, 6, 5.88f, 2},
        {"a TeX magnification: 9.96 pt on 11.95 pt", 11.95f, 9.96f, 9.96f, 5.975f, 5.85648f, 2},
        {"12 pt leading in an 8 pt paper: down to 0.6 of 8", 12, 8, 8, 6, 4.704f, 7},  // 6 ... 4.75, 4.704
        {"10 pt leading in an 8 pt paper", 10, 8, 8, 5, 4.704f, 3},
        {"an 8 pt footnote at 12 pt leading in a 10 pt paper", 12, 8, 10, 6, 5.88f, 2},
        {"a paper in 5 pt type: the 4 pt floor", 12, 5, 5, 5, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> sizes = interlinear_sizes(c.pitch, c.body, c.paper_body);
        ASSERT_EQ(sizes.size(), c.count);
        EXPECT_FLOAT_EQ(sizes.front(), c.first);
        EXPECT_FLOAT_EQ(sizes.back(), c.last);
        for (std::size_t i = 1; i < sizes.size(); ++i) EXPECT_LT(sizes[i], sizes[i - 1]);
    }
    // Nothing readable fits between the lines: the paragraph keeps its English.
    struct Empty {
        const char* name;
        float pitch;
        float body;
        float paper_body;
    };
    const std::vector<Empty> empty = {
        {"11 pt leading in a 10 pt paper: 5.5 is too small", 11, 10, 10},
        {"10.5 pt leading in a 9 pt paper: 5.25 is below 5.4 less 2 %", 10.5f, 9, 9},
        {"11.5 pt leading in a 10 pt paper: 5.75 is below 6 less 2 %", 11.5f, 10, 10},
        {"an 8 pt footnote at 10 pt leading in a 10 pt paper", 10, 8, 10},
        {"8 pt leading", 8, 10, 10},
        {"a 3-point body below the 4-point floor", 12, 3, 3},
        {"no pitch", kNaN, 10, 10},
        {"no paper body size", 12, 10, kNaN},
    };
    for (const Empty& c : empty) EXPECT_TRUE(interlinear_sizes(c.pitch, c.body, c.paper_body).empty()) << c.name;
}

// A page whose whole content is drawn under a huge scale (a cm of 1e6 or
// more) has lines millions of points high and apart: the sizes still run
// from half the pitch to the floor, but in a bounded list of distinct
// sizes, where quarter steps would take millions of entries or, once a
// quarter is below the float's resolution, never reach the floor.
TEST(InterlinearSizes, ABoundedListForAPageDrawnMillionsOfTimesTooLarge) {
    struct Case {
        const char* name;
        float pitch;
        float body;
    };
    const std::vector<Case> cases = {
        {"a page under a cm of 1e6", 1.3e7f, 1e7f},
        {"a page under a cm of 1e11", 1.3e12f, 1e12f},
        {"the largest floats", 3e38f, 3e38f},
        {"as far as quarter steps still count", 4e6f, 3e6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> sizes = interlinear_sizes(c.pitch, c.body, c.body);
        ASSERT_FALSE(sizes.empty());
        EXPECT_LE(sizes.size(), 1025u);
        EXPECT_FLOAT_EQ(sizes.front(), 0.5f * c.pitch);
        EXPECT_FLOAT_EQ(sizes.back(), 0.3f * c.pitch);
        for (std::size_t i = 1; i < sizes.size(); ++i) ASSERT_LT(sizes[i], sizes[i - 1]) << i;
    }
}

TEST(BaselineAbove, OnlyTheLineJustAboveInTheSameColumn) {
    const std::vector<float> baselines = {700, 688, 640, 628};
    EXPECT_EQ(baseline_above(baselines, 0, 12), std::nullopt);
    EXPECT_EQ(baseline_above(baselines, 1, 12), 700);
    EXPECT_EQ(baseline_above(baselines, 2, 12), std::nullopt);  // 48 below: a formula stood between
    EXPECT_EQ(baseline_above(baselines, 3, 12), 640);
    EXPECT_EQ(baseline_above(baselines, 4, 12), std::nullopt);
}

// Ideographs from 0.12 F below to 0.88 F above the baseline, centred between
// the foot of the room above the source line (B + 0.6 Q, under its capitals)
// and the baseline of the line above (A).
TEST(InterlinearBaseline, CentredInTheGapAboveTheLine) {
    struct Case {
        const char* name;
        float baseline;
        std::optional<float> above;
        float pitch;
        float size;
        float page_top;
        float expected;
    };
    const std::vector<Case> cases = {
        // Room 706 .. 712, middle 709, less 0.38 × 6.
        {"12 pt leading, line above", 700, 712, 12, 6, 792, 706.72f},
        {"no line above: one pitch up", 700, std::nullopt, 12, 6, 792, 706.72f},
        // Room 706 .. 710, middle 708, less 0.38 × 5.
        {"10 pt leading", 700, 710, 10, 5, 792, 706.1f},
        {"page top: kept below it", 784, std::nullopt, 12, 6, 792, 786.72f},  // 792 − 0.88 × 6
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(interlinear_baseline(c.baseline, c.above, c.pitch, 10, c.size, c.page_top), c.expected, 1e-3f)
            << c.name;
    }
}

TEST(FindLineAbove, NearestOtherTextOverTheLine) {
    test::PageGlyphs page;
    page.write("abcdefghij", 72, 700);  // the segment's line, 72 .. 121.5
    page.write("abcdefghij", 72, 712);  // the line above
    page.write("abcdefghij", 72, 740);  // further up
    page.write("ab", 300, 708);         // nearer, but beside the line, not over it
    page.write("2", 90, 704, 7);        // a script of the line itself
    const std::vector<GlyphLineBox> boxes = build_page_line_boxes(test::glyph_refs(page.glyphs));
    std::vector<const Glyph*> segment;
    for (std::size_t i = 0; i < 10; ++i) segment.push_back(&page.glyphs[i]);

    const std::optional<LineAbove> above = find_line_above(boxes, segment, 700, 72, 121.5f, 10);
    ASSERT_TRUE(above);
    EXPECT_EQ(above->baseline, 712);
    EXPECT_EQ(above->size, 10);
    // From the line at 712 (not one of the segment's glyphs) the next is at 740.
    EXPECT_EQ(find_line_above(boxes, segment, 712, 72, 121.5f, 10)->baseline, 740);
    EXPECT_FALSE(find_line_above(boxes, segment, 740, 72, 121.5f, 10));
    EXPECT_FALSE(find_line_above(boxes, segment, 700, 150, 250, 10));  // nothing over that stretch
    EXPECT_EQ(find_line_above(boxes, segment, 700, 150, 400, 10)->baseline, 708);
    // The segment's own glyphs are never the line above.
    std::vector<const Glyph*> both = segment;
    for (std::size_t i = 10; i < 20; ++i) both.push_back(&page.glyphs[i]);
    EXPECT_EQ(find_line_above(boxes, both, 700, 72, 121.5f, 10)->baseline, 740);
}

TEST(ReachesLineAbove, IdeographTopAgainstTheLineAbovesFoot) {
    const LineAbove above{712, 10};  // its foot at 709.8
    EXPECT_TRUE(reaches_line_above(std::vector<float>{702}, 10, above));   // top 710.8
    EXPECT_FALSE(reaches_line_above(std::vector<float>{700.9f}, 10, above));  // top 709.7
    EXPECT_TRUE(reaches_line_above(std::vector<float>{690, 702}, 10, above));
}

// Two slots of 100 points, the first less an indent of two ems.
TEST(FlowInterlinearText, LargestSizeThatCarriesTheWholeText) {
    const font::SubsetFont font = test::fitting_font();
    const std::vector<float> widths = {100, 100};
    std::vector<float> sizes;  // 6 .. 4 in quarter points
    for (float size = 6; size >= 4; size -= 0.25f) sizes.push_back(size);
    struct Case {
        const char* name;
        std::size_t chars;
        std::optional<float> size;
        std::size_t lines;
    };
    const std::vector<Case> cases = {
        {"one line's worth", 10, 6, 1},
        {"both lines at 6: 14 + 16", 30, 6, 2},
        {"31 needs 5.75: 15 + 17", 31, 5.75f, 2},
        {"at the floor: 23 + 25", 48, 4, 2},
        {"more than the floor takes", 49, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<InterlinearText> set =
            flow_interlinear_text(cjk(c.chars), widths, sizes, font, false, 2, {});
        ASSERT_EQ(set.has_value(), c.size.has_value());
        if (!set) continue;
        EXPECT_FLOAT_EQ(set->font_size, *c.size);
        EXPECT_FLOAT_EQ(set->first_indent, 2 * *c.size);
        EXPECT_EQ(set->lines.size(), c.lines);
        std::string joined;
        for (const std::string& line : set->lines) joined += line;
        EXPECT_EQ(joined, cjk(c.chars));
    }
}

}  // namespace
}  // namespace zvk::rewrite
