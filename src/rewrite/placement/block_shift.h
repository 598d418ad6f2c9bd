// A block of placed text that ends lower or higher than its source did: the
// passes after placement move what stands below it by the same amount. Both
// placement (a joined pair of lines) and the bullet re-flow write them.
#pragma once

#include <cstdint>
#include <limits>

#include "rewrite/placement/operator_map.h"

namespace zvk::rewrite {

struct BlockShift {
    GlyphIdSet glyph_ids;          // the glyphs whose text moved
    std::uint32_t page_index = 0;
    float y = 0.0f;                // the block's last baseline before the move
    float shift = 0.0f;            // old last baseline − new last baseline (positive: grew downward)
    // What moves with it: runs across [x0, x1] and above `floor` (a heading
    // moves its column down to what keeps its place, not the page).
    float x0 = -std::numeric_limits<float>::infinity();
    float x1 = std::numeric_limits<float>::infinity();
    float floor = -std::numeric_limits<float>::infinity();
};

}  // namespace zvk::rewrite
