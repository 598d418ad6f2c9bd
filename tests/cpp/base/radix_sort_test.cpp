#include "base/radix_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zvk {
namespace {

using Item = std::pair<std::uint32_t, std::uint32_t>;  // key, position in the input

struct RadixCase {
    std::string name;
    std::vector<std::uint32_t> keys;
};

// Keys that differ only in the low half, only in the high half, in both, at
// the ends of the range, and all alike (where a pass is skipped).
std::vector<RadixCase> radix_cases() {
    std::vector<std::uint32_t> mixed;
    std::uint32_t x = 2463534242u;
    for (int i = 0; i < 5000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Few distinct keys, so that many are equal and order among them shows.
        mixed.push_back((x % 7) * 0x10001u + ((x >> 8) % 3) * 0x20000u);
    }
    return {
        {"LowHalfOnly", {5, 3, 5, 1, 3, 0, 65535, 2}},
        {"HighHalfOnly", {0x30000, 0x10000, 0x30000, 0x20000, 0x10000}},
        {"BothHalves", {0x10002, 0x20001, 0x10001, 0x20002, 0x00003, 0xFFFF0000u, 0x0000FFFFu}},
        {"RangeEnds", {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 1, 0xFFFFFFFEu}},
        {"AllAlike", {7, 7, 7, 7}},
        {"ManyWithRepeats", mixed},
    };
}

class RadixSortTable : public ::testing::TestWithParam<RadixCase> {};

TEST_P(RadixSortTable, OrdersByKeyKeepingTheOrderOfEqualKeys) {
    std::vector<Item> items;
    for (std::uint32_t i = 0; i < GetParam().keys.size(); ++i) items.emplace_back(GetParam().keys[i], i);
    std::vector<Item> expected = items;
    std::stable_sort(expected.begin(), expected.end(), [](const Item& a, const Item& b) { return a.first < b.first; });
    stable_radix_sort(items, [](const Item& item) { return item.first; });
    EXPECT_EQ(items, expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, RadixSortTable, ::testing::ValuesIn(radix_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zvk
