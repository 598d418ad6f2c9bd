#include "content/unseen_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/geometry.h"

namespace zvk {

namespace {

namespace thresholds {
// Channels (0 to 1) closer than this cannot be told apart: near-white cover
// text (0.95 gray) on a white page is as unseen as white on white, while the
// palest grey a reader still makes out on white lies about 0.1 below it.
constexpr float kSameLookingChannel = 0.06f;
// A glyph is covered when a later opaque paint covers this share of its box:
// what shows of it then is a sliver no one reads.
constexpr float kCoveredShare = 0.8f;
// A ground is the ground of the whole glyph only when it reaches over the
// glyph's box; the box (0.2 em below the baseline, 0.8 em above) may stand
// out of it by this share of the size (a box drawn tight around its text).
constexpr float kGroundSlackOverSize = 0.15f;
// The grid over which paints are looked up: at most this many cells a side,
// none smaller than this (points).
constexpr int kGridCells = 32;
constexpr float kMinCellSize = 16.0f;
// Paints looked at per page, whatever the page draws (a map of a hundred
// thousand shapes under its labels): past it the remaining glyphs are left
// as they are, seen.
constexpr std::size_t kMaxPaintVisits = 20'000'000;
}  // namespace thresholds

constexpr std::array<float, 3> kPaperWhite{1.0f, 1.0f, 1.0f};

float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

Point centre_of(const Box& b) { return {(b[0] + b[2]) / 2.0f, (b[1] + b[3]) / 2.0f}; }

bool holds_point(const Box& b, Point p) { return p.x >= b[0] && p.x <= b[2] && p.y >= b[1] && p.y <= b[3]; }

float area_of(const Box& b) { return std::max(0.0f, b[2] - b[0]) * std::max(0.0f, b[3] - b[1]); }

float overlap_area(const Box& a, const Box& b) {
    return area_of(Box{std::max(a[0], b[0]), std::max(a[1], b[1]), std::min(a[2], b[2]), std::min(a[3], b[3])});
}

bool within(const Box& inner, const Box& outer, float slack) {
    return inner[0] >= outer[0] - slack && inner[1] >= outer[1] - slack && inner[2] <= outer[2] + slack &&
           inner[3] <= outer[3] + slack;
}

bool covers(const PagePaint& paint, const Glyph& g) {
    if (paint.kind != PaintKind::Solid && paint.kind != PaintKind::Picture) return false;
    const float box = area_of(g.bbox);
    if (!(box > 0.0f)) return holds_point(paint.area, centre_of(g.bbox));
    return overlap_area(paint.area, g.bbox) >= thresholds::kCoveredShare * box;
}

// The colour the glyph leaves on the page: every colour it paints with must
// be the ground's for it to vanish; none when a colour is not known.
std::optional<std::array<float, 3>> ink_of(const Glyph& g) {
    const bool fills = g.render_mode == 0 || g.render_mode == 2 || g.render_mode == 4 || g.render_mode == 6;
    const bool strokes = g.render_mode == 1 || g.render_mode == 2 || g.render_mode == 5 || g.render_mode == 6;
    const std::optional<std::array<float, 3>> fill = rgb_of(g.fill_color);
    const std::optional<std::array<float, 3>> stroke = rgb_of(g.stroke_color);
    if (fills && !fill) return std::nullopt;
    if (strokes && !stroke) return std::nullopt;
    if (fills && strokes && !same_looking(*fill, *stroke)) return std::nullopt;
    return fills ? fill : stroke;
}

// The paints of a page bucketed by a grid over its glyphs, each cell listing
// the paints that reach into it in painting order.
class PaintGrid {
public:
    PaintGrid(std::span<const Glyph> glyphs, std::span<const PagePaint> paints) {
        Box extent{0, 0, 0, 0};
        bool any = false;
        for (const Glyph& g : glyphs) {
            const Point c = centre_of(g.bbox);
            if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
            extent = any ? Box{std::min(extent[0], c.x), std::min(extent[1], c.y), std::max(extent[2], c.x),
                               std::max(extent[3], c.y)}
                         : Box{c.x, c.y, c.x, c.y};
            any = true;
        }
        if (!any) return;
        origin_ = {extent[0], extent[1]};
        cell_ = std::max({thresholds::kMinCellSize, (extent[2] - extent[0]) / thresholds::kGridCells,
                          (extent[3] - extent[1]) / thresholds::kGridCells});
        columns_ = cell_index(extent[2] - extent[0]) + 1;
        rows_ = cell_index(extent[3] - extent[1]) + 1;
        cells_.resize(static_cast<std::size_t>(columns_ * rows_));
        for (std::size_t i = 0; i < paints.size(); ++i) {
            const Box& a = paints[i].area;
            if (!(a[2] >= extent[0] && a[0] <= extent[2] && a[3] >= extent[1] && a[1] <= extent[3])) continue;
            const int c0 = cell_index(a[0] - origin_.x);
            const int c1 = cell_index(a[2] - origin_.x);
            const int r0 = cell_index(a[1] - origin_.y);
            const int r1 = cell_index(a[3] - origin_.y);
            for (int r = std::max(r0, 0); r <= std::min(r1, rows_ - 1); ++r) {
                for (int c = std::max(c0, 0); c <= std::min(c1, columns_ - 1); ++c) {
                    cells_[static_cast<std::size_t>(r * columns_ + c)].push_back(i);
                }
            }
        }
    }

    // The paints of the cell holding `p`, in painting order (none outside).
    std::span<const std::size_t> at(Point p) const {
        if (cells_.empty() || !std::isfinite(p.x) || !std::isfinite(p.y)) return {};
        const int c = cell_index(p.x - origin_.x);
        const int r = cell_index(p.y - origin_.y);
        if (c < 0 || r < 0 || c >= columns_ || r >= rows_) return {};
        return cells_[static_cast<std::size_t>(r * columns_ + c)];
    }

private:
    int cell_index(float offset) const {
        const float k = std::floor(offset / cell_);
        // Areas reaching far past the glyphs (a shading over an endless
        // clip) are cut to the grid by the caller's bounds.
        return static_cast<int>(std::clamp(k, -1.0f, static_cast<float>(thresholds::kGridCells) + 1.0f));
    }

    Point origin_{0, 0};
    float cell_ = 1.0f;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<std::vector<std::size_t>> cells_;
};

}  // namespace

std::optional<std::array<float, 3>> rgb_of(const Color& color) {
    const std::vector<float>& v = color.components;
    switch (color.space) {
    case ColorSpace::DeviceGray:
        if (v.size() != 1) return std::nullopt;
        return std::array<float, 3>{clamp01(v[0]), clamp01(v[0]), clamp01(v[0])};
    case ColorSpace::DeviceRGB:
        if (v.size() != 3) return std::nullopt;
        return std::array<float, 3>{clamp01(v[0]), clamp01(v[1]), clamp01(v[2])};
    case ColorSpace::DeviceCMYK: {
        if (v.size() != 4) return std::nullopt;
        const float k = clamp01(v[3]);
        return std::array<float, 3>{1.0f - std::min(1.0f, clamp01(v[0]) + k), 1.0f - std::min(1.0f, clamp01(v[1]) + k),
                                    1.0f - std::min(1.0f, clamp01(v[2]) + k)};
    }
    case ColorSpace::Unknown: return std::nullopt;
    }
    return std::nullopt;
}

bool same_looking(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (!(std::fabs(a[i] - b[i]) <= thresholds::kSameLookingChannel)) return false;
    }
    return true;
}

void mark_unseen_glyphs(std::span<Glyph> glyphs, std::span<const PagePaint> paints,
                        std::span<const std::size_t> blended) {
    if (glyphs.empty()) return;
    const PaintGrid grid(glyphs, paints);
    std::size_t visits = 0;
    for (std::size_t i = 0; i < glyphs.size() && visits < thresholds::kMaxPaintVisits; ++i) {
        Glyph& g = glyphs[i];
        const std::span<const std::size_t> cell = grid.at(centre_of(g.bbox));
        // Paints of the cell drawn before the glyph come first.
        const auto split = std::ranges::partition_point(cell, [&](std::size_t p) { return paints[p].glyphs_before <= i; });
        const auto before = static_cast<std::size_t>(split - cell.begin());

        bool covered = false;
        for (std::size_t k = before; k < cell.size() && !covered; ++k, ++visits) covered = covers(paints[cell[k]], g);

        // The ground: the last paint under the glyph's centre, else the paper.
        std::optional<std::array<float, 3>> ground = kPaperWhite;
        const Point centre = centre_of(g.bbox);
        const float slack = thresholds::kGroundSlackOverSize * std::max(g.font_size, 0.0f);
        for (std::size_t k = before; k-- > 0; ++visits) {
            const PagePaint& p = paints[cell[k]];
            if (!holds_point(p.area, centre)) continue;
            const bool whole = within(g.bbox, p.area, slack);
            ground = (p.kind == PaintKind::Solid || p.kind == PaintKind::Shape) && whole
                         ? std::optional<std::array<float, 3>>(p.rgb)
                         : std::nullopt;
            break;
        }
        g.ground = ground;
        if (g.invisible || g.clipped) continue;
        if (covered) {
            g.invisible = true;
            continue;
        }
        if (!ground || std::ranges::binary_search(blended, i)) continue;
        const std::optional<std::array<float, 3>> ink = ink_of(g);
        if (ink && same_looking(*ink, *ground)) g.invisible = true;
    }
}

}  // namespace zvk
