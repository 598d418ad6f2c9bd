// The outline a glyph program draws, as points in glyph units, and the pen
// that both charstring readers (bare CFF and Type 1) draw it with: moves,
// lines and cubic curves, the curves followed as short straight pieces.
#pragma once

#include <vector>

namespace zvk::font {

struct OutlinePoint {
    double x = 0.0;
    double y = 0.0;
    // The piece that ends here is part of a curve (the first point of a
    // contour is its move).
    bool on_curve = false;
};

// One closed contour, from its move on; it closes back to its first point.
using OutlineContour = std::vector<OutlinePoint>;

// Draws by relative steps from the current point.
class OutlinePen {
public:
    // A move starts a new contour there.
    void move(double dx, double dy);
    // Lines and curves need a contour to draw on: the caller checks
    // has_contour() first.
    void line(double dx, double dy);
    // A cubic curve by its three relative steps.
    void curve(double dxa, double dya, double dxb, double dyb, double dxc, double dyc);
    // Moves the current point without starting a contour.
    void set_point(double x, double y) {
        at_.x = x;
        at_.y = y;
    }

    bool has_contour() const { return !contours_.empty(); }
    const OutlinePoint& at() const { return at_; }
    std::vector<OutlineContour> take_contours() { return std::move(contours_); }

private:
    std::vector<OutlineContour> contours_;
    OutlinePoint at_;
};

}  // namespace zvk::font
