/*
 * Tests formula_groups_hold_math, which takes glyph references and groups of glyph ids and answers
 * whether the grouped glyphs hold math rather than text that only borrows a math font. The first
 * test builds each case's glyphs and puts all of them in one group. The second test keeps one
 * glyph list and changes only which groups are passed. This shows that glyphs outside the groups
 * never decide the answer.
 */
#include "geometry/formula_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "segment/glyph_fixture.h"

namespace zvk::geometry {
namespace {

// One formula group made of all the glyphs: which of them tell a formula
// from text that only borrows a math font.
TEST(FormulaMarks, WhatAFormulaHolds) {
    // A case is one glyph set and whether a single group of all of it counts as math; its name is
    // printed when the expectation fails.
    struct Case {
        const char* name;
        std::vector<test::GlyphSpec> glyphs;
        bool expected;
    };
    // Each spec reads as text, left x, right x, size, baseline, font: the first case sets a size-5
    // "1" on baseline 700, 1.5 under the size-7 "d" at 701.5, so the digit is lowered.
    const std::vector<Case> cases = {
        {"a digit lowered under a math letter",
         {{"d", 100, 103.5f, 7, 701.5f, "CMMI7"}, {"1", 104, 106.5f, 5, 700, "CMR5"}}, true},
        {"a text-font capital raised as an exponent", {{"x", 100, 105, 10, 700, "CMMI10"}, {"T", 106, 110, 7, 704, "CMR7"}},
         true},
        {"the same at body size on the baseline is a word",
         {{"a", 100, 105, 10, 700, "CMMI10"}, {"b", 105, 110, 10, 700, "CMMI10"}, {"c", 110, 115, 10, 700, "CMMI10"}},
         false},
        {"a relation", {{"\u2286", 100, 108, 10, 700, "CMSY10"}, {"\u2208", 112, 118, 10, 700, "CMSY10"}}, true},
        {"the centred dot of a norm", {{"|", 100, 102, 10, 700, "CMSY10"}, {"\u00b7", 103, 106, 10, 700, "CMSY10"}}, true},
        {"bars alone", {{"|", 100, 102, 10, 700, "CMSY10"}, {"|", 103, 105, 10, 700, "CMSY10"}}, false},
        {"list bullets", {{"\u2022", 100, 105, 10, 700, "CMSY10"}, {"\u2022", 100, 105, 10, 688, "CMSY10"}}, false},
        {"one math letter beside bars", {{"|", 100, 102, 10, 700, "CMSY10"}, {"W", 103, 112, 10, 700, "CMMI10"}}, true},
        {"a math-font Greek letter apart from another",
         {{"\u03b1", 100, 105, 10, 700, "CMMI10"}, {"\u03b2", 110, 115, 10, 700, "CMMI10"}}, true},
        {"two touching math letters, a product", {{"x", 100, 105, 10, 700, "CMMI10"}, {"y", 105, 110, 10, 700, "CMMI10"}},
         true},
        {"a word of four math-font letters",
         {{"w", 100, 105, 10, 700, "CambriaMath"},
          {"o", 105, 110, 10, 700, "CambriaMath"},
          {"r", 110, 115, 10, 700, "CambriaMath"},
          {"d", 115, 120, 10, 700, "CambriaMath"}},
         false},
        {"a word and a lone letter after it",
         {{"w", 100, 105, 10, 700, "CambriaMath"},
          {"o", 105, 110, 10, 700, "CambriaMath"},
          {"r", 110, 115, 10, 700, "CambriaMath"},
          {"x", 125, 130, 10, 700, "CambriaMath"}},
         true},
    };
    for (const Case& c : cases) {
        const std::vector<Glyph> glyphs = test::make_glyphs(c.glyphs);
        // One empty group, which the loop fills with every glyph's id in input order.
        FormulaGroups groups(1);
        for (const Glyph& g : glyphs) groups[0].push_back(g.id);
        EXPECT_EQ(formula_groups_hold_math(test::refs(glyphs), groups), c.expected) << c.name;
    }
}

// Only the glyphs of the groups count: a script elsewhere in the segment
// makes no formula of a group of bars.
TEST(FormulaMarks, OnlyGroupedGlyphsCount) {
    // Glyphs 0 and 1 are bars; 2 and 3 are a math letter and a size-7 "2" raised to 704 over its
    // 700 baseline, a script.
    const std::vector<Glyph> glyphs = test::make_glyphs({{"|", 100, 102, 10, 700, "CMSY10"},
                                                         {"|", 103, 105, 10, 700, "CMSY10"},
                                                         {"x", 150, 155, 10, 700, "CMMI10"},
                                                         {"2", 156, 159, 7, 704, "CMMI7"}});
    // The bars alone are no math, though the script stands in the glyph list outside every group.
    EXPECT_FALSE(formula_groups_hold_math(test::refs(glyphs), FormulaGroups{{0, 1}}));
    // Adding the script's group turns the answer true, so one group holding math is enough.
    EXPECT_TRUE(formula_groups_hold_math(test::refs(glyphs), FormulaGroups{{0, 1}, {2, 3}}));
    // With no groups at all there is nothing to judge, and the answer is false.
    EXPECT_FALSE(formula_groups_hold_math(test::refs(glyphs), FormulaGroups{}));
}

}  // namespace
}  // namespace zvk::geometry
