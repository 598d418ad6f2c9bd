// Where a translation goes across its source's place when the source was
// set flush right: a line standing alone on the page's right edge of text
// keeps that edge (a line that starts at the margin, opens an indented
// paragraph, goes on after other text on its baseline or heads a flush-left
// column starts where it started), and so does each part of a paragraph
// over a page break whose lines the source set flush right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rewrite/placement/fit_page_fixture.h"

namespace zvk::rewrite {
namespace {

using Page = test::FitPage;
using test::run_end;

const std::string kThree = "\u4E00\u4E8C\u4E09";

// Body lines of 80 glyphs run from 72 to 511.5 (glyphs 5.5 apart, 5 wide).
constexpr float kLeft = 72.0f;
constexpr float kRight = 511.5f;

float start_for(std::size_t n, float right) { return right - (5.5f * static_cast<float>(n) - 0.5f); }

// The segment's line stands on the second page of two; the page before
// holds nothing unless a case repeats the line there (at `repeat`, over
// body lines of 80 glyphs).
TEST(SingleLineAlignment, AFlushRightLineKeepsItsRightEdge) {
    struct Case {
        const char* name;
        float x;               // the segment's line, `length` glyphs long
        std::size_t length;
        float baseline;
        std::size_t body;      // glyphs of each body line from kLeft
        float before_x;        // "abc" there on the segment's baseline, 0: none
        bool stack_below;      // a line 12 below starting where the segment starts
        float repeat;          // the baseline of the line on the page before, 0: none
        bool flush_right;
    };
    const float head = start_for(30, kRight);
    const float inset = start_for(30, kRight - 4);
    const float rest = start_for(64, kRight);
    const Case cases[] = {
        {"a running head over a justified page", head, 30, 740, 80, 0, false, 0, true},
        {"a running head ending 4 inside the text's edge", inset, 30, 740, 80, 0, false, 0, true},
        {"a running head beside another on its baseline", head, 30, 740, 80, kLeft, false, 0, true},
        {"a running head over a page of shorter lines", head, 30, 740, 40, 0, false, 0, false},
        {"the same, the page before showing its edge", head, 30, 740, 40, 0, false, 740, true},
        {"the same, the page before with it elsewhere", head, 30, 740, 40, 0, false, 760, false},
        {"a short line at the left margin", kLeft, 20, 740, 80, 0, false, 0, false},
        {"a one-line paragraph with a first-line indent", start_for(77, kRight), 77, 612, 80, 0, false, 0, false},
        {"the rest of a line after other text", rest, 64, 740, 80, rest - 21.5f, false, 0, false},
        {"the widest cell of a flush-left column", head, 30, 740, 80, 0, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.pages = 2;
        const float end = page.glyphs.write(std::string(c.length, 'a'), c.x, c.baseline, 10, 1);
        page.segment_count = page.glyphs.glyphs.size();
        if (c.before_x > 0) page.glyphs.write("abc", c.before_x, c.baseline, 10, 1);
        if (c.stack_below) page.glyphs.write(std::string(12, 'b'), c.x, c.baseline - 12, 10, 1);
        for (float b = 600; b > 530; b -= 12) page.glyphs.write(std::string(c.body, 'w'), kLeft, b, 10, 1);
        if (c.repeat > 0) {
            page.glyphs.write(std::string(c.length, 'h'), c.x, c.repeat, 10, 0);
            for (float b = 600; b > 530; b -= 12) page.glyphs.write(std::string(80, 'w'), kLeft, b, 10, 0);
        }
        const auto runs = page.fit(kThree);
        ASSERT_TRUE(runs);
        ASSERT_EQ(runs->size(), 1u);
        const TextRun& run = runs->front();
        ASSERT_LT(run_end(run) - run.x, 0.5f * (end - c.x));  // the translation is the shorter
        if (c.flush_right) {
            EXPECT_NEAR(run_end(run), end, 0.5f);
        } else {
            EXPECT_NEAR(run.x, c.x, 0.5f);
        }
    }
}

// A paragraph over a page break, its part on each page set flush left or
// flush right: three lines on the first page (37, 28 and 35 glyphs), four
// on the second (37, 30, 35 and 28). Flush left they start at 72; flush
// right they end at kRight, each part's widest line starting at 308.5, so
// that a line of 20 ideographs at size 10 falls 3 short of the part's width.
TEST(FlushRightParts, EachPartOfAParagraphOverAPageBreakKeepsItsSourceEdge) {
    struct Case {
        const char* name;
        bool first_right;
        bool second_right;
    };
    const Case cases[] = {
        {"flush left, then flush right", false, true},
        {"flush right, then flush left", true, false},
        {"flush right on both pages", true, true},
        {"flush left on both pages", false, false},
    };
    const std::size_t first[] = {37, 28, 35};
    const std::size_t second[] = {37, 30, 35, 28};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        float baseline = 124;
        for (const std::size_t n : first) {
            page.glyphs.write(std::string(n, 'a'), c.first_right ? start_for(n, kRight) : kLeft, baseline, 10, 0);
            baseline -= 12;
        }
        baseline = 700;
        for (const std::size_t n : second) {
            page.glyphs.write(std::string(n, 'a'), c.second_right ? start_for(n, kRight) : kLeft, baseline, 10, 1);
            baseline -= 12;
        }
        page.pages = 2;
        const auto runs = page.fit(test::ideographs(100));
        ASSERT_TRUE(runs);
        std::size_t on_first = 0;
        std::size_t on_second = 0;
        for (std::size_t i = 0; i < runs->size(); ++i) {
            const TextRun& run = (*runs)[i];
            ASSERT_EQ(run.font_size, 10.0f);
            const bool right = run.page_index == 0 ? c.first_right : c.second_right;
            ++(run.page_index == 0 ? on_first : on_second);
            if (right) {
                EXPECT_NEAR(run_end(run), kRight, 0.5f) << i;
            } else if (i > 0) {  // the first line may take the paragraph's indent
                EXPECT_NEAR(run.x, kLeft, 0.5f) << i;
            }
        }
        EXPECT_GE(on_first, 2u);
        EXPECT_GE(on_second, 2u);
    }
}

}  // namespace
}  // namespace zvk::rewrite
