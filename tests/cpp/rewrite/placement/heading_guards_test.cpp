#include <gtest/gtest.h>

#include "structure_fixture.h"

namespace zvk::rewrite {
namespace {

using test::StructurePageFixture;

// A paragraph at 700 and below it the heading "3.2 Results" (size 12, source
// 680, placed at `heading_placed`), then a paragraph 14 below the heading's
// source placed 19 below the heading's run (a correction of 5 to make).
struct HeadingPage {
    StructurePageFixture page;
    std::size_t heading = 0;
    std::size_t next = 0;

    explicit HeadingPage(float heading_placed, std::string heading_text = "3.2 Results", float above_placed = 700) {
        // The page's body text, in the other column: set in the paragraphs'
        // size, as on a page, not in the heading's.
        page.text("the body text of the other column", 320, 500);
        page.block({700}, {above_placed});
        const auto ids = page.text(heading_text, 72, 680, 12, "Times-Bold");
        heading = page.run(heading_text, ids, 72, heading_placed, 12, 120);
        next = page.block({666}, {heading_placed - 19})[0];
    }

    // A formula line 20 below the heading's source, 10 right of its left edge:
    // `math` glyphs in a math font and `letters` one-letter glyphs.
    void formula(int math, int letters) {
        float x = 82;
        for (int i = 0; i < math; ++i, x += 6) page.source.add("=", x, 660).font_name = "CMSY10";
        for (int i = 0; i < letters; ++i, x += 6) page.source.add("a", x, 660);
    }
};

TEST(HeadingGuards, NumberedHeadingHeldOverAFormulaBelowOnlyWhenMovingUp) {
    struct Case {
        const char* name;
        float above;        // the paragraph above, from source 700
        float placed;       // the heading's run
        int math, letters;  // the formula line below
        float expected;     // the heading's baseline after the pass
    };
    const Case cases[] = {
        {"shift 4 is within 0.4 x 12", 700, 676, 0, 0, 680},
        {"shift 6, nothing below", 700, 674, 0, 0, 680},
        {"shift 6 over a formula", 700, 674, 5, 3, 674},
        {"a line of words is no formula", 700, 674, 5, 8, 680},
        // The paragraph above ends 3 low and the heading sits 7 under it:
        // pushed down by 7 - 20 = -13; the formula test is only for
        // upward moves.
        {"moving down", 697, 690, 5, 3, 677},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadingPage h(c.placed, "3.2 Results", c.above);
        h.formula(c.math, c.letters);
        h.page.pass();
        EXPECT_FLOAT_EQ(h.page.runs[h.heading].baseline, c.expected);
    }
}

TEST(HeadingGuards, GroupAfterAHeldHeadingDropsASmallCorrection) {
    HeadingPage held(674);
    held.formula(5, 3);
    held.page.pass();
    // The 5 to close is below 0.7 x 10: dropped; the paragraph stays.
    EXPECT_FLOAT_EQ(held.page.runs[held.next].baseline, 674 - 19);

    HeadingPage moved(674);
    moved.page.pass();
    // Without the hold the paragraph inherits 6 and closes its own 5.
    EXPECT_FLOAT_EQ(moved.page.runs[moved.next].baseline, 674 - 19 + 11);
}

TEST(HeadingGuards, RaisedSmallGlyphInTheCrossedBandHoldsTheHeading) {
    struct Case {
        const char* name;
        float rise;  // of the small source glyph above its run's start baseline
        bool held;
    };
    const Case cases[] = {{"3 above", 3, true}, {"1.5 above", 1.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadingPage h(674);
        // A page number run (skipped by the walk) starting at 677, between
        // the heading's 674 and its target 680, whose source glyph is a size
        // 7 digit under the heading.
        const auto ids = h.page.lines({677 + c.rise}, 90, 7);
        h.page.source.glyphs[ids[0]].unicode = "7";
        h.page.run("7", ids, 400, 677, 11, 5);
        h.page.pass();
        EXPECT_FLOAT_EQ(h.page.runs[h.heading].baseline, c.held ? 674 : 680);
    }
}

TEST(HeadingGuards, TextsThatAreNoNumberedHeadingAreNeverHeld) {
    // The heading of the formula case, with texts that fail the heading test.
    for (const char* text : {"3.2 Results.", "100 Results", "3.2Results"}) {
        SCOPED_TRACE(text);
        HeadingPage h(674, text);
        h.formula(5, 3);
        h.page.pass();
        EXPECT_FLOAT_EQ(h.page.runs[h.heading].baseline, 680);
    }
}

}  // namespace
}  // namespace zvk::rewrite
