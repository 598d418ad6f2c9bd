#include "font/outline_signs.h"

#include <gtest/gtest.h>

#include <cmath>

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
