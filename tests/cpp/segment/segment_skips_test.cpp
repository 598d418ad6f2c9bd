// Each reason of the skip passes, end to end through segment_glyphs: contents
// leaders, figure and table areas from captions, figure regions and code.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "segment/glyph_fixture.h"
#include "segment/segmentation.h"

namespace zvk {
namespace {

// Words of glyphs 5 units wide, 2 units apart within a word and 4 between
// words (size 10), each text at its x on its baseline.
struct Page {
    std::vector<Glyph> glyphs;
    void text(const std::string& s, float x, float y, std::uint32_t page = 0, const std::string& font = "Times-Roman") {
        for (char c : s) {
            if (c == ' ') {
                x += 4;
                continue;
            }
            glyphs.push_back(test::make_glyph({std::string(1, c), x, x + 5, 10, y, font},
                                              static_cast<std::uint32_t>(glyphs.size()), page));
            x += 5;
        }
    }
};

constexpr const char* kBody = "The body text of this page runs on in its own face";

Page fixture() {
    Page p;
    // Leaders bridge the row, so that it stays one run up to its number.
    p.text("Introduction", 60, 740);
    p.text("........................", 126, 740);
    p.text("3", 252, 740);
    p.text("axis", 110, 660);
    p.text("Figure 1: A plot.", 100, 620);
    p.text(kBody, 60, 600);
    p.text(kBody, 60, 588);
    p.text("Table 2: Results.", 100, 500);
    p.text("alpha 1", 100, 480);
    p.text("int main() {}", 100, 300, 0, "Courier");
    p.text("inside", 120, 450, 1);
    p.text(kBody, 60, 200, 1);
    return p;
}

std::map<std::string, std::set<std::string>> texts_by_reason(const std::vector<Glyph>& glyphs,
                                                             const SegmentationResult& result) {
    std::map<std::string, std::string> joined;
    for (const SkippedGlyph& s : result.skipped) joined[s.reason] += glyphs[s.glyph_id].unicode;
    std::map<std::string, std::set<std::string>> out;
    for (const auto& [reason, text] : joined) out[reason].insert(text);
    return out;
}

TEST(SegmentSkips, EachReasonEndToEnd) {
    Page page = fixture();
    std::vector<Region> regions(1);
    regions[0].page_index = 1;
    regions[0].bbox = {100, 400, 300, 500};
    regions[0].kind = "image";
    std::vector<PageInfo> pages(2);
    pages[1].index = 1;
    using Reasons = std::map<std::string, std::set<std::string>>;
    struct Case {
        bool figures, tables;
        Reasons expected;
    } cases[] = {
        {true, true, Reasons{{"toc", {"........................3"}}, {"figure", {"axisinside"}}, {"table", {"alpha1"}},
                             {"code", {"intmain(){}"}}}},
        {true, false, Reasons{{"toc", {"........................3"}}, {"figure", {"axisinside"}}, {"code", {"intmain(){}"}}}},
        {false, true, Reasons{{"toc", {"........................3"}}, {"table", {"alpha1"}}, {"code", {"intmain(){}"}}}},
        {false, false, Reasons{{"toc", {"........................3"}}, {"code", {"intmain(){}"}}}},
    };
    for (const Case& c : cases) {
        SegmentationResult result = segment_glyphs(page.glyphs, c.figures, c.tables, regions, pages);
        EXPECT_EQ(texts_by_reason(page.glyphs, result), c.expected) << c.figures << c.tables;
    }
}

// A contents title inside a figure region keeps its text: its leaders and
// number are "toc", its title is no "figure".
TEST(SegmentSkips, ContentsTitleInsideAFigureRegion) {
    Page page;
    page.text("Introduction", 110, 450);
    page.text("..........", 176, 450);
    page.text("3", 232, 450);
    std::vector<Region> regions(1);
    regions[0].bbox = {100, 400, 300, 500};
    regions[0].kind = "image";
    SegmentationResult result = segment_glyphs(page.glyphs, true, true, regions, {});
    EXPECT_EQ(texts_by_reason(page.glyphs, result), (std::map<std::string, std::set<std::string>>{{"toc", {"..........3"}}}));
}

// A table and its caption drawn in one framed box (an image region around
// both): the caption is translated, all of it and as one segment, though
// the box covers it and a line of it holds "80 PINs" (a number before a
// capital); the cells are not. The caption's label is set apart by its bold
// face, without punctuation.
TEST(SegmentSkips, CaptionInsideItsFigureBoxStaysTranslated) {
    Page page;
    page.text("PIN Digit", 110, 470, 0, "Verdana-Bold");
    page.text("Block 1 A", 110, 450, 0, "Verdana");
    page.text("Table 1", 100, 420, 0, "Verdana-Bold");
    page.text("Overview of the", 140, 420, 0, "Verdana");
    page.text("test. During each of the", 100, 408, 0, "Verdana");
    page.text("seven blocks, 80 PINs had", 100, 396, 0, "Verdana");
    page.text("to be typed by the partici-", 100, 384, 0, "Verdana");
    page.text("pant.", 100, 372, 0, "Verdana");
    for (int i = 0; i < 3; ++i) page.text(kBody, 60, 300.0f - 12.0f * static_cast<float>(i), 0, "Verdana");
    std::vector<Region> regions(1);
    regions[0].bbox = {90, 360, 420, 490};
    regions[0].kind = "image";
    SegmentationResult result = segment_glyphs(page.glyphs, true, true, regions, {});
    // The whole caption: its bold label as a unit of its own (set in bold
    // again before the translated title), then the rest as one segment.
    std::vector<std::string> captions;
    for (std::size_t i = 0; i < result.segments.size(); ++i) {
        if (result.segments[i].source.find("Overview") == std::string::npos) continue;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(trim_white_space(result.segments[i - 1].source), "Table 1");
        captions.push_back(result.segments[i].source);
    }
    ASSERT_EQ(captions.size(), 1u);
    for (const char* part : {"Overview of the test.", "80 PINs", "typed by the participant."}) {
        EXPECT_NE(captions[0].find(part), std::string::npos) << part << " in " << captions[0];
    }
    const auto reasons = texts_by_reason(page.glyphs, result);
    ASSERT_TRUE(reasons.contains("table") || reasons.contains("figure"));
    std::string skipped_text;
    for (const auto& [reason, texts] : reasons) {
        for (const std::string& t : texts) skipped_text += t;
    }
    EXPECT_NE(skipped_text.find("Block1A"), std::string::npos) << skipped_text;
    EXPECT_EQ(skipped_text.find("Overview"), std::string::npos) << skipped_text;
}


// A list whose items are marked by a "<" of a symbol font (drawn as a
// triangle), set a point above the item's baseline, with the item's lines
// hanging under its text: each item is one segment, its second line with it.
TEST(SymbolMarkedList, EachItemIsOneSegmentWithItsLines) {
    Page p;
    p.text("<", 60, 701, 0, "ELJOIO+AdvPS480274");
    p.text("Every page is read in the order of its columns", 72, 700);
    p.text("and its lines are grouped into paragraphs.", 72, 688);
    p.text("<", 60, 677, 0, "ELJOIO+AdvPS480274");
    p.text("Each paragraph is sent to the service in one go.", 72, 676);
    const SegmentationResult result = segment_glyphs(p.glyphs, true, true, {}, {});
    std::vector<std::string> sources;
    for (const Segment& s : result.segments) sources.push_back(s.source);
    ASSERT_EQ(sources.size(), 2u) << ::testing::PrintToString(sources);
    EXPECT_NE(sources[0].find("columns and its lines"), std::string::npos) << sources[0];
    EXPECT_EQ(sources[0].find("Each"), std::string::npos) << sources[0];
    EXPECT_NE(sources[1].find("Each paragraph"), std::string::npos) << sources[1];
    EXPECT_TRUE(result.skipped.empty()) << ::testing::PrintToString(sources);
}

}  // namespace
}  // namespace zvk
