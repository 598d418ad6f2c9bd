/*
 * Checks that order_runs_by_position and order_runs_by_baseline sort text runs as a table of cases
 * expects, covering equal and near-equal baselines, signed zeros and NaN baselines. The order
 * helper hands either sort pointers into the runs and maps the sorted pointers back to input
 * indices, so each expectation reads as a permutation of the input.
 */
#include "rewrite/placement/run_orders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zvk::rewrite {
namespace {

std::vector<int> order(const std::vector<TextRun>& runs, void (*sort)(std::vector<const TextRun*>&)) {
    std::vector<const TextRun*> refs;
    for (const TextRun& r : runs) refs.push_back(&r);
    sort(refs);
    std::vector<int> out;
    // Pointer difference from runs.data() turns each sorted pointer back into its input index.
    for (const TextRun* r : refs) out.push_back(static_cast<int>(r - runs.data()));
    return out;
}

TextRun at(float x, float baseline) {
    TextRun r;
    r.x = x;
    r.baseline = baseline;
    return r;
}

TEST(RunOrders, ByPositionAndByBaseline) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<TextRun> runs;
        std::vector<int> by_position;
        std::vector<int> by_baseline;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}, {}},
        {"one baseline: x decides, or nothing", {at(90, 700), at(80, 700)}, {1, 0}, {0, 1}},
        {"close baselines do not tie", {at(10, 700), at(300, 700.01f)}, {1, 0}, {1, 0}},
        {"+0 before -0 from the top", {at(0, -0.0f), at(5, 0.0f)}, {1, 0}, {1, 0}},
        {"-0 x before +0 x", {at(0.0f, 5), at(-0.0f, 5)}, {1, 0}, {0, 1}},
        {"a positive NaN baseline first, a negative one last", {at(0, 1), at(0, -nan), at(0, nan)}, {2, 0, 1},
         {2, 0, 1}},
    };
    for (const Case& c : cases) {
        // Both sorts get the same input; 700.01 coming first in both shows that neither treats a
        // 0.01 gap between baselines as a tie.
        EXPECT_EQ(order(c.runs, order_runs_by_position), c.by_position) << c.name;
        EXPECT_EQ(order(c.runs, order_runs_by_baseline), c.by_baseline) << c.name;
    }
}

}  // namespace
}  // namespace zvk::rewrite
