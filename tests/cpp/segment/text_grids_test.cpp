// Tables of words are told from columns of running text by how their lines
// follow each other: cells start afresh, and no column of them is justified.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "segment/line_fixture.h"
#include "segment/text_grids.h"

namespace zvk {
namespace {

// A row: its baseline and its cells, each a text and its left edge.
struct RowSpec {
    // The row's baseline; each case lists its rows from top to bottom with y falling by a fixed
    // step, such as 700, 689, 678.
    float y;
    // Each pair is a cell's text and its left edge x0, and every cell becomes a line of its own on
    // the row's baseline, so a row of two cells yields two lines.
    std::vector<std::pair<std::string, float>> cells;
};

// The length of breaks must equal the number of cells over all rows: in the first case,
// 2+2+2+1+2+2+2 gives 13 cells and 13 pairs.
struct Case {
    const char* name;
    std::vector<RowSpec> rows;
    // Per line in row order, left to right: break above, break below.
    std::vector<std::pair<bool, bool>> breaks;
};

// Gives n equal pairs for cases that expect no break at all, where n counts cells, such as 8 for
// four rows of two cells each.
std::vector<std::pair<bool, bool>> all_breaks(std::size_t n, bool value) {
    return std::vector<std::pair<bool, bool>>(n, {value, value});
}

// In the grid case, every cell expects a break above and below it, and a lone heading row counts
// as a cell. The one exception is a cell set over two lines: its first line has no break below and
// its second none above. Running text, justified columns, prose beside numbered code, a grid of
// only two rows, and a third row shifted to other columns all expect no breaks.
TEST(TextGrids, CellsStartParagraphsRunningTextDoesNot) {
    const std::vector<Case> cases = {
        {"labels and sentences, a heading and a cell over two lines",
         {{700, {{"Population", 40}, {"Projections are consistent with the estimates", 300}}},
          {689, {{"Young adults", 40}, {"Census projection of the annual growth rate", 310}}},
          {678, {{"Older adults", 40}, {"Census projection of the annual growth rate", 310}}},
          {656, {{"Economic assumptions", 40}}},
          {645, {{"Disposable income per capita", 40}, {"Annual changes range between the bounds", 330}}},
          {634, {{"in constant dollars", 52}, {"with an annual growth rate", 400}}},
          {623, {{"Inflation rate", 40}, {"Inflation ranges between the two bounds", 330}}}},
         {{true, true}, {true, true},
          {true, true}, {true, true},
          {true, true}, {true, true},
          {true, true},
          {true, false}, {true, false},
          {false, true}, {false, true},
          {true, true}, {true, true}}},
        {"two columns of running text",
         {{700, {{"The cells of the culture were loaded with", 40}, {"The waves were followed for hours and", 320}}},
          {688, {{"dye and imaged at a rate of one frame per", 40}, {"their speed was measured in each of the", 320}}},
          {676, {{"second while the medium was kept at room", 40}, {"sixteen fields that were imaged by the", 320}}},
          {664, {{"temperature for the whole of the session.", 40}, {"camera mounted above the dish itself.", 320}}}},
         all_breaks(8, false)},
        {"two justified columns of lines that start with capitals",
         {{700, {{"Abcdefgh Ijklmnop Qrstuvwx Yzabcdef Ghijkl Zyxw", 40}, {"Abcdefgh Ijklmnop Qrstuvwx Yzabcdef Ghijkl Zyxw", 320}}},
          {688, {{"Mnopqrst Uvwxyzab Cdefghij Klmnopqr Stuvwx Zyxw", 40}, {"Mnopqrst Uvwxyzab Cdefghij Klmnopqr Stuvwx Zyxw", 320}}},
          {676, {{"Yzabcdef Ghijklmn Opqrstuv Wxyzabcd Efghij Zyxw", 40}, {"Yzabcdef Ghijklmn Opqrstuv Wxyzabcd Efghij Zyxw", 320}}},
          {664, {{"Klmnopqr Stuvwxyz Abcdefgh Ijklmnop Qrstuv Zyxw", 40}, {"Klmnopqr Stuvwxyz Abcdefgh Ijklmnop Qrstuv Zyxw", 320}}}},
         all_breaks(8, false)},
        {"a column of prose beside numbered lines of code",
         {{700, {{"The difference between the two states", 40}, {"119", 300}, {"V := Deq(q, h, cell)", 330}}},
          {689, {{"is that the cell is claimed by a request", 40}, {"120", 300}, {"If (v == TOP) break", 330}}},
          {678, {{"Once a request is found it is helped", 40}, {"121", 300}, {"Return the value", 330}}},
          {667, {{"by the dequeuer and then completed", 40}, {"122", 300}, {"Help(q, h, peer)", 330}}},
          {656, {{"A slow-path dequeuer begins by", 40}, {"123", 300}, {"Find(cell, head)", 330}}}},
         all_breaks(15, false)},
        {"two rows make no grid",
         {{700, {{"Population", 40}, {"Projections are consistent", 300}}},
          {689, {{"Young adults", 40}, {"Census projection of growth", 300}}}},
         all_breaks(4, false)},
        {"rows whose cells stand in other columns",
         {{700, {{"Population", 40}, {"Projections are consistent", 300}}},
          {689, {{"Young adults", 40}, {"Census projection of growth", 300}}},
          {678, {{"Older adults", 120}, {"Census projection of growth", 420}}}},
         all_breaks(6, false)},
    };
    for (const Case& c : cases) {
        // A fresh pool is made for each case, so no lines carry over from the case before.
        test::LinePool pool;
        std::vector<TextLine> lines;
        // Lines are pushed row by row and, within a row, left to right, which is the order the
        // breaks table is written in.
        for (const RowSpec& row : c.rows) {
            for (const auto& [text, x0] : row.cells) lines.push_back(pool.line(text, x0, row.y, 9));
        }
        // The flags are set on the vector in place and are read back from the same lines below.
        mark_text_grids(lines);
        // Stops the case on a count mismatch, so indexing c.breaks with i below cannot run past
        // its end.
        ASSERT_EQ(lines.size(), c.breaks.size()) << c.name;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The message names the case and the line's text, so a failure points to the exact
            // cell.
            EXPECT_EQ(lines[i].cell_break_above, c.breaks[i].first) << c.name << ": " << lines[i].text;
            EXPECT_EQ(lines[i].cell_break_below, c.breaks[i].second) << c.name << ": " << lines[i].text;
        }
    }
}

}  // namespace
}  // namespace zvk
