/*
 * Checks that group_runs_by_source_ids gathers runs by their set of source glyph ids, ignoring
 * order and repeats, skips blank runs, and can keep one page only.
 */
#include "rewrite/placement/run_groups.h"

#include <gtest/gtest.h>

namespace zvk::rewrite {
namespace {

// Sets only text, ids and page; every other TextRun field keeps its default.
TextRun run(std::string text, std::vector<std::uint32_t> ids, std::uint32_t page = 0) {
    TextRun r;
    r.text = std::move(text);
    r.source_glyph_ids = std::move(ids);
    r.page_index = page;
    return r;
}

TEST(RunGroups, SameIdSetInAnyOrderOrRepeatedIsOneGroup) {
    const std::vector<TextRun> runs = {
        run("second group", {9, 8}),      // 0
        run("first line", {3, 1, 2}),     // 1
        run("   ", {1, 2, 3}),            // 2: blank text joins no group
        run("second line", {2, 3, 1, 1}),  // 3
        run("again", {8, 9, 9}),          // 4
        run("other page", {1, 2, 3}, 1),  // 5
    };
    // Without a page filter run 5 (page 1) joins runs 1 and 3, since the key is the sorted,
    // deduplicated ids: {3,1,2} and {2,3,1,1} both give {1,2,3}.
    const std::vector<RunGroup> all = group_runs_by_source_ids(runs);
    ASSERT_EQ(all.size(), 2u);
    // Listed by first run index, whatever the keys' order.
    EXPECT_EQ(all[0].key, (std::vector<std::uint32_t>{8, 9}));
    EXPECT_EQ(all[0].run_indices, (std::vector<std::size_t>{0, 4}));
    EXPECT_EQ(all[1].key, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(all[1].run_indices, (std::vector<std::size_t>{1, 3, 5}));

    // With page 1 given, only run 5 qualifies.
    const std::vector<RunGroup> page1 = group_runs_by_source_ids(runs, 1u);
    ASSERT_EQ(page1.size(), 1u);
    EXPECT_EQ(page1[0].run_indices, (std::vector<std::size_t>{5}));
}

TEST(RunGroups, RunsWithoutSourceIdsShareTheEmptyKey) {
    // Empty id lists still form one group whose key is empty.
    const std::vector<TextRun> runs = {run("a", {}), run("b", {4}), run("c", {})};
    const std::vector<RunGroup> groups = group_runs_by_source_ids(runs);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_TRUE(groups[0].key.empty());
    EXPECT_EQ(groups[0].run_indices, (std::vector<std::size_t>{0, 2}));
}

}  // namespace
}  // namespace zvk::rewrite
