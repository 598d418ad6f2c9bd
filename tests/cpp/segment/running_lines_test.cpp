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

TEST(RunningLines, RowsOfFiguresAreNone) {
    // Three pages that each end with a table whose last rows are figures
    // only, its rows ending at the foot as a running foot would: once their
    // digits go, the rows of all three read ". . . . . ." alike. The
    // foot with words under the tables stays a running line.
    std::vector<EdgeLine> lines;
    const std::vector<std::string> rows[] = {
        {"0.112 0.600 0.300 0.190 0.190 0.516", "0.129 0.600 0.300 0.220 0.210 0.526"},
        {"0.409 0.414 0.441 0.445 0.560 0.562", "0.707 0.719 0.719 0.724 0.848 0.856"},
        {"0.294 0.350 0.435 0.517 0.600 0.659", "0.129 0.600 0.300 0.220 0.210 0.526"},
    };
    const char* heads[] = {"Table 4: query terms of one topic", "Table 5: effect of adding terms", "Table 6: weights of the best runs"};
    for (std::uint32_t page = 0; page < 3; ++page) {
        lines.push_back({page, 700.0f, heads[page]});
        lines.push_back({page, 235.0f, rows[page][0]});
        lines.push_back({page, 223.0f, rows[page][1]});
        lines.push_back({page, 211.0f, "Proceedings of the Third Conference"});
    }
    const std::vector<char> running = find_running_lines(lines);
    ASSERT_EQ(running.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(running[i], i % 4 == 3 ? 1 : 0) << i << " " << lines[i].text;
    }
}

}  // namespace
}  // namespace zvk
