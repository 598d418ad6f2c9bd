// Running heads and feet are told by their place at a page's top or foot and
// by their text repeating there on another page, page numbers aside.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "segment/running_lines.h"

namespace zvk {
namespace {

TEST(RunningLines, KeyDropsDigitsCaseAndSpacing) {
    struct Case {
        const char* text;
        const char* key;
    } cases[] = {
        {"Page 7 of 10", "page of"},
        {"  Postgrad Med J 2010;86:272\u2013278  ", "postgrad med j ;:\u2013"},
        {"GLIA   24:39", "glia :"},
        {"2014 14", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(running_line_key(c.text), c.key) << c.text;
}

TEST(RunningLines, HeadsAndFeetRepeatInTheirBand) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Three pages: a head and a foot on each, a body line between; the
    // foot's page number changes and page 3's head sits over a list.
    const std::vector<EdgeLine> lines = {
        {0, 760.0f, "Smith et al. Journal of Things 2014, 14:1  Page 1 of 3"},
        {0, 700.0f, "The body of the first page, a sentence of text."},
        {0, 50.0f, "Journal of Things 14:201"},
        {1, 760.0f, "Smith et al. Journal of Things 2014, 14:1  Page 2 of 3"},
        {1, 700.0f, "The body of the first page, a sentence of text."},  // same text, not at an edge
        {1, 50.0f, "Journal of Things 14:202"},
        {2, 762.0f, "Smith et al. Journal of Things 2014, 14:1  Page 3 of 3"},
        {2, 740.0f, "1. Smith J: On things. Journal of Things 2001, 3:4."},  // in the band, but its own
        {2, 52.0f, "Journal of Things 14:203"},
        {2, 760.0f - 400.0f, "Smith et al. Journal of Things 2014, 14:1  Page 2 of 3"},  // a head's text mid-page
        {3, 60.0f, "Smith et al. Journal of Things 2014, 14:1  Page 4 of 3"},  // a head's text at a foot
        {3, 200.0f, "Some text"},
        {4, nan, "Page 9 of 10"},
        {4, 700.0f, "Page 9 of 10"},
        {5, 700.0f, "Page 1 of 10"},
        {6, 700.0f, "Page 2 of 10"},
    };
    const std::vector<char> expected = {1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1};
    const std::vector<char> running = find_running_lines(lines);
    ASSERT_EQ(running.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(running[i], expected[i]) << i << " " << lines[i].text;
}

TEST(RunningLines, TwoPagesMakeNone) {
    // A head twice on one page; two tables at the tops of their pages under
    // the same row of column names; the same entry ending two pages (a list
    // run on over the break, cited twice).
    const std::vector<EdgeLine> lines = {
        {0, 760.0f, "Smith et al. Journal of Things"},
        {0, 760.0f, "Smith et al. Journal of Things"},
        {0, 100.0f, "[3] Dodelson S. Modern Cosmology (2003)."},
        {1, 760.0f, "Input Output Gold"},
        {1, 100.0f, "[3] Dodelson S. Modern Cosmology (2003)."},
        {2, 760.0f, "Input Output Gold"},
        {2, 100.0f, "The end of a paragraph."},
    };
    const std::vector<char> running = find_running_lines(lines);
    EXPECT_EQ(running, (std::vector<char>{0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace zvk
