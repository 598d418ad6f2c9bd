// The free width beside a short block on its own lines: how far its
// translation may reach towards its column's edges before it has to be set
// smaller than its source.
#pragma once

#include <optional>
#include <span>

#include "content/records.h"
#include "geometry/rewrite_lines.h"
#include "rewrite/placement/page_context.h"

namespace zvk::rewrite {

struct LineBandRoom {
    float left = 0.0f;
    float right = 0.0f;
};

// The room on the band of the block's lines (from 0.25 × s under the lowest
// baseline to 0.8 × s over the highest), at least the lines' own extent:
// out to its column's edges, the least left and greatest right of the page's
// text boxes at least 12 × s wide that share part of the lines' width and
// stand over or under them within 8 × s (none, no room); and, on each side, a size
// short of the nearest other glyph of the page standing on the band and of
// the nearest drawing there (a rule, a figure). A frame drawn around the
// lines keeps the room inside it, half a size in. None when the block has
// no glyphs. A block with no column over or under it (a table's cell, whose
// neighbours in its column are as narrow as it) reaches right as far as
// `cell_right`, the rule closing its cell, when one is given; else none.
std::optional<LineBandRoom> free_line_band_room(PageContext& context, std::span<const Glyph* const> segment,
                                                std::span<const geometry::RewriteLine> lines, float size,
                                                std::optional<float> cell_right = std::nullopt);

}  // namespace zvk::rewrite
