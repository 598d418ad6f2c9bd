// Tables found by their columns of numbers alone: which cell texts are
// numbers, how a line falls into cells, and which lines of a page become
// "table" skips.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "segment/line_fixture.h"
#include "segment/number_grids.h"

namespace zvk {
namespace {

TEST(NumberGrids, CellTexts) {
    struct Case {
        const char* text;
        bool number;
        bool placeholder;
    } cases[] = {
        {"0.90", true, false},
        {"8.64", true, false},
        {"-1.42", true, false},
        {"\u22121.42", true, false},
        {"12,345", true, false},
        {"24.91\u00b2", true, false},
        {"(3.2)", true, false},
        {"$375.9", true, false},
        {"2007\u201308", true, false},
        {"45 %", true, false},
        {"na", false, true},
        {"NA", false, true},
        {"n.s.", false, true},
        {"ns", false, true},
        {"-", false, true},
        {"\u2014", false, true},
        // Signs a statistical table explains in its note: not applicable,
        // rounds to zero, not available, suppressed.
        {"\u2020", false, true},
        {"\u2021", false, true},
        {"#", false, true},
        {"*", false, true},
        {"***", false, true},
        {"..", false, true},
        {"...", false, true},
        {"\u2020\u2021", false, false},
        {"####", false, false},
        {"#a", false, false},
        {"Peak 2", false, false},
        {"1a", false, false},
        {"nab", false, false},
        {"----", false, false},
        {"", false, false},
        {".", false, false},
        {"1234567890123456789012345", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_number_cell_text(c.text), c.number) << c.text;
        EXPECT_EQ(is_placeholder_cell_text(c.text), c.placeholder) << c.text;
    }
}

constexpr float kTable = 8.0f;
// Right edges of the number columns.
const std::vector<float> kRights{190, 222, 254, 286, 318, 350, 382, 414};

// The pieces of a table row: its label at 72, then each value ending at
// its column's right edge (glyphs 0.5 × size wide), all shifted by `shift`.
std::vector<std::pair<std::string, float>> row(const std::string& label, const std::vector<std::string>& values,
                                               float shift = 0.0f) {
    std::vector<std::pair<std::string, float>> parts{{label, 72.0f + shift}};
    for (std::size_t k = 0; k < values.size(); ++k) {
        const float width = 0.5f * kTable * static_cast<float>(values[k].size());
        parts.emplace_back(values[k], kRights[k] - width + shift);
    }
    return parts;
}

TEST(NumberGrids, LineCells) {
    test::LinePool pool;
    const TextLine line = pool.pieces(row("Cathedral Peak 2", {"0.90", "8.64", "12", "na"}), 600, kTable);
    const std::vector<GridCell> cells = line_cells(line);
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_FALSE(cells[0].number || cells[0].placeholder);  // "Cathedral Peak 2": its words sit close
    EXPECT_FLOAT_EQ(cells[0].x0, 72.0f);
    EXPECT_TRUE(cells[1].number && cells[2].number && cells[3].number);
    EXPECT_FLOAT_EQ(cells[2].x1, 222.0f);
    EXPECT_TRUE(cells[4].placeholder);
}

const std::string kProse = "The stations below were sampled twice a year over the whole period";
const std::vector<std::string> kValues[] = {
    {"0.90", "8.64", "12", "na", "3.1", "0.07", "ns", "41"},
    {"1.15", "7.02", "9", "0.4", "2.8", "0.11", "ns", "38"},
    {"0.62", "10.31", "15", "na", "4.0", "0.02", "0.5", "55"},
    {"2.04", "6.77", "7", "1.2", "1.6", "0.19", "ns", "29"},
};

struct Spec {
    std::vector<std::pair<std::string, float>> parts;
    float y;
    float size;
    bool table;  // expected to become a "table" skip
    bool caption = false;
};

std::vector<Spec> paragraph(float y, bool table = false, float size = 10.0f) {
    std::vector<Spec> out;
    for (int k = 0; k < 3; ++k) out.push_back({{{kProse, 72.0f}}, y - 12.0f * static_cast<float>(k), size, table});
    return out;
}

// Rows of figures from `y` down, 11 apart, each after its label at 72 (none
// where the label is empty), the figures starting right of the labels.
std::vector<Spec> labelled(float y, const std::vector<std::pair<std::string, std::vector<std::string>>>& rows,
                           bool labels_table, bool figures_table = true) {
    std::vector<Spec> out;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const float at = y - 11.0f * static_cast<float>(k);
        if (!rows[k].first.empty()) out.push_back({{{rows[k].first, 72.0f}}, at, kTable, labels_table});
        out.push_back({row("", rows[k].second, 160.0f), at, kTable, figures_table});
    }
    return out;
}

// Rows of a table from `y` down; every other row shifted by `shift`.
std::vector<Spec> grid(float y, std::size_t rows, bool table, float shift = 0.0f) {
    const char* labels[] = {"Cathedral Peak 2", "Mount Barker", "Lake Eyre North", "Broken Hill"};
    std::vector<Spec> out;
    for (std::size_t k = 0; k < rows; ++k) {
        out.push_back({row(labels[k], kValues[k], shift * static_cast<float>(k % 2)), y - 11.0f * static_cast<float>(k), kTable, table});
    }
    return out;
}

std::vector<Spec> join(std::vector<std::vector<Spec>> parts) {
    std::vector<Spec> out;
    for (std::vector<Spec>& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(NumberGrids, TableLines) {
    const Spec heads{{{"Station", 72.0f}, {"Ca", 182.0f}, {"Mg", 214.0f}, {"Na", 246.0f}}, 652, kTable, true};
    const Spec caption{{{"Values at the stations sampled", 72.0f}}, 666, kTable, false, true};
    const Spec dashes{row("Lake Eyre South", {"-", "-", "-", "-", "-", "-", "-", "-"}), 618, kTable, true};
    const Spec note{{{"Values are means of two campaigns; na: not analysed", 72.0f}}, 584, 7.0f, true};
    const Spec numbered_prose{{{"were 0.3, 0.6, 1.3, and 2.6 percent in the years 2007 and 2010", 72.0f}}, 0, 10.0f,
                              false};
    struct Case {
        const char* what;
        std::vector<Spec> lines;
    } cases[] = {
        // A grid of digits in a drawing, the next column's lines beside it
        // each broken after its first word, which starts at the column's
        // edge on every row.
        {"a column of text right of the numbers",
         {{row("", kValues[0]), 640, kTable, true}, {{{"tent.", 440.0f}, {"However, once", 480.0f}}, 640, kTable, false},
          {row("", kValues[1]), 629, kTable, true}, {{{"bytes", 440.0f}, {"will be over", 480.0f}}, 629, kTable, false},
          {row("", kValues[2]), 618, kTable, true}, {{{"the", 440.0f}, {"page will return", 480.0f}}, 618, kTable, false}}},
        // The first row's numbers and the next column's first line were
        // read as one line; that column's lines between the rows are its own.
        {"a row joined to the next column's line",
         {{{{"0.90", 174.0f}, {"1.15", 206.0f}, {"0.62", 238.0f}, {kProse, 300.0f}}, 640, 10, false},
          {{{"1.15", 174.0f}, {"0.62", 206.0f}, {"2.04", 238.0f}}, 627, 10, true},
          {{{kProse, 300.0f}}, 633.5f, 10, false},
          {{{"0.62", 174.0f}, {"2.04", 206.0f}, {"0.38", 238.0f}}, 614, 10, true},
          {{{kProse, 300.0f}}, 620.5f, 10, false}}},
        {"labels and numbers under a paragraph", join({paragraph(700), grid(640, 4, true), paragraph(590)})},
        {"two rows are no table", join({paragraph(700), grid(640, 2, false)})},
        {"columns that do not line up", join({paragraph(700), grid(640, 4, false, 9.0f)})},
        {"numbers in sentences",
         {{numbered_prose.parts, 700, 10, false}, {numbered_prose.parts, 688, 10, false},
          {numbered_prose.parts, 676, 10, false}, {numbered_prose.parts, 664, 10, false}}},
        // Line numbers in both margins line up from row to row, around
        // the running text they number.
        {"line numbers around prose",
         {{{{"12", 40.0f}, {kProse, 72.0f}, {"13", 420.0f}}, 700, 10, false},
          {{{"14", 40.0f}, {kProse, 72.0f}, {"15", 420.0f}}, 688, 10, false},
          {{{"16", 40.0f}, {kProse, 72.0f}, {"17", 420.0f}}, 676, 10, false},
          {{{"18", 40.0f}, {kProse, 72.0f}, {"19", 420.0f}}, 664, 10, false}}},
        // A label long enough to read as running text, set at the table's
        // size, smaller than the paragraph's.
        {"long labels",
         join({paragraph(700),
               {{{{"Current expenditures per pupil in fall enrollment", 72.0f}}, 640, kTable, true},
                {row("", kValues[0], 120.0f), 640, kTable, true},
                {{{"Capital outlay per pupil in average daily attendance", 72.0f}}, 629, kTable, true},
                {row("", kValues[1], 120.0f), 629, kTable, true}, {{{"Teachers", 72.0f}}, 618, kTable, true},
                {row("", kValues[2], 120.0f), 618, kTable, true}}})},
        // The paragraph in the column beside the table is set in the
        // table's size; its last line falls on a row's baseline.
        {"a paragraph's last line beside the table",
         {{{{kProse, 40.0f}}, 640, kTable, false}, {row("Teachers", kValues[0], 300.0f), 640, kTable, true},
          {{{kProse, 40.0f}}, 629, kTable, false}, {row("Pupils", kValues[1], 300.0f), 629, kTable, true},
          {{{"as the notes show.", 40.0f}}, 618, kTable, false}, {row("Schools", kValues[2], 300.0f), 618, kTable, true}}},
        // Labels as long as running text, in the page's own size (the
        // page's text is all tables and their notes); a label is no line of
        // a paragraph: none carries on from the one above.
        {"long labels at the page's size",
         join({paragraph(720, false, kTable),
               labelled(640, {{"Projections of enrollment published in 2013", kValues[0]},
                              {"Projections of enrollment published in 2014", kValues[1]},
                              {"Projections of enrollment published in 2015", kValues[2]}},
                        true)})},
        // A page of such a table and its notes alone: the labels are no
        // running text the notes would be set smaller than, and the notes,
        // sentences as long as the page's others, stay translated.
        {"notes under long labels on a page of their own",
         join({labelled(640, {{"Projections of enrollment published in 2013", kValues[0]},
                              {"Projections of enrollment published in 2014", kValues[1]},
                              {"Projections of enrollment published in 2015", kValues[2]},
                              {"Projections of enrollment published in 2016", kValues[3]}},
                        true),
               {{{{kProse, 72.0f}}, 590, 7.0f, false}, {{{kProse, 72.0f}}, 582, 7.0f, false}}})},
        // The same labels read as one line with their row's figures.
        {"long labels joined to their figures",
         join({paragraph(720, false, kTable),
               {{row("Projections of enrollment published in 2013", kValues[0], 90.0f), 640, kTable, true},
                {row("Projections of enrollment published in 2014", kValues[1], 90.0f), 629, kTable, true},
                {row("Projections of enrollment published in 2015", kValues[2], 90.0f), 618, kTable, true}}})},
        // Only a sign for a missing figure or a figure in some columns; the
        // rows line up by both.
        {"signs for missing figures",
         join({paragraph(720),
               labelled(640, {{"North", {"0.7", "1.1", "1.4", "1.8"}},
                              {"South", {"\u2020", "#", "-0.1", "-0.2"}},
                              {"East", {"0.2", "0.4", "\u2020", "\u2020"}}},
                        true)})},
        // A group heading runs across the columns between two groups of
        // rows, with room above it: the rows stand further apart than two
        // rows of one group, and the heading is the table's.
        {"a group heading between groups of rows",
         join({paragraph(720),
               labelled(640, {{"North", kValues[0]}, {"South", kValues[1]}}, true),
               {{{{"Percentage difference between the two surveys of each station", 200.0f}}, 611, kTable, true}},
               labelled(600, {{"North", kValues[2]}, {"South", kValues[3]}}, true)})},
        // A paragraph at the table's size stands left of the figures, its
        // lines on the rows' baselines: they carry on from each other, and
        // stay the page's.
        {"a paragraph on the rows' baselines",
         join({paragraph(720, false, kTable),
               labelled(640, {{"The stations below were sampled twice a year over the", kValues[0]},
                              {"whole period of the survey, and the values of each are", kValues[1]},
                              {"the means of both campaigns with their standard errors", kValues[2]}},
                        false)})},
        // Two lines of running text between two grids, in the page's size
        // (no note under the first), are a paragraph, no group heading: the
        // grids are two tables.
        {"a paragraph between two grids",
         join({paragraph(720, false, kTable), labelled(640, {{"North", kValues[0]}, {"South", kValues[1]}, {"East", kValues[2]}}, true),
               {{{{"The values below were measured again in the following spring,", 72.0f}}, 600, kTable, false},
                {{{"after the floods had passed through all of the stations above.", 72.0f}}, 589, kTable, false}},
               labelled(570, {{"North", kValues[3]}, {"South", kValues[0]}, {"East", kValues[1]}}, true)})},
        {"caption, heads, a row of dashes and the note",
         join({paragraph(720), {caption, heads}, grid(640, 2, true), {dashes}, grid(607, 2, true), {note},
               paragraph(560)})},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        std::vector<TextLine> lines;
        std::vector<std::uint32_t> captions;
        for (const Spec& s : c.lines) {
            lines.push_back(pool.pieces(s.parts, s.y, s.size));
            captions.push_back(s.caption ? 1 : 0);
        }
        std::vector<SkippedGlyph> skipped;
        number_grids(lines, true, captions, skipped);
        std::vector<char> skipped_glyph(4096, 0);
        for (const SkippedGlyph& s : skipped) {
            EXPECT_EQ(s.reason, "table") << c.what;
            skipped_glyph.at(s.glyph_id) = 1;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::size_t n = 0;
            for (const Glyph* g : lines[i].glyphs) n += skipped_glyph.at(g->id);
            const std::size_t expected = c.lines[i].table ? lines[i].glyphs.size() : 0;
            EXPECT_EQ(n, expected) << c.what << ": line " << i << " " << lines[i].text;
        }
        std::vector<SkippedGlyph> none;
        number_grids(lines, false, captions, none);
        EXPECT_TRUE(none.empty()) << c.what;
    }
}

TEST(NumberGrids, GlyphsAnotherPassRecordedAreLeftToIt) {
    test::LinePool pool;
    std::vector<TextLine> lines;
    for (const Spec& s : grid(640, 3, true)) lines.push_back(pool.pieces(s.parts, s.y, s.size));
    std::vector<SkippedGlyph> skipped{{lines[0].glyphs[0]->id, "figure"}};
    number_grids(lines, true, std::vector<std::uint32_t>(lines.size(), 0), skipped);
    std::size_t first = 0;
    std::size_t table = 0;
    for (const SkippedGlyph& s : skipped) {
        first += s.glyph_id == lines[0].glyphs[0]->id ? 1 : 0;
        table += s.reason == "table" ? 1 : 0;
    }
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(table, lines[0].glyphs.size() + lines[1].glyphs.size() + lines[2].glyphs.size() - 1);
}

}  // namespace
}  // namespace zvk
