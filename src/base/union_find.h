// The root of `i` in a union-find forest held as parent indices (a root is
// its own parent), with path compression.
#pragma once

#include <cstddef>
#include <vector>

namespace zvk {

inline std::size_t find_root(std::vector<std::size_t>& parent, std::size_t i) {
    std::size_t root = i;
    while (parent[root] != root) root = parent[root];
    while (parent[i] != root) {
        const std::size_t next = parent[i];
        parent[i] = root;
        i = next;
    }
    return root;
}

}  // namespace zvk
