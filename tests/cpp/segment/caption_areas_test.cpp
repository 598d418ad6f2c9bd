// Captions and the figure and table areas that grow from them; the line
// tests that stop an area; contents titles that never lose their text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "segment/area_predicates.h"
#include "segment/caption_areas.h"
#include "segment/captions.h"
#include "segment/line_fixture.h"
#include "segment/region_figures.h"

namespace zvk {
namespace {

constexpr const char* kBody = "The body text of this page runs on in its own face";

TEST(CaptionAreas, TitleAndLabelTests) {
    struct Case {
        const char* text;
        bool title_words, short_title, block_label;
    } cases[] = {
        {"Related Work", true, true, false},
        {"Related work", false, true, false},
        {"The Seven Words Of A Long Title", false, true, false},
        {"Results, and more", false, false, false},
        {"It ends here.", false, false, false},
        {"Abc", true, false, false},
        {"Definition 3 (Area)", true, true, true},
        {"Note: this", false, false, true},
        {"Notes on things", false, true, false},
        {"Proof, continued", false, false, false},
        {"3. Theorem 2", true, true, true},
        {"theorem 2", false, true, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_title_words(c.text), c.title_words) << c.text;
        EXPECT_EQ(is_short_title(c.text), c.short_title) << c.text;
        EXPECT_EQ(starts_with_block_label(c.text), c.block_label) << c.text;
    }
}

TEST(CaptionAreas, PageBodyFont) {
    test::LinePool pool;
    // Equal totals: the font seen first wins, whichever it is.
    for (const char* first : {"Times-Roman", "Helvetica"}) {
        const char* second = std::string(first) == "Times-Roman" ? "Helvetica" : "Times-Roman";
        std::vector<TextLine> lines{pool.line(kBody, 60, 700, 10, 0, first), pool.line(kBody, 60, 680, 10, 0, second)};
        std::vector<std::size_t> page{0, 1};
        EXPECT_EQ(page_body_font(lines, page), first);
    }
    // Lines under a table caption do not count while others remain.
    std::vector<TextLine> lines{pool.line("Table 1: Sizes", 60, 700), pool.line(kBody, 60, 680, 10, 0, "Courier"),
                                pool.line(kBody, 60, 660, 10, 0, "Courier"), pool.line(kBody, 60, 300)};
    std::vector<std::size_t> page{0, 1, 2, 3};
    EXPECT_EQ(page_body_font(lines, page), "Times-Roman");
    std::vector<std::size_t> first_three{0, 1, 2};
    EXPECT_EQ(page_body_font(lines, first_three), "Courier");  // nothing else: all lines count
    EXPECT_EQ(page_body_font(lines, std::vector<std::size_t>{0}), "");
}

struct LineSpec {
    const char* text;
    float x0, y, size;
};

// The texts of the lines whose glyphs all carry a skip of `reason`.
std::vector<std::string> skipped_lines(const std::vector<TextLine>& lines, const std::vector<SkippedGlyph>& skipped,
                                       const std::string& reason) {
    std::vector<std::string> out;
    for (const TextLine& line : lines) {
        std::size_t n = 0;
        for (const Glyph* g : line.glyphs) {
            for (const SkippedGlyph& s : skipped) n += s.glyph_id == g->id && s.reason == reason ? 1 : 0;
        }
        if (n == line.glyphs.size()) out.push_back(line.text);
    }
    return out;
}

// Runs the pass over lines laid out from `specs`: exactly the `expected`
// lines are skipped, all with `reason`.
void expect_area_lines(const char* what, const std::vector<LineSpec>& specs, bool skip_figures, bool skip_tables,
                       const std::string& reason, const std::vector<std::string>& expected) {
    test::LinePool pool;
    std::vector<TextLine> lines;
    for (const LineSpec& s : specs) lines.push_back(pool.line(s.text, s.x0, s.y, s.size));
    std::vector<SkippedGlyph> skipped;
    caption_areas(lines, skip_figures, skip_tables, skipped);
    EXPECT_EQ(skipped_lines(lines, skipped, reason), expected) << what;
    for (const SkippedGlyph& s : skipped) EXPECT_EQ(s.reason, reason) << what;
}

TEST(CaptionAreas, AreasGrowUntilPageText) {
    using Texts = std::vector<std::string>;
    struct Case {
        const char* what;
        std::vector<LineSpec> lines;
        bool skip_figures, skip_tables;
        const char* reason;
        Texts expected;
    } cases[] = {
        {"labels above a caption, body below",
         {{"axis", 110, 460, 10}, {"legend", 110, 440, 10}, {"Figure 1: A plot.", 100, 400, 10},
          {kBody, 60, 380, 10}, {kBody, 60, 368, 10}},
         true, true, "figure", Texts{"axis", "legend"}},
        {"no figure areas without skip_figures",
         {{"axis", 110, 460, 10}, {"Figure 1: A plot.", 100, 400, 10}, {kBody, 60, 380, 10}},
         false, true, "figure", Texts{}},
        {"a heading-sized line ends the area with its row",
         {{"Big Heading", 100, 460, 16}, {"legend", 110, 440, 10}, {"side", 160, 440, 10},
          {"Figure 1: A plot.", 100, 400, 10}, {kBody, 60, 380, 10}},
         true, true, "figure", Texts{"legend", "side"}},
        {"a row further than 140 is never reached",
         {{"far", 110, 550, 10}, {"Figure 1: A plot.", 100, 400, 10}, {kBody, 60, 380, 10}},
         true, true, "figure", Texts{}},
        {"a numbered heading ends the area",
         {{"2.1 Methods Used", 100, 440, 10}, {"legend", 110, 420, 10}, {"Figure 1: A plot.", 100, 400, 10},
          {kBody, 60, 380, 10}},
         true, true, "figure", Texts{"legend"}},
        {"table rows below their caption, 4.05 sizes apart at most",
         {{kBody, 60, 440, 10}, {"Table 2: Results.", 100, 420, 10}, {"alpha 1", 100, 400, 10},
          {"beta 2", 100, 380, 10}, {"gamma 3", 100, 339, 10}},
         true, true, "table", Texts{"alpha 1", "beta 2"}},
        {"figure captions are passed over with only skip_tables",
         {{"axis", 110, 460, 10}, {"Figure 1: A plot.", 100, 400, 10}, {"Table 2: Results.", 100, 300, 10},
          {"alpha 1", 100, 280, 10}},
         false, true, "table", Texts{"alpha 1"}},
        // The short last line of the paragraph above the plot is running
        // text, though too short to be known as such by itself.
        {"the last line of a paragraph above ends the area",
         {{kBody, 60, 500, 10}, {"ends the sentence here.", 60, 488, 10}, {"axis", 110, 440, 10},
          {"Figure 1: A plot.", 100, 400, 10}, {kBody, 60, 380, 10}},
         true, true, "figure", Texts{"axis"}},
        {"no caption without its punctuation",
         {{"axis", 110, 460, 10}, {"Figure 1 shows a plot", 100, 400, 10}},
         true, true, "figure", Texts{}},
        // A picture without text of its own between a caption and the author
        // block over it: the area bridges the picture and reaches the block,
        // whose mail address line tells it from a figure's labels. Neither
        // the block's lines before the address nor its names are the
        // figure's; labels of the figure under the block stay its own.
        {"an author block across an empty picture",
         {{"Ann Smith", 110, 566, 12}, {"ann@cs.uni.edu", 110, 554, 10}, {"Allen Institute", 110, 542, 10},
          {"Seattle, USA", 110, 530, 10}, {"Figure 1: A plot.", 100, 430, 10}, {kBody, 60, 410, 10}},
         true, true, "figure", Texts{}},
        {"labels of the figure under an author block",
         {{"Ann Smith", 110, 566, 12}, {"ann@cs.uni.edu", 110, 554, 10}, {"Seattle, USA", 110, 542, 10},
          {"axis", 110, 460, 10}, {"legend", 110, 448, 10}, {"Figure 1: A plot.", 100, 430, 10},
          {kBody, 60, 410, 10}},
         true, true, "figure", Texts{"axis", "legend"}},
        {"a value marked with an at sign is no address",
         {{"@77.34", 110, 460, 10}, {"legend", 110, 448, 10}, {"Figure 1: A plot.", 100, 430, 10},
          {kBody, 60, 410, 10}},
         true, true, "figure", Texts{"@77.34", "legend"}},
    };
    for (const Case& c : cases) expect_area_lines(c.what, c.lines, c.skip_figures, c.skip_tables, c.reason, c.expected);
}

// Tables set smaller than the running text of a two-column page (columns
// 60-288 and 310-538): a table's area takes every cell of its rows, though a
// narrow caption overlaps only one of its columns and some cells read like
// prose or headings, and stops at the page's text.
TEST(CaptionAreas, TableAreasTakeEveryCell) {
    using Texts = std::vector<std::string>;
    struct Case {
        const char* what;
        std::vector<LineSpec> lines;
        Texts expected;
    } cases[] = {
        {"two cells run together into a long line in the body face",
         {{"Table 1. Waves in glia", 250, 700, 8}, {"Reference", 60, 688, 8}, {"Stimulus", 280, 688, 8},
          {"Conclusion", 400, 688, 8}, {"Smith et al., 1990", 60, 678, 8}, {"Glutamate", 280, 678, 8},
          {"Waves follow bath", 400, 678, 8}, {"Cornell-Bell and Finkbeiner, 1991 Hippocampal astrocytes", 60, 668, 8},
          {"Receptor subtypes", 400, 668, 8}, {"Dani et al., 1992", 60, 658, 8}, {"Slice", 280, 658, 8},
          {"Neurons trigger waves", 400, 658, 8}, {kBody, 60, 624, 10}, {kBody, 310, 624, 10},
          {kBody, 60, 612, 10}, {kBody, 310, 612, 10}},
         Texts{"Reference", "Stimulus", "Conclusion", "Smith et al., 1990", "Glutamate", "Waves follow bath",
               "Cornell-Bell and Finkbeiner, 1991 Hippocampal astrocytes", "Receptor subtypes", "Dani et al., 1992",
               "Slice", "Neurons trigger waves"}},
        {"cells that read like numbered headings",
         {{"Table 3: Speed of training and parsing.", 200, 700, 8}, {"Training time", 210, 688, 8},
          {"3 hours", 300, 688, 8}, {"15 hours", 420, 688, 8}, {"Parsing time", 210, 678, 8},
          {"2 seconds", 300, 678, 8}, {"9 seconds", 420, 678, 8}, {kBody, 60, 650, 10}, {kBody, 310, 650, 10}},
         Texts{"Training time", "3 hours", "15 hours", "Parsing time", "2 seconds", "9 seconds"}},
        // The cell's second line goes on with its first, a long line in the
        // body face: more of the cell, not the end of a paragraph.
        {"a cell's last line after a long one",
         {{"Table 6: Waves in astrocytes and glia.", 200, 700, 8}, {"Venance, 1997", 60, 688, 8},
          {"Mechanical, ionomycin, multiple waves induced by multiple", 250, 688, 8}, {"ligands", 250, 680, 8},
          {"Zanotti, 1997", 60, 670, 8}, {"Low calcium", 250, 670, 8}, {kBody, 60, 640, 10}, {kBody, 310, 640, 10}},
         Texts{"Venance, 1997", "Mechanical, ionomycin, multiple waves induced by multiple", "ligands",
               "Zanotti, 1997", "Low calcium"}},
        // The columns beside the caption's one begin further up than the
        // rows nearest the caption.
        {"a wide table above a narrow centred caption",
         {{kBody, 60, 700, 10}, {kBody, 310, 700, 10}, {"Linear", 60, 660, 8}, {"Grandchild", 260, 660, 8},
          {"Sibling", 380, 660, 8}, {"h-pos, d-pos", 60, 650, 8}, {"g-pos, dir", 260, 650, 8},
          {"s-pos, dist", 380, 650, 8}, {"s-f/l, dist", 380, 640, 8}, {"d-f/l, dist", 380, 630, 8},
          {"Table 2: Features.", 250, 600, 8}, {kBody, 60, 570, 10}, {kBody, 310, 570, 10}},
         Texts{"Linear", "Grandchild", "Sibling", "h-pos, d-pos", "g-pos, dir", "s-pos, dist", "s-f/l, dist",
               "d-f/l, dist"}},
        // An algorithm box in the left column, in the table's size, on the
        // baselines of a table in the right column.
        {"a table in one column keeps out the other column's lines",
         {{kBody, 60, 712, 10}, {"Table 4: Scores of the systems.", 330, 700, 8}, {"for n = 1 to N", 70, 688, 8},
          {"System", 330, 688, 8}, {"Score", 430, 688, 8}, {"update the weights", 70, 678, 8}, {"Base", 330, 678, 8},
          {"0.86", 430, 678, 8}, {kBody, 60, 650, 10}, {kBody, 310, 650, 10}},
         Texts{"System", "Score", "Base", "0.86"}},
        // A heading of the right column beside the first prose line of the
        // left column is no row of the table.
        {"prose below a wide table stays, whatever stands beside it",
         {{"Table 5: Sizes of the units.", 250, 700, 8}, {"Name", 60, 688, 8}, {"Size", 260, 688, 8}, {"Unit", 380, 688, 8},
          {kBody, 60, 660, 10}, {"Results", 310, 660, 10}, {kBody, 60, 648, 10}, {kBody, 310, 648, 10}},
         Texts{"Name", "Size", "Unit"}},
        // Rows whose two cells ran together into one line that reads like
        // prose in the body face, over the caption; the rows of two cells
        // side by side above them tell a table.
        {"rows read as one line below rows of cells",
         {{kBody, 60, 720, 10}, {kBody, 60, 708, 10}, {kBody, 60, 696, 10}, {kBody, 60, 684, 10},
          {"ID", 330, 720, 8}, {"Topics", 350, 720, 8}, {"P1", 330, 710, 8},
          {"Co-design methods and examples of interaction techniques", 350, 710, 8},
          {"P5 Supported qualitative analysis of data in the studies", 330, 700, 8},
          {"P6 Solving math problems with neurosymbolic systems here", 330, 690, 8},
          {"Table 1: Literature review topics of the participants.", 330, 675, 8}, {kBody, 330, 650, 10},
          {kBody, 330, 638, 10}},
         Texts{"ID", "Topics", "P1", "Co-design methods and examples of interaction techniques",
               "P5 Supported qualitative analysis of data in the studies",
               "P6 Solving math problems with neurosymbolic systems here"}},
        // A table at the top of the page under its running head: the head
        // stands more than twice the rows' pitch above the first row.
        {"the running head over a table at the page top",
         {{kBody, 60, 720, 10}, {kBody, 60, 708, 10}, {kBody, 60, 696, 10}, {kBody, 60, 684, 10},
          {"CHI 23, April 2023, Hamburg, Germany", 400, 724, 7}, {"ID", 330, 700, 8}, {"Topic", 350, 700, 8},
          {"P1", 330, 690, 8}, {"Co-design", 350, 690, 8}, {"P2", 330, 680, 8}, {"Sensemaking", 350, 680, 8},
          {"Table 1: Literature review topics of the participants.", 330, 665, 8}, {kBody, 330, 640, 10}},
         Texts{"ID", "Topic", "P1", "Co-design", "P2", "Sensemaking"}},
        // Lines in the table's size that read as prose, and no row of cells
        // anywhere: notes under the caption, not a table.
        {"small prose without rows of cells",
         {{kBody, 60, 720, 10}, {kBody, 60, 708, 10}, {kBody, 60, 696, 10}, {kBody, 60, 684, 10},
          {kBody, 330, 720, 10}, {"Table 2: Scores of the systems.", 330, 700, 8},
          {"1 The scores were computed over the whole test set here.", 330, 688, 8},
          {"2 The systems were all trained on the same data as ours.", 330, 678, 8}},
         Texts{}},
    };
    for (const Case& c : cases) expect_area_lines(c.what, c.lines, true, true, "table", c.expected);
}

// Two tables one above the other, each with its caption below it: the block
// between the captions is the lower caption's, whose other side is the
// page's text, and the upper caption takes the rows above it, though fewer.
TEST(CaptionAreas, CaptionsFacingOneBlockShareNoRows) {
    expect_area_lines("tables with captions below them",
                      {{kBody, 60, 760, 10}, {"alpha 1", 100, 720, 8}, {"beta 2", 100, 710, 8},
                       {"Table 7: Examples.", 100, 690, 8}, {"gamma 3", 100, 670, 8}, {"delta 4", 100, 660, 8},
                       {"epsilon 5", 100, 650, 8}, {"Table 8: More examples.", 100, 630, 8}, {kBody, 60, 600, 10},
                       {kBody, 60, 588, 10}},
                      true, true, "table", {"alpha 1", "beta 2", "gamma 3", "delta 4", "epsilon 5"});
    // Each caption has rows of its own on its free side: each keeps its
    // larger one, as before.
    expect_area_lines("the block shared, both captions with another side",
                      {{kBody, 60, 760, 10}, {"alpha 1", 100, 720, 8}, {"Table 7: Examples.", 100, 700, 8},
                       {"gamma 3", 100, 680, 8}, {"delta 4", 100, 670, 8}, {"Table 8: More examples.", 100, 650, 8},
                       {"omega 9", 100, 630, 8}, {kBody, 60, 600, 10}},
                      true, true, "table", {"gamma 3", "delta 4"});
}

// Rows "label  157" lose their number to the contents pass, which takes them
// for entries; a table's area takes them as rows, and they stay its after
// the contents titles are protected. Entries that had dot leaders are
// contents and end the area.
TEST(CaptionAreas, RowsTakenForContentsEntries) {
    for (const bool leaders : {false, true}) {
        test::LinePool pool;
        std::vector<TextLine> lines{pool.line(kBody, 60, 740, 10),
                                    pool.line("Number of jobs", 310, 700, 8),
                                    pool.line("29,423", 420, 700, 8),
                                    pool.line("Average worker machines per job", 310, 690, 8),
                                    pool.line("Average worker deaths per job", 310, 680, 8),
                                    pool.line("1.2", 430, 680, 8),
                                    pool.line("Unique map/reduce combinations", 310, 670, 8),
                                    pool.line("Table 1: MapReduce jobs run in August 2004", 310, 640, 10),
                                    pool.line(kBody, 60, 620, 10),
                                    pool.line(kBody, 310, 620, 10)};
        for (std::size_t entry : {3u, 6u}) {
            lines[entry].toc_trimmed = true;
            lines[entry].toc_leaders = leaders;
        }
        std::vector<SkippedGlyph> skipped;
        caption_areas(lines, true, true, skipped);
        protect_toc_trimmed(lines, skipped);
        const std::vector<std::string> rows = skipped_lines(lines, skipped, "table");
        if (leaders) {
            EXPECT_EQ(rows, std::vector<std::string>{});
            EXPECT_TRUE(lines[3].toc_trimmed && lines[6].toc_trimmed);
        } else {
            EXPECT_EQ(rows, (std::vector<std::string>{"Number of jobs", "29,423", "Average worker machines per job",
                                                      "Average worker deaths per job", "1.2",
                                                      "Unique map/reduce combinations"}));
            EXPECT_FALSE(lines[3].toc_trimmed || lines[6].toc_trimmed);
        }
    }
}

TEST(CaptionAreas, NothingWithBothFlagsOff) {
    test::LinePool pool;
    std::vector<TextLine> lines{pool.line("axis", 110, 460), pool.line("Figure 1: A plot.", 100, 400),
                                pool.line("Table 1: Sizes.", 100, 300), pool.line("cell", 100, 280)};
    std::vector<SkippedGlyph> skipped;
    caption_areas(lines, false, false, skipped);
    EXPECT_TRUE(skipped.empty());
}

// A label set apart by its type, with a title after it and no punctuation,
// as many journals print captions.
TEST(CaptionAreas, CaptionLabelsSetApartByType) {
    struct Case {
        const char* what;
        std::vector<test::LinePool::Piece> pieces;
        const char* body;
        std::optional<CaptionKind> kind;
    } cases[] = {
        {"bold label, regular title", {{"Figure 1", "Verdana,Bold"}, {" Screenshot of the display", "Verdana"}},
         "Verdana", CaptionKind::Figure},
        {"bold label and title", {{"Table 2 Overview of the test", "Helvetica-Bold"}}, "Times-Roman",
         CaptionKind::Table},
        {"label in another face than the body", {{"Figure 3 Subthreshold field", "TradeGothic"}}, "MinionPro",
         CaptionKind::Figure},
        {"Roman numeral", {{"Fig. IV", "Arial-Bold"}, {" Waves", "Arial"}}, "Arial", CaptionKind::Figure},
        {"label in the body face", {{"Figure 3 Shows the waves", "Times-Roman"}}, "Times-Roman", std::nullopt},
        {"body unknown, label not bold", {{"Figure 3 Subthreshold field", "TradeGothic"}}, "", std::nullopt},
        {"lower-case word after the number", {{"Figure 3", "Times-Bold"}, {" shows the waves", "Times-Roman"}},
         "Times-Roman", std::nullopt},
        {"only the word bold", {{"Figure", "Times-Bold"}, {" 3 Overview", "Times-Roman"}}, "Times-Roman",
         std::nullopt},
        {"nothing after the number", {{"Figure 3", "Times-Bold"}}, "Times-Roman", std::nullopt},
        {"plural", {{"Figures 3 Overview", "Times-Bold"}}, "Times-Roman", std::nullopt},
        {"punctuated caption in the body face", {{"Figure 3: Overview", "Times-Roman"}}, "Times-Roman",
         CaptionKind::Figure},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        const TextLine line = pool.styled_line(c.pieces, 100, 500);
        EXPECT_EQ(line_caption_kind(line, c.body), c.kind) << c.what;
    }
}

// A side caption in a face of its own beside its figure: ragged lines,
// sentences ending mid-caption, units after numbers. Every line stays
// caption (returned as such), however the figure's area reaches; the plot
// labels beside it are the figure.
TEST(CaptionAreas, SideCaptionInItsOwnFaceStaysWhole) {
    test::LinePool pool;
    const std::string face = "TradeGothic";
    std::vector<TextLine> lines;
    lines.push_back(pool.styled_line({{"Figure 2 Subthreshold field entrainment.", "TradeGothic-Bd2"}}, 40, 700, 7.5f));
    const char* rest[] = {
        "(a) Ve (first row in magenta,",
        "mean in black) for three",
        "stimulation regimes at 8 Hz).",
        "(b) Amplitude and phase of the",
        "deflection for all frequencies",
        "of 1-100 Hz and constant",
        "current. (c) Phase of the Vi.",
    };
    float y = 700;
    for (const char* text : rest) {
        y -= 9.5f;
        lines.push_back(pool.line(text, 40, y, 7.5f, 0, face));
    }
    const std::size_t caption_end = lines.size();
    lines.push_back(pool.line("0.5", 260, 690, 6, 0, "Helvetica"));     // tick labels of the plot
    lines.push_back(pool.line("Time (s)", 300, 640, 6, 0, "Helvetica"));
    for (int i = 0; i < 3; ++i) lines.push_back(pool.line(kBody, 40, 560.0f - 12.0f * static_cast<float>(i), 10, 0, "MinionPro"));
    std::vector<SkippedGlyph> skipped;
    const std::vector<std::uint32_t> caption_lines = caption_areas(lines, true, true, skipped);
    ASSERT_EQ(caption_lines.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(caption_lines[i] != 0, i < caption_end) << lines[i].text;
    }
    for (const SkippedGlyph& s : skipped) {
        for (std::size_t i = 0; i < caption_end; ++i) {
            for (const Glyph* g : lines[i].glyphs) EXPECT_NE(s.glyph_id, g->id) << lines[i].text;
        }
    }
}

// The short last line of a caption inside its figure's frame: after a line
// that ends in a comma it is more of the caption; after a full stop, a
// short line is a label of the figure, and the frame's area takes it.
TEST(CaptionAreas, ShortLineAfterACommaStaysCaption) {
    struct Case {
        const char* what;
        const char* caption_end;
        const char* face;
        bool caption;
    } cases[] = {
        {"after a comma", "Figure 1 Patient flow pattern at the medical department,", "Helvetica-Bold", true},
        {"after a comma, after the bold label line", "Figure 1 Patient flow pattern at the medical department,",
         "Helvetica", true},
        {"after a full stop", "Figure 1 Patient flow pattern at the medical department.", "Helvetica-Bold", false},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        std::vector<TextLine> lines;
        lines.push_back(pool.line("WARDS", 90, 610, 6, 0, "Times-Roman"));  // the flow chart's boxes
        lines.push_back(pool.line("HOME", 95, 570, 6, 0, "Times-Roman"));
        lines.push_back(pool.styled_line({{c.caption_end, "Helvetica-Bold"}}, 62, 543, 8));
        lines.push_back(pool.line("June 2010.", 62, 533, 8, 0, c.face));
        for (int i = 0; i < 3; ++i) lines.push_back(pool.line(kBody, 62, 500.0f - 12.0f * static_cast<float>(i), 10));
        std::vector<SkippedGlyph> skipped;
        const std::vector<std::uint32_t> caption_lines = caption_areas(lines, true, true, skipped);
        ASSERT_EQ(caption_lines.size(), lines.size());
        EXPECT_NE(caption_lines[2], 0u) << c.what;
        EXPECT_EQ(caption_lines[3] != 0, c.caption) << c.what;
        // The frame drawn round chart and caption makes the whole box a
        // figure area: only the caption's lines keep their text.
        const std::vector<Region> regions{Region{0, {58, 525, 265, 705}, "path"},
                                          Region{0, {62, 560, 260, 700}, "image"}};
        const std::vector<PageInfo> pages{PageInfo{}};
        std::vector<SkippedGlyph> in_frame;
        region_figures(lines, true, regions, pages, caption_lines, in_frame);
        std::vector<std::string> figure_text{"WARDS", "HOME"};
        if (!c.caption) figure_text.push_back("June 2010.");
        EXPECT_EQ(skipped_lines(lines, in_frame, "figure"), figure_text) << c.what;
    }
}

// A figure drawn as a picture, its caption, then the next section's
// numbered heading under it: the heading is the page's, whatever bold face
// sets it, one whose name says so or one whose name does not (the font's
// program draws bold stems). A short numbered line in a plain face of its
// own under a caption stays the figure's.
TEST(CaptionAreas, BoldNumberedHeadingEndsTheArea) {
    struct Case {
        const char* what;
        const char* text;
        const char* face;
        bool heavy;
        bool figure;
    } cases[] = {
        {"bold by its name", "1 INTRODUCTION", "Helvetica-Bold", false, false},
        {"bold by its stems", "1 INTRODUCTION", "LinLibertineTB", true, false},
        {"bold, title words", "3 Related Work", "LinLibertineTB", true, false},
        {"bold, not title words", "3 states of the cell", "LinLibertineTB", true, true},
        {"plain face of its own", "2 Hidden States", "Helvetica", false, true},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        std::vector<TextLine> lines;
        lines.push_back(pool.line("Figure 1: A plot of the data.", 318, 433, 9));
        lines.push_back(pool.line(c.text, 318, 405, 9, 0, c.face));
        // The pool owns its glyphs; the stems are a fact of the font.
        for (const Glyph* g : lines.back().glyphs) const_cast<Glyph*>(g)->heavy_font = c.heavy;
        for (int i = 0; i < 3; ++i) lines.push_back(pool.line(kBody, 318, 391.0f - 11.0f * static_cast<float>(i), 9));
        std::vector<SkippedGlyph> skipped;
        caption_areas(lines, true, true, skipped);
        const std::vector<std::string> expected = c.figure ? std::vector<std::string>{c.text} : std::vector<std::string>{};
        EXPECT_EQ(skipped_lines(lines, skipped, "figure"), expected) << c.what;
    }
}

TEST(CaptionAreas, TocTitlesKeepTheirText) {
    test::LinePool pool;
    std::vector<TextLine> lines{pool.line("Methods", 100, 500), pool.line("legend", 100, 480)};
    lines[0].toc_trimmed = true;
    std::vector<SkippedGlyph> skipped;
    for (const std::vector<TextLine>* l : {&lines}) {
        for (const TextLine& line : *l) {
            for (const Glyph* g : line.glyphs) {
                for (const char* reason : {"figure", "table", "margin", "code"}) skipped.push_back({g->id, reason});
            }
        }
    }
    protect_toc_trimmed(lines, skipped);
    std::vector<std::string> methods_reasons;
    std::size_t legend_records = 0;
    for (const SkippedGlyph& s : skipped) {
        if (s.glyph_id == lines[0].glyphs[0]->id) methods_reasons.push_back(s.reason);
        if (s.glyph_id == lines[1].glyphs[0]->id) ++legend_records;
    }
    EXPECT_EQ(methods_reasons, (std::vector<std::string>{"margin", "code"}));
    EXPECT_EQ(legend_records, 4u);
}

}  // namespace
}  // namespace zvk
