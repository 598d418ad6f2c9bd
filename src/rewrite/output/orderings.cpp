/*
 * Stable sorts that put run indices in reading order and glyph pointers in baseline order, each
 * float compared through total_order_key, so equal keys keep their incoming order.
 */
#include "rewrite/output/orderings.h"

#include <algorithm>

#include "segment/glyph_order.h"

namespace zvk::rewrite {

void sort_run_indices_reading_order(std::vector<std::size_t>& indices, std::span<const TextRun> runs) {
    std::stable_sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
        const TextRun& ra = runs[a];
        const TextRun& rb = runs[b];
        if (ra.page_index != rb.page_index) return ra.page_index < rb.page_index;
        const std::int32_t ya = total_order_key(ra.baseline);
        const std::int32_t yb = total_order_key(rb.baseline);
        // Larger baseline first within a page; only runs on the same baseline are ordered by x.
        if (ya != yb) return ya > yb;
        return total_order_key(ra.x) < total_order_key(rb.x);
    });
}

void sort_glyphs_by_baseline(std::vector<const Glyph*>& glyphs) {
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const Glyph* a, const Glyph* b) {
        // matrix[5] is the origin y: larger first, and glyphs with equal keys keep their order.
        return total_order_key(a->matrix[5]) > total_order_key(b->matrix[5]);
    });
}

}  // namespace zvk::rewrite
