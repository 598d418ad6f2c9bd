/*
 * Puts blocks and their entries into two stable orders: blocks by page then top baseline, entries
 * by top then left edge. Elements with equal keys keep the order they arrived in.
 */
#include "rewrite/structure/segment_block.h"

#include <limits>

#include "base/stable_sort.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// A block without baselines takes the lowest key, which the descending comparison below places
// last on its page.
std::int32_t top_key(const SegmentBlock& block) {
    return block.baselines.empty() ? std::numeric_limits<std::int32_t>::min() : total_order_key(block.baselines.front());
}

}  // namespace

void order_blocks_by_page_and_top(std::vector<SegmentBlock>& blocks) {
    stable_merge_sort(blocks, [](const SegmentBlock& a, const SegmentBlock& b) {
        if (a.page_index != b.page_index) return a.page_index < b.page_index;
        return top_key(a) > top_key(b);
    });
}

void order_block_items_by_position(std::vector<BlockItem>& items) {
    stable_merge_sort(items, [](const BlockItem& a, const BlockItem& b) {
        const std::int32_t ta = total_order_key(a.top_y), tb = total_order_key(b.top_y);
        if (ta != tb) return ta > tb;
        return total_order_key(a.left_x) < total_order_key(b.left_x);
    });
}

}  // namespace zvk::rewrite
