// Translated lines stand clear of one another and of what stays on the page
// around them: no line is set on a row that is no text line, a list label
// ends before its body, and the first line under a rule stays below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "rewrite/placement/fit_page_fixture.h"

namespace zvk::rewrite {
namespace {

using Page = test::FitPage;
using test::ideographs;
using test::run_end;

const std::string kLine = "abcdefghij abcdefghij abcdefghij abcdefghij";  // x 72 to 308 at size 10

std::string text_of(const std::vector<TextRun>& runs) {
    std::string out;
    for (const TextRun& run : runs) out += run.text;
    return out;
}

// A paragraph of 10-point lines 13.6 apart with a row of formula pieces
// by one of them that folds into no line (vector arrows of a math font at
// the text's size 7 under it or 7.7 over it, as a radical sign's row
// stands, or a 7-point index row 7.8 under it):
// each translated line stands on a line of the paragraph, a full size at
// least from the next, never on the row of pieces.
TEST(PlacedLineClearance, NoLineIsSetOnARowOfFormulaPieces) {
    struct Case {
        const char* name;
        std::size_t after;  // the pieces stand under this line
        float drop;         // this far under it (over it when negative)
        float size;
        const char* font;
    };
    const Case cases[] = {
        {"arrows 7.7 over the first line", 0, -7.7f, 10, "CMSY10"},
        {"arrows under the first line", 0, 7, 10, "CMSY10"},
        {"arrows under the second line", 1, 7, 10, "CMSY10"},
        {"arrows under the third line", 2, 7, 10, "CMSY10"},
        {"an index row under the second line", 1, 7.8f, 7, "Times-Roman"},
    };
    const std::vector<float> baselines = {700, 686.4f, 672.8f, 659.2f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        for (std::size_t i = 0; i < baselines.size(); ++i) {
            page.glyphs.write(kLine, 72, baselines[i], 10);
            if (i != c.after) continue;
            for (const float x : {120.0f, 200.0f}) {
                page.glyphs.add("\u2212", x, baselines[i] - c.drop, c.size).font_name = c.font;
                page.glyphs.add("\u2192", x + 5, baselines[i] - c.drop, c.size).font_name = c.font;
            }
        }
        const std::string text = ideographs(80);  // four lines' worth
        const auto runs = page.fit(text);
        ASSERT_TRUE(runs);
        EXPECT_EQ(text_of(*runs), text);
        std::set<float> used;
        for (const TextRun& run : *runs) {
            EXPECT_TRUE(std::ranges::find(baselines, run.baseline) != baselines.end()) << run.baseline;
            used.insert(run.baseline);
        }
        for (auto it = used.begin(); it != used.end() && std::next(it) != used.end(); ++it) {
            EXPECT_GE(*std::next(it) - *it, runs->front().font_size) << *it;
        }
    }
}

// A list item whose label is narrower in the source than in the output font
// (an em-wide bullet 5.4 before a 9-point body; "10." in digits half an em
// wide 12 before a 10-point one): the label and the body's first line do
// not meet, the label at most at its source size and place.
TEST(PlacedLineClearance, AListLabelEndsBeforeItsBody) {
    struct Case {
        const char* name;
        std::vector<std::string> label;
        float label_x;
        float body_x;
        float size;
        int lines;
    };
    const Case cases[] = {
        {"a bullet before one line", {"\u2022"}, 53.8f, 59.2f, 9, 1},
        {"a number of two digits before two lines", {"1", "0", "."}, 72, 84, 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.font.glyphs[0x2022] = {90, 1000};
        float x = c.label_x;
        for (const std::string& mark : c.label) {
            page.glyphs.add(mark, x, 700, c.size, 0.25f * c.size);
            x += 0.25f * c.size;
        }
        for (int i = 0; i < c.lines; ++i) page.glyphs.write("abcdefghij abcdefghij", c.body_x, 700 - 14.0f * i, c.size);
        const auto runs = page.fit(ideographs(12));
        ASSERT_TRUE(runs);
        ASSERT_GE(runs->size(), 2u);
        const TextRun& label = runs->front();
        const TextRun& body = (*runs)[1];
        EXPECT_EQ(label.text, c.label.size() == 1 ? c.label.front() : "10.");
        EXPECT_EQ(label.baseline, body.baseline);
        EXPECT_LE(label.x, c.label_x);
        EXPECT_LE(label.font_size, c.size);
        EXPECT_LE(run_end(label), body.x) << label.x << " " << label.font_size;
        EXPECT_EQ(body.x, c.body_x);
    }
}

// A rule 0.4 thick over a paragraph's first line at 700 (10-point letters,
// their capitals up to 707): where ideographs set on that baseline would
// come within 0.5 of it (they reach 0.88 of a size up), the first line goes
// down until they end 0.5 under it; the second line at 686 keeps its place
// while it stays a step of 1.05 sizes under the first. A rule higher up, one
// over another column and one through the line's own letters leave it.
TEST(PlacedLineClearance, TheFirstLineUnderARuleStaysBelowIt) {
    struct Case {
        const char* name;
        float rule_y;  // the rule's lower edge
        float rule_x0;
        int lines;
        float first;   // the first translated baseline
    };
    const Case cases[] = {
        {"a running foot's rule 8.5 over its line", 708.5f, 60, 1, 699.2f},
        {"a note's separator 8 over its first line", 708, 72, 2, 698.7f},
        {"a rule a size and a half up", 715, 72, 2, 700},
        {"a rule over the next column", 708, 320, 2, 700},
        {"a rule through the line's letters", 703, 72, 1, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        for (int i = 0; i < c.lines; ++i) page.glyphs.write(kLine, 72, 700 - 14.0f * i, 10);
        page.regions.push_back(Region{0, {c.rule_x0, c.rule_y, c.rule_x0 + 180, c.rule_y + 0.4f}, "path"});
        const std::string text = ideographs(c.lines == 1 ? 20 : 40);
        const auto runs = page.fit(text);
        ASSERT_TRUE(runs);
        EXPECT_EQ(text_of(*runs), text);
        EXPECT_NEAR(runs->front().baseline, c.first, 1e-3f);
        EXPECT_EQ(runs->front().font_size, 10);
        if (c.lines == 2) {
            EXPECT_EQ(runs->back().baseline, 686);
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite
