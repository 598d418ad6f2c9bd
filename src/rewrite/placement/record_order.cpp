/*
 * Places each translation record by its page and highest glyph baseline, then orders record
 * indices page by page and top down; records with equal page and top keep their input order.
 */
#include "rewrite/placement/record_order.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "segment/glyph_order.h"

namespace zvk::rewrite {

RecordPosition record_position(std::span<const Glyph* const> glyphs) {
    if (glyphs.empty()) return {0, 0.0f};
    // Starting at the lowest float, any finite y raises top; when every y is NaN, top stays at
    // that lowest value and the record sorts last on its page.
    RecordPosition position{glyphs.front()->page_index, std::numeric_limits<float>::lowest()};
    for (const Glyph* glyph : glyphs) {
        const float y = glyph->matrix[5];
        if (!std::isnan(y) && y > position.top) position.top = y;
    }
    return position;
}

std::vector<std::size_t> sort_record_indices_reading_order(std::span<const RecordPosition> positions) {
    std::vector<std::size_t> indices(positions.size());
    std::iota(indices.begin(), indices.end(), std::size_t{0});
    // Total-order keys make this a strict weak order, so std::stable_sort is safe.
    std::stable_sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
        const RecordPosition& pa = positions[a];
        const RecordPosition& pb = positions[b];
        if (pa.page != pb.page) return pa.page < pb.page;
        return total_order_key(pa.top) > total_order_key(pb.top);
    });
    return indices;
}

}  // namespace zvk::rewrite
