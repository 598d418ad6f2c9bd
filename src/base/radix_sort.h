// A stable sort of many items by a 32-bit key in linear time: two counting
// passes of 16 bits each. A book's per-glyph lists run to millions of
// entries, where a comparison sort is a noticeable share of a save.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvk {

// Orders `items` by key(item) ascending; items with equal keys keep their
// order. `key` must give the same value for an item every time it is asked.
template <typename T, typename Key>
void stable_radix_sort(std::vector<T>& items, Key key) {
    const std::size_t n = items.size();
    if (n < 2) return;
    std::vector<T> buffer(n);
    std::vector<T>* from = &items;
    std::vector<T>* to = &buffer;
    // On the heap: half a megabyte is too much for a worker thread's stack.
    std::vector<std::size_t> start(65536 + 1);
    for (const unsigned shift : {0u, 16u}) {
        std::fill(start.begin(), start.end(), std::size_t{0});
        for (const T& item : *from) ++start[((key(item) >> shift) & 0xFFFFu) + 1];
        // A pass whose digit is the same for every item would only copy.
        bool one_digit = false;
        for (std::size_t d = 1; d <= 65536; ++d) {
            if (start[d] == n) one_digit = true;
            if (start[d] != 0) break;
        }
        if (one_digit) continue;
        for (std::size_t d = 1; d <= 65536; ++d) start[d] += start[d - 1];
        for (T& item : *from) (*to)[start[(key(item) >> shift) & 0xFFFFu]++] = std::move(item);
        std::swap(from, to);
    }
    if (from != &items) items = std::move(*from);
}

}  // namespace zvk
