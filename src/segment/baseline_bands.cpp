/*
 * Walks glyphs already sorted by baseline then x and cuts them into bands on one page within
 * kSameBaseline of each band's first glyph. Only bands found out of origin-x order are re-sorted.
 */
#include "segment/baseline_bands.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "segment/glyph_order.h"

namespace zvk {

void order_close_baselines_by_x(std::vector<const Glyph*>& glyphs) {
    std::vector<const Glyph*> band;
    for (std::size_t first = 0; first < glyphs.size();) {
        const Glyph& head = *glyphs[first];
        std::size_t last = first + 1;
        bool in_order = true;
        // A NaN distance fails the test and ends the band.
        while (last < glyphs.size() && glyphs[last]->page_index == head.page_index &&
               std::fabs(head.matrix[5] - glyphs[last]->matrix[5]) <= kSameBaseline) {
            // Checks neighbours by total_order_key, so NaN x values compare too; a band already in
            // order is left untouched.
            in_order = in_order && total_order_key(glyphs[last - 1]->matrix[4]) <= total_order_key(glyphs[last]->matrix[4]);
            ++last;
        }
        if (!in_order) {
            const auto from = glyphs.begin() + static_cast<std::ptrdiff_t>(first);
            const auto to = glyphs.begin() + static_cast<std::ptrdiff_t>(last);
            // The band is sorted in a buffer reused across bands, then copied back over the same
            // range.
            band.assign(from, to);
            sort_origin_x(band);
            std::copy(band.begin(), band.end(), from);
        }
        first = last;
    }
}

}  // namespace zvk
