#include "segment/drop_capitals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "segment/line_fixture.h"

namespace zvk {
namespace {

// A paragraph of 9-point lines 10 apart whose first two lines are indented
// to 66 beside a capital set from 51.7 to 65.3 on the second line's
// baseline, as a journal sets its drop capitals; the walk puts the capital
// on the line whose baseline it shares.
struct Capital {
    std::string letter = "T";
    float size = 24.5f;
    float baseline = 450.0f;
    bool own_line = false;  // the capital is a line of its own
};

struct Page {
    test::LinePool pool;
    std::vector<TextLine> lines;
};

void build(Page& page, const Capital& cap) {
    TextLine first = page.pool.line("he lepA gene was discovered", 66, 460, 9);
    TextLine second = page.pool.line("bicistronic lep operon of the", 66, 450, 9);
    TextLine third = page.pool.line("coli and its kin", 51.7f, 440, 9);
    const Glyph& letter = page.pool.glyph({cap.letter, 51.7f, 65.3f, cap.size, cap.baseline});
    page.lines.push_back(first);
    if (cap.own_line) {
        page.lines.push_back(build_text_line({&letter}));
        page.lines.push_back(second);
    } else {
        std::vector<const Glyph*> run{&letter};
        run.insert(run.end(), second.glyphs.begin(), second.glyphs.end());
        page.lines.push_back(build_text_line(std::move(run)));
    }
    page.lines.push_back(third);
}

TEST(DropCapitals, TheCapitalGoesToItsParagraphsFirstLine) {
    const std::vector<std::string> joined = {"The lepA gene was discovered", "bicistronic lep operon of the",
                                             "coli and its kin"};
    struct Case {
        const char* name;
        Capital cap;
        std::vector<std::string> texts;  // the lines' texts after the pass
    } cases[] = {
        {"a capital on the second line's run goes to the first line", {}, joined},
        {"a capital on a line of its own goes to the first line, and its line goes", {.own_line = true}, joined},
        {"a capital of a little over a size and a half (a heading's initial) stays", {.size = 15},
         {"he lepA gene was discovered", "Tbicistronic lep operon of the", "coli and its kin"}},
        {"a large letter whose height reaches no line above its baseline stays", {.size = 24.5f, .baseline = 462},
         {"he lepA gene was discovered", "Tbicistronic lep operon of the", "coli and its kin"}},
        {"a large digit is no capital", {.letter = "7"},
         {"he lepA gene was discovered", "7bicistronic lep operon of the", "coli and its kin"}},
    };
    for (const Case& c : cases) {
        Page page;
        build(page, c.cap);
        attach_drop_capitals(page.lines);
        std::vector<std::string> texts;
        for (const TextLine& line : page.lines) texts.push_back(line.text);
        EXPECT_EQ(texts, c.texts) << c.name;
    }
}

// The first line keeps its own left edge: the lines beside the capital are
// indented alike, and read as one paragraph only so.
TEST(DropCapitals, TheFirstLineKeepsItsLeftEdge) {
    Page page;
    build(page, {});
    attach_drop_capitals(page.lines);
    ASSERT_EQ(page.lines.size(), 3u);
    EXPECT_FLOAT_EQ(page.lines[0].x0, 66.0f);
    EXPECT_FLOAT_EQ(page.lines[1].x0, 66.0f);
    EXPECT_EQ(page.lines[0].glyphs.front()->unicode, "T");
}

}  // namespace
}  // namespace zvk
