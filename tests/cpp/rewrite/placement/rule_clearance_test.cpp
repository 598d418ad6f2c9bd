#include "rewrite/placement/rule_clearance.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

// At size 10 ideographs end 8.8 over their baseline: under a rule at 708 the
// first line may stand at 698.7 at most. Later lines go down only as far as
// they must to keep the step they had, or 10.5 where that was more.
TEST(KeepFirstLineUnderRule, LowersTheFirstLineAndWhatItWouldCrowd) {
    struct Case {
        const char* name;
        std::vector<float> baselines;
        float rule_y;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {"clear of the rule already", {698, 684}, 708, {698, 684}},
        {"the first line goes down, the second has room", {700, 686}, 708, {698.7f, 686}},
        {"a step under 10.5 is kept as it was", {700, 690, 680}, 708, {698.7f, 688.7f, 678.7f}},
        {"a step over 10.5 gives 10.5; the next line has room", {700, 689, 675}, 708, {698.7f, 688.2f, 675}},
        {"one line", {700}, 708.5f, {699.2f}},
        {"a NaN rule leaves the lines", {700, 686}, test::kNaN, {700, 686}},
        {"no lines", {}, 708, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> got = keep_first_line_under_rule(c.baselines, c.rule_y, 10);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-3f) << i;
    }
}

// A cell's text from 100 to 198 at size 10 between baselines 700 and 680;
// its box ends at 198. An upright rule closing the cell on the right from 200
// (a thin path, or the right side of a stroked box) stops the lines a
// clearance before it: the room the text keeps from the rule on its left
// (2 from one at 98), no more than it keeps on the right, 0.5 at least;
// slanted text ends sooner by the lean of its ideographs' tops.
TEST(CellRightLimit, TheRuleClosingACellStopsItsLines) {
    const auto path = [](float x0, float y0, float x1, float y1) {
        return Region{.page_index = 0, .bbox = {x0, y0, x1, y1}, .kind = "path"};
    };
    Region box = path(98, 670, 200, 712);
    box.stroked_rectangle = true;
    struct Case {
        const char* name;
        std::vector<Region> regions;
        float text_right;
        float skew;
        std::optional<float> expected;
    };
    const std::vector<Case> cases = {
        {"no rule", {}, 198, 0, std::nullopt},
        {"a rule on the right only: the source's own room", {path(200, 670, 200.4f, 712)}, 198, 0, 198},
        {"rules on both sides: the room on the left", {path(200, 670, 200.4f, 712), path(97.6f, 670, 98, 712)}, 197,
         0, 198},
        {"the sides of a stroked box", {box}, 197, 0, 198},
        {"the source reaching onto the rule: 0.5", {path(200, 670, 200.4f, 712), path(97.6f, 670, 98, 712)}, 201.5f,
         0, 199.5f},
        {"slanted text leans 0.2 x 0.88 x 10 further", {path(200, 670, 200.4f, 712)}, 198, 0.2f, 196.24f},
        {"a rule over part of the lines only", {path(200, 690, 200.4f, 712)}, 198, 0, std::nullopt},
        {"a rule more than a size beyond the box", {path(210, 670, 210.4f, 712)}, 198, 0, std::nullopt},
        {"a rule the source's text runs on past", {path(180, 670, 180.4f, 712)}, 198, 0, std::nullopt},
        {"a level rule", {path(100, 699, 300, 699.4f)}, 198, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const Region*> regions;
        for (const Region& r : c.regions) regions.push_back(&r);
        const std::optional<float> got = cell_right_limit(regions, 100, c.text_right, 198, 680, 705, 10, c.skew);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) EXPECT_NEAR(*got, *c.expected, 1e-3f);
    }
}

}  // namespace
}  // namespace zvk::rewrite
