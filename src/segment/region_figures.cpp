#include "segment/region_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "segment/area_predicates.h"
#include "segment/author_block.h"
#include "segment/block_predicates.h"
#include "segment/captions.h"
#include "segment/glyph_order.h"
#include "segment/paragraph_merge.h"
#include "segment/text_predicates.h"
#include "segment/tick_boxes.h"

namespace zvk {

namespace {

// Thresholds of the grid that groups drawn regions into figures. Distances are
// in points; counts in cells.
namespace thresholds {
// A coordinate's cell index is capped at this many cells before it is
// converted, so a far coordinate never overflows the conversion.
constexpr float kMaxGridCells = 1e6f;
}  // namespace thresholds


// Regions this close belong to one figure. Growing every box by half of it
// turns "within 8 on both axes" into "the grown boxes intersect".
constexpr float kClusterGap = 8.0f;
constexpr float kHalfGap = kClusterGap / 2.0f;
// Box coordinates beyond this are clamped before boxes are grown: no page is
// that large, the subdivision needs finite bounds, and floats this large
// still hold every grown box at least 8 wide (boxes beyond it all meet).
constexpr float kFar = 16777216.0f;
// Leaves of the subdivision are at most this wide and tall: narrower than
// every grown box (at least 8), so each box meeting a leaf holds one of its
// corners.
constexpr float kLeafSide = 6.0f;

constexpr float kWideRegion = 24.0f;
constexpr float kMinRegion = 4.0f;
constexpr float kThinRegion = 1.5f;
constexpr float kBigRegion = 6.0f;
// The bands of a coloured box line up at both sides to this much.
constexpr float kBandSlack = 1.0f;
constexpr float kPageCoverWidth = 0.85f;
constexpr float kPageCoverHeight = 0.7f;
// An image from edge to edge of the page, however tall, is a backdrop (a
// watermark, a tint behind the text): a figure stands within the margins.
constexpr float kBleedWidth = 0.97f;
// Labels sit at most this many line sizes above an area.
constexpr float kLabelReach = 2.4f;
constexpr float kLabelLeft = 8.0f;
constexpr float kLabelRight = 24.0f;
constexpr float kInsideMargin = 6.0f;
constexpr float kInsideExtraWidth = 24.0f;
constexpr std::size_t kMinAreasForUnion = 4;
constexpr float kUnionMinWidth = 160.0f;
constexpr float kUnionMinHeight = 100.0f;
constexpr float kUnionMargin = 2.0f;
// An edge label (a tick value, an axis symbol, a panel letter) is one short
// word whose ink lies at most this many of its sizes beside an area, or
// this many above or below it.
constexpr std::size_t kEdgeLabelMaxChars = 5;
constexpr float kEdgeLabelSide = 1.0f;
constexpr float kEdgeLabelBelow = 2.0f;
// A panel letter stands further out, beyond the tick values of its panel's
// axis: a lone character reaches this many of its sizes on every side.
constexpr float kPanelLetterReach = 3.0f;
// Lines of the running text share an edge of their column to this much (in
// points), at one size to this share of it.
constexpr float kColumnEdgeSlack = 1.5f;
constexpr float kColumnSizeSlack = 0.05f;
constexpr std::size_t kColumnEdgeLines = 3;
// A box whose lines read as running text is a frame around prose (a
// sidebar, an article set in a ruled box, columns between column rules), not
// a figure: this many of its lines hold prose, they are this share of its
// lines at least, and their text ends this many sentences. A chart's or a
// diagram's labels are short; a framed algorithm or table rarely ends a
// sentence. A prose line holds this many words and letters.
constexpr std::size_t kFrameProseLines = 6;
constexpr float kFrameProseShare = 0.6f;
constexpr std::size_t kFrameSentenceEnds = 2;
constexpr std::size_t kProseLineWords = 4;
constexpr std::size_t kProseLineLetters = 16;
// A grid of ruled cells (a form's fields, a ruled table) is drawn of rules
// across and down, at least this many each way, which outnumber the other
// shapes it strokes (check boxes, a box or two); a diagram strokes boxes
// and arrows, a chart its curves and bars. Its cells hold labels among
// numbers and blanks, so its prose is a small share of its lines: a grid
// holding kFrameProseLines prose lines that end kFrameSentenceEnds
// sentences is read as text, whatever the share.
constexpr std::size_t kGridRulesEachWay = 3;
// A box whose pictures cover more than this share of it is a panel around a
// picture and its text (a photograph with its caption and a story set
// beside it), which stays the figure's; a drop capital's picture in a
// framed article covers far less.
constexpr float kFramePictureShare = 0.1f;

// Union-find over box indices: `find` walks up in a loop (a recursive walk
// overflows the stack on a chain of 10^5 boxes) and halves the path as it
// goes; the smaller set joins the larger.
class DisjointSets {
public:
    explicit DisjointSets(std::size_t n) : parent_(n), size_(n, 1) {
        for (std::size_t i = 0; i < n; ++i) parent_[i] = static_cast<std::uint32_t>(i);
    }
    std::uint32_t find(std::uint32_t x) {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }
    void unite(std::uint32_t a, std::uint32_t b) {
        a = find(a);
        b = find(b);
        if (a == b) return;
        if (size_[a] < size_[b]) std::swap(a, b);
        parent_[b] = a;
        size_[a] += size_[b];
    }

private:
    std::vector<std::uint32_t> parent_;
    std::vector<std::uint32_t> size_;
};

float clamp_far(float v) { return std::isnan(v) ? v : std::clamp(v, -kFar, kFar); }

// The box grown by half the cluster gap, clamped; an unknown axis spans
// everything.
FigureBox grown(const FigureBox& b) {
    FigureBox g{clamp_far(b.x0) - kHalfGap, clamp_far(b.y0) - kHalfGap, clamp_far(b.x1) + kHalfGap,
                clamp_far(b.y1) + kHalfGap};
    if (std::isnan(g.x0) || std::isnan(g.x1)) {
        g.x0 = -kFar - kHalfGap;
        g.x1 = kFar + kHalfGap;
    }
    if (std::isnan(g.y0) || std::isnan(g.y1)) {
        g.y0 = -kFar - kHalfGap;
        g.y1 = kFar + kHalfGap;
    }
    return g;
}

bool intersects(const FigureBox& a, const FigureBox& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// Some p of `ps` and q of `qs` with p.first >= q.first and p.second >=
// q.second.
bool some_dominates(std::vector<std::pair<float, float>> ps, const std::vector<std::pair<float, float>>& qs) {
    if (ps.empty() || qs.empty()) return false;
    std::sort(ps.begin(), ps.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // best[i]: the largest second of ps[0..i], whose firsts are the largest.
    std::vector<float> best(ps.size());
    for (std::size_t i = 0; i < ps.size(); ++i) best[i] = i == 0 ? ps[i].second : std::max(best[i - 1], ps[i].second);
    for (const auto& q : qs) {
        // The ps with first >= q.first form a prefix.
        auto end = std::partition_point(ps.begin(), ps.end(), [&q](const auto& p) { return p.first >= q.first; });
        if (end != ps.begin() && best[static_cast<std::size_t>(end - ps.begin()) - 1] >= q.second) return true;
    }
    return false;
}

class Clusterer {
public:
    Clusterer(std::span<const FigureBox> grown_boxes, DisjointSets& sets) : g_(grown_boxes), sets_(sets) {}

    void run(const FigureBox& node, std::vector<std::uint32_t> members) {
        if (members.size() < 2) return;
        // A box that covers the node meets every box that meets the node.
        for (std::uint32_t m : members) {
            const FigureBox& b = g_[m];
            if (b.x0 <= node.x0 && b.x1 >= node.x1 && b.y0 <= node.y0 && b.y1 >= node.y1) {
                for (std::uint32_t o : members) sets_.unite(m, o);
                return;
            }
        }
        // Boxes that all span the node across one axis meet on that axis:
        // they meet where their spans on the other axis do, which one sweep
        // tells. Without this, two long rules side by side (a hostile file
        // may draw them millions of units long) would be followed down to
        // the smallest cells along their whole length.
        if (spans_node(members, node, &FigureBox::x0, &FigureBox::x1)) {
            sweep(std::move(members), &FigureBox::y0, &FigureBox::y1);
            return;
        }
        if (spans_node(members, node, &FigureBox::y0, &FigureBox::y1)) {
            sweep(std::move(members), &FigureBox::x0, &FigureBox::x1);
            return;
        }
        const bool split_x = node.x1 - node.x0 > kLeafSide;
        const bool split_y = node.y1 - node.y0 > kLeafSide;
        if (!split_x && !split_y) {
            leaf(node, members);
            return;
        }
        const float mx = split_x ? node.x0 + (node.x1 - node.x0) / 2.0f : node.x1;
        const float my = split_y ? node.y0 + (node.y1 - node.y0) / 2.0f : node.y1;
        std::vector<FigureBox> children{FigureBox{node.x0, node.y0, mx, my}};
        if (split_x) children.push_back(FigureBox{mx, node.y0, node.x1, my});
        if (split_y) children.push_back(FigureBox{node.x0, my, mx, node.y1});
        if (split_x && split_y) children.push_back(FigureBox{mx, my, node.x1, node.y1});
        members_by_child(children, std::move(members));
    }

private:
    bool spans_node(const std::vector<std::uint32_t>& members, const FigureBox& node, float FigureBox::*low,
                    float FigureBox::*high) const {
        return std::all_of(members.begin(), members.end(), [&](std::uint32_t m) {
            return g_[m].*low <= node.*low && g_[m].*high >= node.*high;
        });
    }

    // Joins the members whose spans [low, high] overlap, linked through
    // others: in order of their low ends, a span that starts before the
    // highest end so far meets the span that reached it.
    void sweep(std::vector<std::uint32_t> members, float FigureBox::*low, float FigureBox::*high) {
        std::stable_sort(members.begin(), members.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return g_[a].*low < g_[b].*low; });
        std::uint32_t reaching = members.front();
        for (std::size_t i = 1; i < members.size(); ++i) {
            const std::uint32_t m = members[i];
            if (g_[m].*low <= g_[reaching].*high) sets_.unite(reaching, m);
            if (g_[m].*high > g_[reaching].*high) reaching = m;
        }
    }

    void members_by_child(const std::vector<FigureBox>& children, std::vector<std::uint32_t> members) {
        for (std::size_t c = 0; c < children.size(); ++c) {
            std::vector<std::uint32_t> inside;
            for (std::uint32_t m : members) {
                if (intersects(g_[m], children[c])) inside.push_back(m);
            }
            if (c + 1 == children.size()) members.clear();
            run(children[c], std::move(inside));
        }
    }

    // Every box meeting the leaf holds one of its corners; the boxes holding
    // one corner all meet there, and two corner groups meet when one pair of
    // their boxes does, which the groups' extremes tell.
    void leaf(const FigureBox& node, const std::vector<std::uint32_t>& members) {
        enum { BL, BR, TL, TR };
        const float cx[4] = {node.x0, node.x1, node.x0, node.x1};
        const float cy[4] = {node.y0, node.y0, node.y1, node.y1};
        std::vector<std::uint32_t> group[4];
        std::vector<std::uint32_t> cornerless;
        for (std::uint32_t m : members) {
            const FigureBox& b = g_[m];
            bool any = false;
            for (int k = 0; k < 4; ++k) {
                if (b.x0 <= cx[k] && cx[k] <= b.x1 && b.y0 <= cy[k] && cy[k] <= b.y1) {
                    group[k].push_back(m);
                    any = true;
                }
            }
            if (!any) cornerless.push_back(m);
        }
        for (const auto& gr : group) {
            for (std::uint32_t m : gr) sets_.unite(gr.front(), m);
        }
        auto max_of = [this](const std::vector<std::uint32_t>& gr, float FigureBox::*field) {
            float v = -kFar * 2;
            for (std::uint32_t m : gr) v = std::max(v, g_[m].*field);
            return v;
        };
        auto min_of = [this](const std::vector<std::uint32_t>& gr, float FigureBox::*field) {
            float v = kFar * 2;
            for (std::uint32_t m : gr) v = std::min(v, g_[m].*field);
            return v;
        };
        auto join = [this, &group](int a, int b) { sets_.unite(group[a].front(), group[b].front()); };
        auto both = [&group](int a, int b) { return !group[a].empty() && !group[b].empty(); };
        if (both(BL, BR) && max_of(group[BL], &FigureBox::x1) >= min_of(group[BR], &FigureBox::x0)) join(BL, BR);
        if (both(TL, TR) && max_of(group[TL], &FigureBox::x1) >= min_of(group[TR], &FigureBox::x0)) join(TL, TR);
        if (both(BL, TL) && max_of(group[BL], &FigureBox::y1) >= min_of(group[TL], &FigureBox::y0)) join(BL, TL);
        if (both(BR, TR) && max_of(group[BR], &FigureBox::y1) >= min_of(group[TR], &FigureBox::y0)) join(BR, TR);
        if (both(BL, TR)) {
            std::vector<std::pair<float, float>> ps, qs;
            for (std::uint32_t m : group[BL]) ps.emplace_back(g_[m].x1, g_[m].y1);
            for (std::uint32_t m : group[TR]) qs.emplace_back(g_[m].x0, g_[m].y0);
            if (some_dominates(std::move(ps), qs)) join(BL, TR);
        }
        if (both(BR, TL)) {
            std::vector<std::pair<float, float>> ps, qs;
            for (std::uint32_t m : group[TL]) ps.emplace_back(g_[m].x1, -g_[m].y0);
            for (std::uint32_t m : group[BR]) qs.emplace_back(g_[m].x0, -g_[m].y1);
            if (some_dominates(std::move(ps), qs)) join(BR, TL);
        }
        // Rounding could leave a box of barely 8 without a corner: it is
        // compared with every box of the leaf.
        for (std::uint32_t m : cornerless) {
            for (std::uint32_t o : members) {
                if (intersects(g_[m], g_[o])) sets_.unite(m, o);
            }
        }
    }

    std::span<const FigureBox> g_;
    DisjointSets& sets_;
};

FigureBox normalised(const Box& b) {
    return FigureBox{edge_min(b[0], b[2]), edge_min(b[1], b[3]), edge_max(b[0], b[2]), edge_max(b[1], b[3])};
}

// A uniform grid over the figure areas of a page, for finding the areas near
// a line without testing every one.
class AreaGrid {
public:
    explicit AreaGrid(const std::vector<FigureBox>& areas) : areas_(areas), stamp_(areas.size(), 0) {
        bool first = true;
        for (const FigureBox& a : areas) {
            const FigureBox r = reach(a);
            if (first) {
                bounds_ = r;
                first = false;
            } else {
                bounds_ = FigureBox{std::min(bounds_.x0, r.x0), std::min(bounds_.y0, r.y0),
                                    std::max(bounds_.x1, r.x1), std::max(bounds_.y1, r.y1)};
            }
        }
        const float extent = std::max(bounds_.x1 - bounds_.x0, bounds_.y1 - bounds_.y0);
        cell_ = std::max(kMinCell, extent / static_cast<float>(kMaxCells));
        nx_ = index(bounds_.x1, bounds_.x0, kMaxCells + 2) + 1;
        ny_ = index(bounds_.y1, bounds_.y0, kMaxCells + 2) + 1;
        cells_.resize(nx_ * ny_);
        for (std::size_t i = 0; i < areas.size(); ++i) {
            const FigureBox r = reach(areas[i]);
            for (std::size_t y = index(r.y0, bounds_.y0, ny_); y <= index(r.y1, bounds_.y0, ny_); ++y) {
                for (std::size_t x = index(r.x0, bounds_.x0, nx_); x <= index(r.x1, bounds_.x0, nx_); ++x) {
                    cells_[y * nx_ + x].push_back(static_cast<std::uint32_t>(i));
                }
            }
        }
    }

    // Calls `visit` once for every area whose box, grown by the inside
    // margin, may meet the query box; stops when `visit` returns true.
    template <typename F>
    bool any_near(FigureBox q, F&& visit) {
        if (std::isnan(q.x0) || std::isnan(q.y0) || std::isnan(q.x1) || std::isnan(q.y1)) return false;
        if (q.x1 < bounds_.x0 || q.x0 > bounds_.x1 || q.y1 < bounds_.y0 || q.y0 > bounds_.y1) return false;
        ++round_;
        for (std::size_t y = index(q.y0, bounds_.y0, ny_); y <= index(q.y1, bounds_.y0, ny_); ++y) {
            for (std::size_t x = index(q.x0, bounds_.x0, nx_); x <= index(q.x1, bounds_.x0, nx_); ++x) {
                for (std::uint32_t a : cells_[y * nx_ + x]) {
                    if (stamp_[a] == round_) continue;
                    stamp_[a] = round_;
                    if (visit(areas_[a])) return true;
                }
            }
        }
        return false;
    }

private:
    static constexpr float kMinCell = 32.0f;
    static constexpr std::size_t kMaxCells = 256;

    static FigureBox reach(const FigureBox& a) {
        FigureBox r{clamp_far(a.x0 - kInsideMargin), clamp_far(a.y0 - kInsideMargin),
                    clamp_far(a.x1 + kInsideMargin), clamp_far(a.y1 + kInsideMargin)};
        // An unknown edge may be anywhere.
        if (std::isnan(r.x0)) r.x0 = -kFar;
        if (std::isnan(r.y0)) r.y0 = -kFar;
        if (std::isnan(r.x1)) r.x1 = kFar;
        if (std::isnan(r.y1)) r.y1 = kFar;
        return r;
    }

    // The cell of `v` along an axis of `count` cells, clamped to the grid.
    std::size_t index(float v, float origin, std::size_t count) const {
        const float cell = (std::clamp(v, -kFar, kFar) - origin) / cell_;
        if (!(cell > 0.0f)) return 0;
        return std::min(static_cast<std::size_t>(std::min(cell, thresholds::kMaxGridCells)), count - 1);
    }

    const std::vector<FigureBox>& areas_;
    std::vector<std::uint64_t> stamp_;
    std::uint64_t round_ = 0;
    FigureBox bounds_;
    float cell_ = kMinCell;
    std::size_t nx_ = 1;
    std::size_t ny_ = 1;
    std::vector<std::vector<std::uint32_t>> cells_;
};

bool is_label_above(const TextLine& line, const FigureBox& a) {
    const float aw = a.x1 - a.x0;
    const float ah = a.y1 - a.y0;
    if (aw < kWideRegion && ah < kWideRegion) return false;
    return a.y1 < line.y && line.y <= a.y1 + kLabelReach * line.size && line.x0 >= a.x0 - kLabelLeft &&
           line.x1 <= a.x1 + kLabelRight;
}

bool is_inside(const TextLine& line, const FigureBox& a) {
    if (!(line.x1 - line.x0 <= (a.x1 - a.x0) + kInsideExtraWidth)) return false;
    std::size_t inside = 0;
    for (const Glyph* g : line.glyphs) {
        const float cx = (g->bbox[0] + g->bbox[2]) / 2.0f;
        const float cy = (g->bbox[1] + g->bbox[3]) / 2.0f;
        if (cx >= a.x0 - kInsideMargin && cx <= a.x1 + kInsideMargin && cy >= a.y0 - kInsideMargin &&
            cy <= a.y1 + kInsideMargin) {
            ++inside;
        }
    }
    return 2 * inside > line.glyphs.size();
}

bool is_inside_some(const TextLine& line, AreaGrid& grid) {
    for (const Glyph* g : line.glyphs) {
        const float cx = (g->bbox[0] + g->bbox[2]) / 2.0f;
        const float cy = (g->bbox[1] + g->bbox[3]) / 2.0f;
        const auto inside = [&line](const FigureBox& area) { return is_inside(line, area); };
        if (grid.any_near(FigureBox{cx, cy, cx, cy}, inside)) return true;
    }
    return false;
}

// A tick value, an axis symbol or a panel letter at the edge of a drawing:
// one word of at most kEdgeLabelMaxChars, not in the body's family unless it
// is a single character (a panel letter), whose ink box lies within the
// reach of an area's box (further for a single character). A block label
// ("Note") is none. Set apart from body text by a column gutter, a word of a
// paragraph beside a figure stays out of reach.
bool is_edge_label(const TextLine& line, AreaGrid& grid, std::string_view body) {
    const std::string_view t = trim_white_space(line.text);
    const std::size_t chars = count_scalar_values(t);
    if (line.glyphs.empty() || chars == 0 || chars > kEdgeLabelMaxChars || starts_with_block_label(t)) return false;
    if (std::any_of(t.begin(), t.end(), [](char c) { return c == ' ' || c == '\t'; })) return false;
    if (chars > 1 && !body.empty() && same_font_family(line.font_name, body)) return false;
    FigureBox ink = normalised(line.glyphs.front()->bbox);
    for (const Glyph* g : line.glyphs) {
        const FigureBox b = normalised(g->bbox);
        ink = FigureBox{edge_min(ink.x0, b.x0), edge_min(ink.y0, b.y0), edge_max(ink.x1, b.x1), edge_max(ink.y1, b.y1)};
    }
    const float size = std::fabs(line.size);
    if (!(size > 0.0f)) return false;
    const float side = (chars == 1 ? kPanelLetterReach : kEdgeLabelSide) * size;
    const float below = (chars == 1 ? kPanelLetterReach : kEdgeLabelBelow) * size;
    const FigureBox zone{ink.x0 - side, ink.y0 - below, ink.x1 + side, ink.y1 + below};
    return grid.any_near(zone, [&](const FigureBox& a) {
        const float aw = a.x1 - a.x0;
        const float ah = a.y1 - a.y0;
        if (aw < kWideRegion && ah < kWideRegion) return false;
        return ink.x1 >= a.x0 - side && ink.x0 <= a.x1 + side && ink.y1 >= a.y0 - below && ink.y0 <= a.y1 + below;
    });
}

// Rule 1: a short line inside an area or just above one; with
// `inside_only`, only a line inside one.
bool is_figure_line(const TextLine& line, AreaGrid& grid, bool inside_only) {
    const bool applies = (line.text.empty() || (!is_heading_sized(line) && !is_long_text_line(line))) &&
                         !starts_with_block_label(line.text) && !line.glyphs.empty();
    if (!applies) return false;
    if (inside_only) return is_inside_some(line, grid);
    // An area whose top lies in the band below the line and whose span
    // reaches the line's left and right ends meets this box.
    const float a = line.x0 + kLabelLeft;
    const float b = line.x1 - kLabelRight;
    const FigureBox label_zone{std::min(a, b), line.y - kLabelReach * std::fabs(line.size), std::max(a, b), line.y};
    if (grid.any_near(label_zone, [&line](const FigureBox& area) { return is_label_above(line, area); })) return true;
    return is_inside_some(line, grid);
}

// How many other body lines of the line's size `s` start where it starts,
// and how many end where it ends.
std::pair<std::size_t, std::size_t> lines_sharing_edges(const TextLine& line, float s, const std::vector<TextLine>& lines,
                                                        std::span<const std::size_t> page_lines, std::string_view body) {
    std::size_t at_left = 0;
    std::size_t at_right = 0;
    for (const std::size_t i : page_lines) {
        const TextLine& other = lines[i];
        if (&other == &line || !is_body_text_line(other, body)) continue;
        if (!(std::fabs(std::fabs(other.size) - s) <= kColumnSizeSlack * s)) continue;
        at_left += std::fabs(other.x0 - line.x0) <= kColumnEdgeSlack ? 1 : 0;
        at_right += std::fabs(other.x1 - line.x1) <= kColumnEdgeSlack ? 1 : 0;
    }
    return {at_left, at_right};
}

// A line of the page's running text that stands over a picture by chance:
// in the body's family at the size of the page's long body lines, of two
// words or more, starting or ending within kColumnEdgeSlack of where three
// or more of those lines start or end (the short last line of a paragraph,
// set flush left or flush right; a heading set on the text's edge). A
// figure's own label is set in its own font or size, or over the picture's
// middle.
bool is_column_text_line(const TextLine& line, const std::vector<TextLine>& lines,
                         std::span<const std::size_t> page_lines, std::string_view body) {
    if (body.empty() || line.glyphs.empty() || !same_font_family(line.font_name, body)) return false;
    if (split_white_space_words(trim_white_space(line.text)).size() < 2 || !holds_ascii_letter(line.text)) {
        return false;
    }
    const float s = std::fabs(line.size);
    if (!(s > 0.0f)) return false;
    const auto [at_left, at_right] = lines_sharing_edges(line, s, lines, page_lines, body);
    return at_left >= kColumnEdgeLines || at_right >= kColumnEdgeLines;
}

// A long line set from edge to edge of the page's text column: its left and
// its right end each where three or more long body lines of its size start
// and end. A paragraph's first line that opens with a run-in heading in
// another face ("Comparison of the Structures. The structure of ...") is
// one; a figure's label is not set to the column's measure.
bool spans_text_column(const TextLine& line, const std::vector<TextLine>& lines,
                       std::span<const std::size_t> page_lines, std::string_view body) {
    if (body.empty() || line.glyphs.empty() || !is_long_text_line(line)) return false;
    const float s = std::fabs(line.size);
    if (!(s > 0.0f)) return false;
    const auto [at_left, at_right] = lines_sharing_edges(line, s, lines, page_lines, body);
    return at_left >= kColumnEdgeLines && at_right >= kColumnEdgeLines;
}

bool is_prose_line(const TextLine& line) {
    const std::string_view t = trim_white_space(line.text);
    return count_white_space_words(t) >= kProseLineWords && count_letters(t) >= kProseLineLetters;
}

// A table's column of long cells (progress notes beside a project's name,
// figures and dates) is no running text: this many of its lines have a
// short cell of the table on their baseline, within kCellReach sizes.
constexpr std::size_t kTableColumnRows = 2;
constexpr float kCellReach = 6.0f;

// How many lines of `column` have a line that is no prose line on their
// baseline, apart from them and within kCellReach of their sizes: the
// cells of the rows they open. Counting stops at kTableColumnRows, all the
// caller asks.
std::size_t lines_beside_cells(std::span<const TextLine* const> column, const std::vector<TextLine>& lines,
                               std::span<const std::size_t> page_lines, const std::vector<char>& prose) {
    std::size_t rows = 0;
    for (const TextLine* member : column) {
        const float s = std::fabs(member->size);
        for (std::size_t at = 0; at < page_lines.size(); ++at) {
            const TextLine& other = lines[page_lines[at]];
            if (prose[at] || other.glyphs.empty() || !(std::fabs(other.y - member->y) <= 0.5f * s)) continue;
            const float gap = other.x1 < member->x0 ? member->x0 - other.x1
                              : other.x0 > member->x1 ? other.x0 - member->x1
                                                      : -1.0f;
            if (gap >= 0.0f && gap <= kCellReach * s) {
                ++rows;
                break;
            }
        }
        if (rows >= kTableColumnRows) break;
    }
    return rows;
}

// A line of prose in a column of prose: three or more other prose lines of
// its size and face start where it starts. Running text set in a face of
// its own beside a flowchart (instructions in narrow columns over a chart
// further down the page) is such a column; a figure's labels are not.
// The long cells of a table's column, each row opening beside short cells
// of its own, are not (see kTableColumnRows).
// `prose` flags the page's lines (in page_lines' order) that are prose lines.
bool in_prose_column(const TextLine& line, const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines,
                     const std::vector<char>& prose) {
    if (line.glyphs.empty() || !is_prose_line(line)) return false;
    const float s = std::fabs(line.size);
    if (!(s > 0.0f)) return false;
    std::vector<const TextLine*> column{&line};
    for (std::size_t at = 0; at < page_lines.size(); ++at) {
        const TextLine& other = lines[page_lines[at]];
        if (&other == &line || other.glyphs.empty() || !prose[at]) continue;
        if (!(std::fabs(std::fabs(other.size) - s) <= kColumnSizeSlack * s)) continue;
        if (!same_font_family(other.font_name, line.font_name)) continue;
        if (std::fabs(other.x0 - line.x0) <= kColumnEdgeSlack) column.push_back(&other);
    }
    if (column.size() <= kColumnEdgeLines) return false;
    return lines_beside_cells(column, lines, page_lines, prose) < kTableColumnRows;
}

// Sentences the text ends: a full stop, question or exclamation mark right
// after a word of two letters or more whose last is lower case, then white
// space or the end of the text.
std::size_t count_sentence_ends(std::string_view text) {
    std::size_t ends = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '.' && c != '?' && c != '!') continue;
        if (!is_ascii_lower(static_cast<unsigned char>(text[i - 1])) ||
            !is_ascii_letter(static_cast<unsigned char>(text[i - 2]))) {
            continue;
        }
        if (i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\t') ++ends;
    }
    return ends;
}

// The areas whose lines read as running text (see kFrameProseLines), each
// line looked up on the areas' grid by the box of its glyphs' centres.
std::vector<char> prose_frames(const std::vector<FigureBox>& areas, const std::vector<char>& grids,
                               const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines) {
    struct Tally {
        std::size_t inside = 0;
        std::size_t prose = 0;
        std::size_t sentence_ends = 0;
    };
    std::vector<Tally> tallies(areas.size());
    AreaGrid grid(areas);
    for (const std::size_t l : page_lines) {
        const TextLine& line = lines[l];
        if (line.glyphs.empty()) continue;
        FigureBox centres{kFar, kFar, -kFar, -kFar};
        for (const Glyph* g : line.glyphs) {
            const float cx = (g->bbox[0] + g->bbox[2]) / 2.0f;
            const float cy = (g->bbox[1] + g->bbox[3]) / 2.0f;
            centres = FigureBox{edge_min(centres.x0, cx), edge_min(centres.y0, cy), edge_max(centres.x1, cx),
                                edge_max(centres.y1, cy)};
        }
        const bool prose = is_prose_line(line);
        const std::size_t ends = prose ? count_sentence_ends(trim_white_space(line.text)) : 0;
        grid.any_near(centres, [&](const FigureBox& area) {
            if (!is_inside(line, area)) return false;
            Tally& t = tallies[static_cast<std::size_t>(&area - areas.data())];
            ++t.inside;
            t.prose += prose ? 1 : 0;
            t.sentence_ends += ends;
            return false;
        });
    }
    std::vector<char> frames(areas.size(), 0);
    for (std::size_t a = 0; a < areas.size(); ++a) {
        const Tally& t = tallies[a];
        frames[a] = t.prose >= kFrameProseLines &&
                    (grids[a] || static_cast<float>(t.prose) >= kFrameProseShare * static_cast<float>(t.inside)) &&
                    t.sentence_ends >= kFrameSentenceEnds;
    }
    return frames;
}

// Whether `area` is drawn as a grid of ruled cells (see kGridRulesEachWay):
// of the paths among `regions` whose middle lies in it, the rules across
// and down (at least kWideRegion long, under kThinRegion thick), and the
// other stroked shapes; filled ones (a cell's shading) are neither.
bool is_ruled_grid(const FigureBox& area, std::span<const Region* const> regions) {
    std::size_t across = 0;
    std::size_t down = 0;
    std::size_t shapes = 0;
    for (const Region* r : regions) {
        const FigureBox b = normalised(r->bbox);
        // A picture in it makes it a figure's panel, however ruled.
        if (!draws_as_path(*r)) {
            if (intersects(b, area)) return false;
            continue;
        }
        const float cx = (b.x0 + b.x1) / 2.0f;
        const float cy = (b.y0 + b.y1) / 2.0f;
        if (!(cx >= area.x0 && cx <= area.x1 && cy >= area.y0 && cy <= area.y1)) continue;
        const float w = b.x1 - b.x0;
        const float h = b.y1 - b.y0;
        if (h < kThinRegion && w >= kWideRegion) {
            ++across;
        } else if (w < kThinRegion && h >= kWideRegion) {
            ++down;
        } else if (!r->filled_rectangle && w >= kThinRegion && h >= kThinRegion) {
            ++shapes;
        }
    }
    return across >= kGridRulesEachWay && down >= kGridRulesEachWay && across + down > shapes;
}

// The share of `area` that the pictures (regions not drawn as paths) among
// `regions` cover, overlaps counted twice.
float pictured_share(const FigureBox& area, std::span<const Region* const> regions) {
    const float whole = (area.x1 - area.x0) * (area.y1 - area.y0);
    if (!(whole > 0.0f)) return 0.0f;
    float pictured = 0.0f;
    for (const Region* r : regions) {
        if (draws_as_path(*r)) continue;
        const FigureBox b = normalised(r->bbox);
        const float w = std::fmin(b.x1, area.x1) - std::fmax(b.x0, area.x0);
        const float h = std::fmin(b.y1, area.y1) - std::fmax(b.y0, area.y0);
        if (w > 0.0f && h > 0.0f) pictured += w * h;
    }
    return pictured / whole;
}

// Rule 2: an off-font line within a large union of areas.
bool is_union_line(const TextLine& line, const FigureBox& u, std::string_view body) {
    if (line.glyphs.empty() || is_body_text_line(line, body) || is_heading_sized(line) ||
        is_numbered_heading(line, body) || starts_with_block_label(line.text)) {
        return false;
    }
    if (body.empty() || same_font_family(line.font_name, body)) return false;
    const float centre = (line.x0 + line.x1) / 2.0f;
    return centre >= u.x0 && centre <= u.x1 && line.y >= u.y0 && line.y <= u.y1;
}

// Which boxes of the clusters still `banded` lie across their cluster's
// box (`whole` of a cluster): alone, from side to side, or as one of a row
// of cells, the boxes sharing its top and bottom that meet each other edge
// to edge from side to side. A table shades its row, and rules under it,
// cell by cell as often as in one piece, and the row reads the same. Two
// rows of cells or more, each taller than a rule, are a grid of tiles (a
// heat map, a chart's stacked bars): the box keeps none of its bands
// across, and stays a figure.
template <typename Whole>
std::vector<char> bands_across(const std::vector<FigureBox>& boxes, const std::vector<std::size_t>& cluster,
                               const std::vector<char>& banded, Whole&& whole) {
    std::vector<char> across(boxes.size(), 1);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const FigureBox& b = boxes[i];
        // An unknown edge meets nothing (and could not be sorted).
        if (std::isnan(b.x0) || std::isnan(b.y0) || std::isnan(b.x1) || std::isnan(b.y1)) {
            across[i] = 0;
        } else if (banded[cluster[i]]) {
            order.push_back(i);
        }
    }
    // Each cluster's boxes, bottom edge first; boxes whose bottoms chain
    // within the slack share a bottom, and among them, sorted by their tops
    // the same way, a top.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (cluster[a] != cluster[b]) return cluster[a] < cluster[b];
        return boxes[a].y0 < boxes[b].y0;
    });
    auto runs = [&](std::vector<std::size_t>& ids, float FigureBox::*edge, auto&& visit) {
        std::size_t begin = 0;
        for (std::size_t k = 1; k <= ids.size(); ++k) {
            if (k < ids.size() && cluster[ids[k]] == cluster[ids[k - 1]] &&
                !(boxes[ids[k]].*edge - boxes[ids[k - 1]].*edge > kBandSlack)) {
                continue;
            }
            visit(std::span<std::size_t>(ids.data() + begin, k - begin));
            begin = k;
        }
    };
    std::vector<std::size_t> cell_rows(boxes.size(), 0);
    runs(order, &FigureBox::y0, [&](std::span<std::size_t> bottom) {
        std::stable_sort(bottom.begin(), bottom.end(),
                         [&](std::size_t a, std::size_t b) { return boxes[a].y1 < boxes[b].y1; });
        std::vector<std::size_t> ids(bottom.begin(), bottom.end());
        runs(ids, &FigureBox::y1, [&](std::span<std::size_t> row) {
            std::stable_sort(row.begin(), row.end(),
                             [&](std::size_t a, std::size_t b) { return boxes[a].x0 < boxes[b].x0; });
            const FigureBox w = whole(cluster[row.front()]);
            auto spans = [&](std::size_t i) {
                return std::fabs(boxes[i].x0 - w.x0) <= kBandSlack && std::fabs(boxes[i].x1 - w.x1) <= kBandSlack;
            };
            // A band drawn in one piece is across by itself, and what else
            // lies on it is not.
            if (std::any_of(row.begin(), row.end(), spans)) {
                for (std::size_t i : row) across[i] = spans(i);
                return;
            }
            bool meets = row.size() >= 2 && std::fabs(boxes[row.front()].x0 - w.x0) <= kBandSlack;
            float reach = boxes[row.front()].x1;
            for (std::size_t i : row) {
                meets = meets && !(boxes[i].x0 - reach > kBandSlack);
                reach = std::max(reach, boxes[i].x1);
            }
            meets = meets && std::fabs(reach - w.x1) <= kBandSlack;
            for (std::size_t i : row) across[i] = meets;
            const float height = boxes[row.front()].y1 - boxes[row.front()].y0;
            if (meets && height >= kBigRegion) ++cell_rows[cluster[row.front()]];
        });
    });
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (cell_rows[cluster[i]] >= 2) across[i] = 0;
    }
    return across;
}

}  // namespace

std::vector<std::size_t> cluster_boxes(std::span<const FigureBox> boxes) {
    std::vector<FigureBox> g;
    g.reserve(boxes.size());
    for (const FigureBox& b : boxes) g.push_back(grown(b));
    DisjointSets sets(boxes.size());
    if (!g.empty()) {
        FigureBox root = g.front();
        for (const FigureBox& b : g) {
            root = FigureBox{std::min(root.x0, b.x0), std::min(root.y0, b.y0), std::max(root.x1, b.x1),
                             std::max(root.y1, b.y1)};
        }
        std::vector<std::uint32_t> all(g.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint32_t>(i);
        Clusterer(g, sets).run(root, std::move(all));
    }
    // Each cluster named by its first box, whatever order the unions came in.
    std::vector<std::size_t> first(boxes.size(), SIZE_MAX);
    std::vector<std::size_t> out(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const std::uint32_t root = sets.find(static_cast<std::uint32_t>(i));
        if (first[root] == SIZE_MAX) first[root] = i;
        out[i] = first[root];
    }
    return out;
}

std::vector<FigureBox> figure_areas(std::span<const Region* const> regions, float page_width, float page_height) {
    const bool page_known = page_width > 1.0f && page_height > 1.0f;
    std::vector<FigureBox> boxes;
    std::vector<char> image;
    std::vector<char> big;
    std::vector<char> band;
    for (const Region* r : regions) {
        const FigureBox b = normalised(r->bbox);
        const float w = b.x1 - b.x0;
        const float h = b.y1 - b.y0;
        // Thin rules count only when tall: the frame of a plot, not an
        // underline.
        const bool candidate =
            w >= kWideRegion ||
            ((w >= kMinRegion || h >= kMinRegion) && !(h < kWideRegion && (w < kThinRegion || h < kThinRegion)));
        if (!candidate) continue;
        if (page_known && w > kPageCoverWidth * page_width && h > kPageCoverHeight * page_height) continue;
        if (page_known && !draws_as_path(*r) && w > kBleedWidth * page_width) continue;
        boxes.push_back(b);
        image.push_back(!draws_as_path(*r));
        big.push_back(w >= kBigRegion && h >= kBigRegion);
        band.push_back(r->kind == "path" && (r->filled_rectangle || h < kBigRegion));
    }
    const std::vector<std::size_t> cluster = cluster_boxes(boxes);
    struct Set {
        FigureBox box;
        bool image = false;
        bool big = false;
        std::size_t count = 0;
    };
    std::vector<Set> sets(boxes.size());
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        Set& s = sets[cluster[i]];
        if (s.count == 0) {
            s.box = boxes[i];
            order.push_back(cluster[i]);
        } else {
            s.box = FigureBox{edge_min(s.box.x0, boxes[i].x0), edge_min(s.box.y0, boxes[i].y0),
                              edge_max(s.box.x1, boxes[i].x1), edge_max(s.box.y1, boxes[i].y1)};
        }
        s.image = s.image || image[i];
        s.big = s.big || big[i];
        ++s.count;
    }
    // A coloured box is bands one above another, each across the whole box
    // (a heading bar, the box's background, a rule between them), each a
    // filled rectangle or a rule, however drawn: what is set on it is text. A plot, a
    // diagram or a picture draws shapes that do not span it.
    std::vector<char> banded(boxes.size(), 1);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!band[i]) banded[cluster[i]] = 0;
    }
    const std::vector<char> across = bands_across(boxes, cluster, banded, [&sets](std::size_t c) {
        return sets[c].box;
    });
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!across[i]) banded[cluster[i]] = 0;
    }
    std::vector<FigureBox> areas;
    for (std::size_t c : order) {
        const Set& s = sets[c];
        if (!s.image && banded[c]) continue;
        if (s.image || (s.count > 1 && s.big)) areas.push_back(s.box);
    }
    return areas;
}

void region_figures(const std::vector<TextLine>& lines, bool skip_figures, std::span<const Region> regions,
                    std::span<const PageInfo> pages, std::span<const std::uint32_t> caption_lines,
                    std::vector<SkippedGlyph>& skipped) {
    if (!skip_figures || regions.empty()) return;
    std::map<std::uint32_t, std::vector<const Region*>> by_page;
    for (const Region& r : regions) by_page[r.page_index].push_back(&r);
    std::map<std::uint32_t, std::vector<std::size_t>> page_lines;
    for (std::size_t i = 0; i < lines.size(); ++i) page_lines[lines[i].page_index].push_back(i);
    std::vector<SkippedGlyph> records;
    for (const auto& [page, page_regions] : by_page) {
        auto lines_here = page_lines.find(page);
        if (lines_here == page_lines.end()) continue;
        float width = 0.0f;
        float height = 0.0f;
        for (const PageInfo& info : pages) {
            if (info.index != page) continue;
            width = info.media_box[2] - info.media_box[0];
            height = info.media_box[3] - info.media_box[1];
            break;
        }
        // A form's tick boxes, each before its option, are no drawing's.
        const std::vector<char> tick = tick_box_regions(page_regions, lines, lines_here->second);
        std::vector<const Region*> drawn;
        for (std::size_t r = 0; r < page_regions.size(); ++r) {
            if (!tick[r]) drawn.push_back(page_regions[r]);
        }
        std::vector<FigureBox> areas = figure_areas(drawn, width, height);
        if (areas.empty()) continue;
        // A ruled box around running text, and a grid of ruled cells around
        // a form's labels, hold no figure's text.
        std::vector<char> grids(areas.size());
        for (std::size_t a = 0; a < areas.size(); ++a) grids[a] = is_ruled_grid(areas[a], page_regions);
        const std::vector<char> frames = prose_frames(areas, grids, lines, lines_here->second);
        std::size_t kept = 0;
        for (std::size_t a = 0; a < areas.size(); ++a) {
            if (!frames[a] || pictured_share(areas[a], page_regions) > kFramePictureShare) areas[kept++] = areas[a];
        }
        areas.resize(kept);
        if (areas.empty()) continue;
        const std::string body = page_body_font(lines, lines_here->second);
        FigureBox u = areas.front();
        for (const FigureBox& a : areas) {
            u = FigureBox{edge_min(u.x0, a.x0), edge_min(u.y0, a.y0), edge_max(u.x1, a.x1), edge_max(u.y1, a.y1)};
        }
        const bool large = areas.size() >= kMinAreasForUnion && u.x1 - u.x0 >= kUnionMinWidth &&
                           u.y1 - u.y0 >= kUnionMinHeight;
        const FigureBox widened{u.x0 - kUnionMargin, u.y0 - kUnionMargin, u.x1 + kUnionMargin, u.y1 + kUnionMargin};
        AreaGrid grid(areas);
        float top_y = -kFar;
        float bottom_y = kFar;
        for (std::size_t l : lines_here->second) {
            if (std::isnan(lines[l].y)) continue;
            top_y = std::max(top_y, lines[l].y);
            bottom_y = std::min(bottom_y, lines[l].y);
        }
        // The lines of the author block are the page's own text: a line of
        // its last row may stand within a label's reach over a picture
        // beside the block, while the like lines of its other columns do
        // not. Only a picture's box holding one makes it the figure's.
        const std::vector<char> author_block = author_block_lines(lines, lines_here->second);
        std::vector<char> prose(lines_here->second.size());
        for (std::size_t at = 0; at < prose.size(); ++at) prose[at] = is_prose_line(lines[lines_here->second[at]]);
        for (std::size_t at = 0; at < lines_here->second.size(); ++at) {
            const std::size_t l = lines_here->second[at];
            const TextLine& line = lines[l];
            if (line.toc_trimmed || (l < caption_lines.size() && caption_lines[l] != 0)) continue;
            if (line_caption_kind(line, body) || is_publication_note(line.text) || starts_with_licensed_to(line.text)) {
                continue;
            }
            // A lone number or roman numeral may be the page's folio near a
            // drawing, but inside a drawing's box, or at its edge anywhere
            // but the page's first or last line, it is a tick value, or a
            // panel letter or a symbol ("c", "d", "Vi") that reads as a
            // numeral: figure text, which translation would redraw in
            // another font or replace.
            const bool numeral = is_page_number_token(line.text);
            const bool page_edge = line.y >= top_y || line.y <= bottom_y;
            // Running text over a picture is the figure's only when the
            // picture's box holds it.
            const bool inside_only =
                numeral || author_block[at] || is_column_text_line(line, lines, lines_here->second, body);
            const bool figure = inside_only ? is_figure_line(line, grid, true)
                                            : is_figure_line(line, grid, false) ||
                                                  (large && is_union_line(line, widened, body) &&
                                                   !spans_text_column(line, lines, lines_here->second, body) &&
                                                   !in_prose_column(line, lines, lines_here->second, prose));
            if (!figure && (page_edge || !is_edge_label(line, grid, body))) continue;
            for (const Glyph* g : line.glyphs) {
                records.push_back(SkippedGlyph{g->id, std::string(keep_word(KeepReason::Figure))});
            }
        }
    }
    skipped.insert(skipped.end(), records.begin(), records.end());
}

}  // namespace zvk
