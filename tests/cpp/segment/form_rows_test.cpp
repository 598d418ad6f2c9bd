// A form's rows end where their baseline runs on into leaders and a line
// number; the lines of running text beside them and the notes in a column
// next to them go on as paragraphs do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "segment/form_rows.h"
#include "segment/line_fixture.h"
#include "segment/paragraphs.h"

namespace zvk {
namespace {

TEST(FormRows, LineNumbersAndLeaders) {
    struct Case {
        const char* text;
        bool line_number;
        bool line_number_text;
        bool ends_in_leaders;
    } cases[] = {
        {"1a", true, true, false},
        {" 12b ", true, true, false},
        {". . 1f", false, true, false},
        {"1", false, false, false},
        {"a1", false, false, false},
        {"123a", false, false, false},
        {"1A", false, false, false},
        {"the 1a", false, false, false},
        {"Nontaxable combat pay election (see instructions) . . . . . . . 1i", false, false, true},
        {"Add lines 1 through 7 . . . . .", false, false, true},
        {"Add lines 1 through 7 . . . . . 8", false, false, true},
        // An ellipsis in a sentence, or ending one, is no leader.
        {"for each k = 1, 2, . . . , n the sum", false, false, false},
        {"the terms x1, x2, . . .", false, false, false},
        {". . . . .", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_line_number_cell(c.text), c.line_number) << c.text;
        EXPECT_EQ(is_line_number_text(c.text), c.line_number_text) << c.text;
        EXPECT_EQ(ends_with_leaders(c.text), c.ends_in_leaders) << c.text;
    }
}

// Each row is a paragraph; the sentences of a note set in the column left of
// the rows, its baselines close to theirs, stay one paragraph, and so do two
// columns of running text side by side.
TEST(FormRows, RowsEndWhereLeadersOrLineNumbersCarryThemOn) {
    struct Row {
        float y;
        std::vector<std::pair<std::string, float>> cells;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        // The paragraphs of the group of lines that start at x 100.
        std::size_t label_paragraphs;
        // The paragraphs of the lines that start at x 20.
        std::size_t note_paragraphs;
    };
    const std::vector<Case> cases = {
        {"rows run on into leaders and line numbers, a note beside them",
         {{332, {{"a total amount from the statements of your employers", 100}, {". . . .", 380}, {"1a", 490}}},
          {320, {{"b household employee wages not reported on a statement", 100}, {". . . .", 380}, {"1b", 490}}},
          {308, {{"c tip income not reported on the statements you received", 100}, {". . . .", 380}, {"1c", 490}}},
          {296, {{"d other earned income that you have to add to your wages", 100}, {"1d", 490}}},
          {284, {{"e the payments not reported to you . . . . . . . 1e", 100}}}},
         5, 1},
        {"two columns of running text",
         {{332, {{"the cells of the culture were loaded with dye and imaged", 100}, {"while the waves", 400}}},
          {320, {{"at a rate of one frame per second while the medium was", 100}, {"were followed", 400}}},
          {308, {{"kept at room temperature so that the waves could be", 100}, {"for hours and", 400}}},
          {296, {{"followed for hours and their speed measured in each", 100}, {"their speed", 400}}},
          {284, {{"of the sixteen fields that the camera imaged in turn", 100}, {"was measured", 400}}}},
         1, 1},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        std::vector<TextLine> lines;
        for (const Row& row : c.rows) {
            for (const auto& [text, x0] : row.cells) lines.push_back(pool.line(text, x0, row.y, 8));
        }
        // A note in the column at the left, set closer than the rows: some
        // of its baselines lie a point off the rows'.
        for (const auto& [text, y] : std::vector<std::pair<std::string, float>>{
                 {"Attach the forms", 331}, {"here and also", 323}, {"the statements", 315},
                 {"if tax was", 307}, {"withheld here.", 299}}) {
            lines.push_back(pool.line(text, 20, y, 7));
        }
        mark_form_rows(lines);
        std::vector<TextLine> labels, notes;
        for (const TextLine& line : lines) {
            if (line.x0 == 100) labels.push_back(line);
            if (line.x0 == 20) notes.push_back(line);
        }
        EXPECT_EQ(assemble_paragraphs({labels}, {}).size(), c.label_paragraphs) << c.name;
        EXPECT_EQ(assemble_paragraphs({notes}, {}).size(), c.note_paragraphs) << c.name;
        for (const TextLine& line : lines) {
            if (is_line_number_text(line.text) || line.text == ". . . .") {
                EXPECT_TRUE(line.cell_break_above && line.cell_break_below) << c.name << ": " << line.text;
            }
        }
    }
}

}  // namespace
}  // namespace zvk
