/*
 * Turns relative pen steps into absolute contour points: a move opens a new contour, lines append
 * one point to the latest contour, and curves append eight points sampled along the cubic, each
 * flagged as part of a curve.
 */
#include "font/outline_pen.h"

namespace zvk::font {

namespace {

// Straight pieces a curve is followed by: enough to measure the area of a
// rounded end within a few thousandths.
constexpr int kCurvePieces = 8;

}  // namespace

void OutlinePen::move(double dx, double dy) {
    at_.x += dx;
    at_.y += dy;
    contours_.push_back({OutlinePoint{at_.x, at_.y, false}});
}

void OutlinePen::line(double dx, double dy) {
    at_.x += dx;
    at_.y += dy;
    contours_.back().push_back(OutlinePoint{at_.x, at_.y, false});
}

void OutlinePen::curve(double dxa, double dya, double dxb, double dyb, double dxc, double dyc) {
    const OutlinePoint p0 = at_;
    const OutlinePoint p1{p0.x + dxa, p0.y + dya, true};
    const OutlinePoint p2{p1.x + dxb, p1.y + dyb, true};
    const OutlinePoint p3{p2.x + dxc, p2.y + dyc, true};
    // Starts at k = 1 because p0 is already the contour's last point; k = 8 gives t = 1, where b3
    // = 1 and the others are 0, so the last sample is exactly p3.
    for (int k = 1; k <= kCurvePieces; ++k) {
        const double t = static_cast<double>(k) / kCurvePieces;
        const double u = 1.0 - t;
        const double b0 = u * u * u, b1 = 3.0 * u * u * t, b2 = 3.0 * u * t * t, b3 = t * t * t;
        contours_.back().push_back(OutlinePoint{b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
                                                b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y, true});
    }
    // Only x and y are copied, so at_ keeps its own on_curve flag.
    at_.x = p3.x;
    at_.y = p3.y;
}

}  // namespace zvk::font
