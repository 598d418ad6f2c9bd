#include "rewrite/placement/line_band_room.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/text.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of the free room beside a short block's lines. Distances are in
// multiples of the block's font size (s).
namespace thresholds {
// Column (multiples of the size): the page's text boxes at least this wide
// (lines of running text, not a short last line) ...
constexpr float kMinColumnBoxOverSize = 12.0f;
// ... over or under the block within this give its column's edges.
constexpr float kMaxColumnBoxDistanceOverSize = 8.0f;
// Band (multiples of the size): the block's lines reach from this under the
// lowest baseline to this over the highest.
constexpr float kBandUnderBaselineOverSize = 0.25f;
constexpr float kBandOverBaselineOverSize = 0.8f;
}  // namespace thresholds

constexpr float kFloatMax = std::numeric_limits<float>::max();

bool holds_id(std::span<const std::uint32_t> sorted, std::uint32_t id) {
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

}  // namespace

std::optional<LineBandRoom> free_line_band_room(PageContext& context, std::span<const Glyph* const> segment,
                                                std::span<const geometry::RewriteLine> lines, float size,
                                                std::optional<float> cell_right) {
    if (lines.empty() || segment.empty()) return std::nullopt;
    const float s = std::max(size, 1.0f);
    float x0 = lines.front().x0;
    float x1 = lines.front().x1;
    float top = lines.front().baseline;
    float bottom = top;
    for (const geometry::RewriteLine& line : lines) {
        if (line.glyphs.empty()) return std::nullopt;
        x0 = edge_min(x0, line.x0);
        x1 = edge_max(x1, line.x1);
        top = edge_max(top, line.baseline);
        bottom = edge_min(bottom, line.baseline);
    }
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(top) || !std::isfinite(bottom)) return std::nullopt;
    const std::uint32_t page = lines.front().glyphs.front()->page_index;
    std::vector<std::uint32_t> ids;
    ids.reserve(segment.size());
    for (const Glyph* g : segment) ids.push_back(g->id);
    std::sort(ids.begin(), ids.end());

    // The column: the wide boxes over and under the block, within eight
    // sizes, that share part of its width. A short last line of a column
    // is no measure of it, the boxes together are.
    float left = kFloatMax;
    float right = -kFloatMax;
    for (const GlyphLineBox& b : context.line_boxes(page)) {
        if (!(b.x1 - b.x0 >= thresholds::kMinColumnBoxOverSize * s) || !(b.x0 < x1) || !(b.x1 > x0)) continue;
        const bool over =
            b.baseline > top + 0.5f * s && b.baseline - top <= thresholds::kMaxColumnBoxDistanceOverSize * s;
        const bool under =
            b.baseline < bottom - 0.5f * s && bottom - b.baseline <= thresholds::kMaxColumnBoxDistanceOverSize * s;
        if (!over && !under) continue;
        if (std::any_of(b.glyphs.begin(), b.glyphs.end(), [&](const Glyph* g) { return holds_id(ids, g->id); })) {
            continue;
        }
        left = edge_min(left, b.x0);
        right = edge_max(right, b.x1);
    }
    if (!(left < right)) {
        // A word in a ruled table's cell has no wide lines around it: the
        // cell is its column, from its own start to the closing rule.
        if (!cell_right || !(*cell_right > x1)) return std::nullopt;
        left = x0;
        right = *cell_right;
    }

    // What stands on the band beside the block.
    const float band_low = bottom - thresholds::kBandUnderBaselineOverSize * s;
    const float band_high = top + thresholds::kBandOverBaselineOverSize * s;
    for (const Glyph* g : context.page_glyphs(page)) {
        if (holds_id(ids, g->id) || (!g->unicode.empty() && trim_white_space(g->unicode).empty())) continue;
        const float gy0 = edge_min(g->bbox[1], g->bbox[3]);
        const float gy1 = edge_max(g->bbox[1], g->bbox[3]);
        if (!(gy1 > band_low) || !(gy0 < band_high)) continue;
        const float gx0 = edge_min(g->bbox[0], g->matrix[4]);
        const float gx1 = edge_max(g->bbox[2], g->matrix[4]);
        if (gx0 >= x1 - 0.5f) right = edge_min(right, gx0 - s);
        if (gx1 <= x0 + 0.5f) left = edge_max(left, gx1 + s);
    }
    for (const Region* r : context.page_regions(page)) {
        const float ry0 = edge_min(r->bbox[1], r->bbox[3]);
        const float ry1 = edge_max(r->bbox[1], r->bbox[3]);
        if (!(ry1 > band_low) || !(ry0 < band_high)) continue;
        const float rx0 = edge_min(r->bbox[0], r->bbox[2]);
        const float rx1 = edge_max(r->bbox[0], r->bbox[2]);
        if (rx0 >= x1 - 0.5f) {
            right = edge_min(right, rx0 - s);
        } else if (rx1 <= x0 + 0.5f) {
            left = edge_max(left, rx1 + s);
        } else if (rx0 <= x0 && rx1 >= x1 && ry0 <= band_low && ry1 >= band_high) {
            // A frame around the lines (or a panel behind them): its edges.
            right = edge_min(right, rx1 - 0.5f * s);
            left = edge_max(left, rx0 + 0.5f * s);
        }
    }
    if (!std::isfinite(left) || !std::isfinite(right)) return std::nullopt;
    return LineBandRoom{edge_min(left, x0), edge_max(right, x1)};
}

}  // namespace zvk::rewrite
