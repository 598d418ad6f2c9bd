#include "font/cff_outline.h"

#include <gtest/gtest.h>

#include "font/cff_builder.h"

namespace zvk::font {
namespace {

using test::cs;

constexpr int kRlineto = 5, kRrcurveto = 8, kEndchar = 14, kRmoveto = 21, kRcurveline = 24, kRlinecurve = 25,
              kVvcurveto = 26, kHhcurveto = 27, kVhcurveto = 30, kHvcurveto = 31, kFlex = 0x0C23;

struct Corner {
    double x;
    double y;
};

// Each curve operator, from a move to (100, 100): the points where its
// curves and lines end, in order (fontTools' pen draws the same ends).
TEST(CffOutline, FollowsEveryCurveOperatorToItsEnds) {
    const struct {
        const char* label;
        std::string ops;
        std::vector<Corner> ends;
    } cases[] = {
        {"rrcurveto", cs({10, 0, 20, 10, 0, 30, 5, 5, 5, 5, 5, 5}, kRrcurveto), {{130, 140}, {145, 155}}},
        {"rcurveline", cs({10, 0, 20, 10, 0, 30, -50, 0}, kRcurveline), {{130, 140}, {80, 140}}},
        {"rlinecurve", cs({0, 20, 10, 0, 20, 10, 0, 30}, kRlinecurve), {{100, 120}, {130, 160}}},
        // vvcurveto's odd first operand is the first curve's dx.
        {"vvcurveto", cs({7, 10, 20, 10, 30, 5, 0, 5, 5}, kVvcurveto), {{127, 150}, {127, 165}}},
        // hhcurveto's odd first operand is the first curve's dy.
        {"hhcurveto", cs({7, 10, 20, 10, 30, 5, 0, 5, 5}, kHhcurveto), {{160, 117}, {170, 122}}},
        // Alternating, the last curve taking the one extra operand across.
        {"hvcurveto_odd", cs({15, 19, 20, -19, 20, 19, 20, 15, 4}, kHvcurveto), {{134, 101}, {168, 145}}},
        {"vhcurveto_even", cs({15, 19, 20, -19, 20, 19, 20, 15}, kVhcurveto), {{100, 135}, {139, 170}}},
    };
    for (const auto& c : cases) {
        const std::string charstring = cs({100, 100}, kRmoveto) + c.ops + cs({}, kEndchar);
        const CffBytes program("");
        const auto contours = read_cff_outline(program, nullptr, nullptr, charstring);
        ASSERT_TRUE(contours.has_value()) << c.label;
        ASSERT_EQ(contours->size(), 1u) << c.label;
        // The contour passes through each end in order and stops at the last.
        const OutlineContour& contour = contours->front();
        std::size_t at = 0;
        for (const Corner& end : c.ends) {
            while (at < contour.size() && (contour[at].x != end.x || contour[at].y != end.y)) ++at;
            EXPECT_LT(at, contour.size()) << c.label << " misses (" << end.x << ", " << end.y << ")";
        }
        EXPECT_EQ(at + 1, contour.size()) << c.label;
    }
}

TEST(CffOutline, WrongOperandCountsGiveNoOutline) {
    const std::string cases[] = {
        cs({10, 0, 20, 10, 0}, kRrcurveto),        // five operands
        cs({10, 0, 20, 10, 0, 30, 5}, kRcurveline),  // no whole line after the curve
        cs({10, 0, 20}, kRlinecurve),
        cs({1, 2, 3}, kHvcurveto),
        cs({1, 2, 3, 4, 5, 6}, kVvcurveto),
        cs({10, 0, 20, 10, 0, 30, 10, 0, 20, 10, 0, 30}, kFlex),  // no flex depth
    };
    for (const auto& ops : cases) {
        const std::string charstring = cs({100, 100}, kRmoveto) + ops + cs({}, kEndchar);
        const CffBytes program("");
        EXPECT_FALSE(read_cff_outline(program, nullptr, nullptr, charstring).has_value()) << ops.size();
    }
    // A curve before any move has nowhere to start.
    const CffBytes program("");
    EXPECT_FALSE(read_cff_outline(program, nullptr, nullptr, cs({1, 2, 3, 4, 5, 6}, kRrcurveto) + cs({}, kEndchar)));
    // Lines still read as they did.
    const auto line = read_cff_outline(program, nullptr, nullptr,
                                       cs({0, 0}, kRmoveto) + cs({600, 0, 0, 50}, kRlineto) + cs({}, kEndchar));
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->front().size(), 3u);
}

}  // namespace
}  // namespace zvk::font
