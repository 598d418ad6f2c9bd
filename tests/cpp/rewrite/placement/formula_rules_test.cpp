#include "rewrite/placement/formula_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

// An inline fraction a/b at 7 pt: the numerator "a" at (100, 704), the
// denominator "b" at (100, 696), 3.5 wide each; the line's letters at 10 pt
// on baseline 700 before it.
std::vector<Glyph> fraction() {
    return {test::make_glyph({.text = "x", .x0 = 90, .x1 = 95, .size = 10, .baseline = 700}, 0),
            test::make_glyph({.text = "a", .x0 = 100, .x1 = 103.5f, .size = 7, .baseline = 704, .font = "CMMI7"}, 1),
            test::make_glyph({.text = "b", .x0 = 100, .x1 = 103.5f, .size = 7, .baseline = 696, .font = "CMMI7"}, 2)};
}

Region rule(float x0, float y0, float x1, float y1, std::uint32_t page = 0, bool placed = true) {
    Region r{page, {x0, y0, x1, y1}, "path"};
    if (placed) r.place = PathPlace{ObjectId{4, 0}, 10, 20, {1, 0, 0, 1, 0, 0}};
    return r;
}

TEST(FormulaRules, WhichPathsAreTheFormulasRules) {
    struct Case {
        const char* name;
        Region region;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"the fraction bar between numerator and denominator", rule(99.5f, 701.8f, 104, 702.2f), true},
        {"a bar reaching a little past the glyphs", rule(98.5f, 701.8f, 105, 702.2f), true},
        {"a hairline of no height (a stroked line)", rule(99.5f, 702, 104, 702), true},
        {"an underline under the formula: nothing of it below", rule(99.5f, 694, 104, 694.4f), false},
        {"a rule running on past the formula", rule(99.5f, 701.8f, 140, 702.2f), false},
        {"a box, not a hairline", rule(99.5f, 698, 104, 706), false},
        {"a dot too short for a rule", rule(101, 701.8f, 102, 702.2f), false},
        {"a line above the formula", rule(99.5f, 716, 104, 716.4f), false},
        {"on another page", rule(99.5f, 701.8f, 104, 702.2f, 1), false},
        {"no known place in the page's content", rule(99.5f, 701.8f, 104, 702.2f, 0, false), false},
    };
    const std::vector<Glyph> glyphs = fraction();
    const std::vector<const Glyph*> formula = {&glyphs[1], &glyphs[2]};
    for (const Case& c : cases) {
        EXPECT_EQ(is_formula_rule(c.region, formula), c.expected) << c.name;
    }
    Region image = rule(99.5f, 701.8f, 104, 702.2f);
    image.kind = "image";
    EXPECT_FALSE(is_formula_rule(image, formula));
}

// A big delimiter is drawn down from an origin at the top of its ink, so its
// origin can stand just under the bar of a fraction on the line above while
// its ink sits on its own line, a line pitch (15 pt) lower. The bar is no
// rule of that line's formula; it is one of a formula whose big delimiter
// stands under it.
TEST(FormulaRules, AHangingSignIsReadWhereItsInkStands) {
    struct Case {
        const char* name;
        float ink_bottom;
        float ink_top;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"a big parenthesis of the line below, its origin under the bar", 684.5f, 696.1f, false},
        {"a big parenthesis in the denominator under the bar", 690, 700, true},
    };
    const Region bar = rule(99.5f, 701.8f, 104, 702.2f);
    for (const Case& c : cases) {
        Glyph one = test::make_glyph({.text = "1", .x0 = 90, .x1 = 95, .size = 10, .baseline = 687}, 0);
        Glyph paren = test::make_glyph({.text = "(", .x0 = 100, .x1 = 104.6f, .size = 10, .baseline = c.ink_top,
                                        .font = "CMEX10"}, 1);
        paren.bbox = {100, c.ink_bottom, 104.6f, c.ink_top + 0.4f};
        const std::vector<const Glyph*> formula = {&one, &paren};
        EXPECT_EQ(is_formula_rule(bar, formula), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zvk::rewrite
