#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "rewrite/placement/fit_page_fixture.h"

namespace zvk::rewrite {
namespace {

using Page = test::FitPage;
using test::ideographs;
using test::run_end;

// A bullet item of one line at size 10: the mark at x 72, its body from 82
// to about 241, baseline 700. Twenty ideographs take 200 at the source size,
// more than the item's own line holds even at the smallest size a single
// line may take. Under it (21 lower, as lists part their items) stands:
// - another item whose first line runs on to about 318: the item's line is
//   as wide as that list, and the translation is set on one line at its
//   source size within it, after the mark;
// - a paragraph line of another left edge (from 60) reaching as far: no
//   list of the item's, so the translation is kept to the item's own width;
// - that item, and text of another segment going on from 250 on the item's
//   own line (a label's definition): the translation stays clear of it.
TEST(ListItemFit, AOneLineItemRunsOnToTheRightEdgeOfTheItemsUnderIt) {
    struct Case {
        const char* name;
        bool item_below;
        bool text_beside;
    };
    const Case cases[] = {
        {"an item under it", true, false},
        {"a paragraph of another left edge under it", false, false},
        {"an item under it, text beside on its line", true, true},
    };
    const std::string text = ideographs(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.glyphs.add("\u2022", 72, 700);
        const float own_right = page.glyphs.write("abcdefghij abcdefghij abcdefg", 82, 700);
        page.segment_count = page.glyphs.glyphs.size();
        float below_right = 0;
        if (c.item_below) {
            page.glyphs.add("\u2022", 72, 679);
            below_right = page.glyphs.write("abcdefghij abcdefghij abcdefghij abcdefghij", 82, 679);
            page.glyphs.write("abcdefghij", 82, 667);
        } else {
            below_right = page.glyphs.write("Abcdefghij abcdefghij abcdefghij abcdefghij abc", 60, 679);
        }
        if (c.text_beside) page.glyphs.write("abcdefghij", 250, 700);
        ASSERT_GT(below_right, 310.0f);
        const auto runs = page.fit(text);
        if (c.text_beside) {
            if (runs) {
                for (const TextRun& run : *runs) EXPECT_LE(run_end(run), 250.0f);
            }
        } else if (c.item_below) {
            ASSERT_TRUE(runs.has_value());
            // The mark stays a run of its own; the body is one line.
            ASSERT_EQ(runs->size(), 2u);
            EXPECT_EQ(runs->front().text, "\u2022");
            const TextRun& body = runs->back();
            EXPECT_EQ(body.text, text);
            EXPECT_EQ(body.baseline, 700);
            EXPECT_NEAR(body.x, 82, 0.5f);
            EXPECT_NEAR(body.font_size, 10, 1e-3);
            EXPECT_LE(run_end(body), below_right + 0.5f);
        } else if (runs) {
            for (const TextRun& run : *runs) EXPECT_LE(run_end(run), own_right + 0.5f);
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite
