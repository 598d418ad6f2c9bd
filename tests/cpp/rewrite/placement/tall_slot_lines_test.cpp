#include "rewrite/placement/tall_slot_lines.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace zvk::rewrite {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Slot 00 of each case's extents in the first line, slot 01 in the second,
// both in the third line when it names them; size 10, so the text reaches 2
// below its baseline and 8.8 above it, and 1 stays between.
TEST(OpenLinesForTallSlots, LinesMoveDownAsFarAsTheirSlotsNeed) {
    const std::string sp = "\u3000";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<float> baselines;
        SlotExtents extents;
        float size;
        std::vector<float> expected;
    };
    const std::vector<std::string> two_slots = {"甲00" + sp + "乙", "丙01" + sp + "丁", "戊"};
    const std::vector<float> pitch12 = {700, 688, 676};
    const std::vector<Case> cases = {
        {"no slots", {"甲乙", "丙丁", "戊"}, pitch12, {{0, {20, 20}}}, 10, pitch12},
        {"slots within the text's height", two_slots, pitch12, {{0, {8.8f, 2}}, {1, {8.8f, 2}}}, 10, pitch12},
        // 6 + 8.8 + 1 = 15.8 from the first line: the rest 3.8 lower.
        {"a deep slot lowers the lines after it", two_slots, pitch12, {{0, {9.5f, 6}}}, 10, {700, 684.2f, 672.2f}},
        // 2 + 12 + 1 = 15 over the second line.
        {"a high slot lowers its own line", two_slots, pitch12, {{1, {12, 0}}}, 10, {700, 685, 673}},
        // 6 + 12 + 1 = 19, then 6 + 8.8 + 1 = 15.8 under the second.
        {"a deep slot over a high one", two_slots, pitch12, {{0, {0, 6}}, {1, {12, 6}}}, 10, {700, 681, 665.2f}},
        {"a deep slot of the last line", {"甲", "乙", "丙00" + sp}, pitch12, {{0, {0, 20}}}, 10, pitch12},
        {"room enough already", two_slots, {700, 680, 660}, {{0, {9.5f, 6}}}, 10, {700, 680, 660}},
        {"a slot with no extent", two_slots, pitch12, {{5, {20, 20}}}, 10, pitch12},
        {"extents that are not numbers", two_slots, pitch12, {{0, {kNaN, kNaN}}}, 10, pitch12},
        {"a size that is not a number", two_slots, pitch12, {{0, {9.5f, 6}}}, kNaN, pitch12},
    };
    for (const Case& c : cases) {
        const std::vector<float> got = open_lines_for_tall_slots(c.baselines, c.lines, c.extents, c.size);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-3f) << c.name << " " << i;
    }
}

// The lines of the first test's "a deep slot over a high one" (4 and 3.8
// under the second and third line when all the room they want is there: 19
// and 15.8 from the line over each), with the room under the block as each
// case gives it.
TEST(OpenLinesWithin, FormulasTakeWhatRoomThereIsAndNoMore) {
    const std::string sp = "\u3000";
    const std::vector<std::string> lines = {"甲00" + sp + "乙", "丙01" + sp + "丁", "戊"};
    const std::vector<float> pitch12 = {700, 688, 676};
    const SlotExtents extents = {{0, {0, 6}}, {1, {12, 6}}};
    struct Case {
        const char* name;
        std::vector<float> baselines;
        float lowest;
        std::vector<float> expected;
        bool deep_last = false;
    };
    const std::vector<Case> cases = {
        {"room for all of it", pitch12, 600, {700, 681, 665.2f}},
        {"room for exactly all of it", pitch12, 665.2f, {700, 681, 665.2f}},
        // 5.4 of the 10.8 the lines want: each drop halved.
        {"room for half of it", pitch12, 670.6f, {700, 684.5f, 670.6f}},
        {"no room under the block", pitch12, 676, pitch12},
        {"a limit over the last line", pitch12, 690, pitch12},
        {"a limit that is not a number", pitch12, kNaN, pitch12},
        {"lines that need no room", {700, 680, 660}, 676, {700, 680, 660}},
        // The last line's own slot reaches 6 under it, 4 under the text's
        // foot: the room under the block is 4 less for it.
        {"a deep slot of the last line", pitch12, 661.2f, {700, 681, 665.2f}, true},
        {"a deep slot of the last line, short room", pitch12, 666.6f, {700, 684.5f, 670.6f}, true},
    };
    std::vector<std::string> deep_last = lines;
    deep_last.back() = "戊00" + sp;
    for (const Case& c : cases) {
        const std::vector<float> got =
            open_lines_within(c.baselines, c.deep_last ? deep_last : lines, extents, 10, c.lowest);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-3f) << c.name << " " << i;
    }
}

}  // namespace
}  // namespace zvk::rewrite
