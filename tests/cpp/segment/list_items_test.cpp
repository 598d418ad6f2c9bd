// List items in a block of lines: an item's label starts a paragraph of its
// own at the list's label indent, the text after a hanging list is no part
// of its last item, and labels inside running text start nothing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "segment/line_fixture.h"
#include "segment/list_items.h"
#include "segment/paragraphs.h"

namespace zvk {
namespace {

TEST(ItemLabelLength, CountsTheLabelThatOpensAnItem) {
    struct Case {
        const char* text;
        std::optional<std::size_t> length;
    };
    const Case cases[] = {
        {"\u2022 The paper introduces", 1},
        {"1) Process PDFs", 2},
        {"12. Select the best", 3},
        {"(3) Machines learn", 3},
        {"(ii) \u201CChicago, Illinois\u201D", 4},
        {"(v) Models 6 and 7", 3},
        {"(b) the second", 3},
        {"  (viii) eight", 6},
        // No item label: a bare number, a section number, an equation
        // number alone, a word in parentheses, a label with nothing after.
        {"8 weeks and undertook", std::nullopt},
        {"1.2 Data sets", std::nullopt},
        {"(3)", std::nullopt},
        {"(3) = 5", std::nullopt},
        {"(mix) of three", std::nullopt},
        {"(see below) the", std::nullopt},
        {"(ii)\u201CChicago\u201D", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(item_label_length(c.text), c.length) << c.text;
}

TEST(ItemTextLeft, IsWhereTheTextAfterTheLabelStarts) {
    test::LinePool pool;
    // Each scalar 5 wide, a space 3: the text after "(ii) " starts at 100 + 23.
    EXPECT_EQ(item_text_left(pool.line("(ii) Chicago, Illinois", 100, 700)), std::optional<float>(123.0f));
    EXPECT_EQ(item_text_left(pool.line("\u2022 The paper", 100, 700)), std::optional<float>(108.0f));
    EXPECT_EQ(item_text_left(pool.line("The paper (ii) says", 100, 700)), std::nullopt);
}

struct Line {
    const char* text;
    float x0;
};

// Lines 12 units apart from 700 down, size 10, one group; the texts of the
// first lines of the paragraphs they assemble into.
std::vector<std::string> paragraph_heads(const std::vector<Line>& lines) {
    test::LinePool pool;
    std::vector<TextLine> group;
    float y = 700;
    for (const Line& l : lines) {
        group.push_back(pool.line(l.text, l.x0, y));
        y -= 12;
    }
    std::vector<std::string> heads;
    for (const ParagraphGroup& p : assemble_paragraphs({group}, {})) heads.push_back(p.front().text);
    return heads;
}

TEST(AssembleParagraphs, ListItemsStartAndEndTheirParagraphs) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::vector<std::string> heads;
    };
    const std::vector<Case> cases = {
        {"paragraph after a bulleted list",
         {{"\u2022 The paper introduces a novel modeling system that", 83},
          {"combines both models and shows that it reduces", 91},
          {"error by an average over previous methods.", 91},
          {"The remainder of the paper is organized as fol-", 83},
          {"lows. Section 2 introduces the assessment task and", 72}},
         {"\u2022 The paper introduces a novel modeling system that",
          "The remainder of the paper is organized as fol-"}},
        // The second item's line is centred under the first item's wrapped
        // line, which holds commas as an affiliation line does.
        {"numbered items",
         {{"1) Process PDFs and sources to derive the data", 312},
          {"metadata, clean text, inline citations and", 325},
          {"references, and bibliography entries,", 325},
          {"2) Select the best metadata and full text parses", 312},
          {"for each paper cluster,", 325}},
         {"1) Process PDFs and sources to derive the data", "2) Select the best metadata and full text parses"}},
        {"one-line items with labels set flush right",
         {{"(i) \u201CPickerington, Ohio\u201D", 319.7f},
          {"(ii) \u201CChicago, Illinois\u201D", 316.7f},
          {"In these phrases, the textual contexts surrounding", 324.1f}},
         {"(i) \u201CPickerington, Ohio\u201D", "(ii) \u201CChicago, Illinois\u201D",
          "In these phrases, the textual contexts surrounding"}},
        {"label set out left of an item's paragraph",
         {{"This profile is presented in the left panel of the figure and the", 82},
          {"in the right panel.", 82},
          {"(v) Models 6 and 7", 61}},
         {"This profile is presented in the left panel of the figure and the", "(v) Models 6 and 7"}},
        // Guards: a wrapped item line continues its item; labels that open
        // lines of running text start nothing.
        {"wrapped item lines",
         {{"1) The radial coordinate is chosen as the distance", 61},
          {"at last scattering, which we define below as the", 74},
          {"value of the distance today.", 74}},
         {"1) The radial coordinate is chosen as the distance"}},
        {"labels in a running paragraph",
         {{"To construct the corpus, we must overcome challenges in", 82},
          {"(i) paper metadata aggregation, the search for open", 72},
          {"(ii) access publications, and clustering of papers.", 72}},
         {"To construct the corpus, we must overcome challenges in"}},
        {"full first line that opens with a label",
         {{"(i) we collect the papers from the archive and then we", 72},
          {"(ii) clean the full text of each of them by hand.", 72}},
         {"(i) we collect the papers from the archive and then we"}},
    };
    for (const Case& c : cases) EXPECT_EQ(paragraph_heads(c.lines), c.heads) << c.name;
}

}  // namespace
}  // namespace zvk
