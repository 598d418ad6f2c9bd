#include "font/outline_signs.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zvk::font {

namespace {

// The thickest stroke a bar or an arm of a sign may have, in em.
constexpr double kMaxStroke = 0.15;
// Two strokes of one sign are as long as each other to within this share
// of the longer.
constexpr double kSameLength = 0.8;
// How far below the baseline a round letter's overshoot may reach, in em;
// a stroke that goes further descends.
constexpr double kBelowBaseline = 0.03;

double twice_signed_area(const OutlineContour& p) {
    double twice_area = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const OutlinePoint& a = p[i];
        const OutlinePoint& b = p[(i + 1) % p.size()];
        twice_area += a.x * b.y - b.x * a.y;
    }
    return twice_area;
}

// The corners of a contour of straight edges only: repeated points and
// points in the middle of a straight run left out. Empty when some edge is
// a curve.
std::vector<OutlinePoint> corners(const OutlineContour& p) {
    std::vector<OutlinePoint> points;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i].on_curve) return {};
        if (!points.empty() && points.back().x == p[i].x && points.back().y == p[i].y) continue;
        points.push_back(p[i]);
    }
    while (points.size() > 1 && points.back().x == points.front().x && points.back().y == points.front().y) {
        points.pop_back();
    }
    bool removed = true;
    while (removed && points.size() >= 3) {
        removed = false;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const OutlinePoint& a = points[(i + points.size() - 1) % points.size()];
            const OutlinePoint& b = points[i];
            const OutlinePoint& c = points[(i + 1) % points.size()];
            // On the line from a to c, within rounding of units to em.
            const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
            if (std::fabs(cross) <= 1e-9 * std::hypot(b.x - a.x, b.y - a.y) * std::hypot(c.x - b.x, c.y - b.y)) {
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
                break;
            }
        }
    }
    return points;
}

// Even-odd inside test of a point against a polygon.
bool inside(const std::vector<OutlinePoint>& polygon, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const OutlinePoint& a = polygon[i];
        const OutlinePoint& b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

double length(const GlyphBar& b) { return b.x1 - b.x0; }
double thickness(const GlyphBar& b) { return b.y1 - b.y0; }

bool is_flat_bar(const GlyphBar& b) { return thickness(b) <= kMaxStroke && length(b) >= 2.0 * thickness(b); }

// The two spans cover the same stretch: their overlap is most of the longer.
bool same_span(double a0, double a1, double b0, double b1) {
    const double overlap = std::min(a1, b1) - std::max(a0, b0);
    return overlap >= kSameLength * std::max(a1 - a0, b1 - b0);
}

// A plus: twelve axis-parallel corners on a grid of four columns and four
// rows whose middle cell and four arm cells are inside and whose corner
// cells are not, with thin arms. Its box when it is one.
std::optional<GlyphBar> plus_box(const OutlineContour& contour) {
    const std::vector<OutlinePoint> p = corners(contour);
    if (p.size() != 12) return std::nullopt;
    std::vector<double> xs, ys;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const OutlinePoint& a = p[i];
        const OutlinePoint& b = p[(i + 1) % p.size()];
        if (a.x != b.x && a.y != b.y) return std::nullopt;
        xs.push_back(a.x);
        ys.push_back(a.y);
    }
    std::ranges::sort(xs);
    std::ranges::sort(ys);
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    if (xs.size() != 4 || ys.size() != 4) return std::nullopt;
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            const bool arm = column == 1 || row == 1;
            if (inside(p, (xs[column] + xs[column + 1]) / 2.0, (ys[row] + ys[row + 1]) / 2.0) != arm) {
                return std::nullopt;
            }
        }
    }
    if (xs[2] - xs[1] > kMaxStroke || ys[2] - ys[1] > kMaxStroke) return std::nullopt;
    return GlyphBar{xs[0], ys[0], xs[3], ys[3]};
}

std::optional<std::string> triangle_sign(const OutlineContour& contour) {
    const std::vector<OutlinePoint> p = corners(contour);
    if (p.size() != 3) return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i) {
        const OutlinePoint& a = p[i];
        const OutlinePoint& b = p[(i + 1) % 3];
        const OutlinePoint& tip = p[(i + 2) % 3];
        if (a.x == b.x) {
            const double low = std::min(a.y, b.y), high = std::max(a.y, b.y);
            const double third = (high - low) / 3.0;
            if (!(tip.y > low + third && tip.y < high - third)) continue;
            return tip.x > a.x ? "\u25B6" : "\u25C0";
        }
        if (a.y == b.y) {
            const double low = std::min(a.x, b.x), high = std::max(a.x, b.x);
            const double third = (high - low) / 3.0;
            if (!(tip.x > low + third && tip.x < high - third)) continue;
            return tip.y > a.y ? "\u25B2" : "\u25BC";
        }
    }
    return std::nullopt;
}

// The stretches of x that the contours fill along the line at height y
// (even-odd), left to right.
std::vector<std::pair<double, double>> runs_at(const std::vector<const OutlineContour*>& contours, double y) {
    std::vector<double> xs;
    for (const OutlineContour* contour : contours) {
        const OutlineContour& p = *contour;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const OutlinePoint& a = p[i];
            const OutlinePoint& b = p[(i + 1) % p.size()];
            if ((a.y > y) != (b.y > y)) xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
    }
    std::ranges::sort(xs);
    std::vector<std::pair<double, double>> runs;
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) runs.emplace_back(xs[i], xs[i + 1]);
    return runs;
}

// Heights at which the outline is read across: `count` lines spread over
// [low, high], none on either end (where a corner would stand).
std::vector<double> scan_heights(double low, double high, int count) {
    std::vector<double> heights;
    for (int i = 0; i < count; ++i) heights.push_back(low + (high - low) * (i + 0.5) / count);
    return heights;
}

// A dagger: one contour whose every line across is centred on the same
// upright axis and is one thin stretch (the stem) except in one band (the
// cross bar, as wide as the glyph) that sits nearer the top than the
// bottom, the stem reaching below the baseline. A plus has its bar in the middle, a
// letter t stands on the baseline and is not mirrored.
bool is_dagger(const OutlineContour& contour, const GlyphBar& box) {
    const double width = box.x1 - box.x0;
    const double height = box.y1 - box.y0;
    if (!(box.y0 < -kBelowBaseline) || !(height >= 1.5 * width)) return false;
    const double axis = (box.x0 + box.x1) / 2.0;
    const double tolerance = 0.05 * width;
    std::optional<double> band_low, band_high;
    bool wide = false;
    for (double y : scan_heights(box.y0, box.y1, 200)) {
        const auto runs = runs_at({&contour}, y);
        if (runs.empty()) return false;
        // Arms that droop to their tips cross a line as stretches of their
        // own beside the stem's.
        const double x0 = runs.front().first, x1 = runs.back().second;
        if (std::fabs((x0 + x1) / 2.0 - axis) > tolerance) return false;
        if (runs.size() == 1 && x1 - x0 <= std::min(kMaxStroke, 0.4 * width)) continue;  // the stem
        if (band_high && y - *band_high > 0.02) return false;  // a second bar
        if (!band_low) band_low = y;
        band_high = y;
        wide = wide || x1 - x0 >= 0.8 * width;
    }
    if (!band_low || !wide || *band_high - *band_low > kMaxStroke) return false;
    const double above = box.y1 - *band_high;
    const double below = *band_low - box.y0;
    return above > kMaxStroke / 2.0 && below >= 1.5 * above;
}

// A micro sign: one contour drawn as a u (two thin stems across its upper
// part) whose left stem alone goes on below the baseline. No letter or
// digit has that shape: a y descends from its middle or right, an eta on
// its right, and a rho or a p has a closed bowl (a second contour).
bool is_micro_sign(const OutlineContour& contour, const GlyphBar& box) {
    if (!(box.y0 < -2.0 * kBelowBaseline) || !(box.y1 > 0.3)) return false;
    std::optional<std::pair<double, double>> left, right;
    for (double y : scan_heights(0.4 * box.y1, 0.9 * box.y1, 20)) {
        const auto runs = runs_at({&contour}, y);
        if (runs.size() != 2) return false;
        for (const auto& [x0, x1] : runs) {
            if (x1 - x0 > kMaxStroke) return false;
        }
        if (!left) {
            left = runs[0];
            right = runs[1];
        }
        if (!same_span(left->first, left->second, runs[0].first, runs[0].second) ||
            !same_span(right->first, right->second, runs[1].first, runs[1].second)) {
            return false;
        }
    }
    const double stroke = left->second - left->first;
    // The tail under the stem, below where a letter's bowl overshoots.
    for (double y : scan_heights(box.y0 + 0.1 * -box.y0, std::min(-kBelowBaseline, box.y0 / 3.0), 20)) {
        const auto runs = runs_at({&contour}, y);
        if (runs.size() != 1) return false;
        const auto [x0, x1] = runs[0];
        if (x1 <= left->first || x0 >= left->second || x1 - x0 > 2.0 * stroke || x1 >= right->first) return false;
    }
    return true;
}

// The symbol one contour draws, when it is one that no letter or digit is
// drawn as: a solid triangle, a dagger or a micro sign.
std::optional<std::string> symbol_of_contour(const OutlineContour& contour) {
    if (auto triangle = triangle_sign(contour)) return triangle;
    const auto box = outline_box({contour});
    if (!box) return std::nullopt;
    if (is_dagger(contour, *box)) return "\u2020";
    if (is_micro_sign(contour, *box)) return "\u00B5";
    return std::nullopt;
}

}  // namespace

std::optional<GlyphBar> outline_box(const std::vector<OutlineContour>& contours) {
    std::optional<GlyphBar> box;
    for (const auto& contour : contours) {
        if (contour.size() < 2) continue;
        for (const OutlinePoint& p : contour) {
            if (!box) box = GlyphBar{p.x, p.y, p.x, p.y};
            box->x0 = std::min(box->x0, p.x);
            box->y0 = std::min(box->y0, p.y);
            box->x1 = std::max(box->x1, p.x);
            box->y1 = std::max(box->y1, p.y);
        }
    }
    return box;
}

std::optional<GlyphBar> filled_box(const OutlineContour& p) {
    if (p.size() < 2) return std::nullopt;
    GlyphBar box{p[0].x, p[0].y, p[0].x, p[0].y};
    bool curved = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const OutlinePoint& a = p[i];
        const OutlinePoint& b = p[(i + 1) % p.size()];
        // The closing edge (back to the move) is always straight.
        const bool curve_piece = i + 1 < p.size() && b.on_curve;
        curved = curved || curve_piece;
        if (!curve_piece && a.x != b.x && a.y != b.y) return std::nullopt;
        box.x0 = std::min(box.x0, a.x);
        box.y0 = std::min(box.y0, a.y);
        box.x1 = std::max(box.x1, a.x);
        box.y1 = std::max(box.y1, a.y);
    }
    const double box_area = (box.x1 - box.x0) * (box.y1 - box.y0);
    const double area = std::fabs(twice_signed_area(p)) / 2.0;
    if (!(box_area > 0.0)) return std::nullopt;
    if (curved ? area < 0.9 * box_area : std::fabs(area - box_area) > 1e-6 * box_area) return std::nullopt;
    return box;
}

std::optional<std::string> sign_of_outline(const std::vector<OutlineContour>& contours) {
    std::vector<const OutlineContour*> drawn;
    for (const auto& contour : contours) {
        if (contour.size() >= 2) drawn.push_back(&contour);  // a move alone draws nothing
    }
    if (drawn.size() == 1) return symbol_of_contour(*drawn[0]);
    if (drawn.size() != 2) return std::nullopt;

    const auto first = filled_box(*drawn[0]);
    const auto second = filled_box(*drawn[1]);
    if (first && second && is_flat_bar(*first) && is_flat_bar(*second)) {
        const GlyphBar& low = first->y0 < second->y0 ? *first : *second;
        const GlyphBar& high = first->y0 < second->y0 ? *second : *first;
        const double middle = (low.y0 + high.y1) / 2.0;
        if (low.y1 < high.y0 && same_span(low.x0, low.x1, high.x0, high.x1) && middle >= 0.1 && middle <= 0.5) {
            return "=";
        }
        return std::nullopt;
    }
    for (int which = 0; which < 2; ++which) {
        const auto plus = plus_box(*drawn[which]);
        const auto& bar = which == 0 ? second : first;
        if (plus && bar && is_flat_bar(*bar) && bar->y1 < plus->y0 && same_span(plus->x0, plus->x1, bar->x0, bar->x1)) {
            return "\u00B1";
        }
    }
    return std::nullopt;
}

}  // namespace zvk::font
