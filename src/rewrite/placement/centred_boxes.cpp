#include "rewrite/placement/centred_boxes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "base/text.h"
#include "layout/block_classes.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of the room a centred line or block may take and of the room
// under a block. Distances are in points, sizes in multiples of the font size
// (f, size), ratios bare.
namespace thresholds {
// Area inset (ratio of the area's width, clamped to points): a centred line
// or display-heading block may take the area less this on each side.
constexpr float kAreaInsetOverWidth = 0.11f;
constexpr float kMinAreaInsetPoints = 54.0f;
constexpr float kMaxAreaInsetPoints = 78.0f;
// Centred line (multiples of the size): a short centred line (a title, a
// heading, a caption line) is at most this long ...
constexpr float kMaxCentredLineOverSize = 22.0f;
// ... its centre lies within this of the area's middle ...
constexpr float kCentredWithinOverSize = 3.0f;
// ... and more than this is free on each side of it.
constexpr float kMinFreeSideOverSize = 2.0f;
// Area (points): a narrower area holds no centred line or block to widen.
constexpr float kMinCentredAreaWidthPoints = 200.0f;
// Other line (multiples of the size): text this far or further from a
// baseline stands on another line, beside the block not on its line.
constexpr float kOtherLineDropOverSize = 0.35f;
// Neighbouring lines (multiples of the size, ratio of sizes): lines of the
// same size (within 25 %) at most this far above or below widen a centred
// line's box.
constexpr float kMaxNeighbourDropOverSize = 2.6f;
constexpr float kNeighbourSizeTolerance = 0.25f;
// Area edge (points): a widened box, and a centred block, keep at least this
// from the area's edges.
constexpr float kMinAreaEdgeMarginPoints = 36.0f;
// Slack (multiples of the size): the box must hold the line and this much
// more, a block and four sizes more.
constexpr float kMinLineSlackOverSize = 2.0f;
constexpr float kMinBlockSlackOverSize = 4.0f;
// Depth (multiples of the size): the free space below a line with no line
// below it.
constexpr float kDefaultDepthOverSize = 2.2f;
// Ascent (multiples of a glyph's size): the top of the line below, for the
// depth free under a centred line.
constexpr float kLineBelowAscentOverSize = 0.85f;
// Ascent (multiples of a glyph's size): the top of a line over its baseline.
constexpr float kAscentOverSize = 0.8f;
// Clearance (points, and multiples of the size): the space kept between a
// block's text and what stands under it.
constexpr float kClearancePoints = 2.0f;
constexpr float kClearanceOverSize = 0.2f;
// Display heading (points): a block centred within this of the area's middle.
constexpr float kBlockCentredWithinPoints = 28.0f;
// Line below (multiples of the size): glyphs within this of its baseline
// give its size.
constexpr float kSameLineBelowOverSize = 0.45f;
// Page bottom (points): a block never moves within this of the page's bottom.
constexpr float kMinPageBottomMarginPoints = 36.0f;
}  // namespace thresholds

constexpr float kFloatMax = std::numeric_limits<float>::max();

std::vector<std::uint32_t> sorted_ids(std::span<const Glyph* const> glyphs) {
    std::vector<std::uint32_t> ids;
    ids.reserve(glyphs.size());
    for (const Glyph* g : glyphs) ids.push_back(g->id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

float area_inset(float width) {
    return std::clamp(thresholds::kAreaInsetOverWidth * width, thresholds::kMinAreaInsetPoints,
                      thresholds::kMaxAreaInsetPoints);
}

}  // namespace

std::optional<CentredLineBox> find_centred_line_box(std::span<const Glyph* const> page_glyphs,
                                                    const geometry::RewriteLine& line,
                                                    std::span<const Glyph* const> segment_glyphs, float size,
                                                    float area_left, float area_right) {
    const float f = size;
    const float c = line.x0;
    const float d = line.x1;
    const float w = edge_max(d - c, 0.0f);
    const float a = area_right - area_left;
    if (line.glyphs.empty() || w > thresholds::kMaxCentredLineOverSize * f ||
        a < thresholds::kMinCentredAreaWidthPoints) {
        return std::nullopt;
    }
    if (!(std::fabs((c + d) / 2.0f - (area_left + area_right) / 2.0f) <= thresholds::kCentredWithinOverSize * f)) {
        return std::nullopt;
    }
    if (area_right - d <= thresholds::kMinFreeSideOverSize * f ||
        c - area_left <= thresholds::kMinFreeSideOverSize * f) {
        return std::nullopt;
    }
    const float m = area_inset(a);
    float left = area_left + m;
    float right = area_right - m;
    const std::uint32_t page = line.glyphs.front()->page_index;
    const std::vector<std::uint32_t> excluded = sorted_ids(segment_glyphs);
    float least = kFloatMax;
    float greatest = -kFloatMax;
    bool any = false;
    for (const Glyph* g : page_glyphs) {
        if (g->page_index != page || std::binary_search(excluded.begin(), excluded.end(), g->id) || is_blank(*g)) {
            continue;
        }
        const float dy = std::fabs(g->matrix[5] - line.baseline);
        if (!(dy >= thresholds::kOtherLineDropOverSize * f && dy <= thresholds::kMaxNeighbourDropOverSize * f &&
              std::fabs(g->font_size - f) <= thresholds::kNeighbourSizeTolerance * f)) {
            continue;
        }
        any = true;
        least = edge_min(least, edge_min(g->matrix[4], g->bbox[0]));
        greatest = edge_max(greatest, edge_max(g->matrix[4], g->bbox[2]));
    }
    if (any && greatest - least > f + w) {
        left = edge_max(edge_min(left, least), area_left + thresholds::kMinAreaEdgeMarginPoints);
        right = edge_min(edge_max(greatest, d), area_right - thresholds::kMinAreaEdgeMarginPoints);
    }
    if (thresholds::kMinLineSlackOverSize * f + w > right - left) return std::nullopt;
    float depth = thresholds::kDefaultDepthOverSize * f;
    if (auto below = find_line_below(page_glyphs, page, segment_glyphs, line.baseline, f)) {
        depth = edge_max(line.baseline - below->baseline -
                             (thresholds::kLineBelowAscentOverSize * below->font_size + thresholds::kClearancePoints),
                         0.0f);
    }
    return CentredLineBox{left, right, depth};
}

std::optional<CentredLineBox> find_centred_line_box(const PageContext& context, const geometry::RewriteLine& line,
                                                    std::span<const Glyph* const> segment_glyphs, float size,
                                                    float area_left, float area_right) {
    if (line.glyphs.empty()) return std::nullopt;
    return find_centred_line_box(context.page_glyphs(line.glyphs.front()->page_index), line, segment_glyphs, size,
                                 area_left, area_right);
}

std::optional<CentredLineBox> find_centred_line_box(std::span<const Glyph> glyphs, const geometry::RewriteLine& line,
                                                    std::span<const Glyph* const> segment_glyphs, float size,
                                                    float area_left, float area_right) {
    if (line.glyphs.empty()) return std::nullopt;
    return find_centred_line_box(collect_page_glyphs(glyphs, line.glyphs.front()->page_index), line,
                                 segment_glyphs, size, area_left, area_right);
}

std::optional<InsetBox> centred_block_inset_box(int block_class, float size, float area_left, float area_right,
                                                float block_left, float block_right) {
    const float a = area_right - area_left;
    if (block_class != kDisplayHeadingClass || !(a >= thresholds::kMinCentredAreaWidthPoints)) return std::nullopt;
    if (!(std::fabs((block_left + block_right) / 2.0f - (area_left + area_right) / 2.0f) <=
          thresholds::kBlockCentredWithinPoints)) {
        return std::nullopt;
    }
    if (!(block_left - area_left >= thresholds::kMinAreaEdgeMarginPoints) ||
        !(area_right - block_right >= thresholds::kMinAreaEdgeMarginPoints)) {
        return std::nullopt;
    }
    const float m = area_inset(a);
    const InsetBox box{area_left + m, area_right - m};
    if (thresholds::kMinBlockSlackOverSize * size + (block_right - block_left) > box.right - box.left) {
        return std::nullopt;
    }
    return box;
}

std::optional<LineBelow> find_line_below(std::span<const Glyph* const> page_glyphs, std::uint32_t page,
                                         std::span<const Glyph* const> excluded, float y, float size) {
    const std::vector<std::uint32_t> ids = sorted_ids(excluded);
    std::vector<const Glyph*> candidates;
    for (const Glyph* g : page_glyphs) {
        if (g->page_index == page && !std::binary_search(ids.begin(), ids.end(), g->id)) candidates.push_back(g);
    }
    const float limit = y - thresholds::kOtherLineDropOverSize * size;
    std::optional<float> b;
    for (const Glyph* g : candidates) {
        if (!is_blank(*g) && g->matrix[5] <= limit) b = b ? edge_max(*b, g->matrix[5]) : g->matrix[5];
    }
    if (!b) return std::nullopt;
    float s = 0.0f;
    for (const Glyph* g : candidates) {
        if (std::fabs(g->matrix[5] - *b) <= thresholds::kSameLineBelowOverSize * size) s = edge_max(s, g->font_size);
    }
    if (s > 0.0f) return LineBelow{*b, s};
    return std::nullopt;
}

std::optional<LineBelow> find_line_below(const PageContext& context, std::uint32_t page,
                                         std::span<const Glyph* const> excluded, float y, float size) {
    return find_line_below(context.page_glyphs(page), page, excluded, y, size);
}

std::optional<LineBelow> find_line_below(std::span<const Glyph> glyphs, std::uint32_t page,
                                         std::span<const Glyph* const> excluded, float y, float size) {
    return find_line_below(collect_page_glyphs(glyphs, page), page, excluded, y, size);
}

float text_area_bottom(PageContext& context, std::uint32_t page, float page_y0, float page_y1) {
    if (const std::optional<float> foot = context.text_foot_elsewhere(page)) return page_y0 + *foot;
    float highest_top = -kFloatMax;
    for (const Glyph* g : context.page_glyphs(page)) {
        const float baseline = g->matrix[5];
        if (g->invisible || is_blank(*g) || !std::isfinite(baseline)) continue;
        highest_top = edge_max(highest_top, baseline + thresholds::kAscentOverSize * g->font_size);
    }
    if (highest_top == -kFloatMax) return page_y0;
    return page_y0 + (page_y1 - highest_top);
}

float room_below_block(std::span<const Glyph* const> page_glyphs, std::span<const Region* const> page_regions,
                       std::span<const Glyph* const> excluded, float left, float right, float y, float size,
                       float page_y0, float area_bottom) {
    const std::vector<std::uint32_t> ids = sorted_ids(excluded);
    float limit = page_y0 + thresholds::kMinPageBottomMarginPoints;
    // The page's text area ends at its lowest text, whichever column that
    // stands in; a page without other text gives no room. Where nothing
    // stands lower than the block's last line (a section that ends the
    // page's text, the page left empty under it), it ends where the
    // document's text ends on its other pages.
    std::optional<float> lowest;
    for (const Glyph* g : page_glyphs) {
        if (is_blank(*g) || std::binary_search(ids.begin(), ids.end(), g->id)) continue;
        const float baseline = g->matrix[5];
        if (!std::isfinite(baseline)) continue;
        lowest = lowest ? std::fmin(*lowest, baseline) : baseline;
        if (!(glyph_left_edge(*g) < right && glyph_right_edge(*g) > left)) continue;
        if (baseline > y - thresholds::kOtherLineDropOverSize * size) continue;  // beside the block, not below it
        limit = edge_max(limit, baseline + thresholds::kAscentOverSize * g->font_size +
                                    thresholds::kClearanceOverSize * size + thresholds::kClearancePoints);
    }
    for (const Region* r : page_regions) {
        const Box& b = r->bbox;
        if (!(std::fmin(b[0], b[2]) < right && std::fmax(b[0], b[2]) > left)) continue;
        const float top = std::fmax(b[1], b[3]);
        const float bottom = std::fmin(b[1], b[3]);
        if (!(bottom < y)) continue;  // above the last line
        // A box around the block stops it at its bottom edge.
        limit = edge_max(
            limit, (top <= y ? top : bottom) + thresholds::kClearanceOverSize * size + thresholds::kClearancePoints);
    }
    if (!lowest) return 0.0f;
    limit = edge_max(limit, *lowest < y - thresholds::kOtherLineDropOverSize * size ? *lowest : area_bottom);
    const float room = y - limit;
    return room > 0.0f ? room : 0.0f;
}

}  // namespace zvk::rewrite
