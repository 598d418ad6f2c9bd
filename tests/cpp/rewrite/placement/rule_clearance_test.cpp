#include "rewrite/placement/rule_clearance.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zvk::rewrite
