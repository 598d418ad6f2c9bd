#include "rewrite/placement/code_side_labels.h"

#include <gtest/gtest.h>

#include "structure_fixture.h"

namespace zvk::rewrite {
namespace {

using test::StructurePageFixture;
using test::StructureStep;

TEST(CodeSideLabels, ShortTextRightOfACodeLineFindsItsBox) {
    // A box of size 10 ending at x 100 on baseline 700.
    const std::vector<CodeLineBox> boxes = {{700, 40, 100, 10}};
    struct Case {
        const char* name;
        const char* text;
        float x;
        float y;
        const char* font;
        bool found;
    };
    const Case cases[] = {
        {"5 right, on the line", "# note", 105, 700, "Times-Roman", true},
        {"2 right: too close", "# note", 102, 700, "Times-Roman", false},
        {"1.3 off the line", "# note", 105, 701.3f, "Times-Roman", false},
        // Words are told apart by white space inside the glyphs' texts:
        // blank glyphs drop out before the text is joined.
        {"6 words", "a|b|c|d|e|f", 105, 700, "Times-Roman", true},
        {"7 words", "a|b|c|d|e|f|g", 105, 700, "Times-Roman", false},
        {"space glyphs part no words", "a b c d e f g h", 105, 700, "Times-Roman", true},
        {"48 characters", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuv", 105, 700, "Times-Roman", true},
        {"49 characters", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvw", 105, 700, "Times-Roman", false},
        {"monospace is code", "# note", 105, 700, "Courier", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        auto ids = page.text(c.text, c.x, c.y, 10, c.font);
        // '|' stands for a word glyph that carries its trailing space.
        for (Glyph& g : page.source.glyphs) {
            if (g.unicode == "|") g.unicode = "- ";
        }
        StructureStep step(page);
        EXPECT_EQ(find_box_left_of_short_text(ids, boxes, step.document, step.index).has_value(), c.found);
    }
    // Of two boxes on the line, the first in list order that the text clears.
    StructurePageFixture page;
    const auto ids = page.text("ok", 150, 700);
    StructureStep step(page);
    const std::vector<CodeLineBox> two = {{700, 40, 148, 10}, {700.5f, 40, 100, 10}, {700, 40, 90, 10}};
    EXPECT_EQ(find_box_left_of_short_text(ids, two, step.document, step.index), std::optional<std::size_t>(1));
}

// A code line "x = 1" (Courier, baseline 700, x 72..99) moved by `dy`, and a
// comment "# ok" beside it (source at x 120, size 9) placed as `lines` runs.
struct CommentPage {
    StructurePageFixture page;
    std::vector<std::size_t> comment_runs;

    CommentPage(float typeset_size, std::vector<float> placed) {
        page.text("x = 1", 72, 700, 10, "Courier");
        const auto ids = page.text("# ok", 120, 700, 9);
        for (const float y : placed) {
            const std::size_t r = page.run("comment", ids, 300, y, typeset_size, 21);
            page.runs[r].gap_adjustments = {1.05f};
            comment_runs.push_back(r);
        }
    }

    void relocate(float dy) {
        StructureStep step(page);
        step.context.moves.push_back(CodeLineMove{0, CodeLineBox{700, 72, 99, 10}, dy});
        relocate_code_side_labels(step.context);
    }
};

TEST(CodeSideLabels, LabelGoesBackToItsLineAtTheSourceSize) {
    struct Case {
        const char* name;
        float typeset;
        float dy;
        float size;     // after
        float advance;  // after
    };
    const Case cases[] = {
        {"10.5 against 9: scaled", 10.5f, 6, 9, 21 * 9 / 10.5f},
        {"9.1 is within 2%", 9.1f, 6, 9.1f, 21},
        {"a code line that did not move", 9, 0, 9, 21},
        {"size 0 counts as 0.1", 0, 6, 9, 21 * 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommentPage p(c.typeset, {650});
        p.relocate(c.dy);
        const TextRun& run = p.page.runs[p.comment_runs[0]];
        EXPECT_FLOAT_EQ(run.x, 120);
        EXPECT_FLOAT_EQ(run.baseline, 700 + c.dy);
        EXPECT_FLOAT_EQ(run.font_size, c.size);
        EXPECT_FLOAT_EQ(run.advances[0], c.advance);
        EXPECT_FLOAT_EQ(run.gap_adjustments[0], 1.05f * c.advance / 21);
    }
}

TEST(CodeSideLabels, TwoLineCommentKeepsItsTwoLines) {
    // Typeset in two lines 11 apart at size 10.5: both move by the first
    // line's change, scaled alike, instead of landing on one baseline.
    CommentPage p(10.5f, {650, 639});
    p.relocate(6);
    const TextRun& first = p.page.runs[p.comment_runs[0]];
    const TextRun& second = p.page.runs[p.comment_runs[1]];
    EXPECT_FLOAT_EQ(first.baseline, 706);
    EXPECT_FLOAT_EQ(second.baseline, 695);
    EXPECT_FLOAT_EQ(second.x, 120);
    EXPECT_FLOAT_EQ(second.font_size, 9);
    EXPECT_FLOAT_EQ(second.advances[0], 18);
}

}  // namespace
}  // namespace zvk::rewrite
