// Cells of sentences in a kept table are given back to translation, one
// paragraph per cell; the numbers and labels of their rows stay kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "segment/line_fixture.h"
#include "segment/prose_cells.h"

namespace zvk {
namespace {

// A line of the page: its text, left edge, baseline and size.
struct LineSpec {
    std::string text;
    float x0;
    float y;
    float size = 10;
};

struct Case {
    const char* name;
    const char* reason;  // the keep word every glyph carries before the pass
    std::vector<LineSpec> lines;
    // Per line: its glyphs keep the reason after the pass.
    std::vector<bool> kept;
    // Per line: the cell it is given back in (lines of one cell share a
    // number, other cells have others; 0 for a kept line).
    std::vector<int> cell;
};

// A ruled table's rows: a name, a figure, and a note in sentences that runs
// over two lines within its cell; rows a little further apart than the
// lines of a cell.
std::vector<LineSpec> notes_table() {
    return {
        {"Project", 40, 700},
        {"Capex", 160, 700},
        {"Progress and updates", 220, 700},
        {"Jimblebar", 40, 680},
        {"3,400", 160, 680},
        {"The project was almost complete at the", 220, 680},
        {"end of the second quarter of the year.", 220, 669},
        {"Samarco", 40, 652},
        {"3,500", 160, 652},
        {"The assembly of the equipment is in", 220, 652},
        {"progress and the plant is on schedule.", 220, 641},
        {"Orebody", 40, 624},
        {"822", 160, 624},
        {"Work on the overall project was at", 220, 624},
        {"88 percent by the end of the quarter.", 220, 613},
    };
}

TEST(ProseCells, SentencesInTheirCellsFiguresAndLabelsKept) {
    const std::vector<Case> cases = {
        {"a column of sentences beside figures and names",
         "table",
         notes_table(),
         {true, true, true, true, true, false, false, true, true, false, false, true, true, false, false},
         {0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 3, 3}},
        {"the same rows kept as a figure's text stay kept",
         "figure",
         notes_table(),
         std::vector<bool>(15, true),
         std::vector<int>(15, 0)},
        {"rows at the pitch of the cells' lines",
         "table",
         {{"Reference", 40, 700},
          {"Stimulus", 160, 700},
          {"Conclusion", 220, 700},
          {"Cornell-Bell, 1990", 40, 690},
          {"Glutamate", 160, 690},
          {"Intercellular waves following bath", 220, 690},
          {"application of glutamate to the cells", 220, 680},
          {"Charles, 1994", 40, 670},
          {"Mechanical", 160, 670},
          {"Bi-directional signaling between glia and neurons", 220, 670},
          {"Nedergaard, 1994", 40, 660},
          {"Electrical", 160, 660},
          {"Glia-to-neuron communication mediated by", 220, 660},
          {"gap junctions between the two kinds", 220, 650}},
         {true, true, true, true, true, false, false, true, true, false, true, true, false, false},
         {0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 0, 0, 3, 3}},
        {"a column of one-line titles stays labels",
         "table",
         {{"ID", 40, 700},
          {"Topics", 80, 700},
          {"P1", 40, 689},
          {"Faceted retrieval interfaces of text documents and their uses.", 80, 689},
          {"P2", 40, 678},
          {"Solving math problems with neurosymbolic methods and systems.", 80, 678},
          {"P3", 40, 667},
          {"Tools for collecting textual information in the field.", 80, 667}},
         {true, true, true, true, true, true, true, true},
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"figures and short labels only",
         "table",
         {{"Method", 40, 700},
          {"Score", 200, 700},
          {"baseline model", 40, 689},
          {"0.91", 200, 689},
          {"with the new loss", 40, 678},
          {"0.94", 200, 678},
          {"after fine tuning", 40, 667},
          {"0.97", 200, 667}},
         {true, true, true, true, true, true, true, true},
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"cells of codes and operators in lower case stay kept",
         "table",
         {{"Feature", 40, 700},
          {"Templates", 160, 700},
          {"A1", 40, 680},
          {"arg, p-lemma \u2295 dir \u2295 path-len,", 160, 680},
          {"arg, a-pos, p-lemma, path-len", 160, 669},
          {"A2", 40, 652},
          {"arg, p-lemma - 1, a-pos, dir,", 160, 652},
          {"arg, p-lemma + 1, a-lemma, path", 160, 641},
          {"A3", 40, 624},
          {"d-pos, s-f/l \u2295 dir(d,s) \u2295 dist,", 160, 624},
          {"h-pos, d-pos, s-pos, dir(h,d)", 160, 613}},
         std::vector<bool>(11, true),
         std::vector<int>(11, 0)},
        {"a bullet's lines after its second stand at its text's indent",
         "table",
         {{"Country", 40, 700},
          {"Topic", 100, 700},
          {"Description", 180, 700},
          {"China", 40, 685},
          {"Spot exchange", 100, 685},
          {"\u2022 The exchange opened in the port city to", 180, 685},
          {"help the trading of iron ore with the", 188, 675},
          {"mills of the coast and the inland.", 188, 665},
          {"India", 40, 648},
          {"Mining ban", 100, 648},
          {"\u2022 The court has allowed the mines to open", 180, 648},
          {"again after they put their plans in", 188, 638},
          {"place, as the ministry had asked.", 188, 628}},
         {true, true, true, true, true, false, false, false, true, true, false, false, false},
         {0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 2, 2, 2}},
        {"sentences in a figure with no row beside them",
         "figure",
         {{"The sensor reads the level of the tank and", 40, 700},
          {"reports it to the controller once a second.", 40, 689},
          {"The controller opens the valve when the", 300, 660},
          {"level falls below the mark set by the user.", 300, 649}},
         {true, true, true, true},
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        std::vector<TextLine> lines;
        for (const LineSpec& spec : c.lines) lines.push_back(pool.line(spec.text, spec.x0, spec.y, spec.size));
        std::vector<SkippedGlyph> skipped;
        for (const TextLine& line : lines) {
            for (const Glyph* g : line.glyphs) skipped.push_back(SkippedGlyph{g->id, c.reason});
        }
        release_prose_cells(lines, skipped);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
        std::set<std::uint32_t> kept_ids;
        for (const SkippedGlyph& s : skipped) kept_ids.insert(s.glyph_id);
        // Cell numbers are compared as a partition: the pass numbers cells
        // in its own order.
        std::vector<std::uint32_t> first_of_case(8, 0);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool kept = std::all_of(lines[i].glyphs.begin(), lines[i].glyphs.end(),
                                          [&](const Glyph* g) { return kept_ids.contains(g->id); });
            EXPECT_EQ(kept, c.kept[i]) << c.name << ": " << c.lines[i].text;
            EXPECT_EQ(lines[i].cell == 0, c.cell[i] == 0) << c.name << ": " << c.lines[i].text;
            if (c.cell[i] == 0) continue;
            std::uint32_t& seen = first_of_case[static_cast<std::size_t>(c.cell[i])];
            if (seen == 0) seen = lines[i].cell;
            EXPECT_EQ(lines[i].cell, seen) << c.name << ": " << c.lines[i].text;
        }
        std::set<std::uint32_t> numbers;
        for (std::size_t k = 1; k < first_of_case.size(); ++k) {
            if (first_of_case[k] != 0) numbers.insert(first_of_case[k]);
        }
        const auto cells = std::count_if(first_of_case.begin(), first_of_case.end(), [](std::uint32_t n) { return n != 0; });
        EXPECT_EQ(numbers.size(), static_cast<std::size_t>(cells)) << c.name << ": two cells share a number";
    }
}

// A cell's first and last lines stop the paragraphs around it; its lines
// between do not.
TEST(ProseCells, CellBoundsBreakParagraphs) {
    test::LinePool pool;
    std::vector<TextLine> lines;
    for (const LineSpec& spec : notes_table()) lines.push_back(pool.line(spec.text, spec.x0, spec.y, spec.size));
    std::vector<SkippedGlyph> skipped;
    for (const TextLine& line : lines) {
        for (const Glyph* g : line.glyphs) skipped.push_back(SkippedGlyph{g->id, "table"});
    }
    release_prose_cells(lines, skipped);
    for (std::size_t first : {5u, 9u, 13u}) {
        EXPECT_TRUE(lines[first].cell_break_above) << lines[first].text;
        EXPECT_FALSE(lines[first].cell_break_below) << lines[first].text;
        EXPECT_FALSE(lines[first + 1].cell_break_above) << lines[first + 1].text;
        EXPECT_TRUE(lines[first + 1].cell_break_below) << lines[first + 1].text;
    }
}

// A small mark left on a line of its own inside a cell (the charge over
// "Ca") goes into the cell with the line it stands on, and its glyphs are
// given back with it; a figure of the row beside it stays kept.
TEST(ProseCells, MarkInsideACellGoesWithItsLine) {
    test::LinePool pool;
    std::vector<LineSpec> specs = notes_table();
    // Over "was" of the third row's first sentence line.
    specs.push_back({"2+", 275, 627, 6});
    std::vector<TextLine> lines;
    for (const LineSpec& spec : specs) lines.push_back(pool.line(spec.text, spec.x0, spec.y, spec.size));
    std::vector<SkippedGlyph> skipped;
    for (const TextLine& line : lines) {
        for (const Glyph* g : line.glyphs) skipped.push_back(SkippedGlyph{g->id, "table"});
    }
    std::vector<std::uint32_t> mark_ids;
    for (const Glyph* g : lines.back().glyphs) mark_ids.push_back(g->id);
    release_prose_cells(lines, skipped);
    ASSERT_EQ(lines.size(), specs.size() - 1);
    const TextLine& owner = lines[13];
    for (std::uint32_t id : mark_ids) {
        EXPECT_TRUE(std::any_of(owner.glyphs.begin(), owner.glyphs.end(), [&](const Glyph* g) { return g->id == id; }));
        EXPECT_FALSE(std::any_of(skipped.begin(), skipped.end(), [&](const SkippedGlyph& s) { return s.glyph_id == id; }));
    }
    EXPECT_EQ(owner.y, 624.0f);
    EXPECT_EQ(owner.size, 10.0f);
    EXPECT_NE(owner.cell, 0u);
}

// A row whose cells stand closer than a column gutter is read as one line
// running from cell to cell ("India  Reduction of export duty  \u2022 In
// October ..."). The rows above it set where the notes' column starts; the
// line is cut there and its note given back with the rest of the column,
// while its label and figures stay kept. A line is never cut where it reads
// on with a plain word space, nor where no cell is given back.
TEST(ProseCells, RowRunIntoTheNotesColumnIsCutAtItsEdge) {
    // A line of pieces, each a text at its own x, on one baseline.
    struct PieceLine {
        std::vector<std::pair<std::string, float>> parts;
        float y;
    };
    const std::vector<PieceLine> rows = {
        {{{"Country", 40}}, 700},
        {{{"Topic", 100}}, 700},
        {{{"Description", 180}}, 700},
        {{{"China", 40}}, 685},
        {{{"Spot exchange", 100}}, 685},
        {{{"\u2022 The exchange opened in the port city to", 180}}, 685},
        {{{"help the trading of iron ore with the mills.", 188}}, 675},
        {{{"India", 40}}, 655},
        {{{"Mining ban", 100}}, 655},
        {{{"\u2022 The court has allowed the mines to open", 180}}, 655},
        {{{"again after the owners put their plans in place.", 188}}, 645},
        {{{"India", 40}}, 625},
        {{{"Permits cancelled", 100}}, 625},
        {{{"\u2022 The state has cancelled the permits of the", 180}}, 625},
        {{{"companies that mined past their leases.", 188}}, 615},
    };
    const std::set<std::string> notes = {
        "\u2022 The exchange opened in the port city to", "help the trading of iron ore with the mills.",
        "\u2022 The court has allowed the mines to open", "again after the owners put their plans in place.",
        "\u2022 The state has cancelled the permits of the", "companies that mined past their leases."};
    struct Case {
        const char* name;
        std::vector<PieceLine> last;      // the table's last row
        std::size_t added;                // lines the pass adds
        std::set<std::string> released;  // its lines given back, by text
        // Glyphs of their own width added to the row's first line.
        std::vector<test::GlyphSpec> added_glyphs = {};
    };
    // "Export duty cut" ends at 171: the note's bullet stands 9 points
    // after it, at the column's edge.
    const std::vector<Case> cases = {
        {"a row's label close to its note is cut at the notes' edge",
         {{{{"India", 40}, {"Export duty cut", 100}, {"\u2022 The ministry ruled out a cut of the duty on", 180}}, 595},
          {{{"ore from the rate it had set the year before.", 188}}, 585}},
         2,
         {"\u2022 The ministry ruled out a cut of the duty on", "ore from the rate it had set the year before."}},
        // "Export duty stil" ends at 176, its narrow "l" starts near the
        // notes' edge as the bullet after the gap does.
        {"a word's last letter near the edge is passed over for the note's bullet",
         {{{{"India", 40}, {"Export duty stil", 100}, {"\u2022 The ministry ruled out a cut of the duty on", 184.5f}}, 595},
          {{{"ore from the rate it had set the year before.", 192.5f}}, 585}},
         2,
         {"\u2022 The ministry ruled out a cut of the duty on", "ore from the rate it had set the year before."},
         {{"l", 176.5f, 178.0f, 10, 595}}},
        // "Rulings of the second half of the" ends 3 points before the
        // notes' edge: a word space.
        {"a row spanning the columns reads on across the edge",
         {{{{"Rulings of the second half of the", 24}, {"year, as the courts and the ministry ruled", 180}}, 595}},
         0,
         {}},
        {"a note starting off the column's edge is no cell of it",
         {{{{"India", 40}, {"Export duty cut", 100}, {"\u2022 The ministry ruled out a cut of the duty", 196}}, 595},
          {{{"on ore from the rate it had set the year before.", 204}}, 585}},
         0,
         {}},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        std::vector<TextLine> lines;
        for (const std::vector<PieceLine>* part : {&rows, &c.last}) {
            for (const PieceLine& row : *part) lines.push_back(pool.pieces(row.parts, row.y));
        }
        if (!c.added_glyphs.empty()) {
            TextLine& row = lines[rows.size()];
            std::vector<const Glyph*> run = row.glyphs;
            for (const test::GlyphSpec& spec : c.added_glyphs) run.push_back(&pool.glyph(spec));
            std::stable_sort(run.begin(), run.end(), [](const Glyph* a, const Glyph* b) { return a->bbox[0] < b->bbox[0]; });
            row = build_text_line(std::move(run));
        }
        const std::size_t before = lines.size();
        std::vector<SkippedGlyph> skipped;
        for (const TextLine& line : lines) {
            for (const Glyph* g : line.glyphs) skipped.push_back(SkippedGlyph{g->id, "table"});
        }
        release_prose_cells(lines, skipped);
        EXPECT_EQ(lines.size(), before + c.added) << c.name;
        std::set<std::uint32_t> kept_ids;
        for (const SkippedGlyph& s : skipped) kept_ids.insert(s.glyph_id);
        std::set<std::string> released;
        for (const TextLine& line : lines) {
            const std::string text(trim_white_space(line.text));
            const bool kept = std::all_of(line.glyphs.begin(), line.glyphs.end(),
                                          [&](const Glyph* g) { return kept_ids.contains(g->id); });
            const bool given_back = std::none_of(line.glyphs.begin(), line.glyphs.end(),
                                                 [&](const Glyph* g) { return kept_ids.contains(g->id); });
            EXPECT_TRUE(kept || given_back) << c.name << ": a line half given back: " << text;
            EXPECT_EQ(given_back, line.cell != 0) << c.name << ": " << text;
            if (given_back) released.insert(text);
        }
        std::set<std::string> expected = notes;
        expected.insert(c.released.begin(), c.released.end());
        EXPECT_EQ(released, expected) << c.name;
    }
}

}  // namespace
}  // namespace zvk
