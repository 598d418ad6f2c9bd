#include "font/outline_signs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace zvk::font {
namespace {

// A contour of straight edges through the corners (in em).
OutlineContour polygon(std::initializer_list<std::pair<double, double>> corners) {
    OutlineContour contour;
    for (const auto& [x, y] : corners) contour.push_back({x, y, false});
    return contour;
}

OutlineContour rectangle(double x0, double y0, double x1, double y1) {
    return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A flat bar with half-round ends, as a publisher's symbol font draws its
// minus and the strokes of its equals sign: the ends followed as curve
// pieces.
OutlineContour rounded_bar(double x0, double y0, double x1, double y1) {
    const double r = (y1 - y0) / 2.0;
    const double pi = std::acos(-1.0);
    OutlineContour contour{{x0 + r, y0, false}, {x1 - r, y0, false}};
    for (int k = 1; k <= 8; ++k) {  // the right end, bottom to top
        const double a = -pi / 2.0 + pi * k / 8.0;
        contour.push_back({x1 - r + r * std::cos(a), y0 + r + r * std::sin(a), true});
    }
    contour.push_back({x0 + r, y1, false});
    for (int k = 1; k <= 8; ++k) {  // the left end, top to bottom
        const double a = pi / 2.0 + pi * k / 8.0;
        contour.push_back({x0 + r + r * std::cos(a), y0 + r + r * std::sin(a), true});
    }
    return contour;
}

// The plus of a plus-minus sign: arms 0.046 em thick crossing at (0.416, 0.426).
OutlineContour plus_contour() {
    return polygon({{0.393, 0.234}, {0.439, 0.234}, {0.439, 0.403}, {0.711, 0.403}, {0.711, 0.449}, {0.439, 0.449},
                    {0.439, 0.618}, {0.393, 0.618}, {0.393, 0.449}, {0.121, 0.449}, {0.121, 0.403}, {0.393, 0.403}});
}

// A contour drawn as a glyph program draws it, in thousandths of an em:
// straight lines and cubic curves (followed as short straight pieces).
class Path {
public:
    Path(double x, double y) : contour_{{x / 1000.0, y / 1000.0, false}} {}
    Path& line(double x, double y) {
        contour_.push_back({x / 1000.0, y / 1000.0, false});
        return *this;
    }
    Path& curve(double xa, double ya, double xb, double yb, double xc, double yc) {
        const OutlinePoint p0 = contour_.back();
        for (int k = 1; k <= 8; ++k) {
            const double t = k / 8.0, u = 1.0 - t;
            const double x = u * u * u * p0.x + 3 * u * u * t * xa / 1000.0 + 3 * u * t * t * xb / 1000.0 +
                             t * t * t * xc / 1000.0;
            const double y = u * u * u * p0.y + 3 * u * u * t * ya / 1000.0 + 3 * u * t * t * yb / 1000.0 +
                             t * t * t * yc / 1000.0;
            contour_.push_back({x, y, true});
        }
        return *this;
    }
    OutlineContour contour() const { return contour_; }

private:
    OutlineContour contour_;
};

// A publisher's dagger: a stem tapering to its ends, crossed by slightly
// slanted arms; `dy` moves it up or down.
OutlineContour dagger(double dy = 0.0) {
    return polygon({{0.268, -0.144 + dy}, {0.364, -0.144 + dy}, {0.352, 0.410 + dy}, {0.521, 0.398 + dy},
                    {0.527, 0.470 + dy}, {0.352, 0.458 + dy}, {0.364, 0.723 + dy}, {0.268, 0.723 + dy},
                    {0.280, 0.458 + dy}, {0.111, 0.470 + dy}, {0.105, 0.398 + dy}, {0.280, 0.410 + dy}});
}

// A publisher's micro sign (its key name is m): a u whose left stem runs on
// into a tail below the baseline.
OutlineContour micro_sign() {
    return Path(547, 84)
        .line(547, 101).line(527, 101).curve(525, 74, 520, 40, 486, 40).curve(447, 40, 447, 103, 447, 129)
        .line(447, 450).line(367, 450).line(367, 109).curve(334, 80, 301, 47, 254, 47)
        .curve(186, 47, 172, 99, 172, 156).line(172, 450).line(92, 450).line(92, -4)
        .curve(92, -48, 66, -97, 66, -131).curve(66, -164, 79, -189, 115, -189).curve(148, -189, 157, -147, 157, -121)
        .curve(157, -89, 138, -49, 138, -10).line(138, 16).curve(164, 3, 185, -10, 215, -10)
        .curve(276, -10, 327, 48, 367, 87).curve(367, 36, 396, -8, 452, -8).curve(502, -8, 547, 34, 547, 84)
        .contour();
}

// A u of two upright stems joined at the bottom, with a tail of the given
// span hanging under it (none when `tail_x0` equals `tail_x1`).
OutlineContour u_with_tail(double tail_x0, double tail_x1) {
    OutlineContour u = polygon({{0.09, 0.45}, {0.09, 0.0}});
    if (tail_x0 != tail_x1) {
        for (auto [x, y] : {std::pair{tail_x0, 0.0}, {tail_x0, -0.19}, {tail_x1, -0.19}, {tail_x1, 0.0}}) {
            u.push_back({x, y, false});
        }
    }
    for (auto [x, y] : {std::pair{0.45, 0.0}, {0.45, 0.45}, {0.37, 0.45}, {0.37, 0.08}, {0.17, 0.08}, {0.17, 0.45}}) {
        u.push_back({x, y, false});
    }
    return u;
}

TEST(OutlineSigns, TellsSignsNoLetterIsDrawnAs) {
    const struct {
        const char* label;
        std::vector<OutlineContour> contours;
        std::optional<std::string> sign;
    } cases[] = {
        {"equals_straight", {rectangle(0.05, 0.14, 0.7, 0.18), rectangle(0.05, 0.32, 0.7, 0.36)}, "="},
        {"equals_rounded", {rounded_bar(0.056, 0.327, 0.721, 0.367), rounded_bar(0.056, 0.133, 0.721, 0.173)}, "="},
        {"plus_minus", {rectangle(0.121, 0.028, 0.711, 0.074), plus_contour()}, "\u00B1"},
        {"triangle_right", {polygon({{0.83, 0.3}, {0.17, 0.63}, {0.17, -0.029}})}, "\u25B6"},
        {"triangle_left", {polygon({{0.17, 0.3}, {0.83, 0.63}, {0.83, -0.029}})}, "\u25C0"},
        {"triangle_up", {polygon({{0.1, 0.0}, {0.7, 0.0}, {0.4, 0.6}})}, "\u25B2"},
        {"triangle_down", {polygon({{0.1, 0.6}, {0.7, 0.6}, {0.4, 0.0}})}, "\u25BC"},
        // A point in the middle of a side is no corner.
        {"triangle_with_midpoint", {polygon({{0.83, 0.3}, {0.5, 0.465}, {0.17, 0.63}, {0.17, -0.029}})},
         "\u25B6"},
        // Not signs: a bar alone (a dash, told elsewhere), bars of unlike
        // length or side by side or high above the letters, a plus without
        // its bar, a bar above the plus, a right triangle (a corner mark), a
        // chevron, a slanted triangle.
        {"one_bar", {rectangle(0.05, 0.274, 0.7, 0.326)}, std::nullopt},
        {"unlike_lengths", {rectangle(0.05, 0.14, 0.7, 0.18), rectangle(0.05, 0.32, 0.3, 0.36)}, std::nullopt},
        {"side_by_side", {rectangle(0.05, 0.2, 0.3, 0.24), rectangle(0.4, 0.2, 0.65, 0.24)}, std::nullopt},
        {"above_the_letters", {rectangle(0.05, 0.64, 0.7, 0.68), rectangle(0.05, 0.74, 0.7, 0.78)}, std::nullopt},
        {"thick_blocks", {rectangle(0.05, 0.0, 0.7, 0.2), rectangle(0.05, 0.3, 0.7, 0.5)}, std::nullopt},
        {"plus_alone", {plus_contour()}, std::nullopt},
        {"bar_above_plus", {rectangle(0.121, 0.7, 0.711, 0.746), plus_contour()}, std::nullopt},
        {"right_triangle", {polygon({{0.1, 0.0}, {0.7, 0.0}, {0.1, 0.6}})}, std::nullopt},
        {"chevron", {polygon({{0.69, 0.54}, {0.08, 0.25}, {0.69, -0.04}, {0.69, 0.02}, {0.2, 0.25}, {0.69, 0.48}})},
         std::nullopt},
        {"slanted_triangle", {polygon({{0.0, 0.0}, {0.6, 0.1}, {0.2, 0.6}})}, std::nullopt},
        {"dagger", {dagger()}, "\u2020"},
        {"micro_sign", {micro_sign()}, "\u00B5"},
        {"micro_sign_drawn_square", {u_with_tail(0.09, 0.17)}, "\u00B5"},
        // Not a dagger: the same cross standing on the baseline (a letter
        // t), a plus, a cross with a second bar, with its bar off the axis,
        // or with nothing above its bar.
        {"cross_on_the_baseline", {dagger(0.144)}, std::nullopt},
        {"plus_cross", {polygon({{0.28, -0.1}, {0.35, -0.1}, {0.35, 0.27}, {0.55, 0.27}, {0.55, 0.33}, {0.35, 0.33},
                                 {0.35, 0.7}, {0.28, 0.7}, {0.28, 0.33}, {0.08, 0.33}, {0.08, 0.27}, {0.28, 0.27}})},
         std::nullopt},
        {"double_dagger", {polygon({{0.28, -0.15}, {0.35, -0.15}, {0.35, 0.05}, {0.52, 0.05}, {0.52, 0.11},
                                    {0.35, 0.11}, {0.35, 0.45}, {0.52, 0.45}, {0.52, 0.51}, {0.35, 0.51},
                                    {0.35, 0.72}, {0.28, 0.72}, {0.28, 0.51}, {0.11, 0.51}, {0.11, 0.45},
                                    {0.28, 0.45}, {0.28, 0.11}, {0.11, 0.11}, {0.11, 0.05}, {0.28, 0.05}})},
         std::nullopt},
        {"cross_bar_to_one_side", {polygon({{0.28, -0.15}, {0.35, -0.15}, {0.35, 0.42}, {0.62, 0.42}, {0.62, 0.48},
                                            {0.35, 0.48}, {0.35, 0.72}, {0.28, 0.72}, {0.28, 0.48}, {0.2, 0.48},
                                            {0.2, 0.42}, {0.28, 0.42}})},
         std::nullopt},
        {"bar_on_top", {polygon({{0.28, -0.15}, {0.35, -0.15}, {0.35, 0.66}, {0.52, 0.66}, {0.52, 0.72},
                                 {0.11, 0.72}, {0.11, 0.66}, {0.28, 0.66}})},
         std::nullopt},
        // Not a micro sign: a u without a tail, with its tail under the
        // right stem or under its middle, or a u with a closed bowl.
        {"u_alone", {u_with_tail(0.0, 0.0)}, std::nullopt},
        {"tail_under_the_right_stem", {u_with_tail(0.37, 0.45)}, std::nullopt},
        {"tail_in_the_middle", {u_with_tail(0.22, 0.3)}, std::nullopt},
        {"u_with_a_bowl", {u_with_tail(0.09, 0.17), rectangle(0.2, 0.2, 0.3, 0.3)}, std::nullopt},
        {"three_bars", {rectangle(0.05, 0.1, 0.7, 0.14), rectangle(0.05, 0.23, 0.7, 0.27), rectangle(0.05, 0.36, 0.7, 0.4)},
         std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(sign_of_outline(c.contours), c.sign) << c.label;
}

TEST(OutlineSigns, FilledBoxTakesRoundedEndsButNotSlantedOrHollowShapes) {
    const auto rounded = filled_box(rounded_bar(0.084, 0.229, 0.691, 0.271));
    ASSERT_TRUE(rounded.has_value());
    EXPECT_NEAR(rounded->x0, 0.084, 1e-9);
    EXPECT_NEAR(rounded->x1, 0.691, 1e-9);
    EXPECT_NEAR(rounded->y0, 0.229, 1e-9);
    EXPECT_NEAR(rounded->y1, 0.271, 1e-9);
    // A round dot fills too little of its box; a straight slanted side is
    // never a bar's, curved ends or not.
    OutlineContour dot{{0.2, 0.0, false}};
    const double pi = std::acos(-1.0);
    for (int k = 1; k <= 32; ++k) {
        dot.push_back({0.2 + 0.1 * std::cos(-pi / 2 + 2 * pi * k / 32), 0.1 + 0.1 * std::sin(-pi / 2 + 2 * pi * k / 32), true});
    }
    EXPECT_FALSE(filled_box(dot).has_value());
    OutlineContour slanted = rounded_bar(0.084, 0.229, 0.691, 0.271);
    slanted[1].x += 0.05;
    slanted[1].y += 0.01;
    EXPECT_FALSE(filled_box(slanted).has_value());
}

}  // namespace
}  // namespace zvk::font
