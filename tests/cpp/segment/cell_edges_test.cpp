// The cells of a table row cut apart where the table's column edge runs: a
// vertical rule through the gap, the same left edge after a gap on row
// after row, or a form's tick box inside the row; prose, lists, formulas,
// code and a sentence's legend key kept whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "segment/glyph_fixture.h"
#include "segment/glyph_lines.h"

namespace zvk {
namespace {

using test::GlyphSheet;
using test::run_texts;

Region path(float x0, float y0, float x1, float y1) {
    Region r;
    r.kind = "path";
    r.bbox = {x0, y0, x1, y1};
    return r;
}

// Letters 5 wide at 10 pt, `space` points between words; x ends after the
// last letter.
void put_words(GlyphSheet& sheet, const std::string& text, float& x, float y, float space = 3,
               const std::string& font = "Helvetica") {
    for (const char c : text) {
        if (c == ' ') {
            x += space;
            continue;
        }
        sheet.add(std::string(1, c), x, y, 10, font);
        x += 5;
    }
}

// Three rows of two cells, the second cell starting `gap` points after the
// first one's last letter; the rules' boxes given by the case.
TEST(CellEdges, ARuleBetweenTwoCellsCutsTheRow) {
    struct Case {
        const char* name;
        std::vector<Region> regions;
        std::vector<std::string> runs;
    };
    // "Nil" ends at 115, the next cell starts at 117: closer than a word space.
    const std::vector<std::string> cut{"Nil", "Nationallaws", "Nil", "Nationallaws", "Nil", "Nationallaws"};
    const std::vector<std::string> whole{"NilNationallaws", "NilNationallaws", "NilNationallaws"};
    const std::vector<Case> cases = {
        {"a hairline through the gap of every row", {path(115.9f, 660, 116.1f, 720)}, cut},
        {"a rule drawn as a thin filled box", {path(115.5f, 660, 116.5f, 720)}, cut},
        {"a rule overhung by the glyph boxes beside it", {path(114.9f, 660, 115.1f, 720)}, cut},
        {"no rule", {}, whole},
        {"a rule that stops above the rows", {path(115.9f, 705, 116.1f, 720)}, whole},
        {"a rule through a letter, not a gap", {path(112.4f, 660, 112.6f, 720)}, whole},
        {"a rule where two letters touch (a chart's grid line over a label)", {path(104.9f, 660, 105.1f, 720)},
         whole},
        {"a drawing's line meeting the next word's edge", {path(116.9f, 660, 117.1f, 720)}, whole},
        {"a cell's filled background is no rule", {path(115, 660, 140, 720)}, whole},
    };
    for (const Case& c : cases) {
        GlyphSheet sheet;
        for (const float y : {700.0f, 688.0f, 676.0f}) {
            float x = 100;
            put_words(sheet, "Nil", x, y);
            x += 2;
            put_words(sheet, "National laws", x, y);
        }
        const std::vector<Glyph> glyphs = sheet.glyphs();
        EXPECT_EQ(run_texts(group_glyph_lines(glyphs, c.regions)), c.runs) << c.name;
    }
}

Region stroked_box(float x0, float y0, float x1, float y1) {
    Region r = path(x0, y0, x1, y1);
    r.stroked_rectangle = true;
    return r;
}

// The same three rows of two cells, inside boxes a form draws one for each
// cell: the side two boxes share is the cells' edge; a lone box's sides
// (around a word, around the whole table) part no cells.
TEST(CellEdges, TheSideTwoStrokedBoxesShareCutsTheRow) {
    struct Case {
        const char* name;
        std::vector<Region> regions;
        std::vector<std::string> runs;
    };
    // "Nil" ends at 115, the next cell starts at 117.
    const std::vector<std::string> cut{"Nil", "Nationallaws", "Nil", "Nationallaws", "Nil", "Nationallaws"};
    const std::vector<std::string> whole{"NilNationallaws", "NilNationallaws", "NilNationallaws"};
    const std::vector<Case> cases = {
        {"two boxes meeting on one side", {stroked_box(90, 660, 116, 720), stroked_box(116, 660, 200, 720)}, cut},
        {"two boxes a stroke apart",
         {stroked_box(90, 660, 115.4f, 720), stroked_box(116.2f, 660, 200, 720)},
         cut},
        {"two boxes of a row each, drawn in either corner order",
         {stroked_box(116, 694, 90, 706), stroked_box(200, 694, 116, 706), stroked_box(90, 682, 116, 694),
          stroked_box(116, 682, 200, 694), stroked_box(90, 670, 116, 682), stroked_box(116, 670, 200, 682)},
         cut},
        {"the boxes inside a frame around the table",
         {stroked_box(80, 650, 210, 730), stroked_box(90, 660, 116, 720), stroked_box(116, 660, 200, 720)},
         cut},
        {"filled boxes (the cells' backgrounds)", {path(90, 660, 116, 720), path(116, 660, 200, 720)}, whole},
        {"a lone box around the words after the gap (a code span)", {stroked_box(116, 660, 200, 720)}, whole},
        {"a frame around the rows", {stroked_box(80, 650, 210, 730)}, whole},
        {"a box inside a cell, standing on its side", {stroked_box(90, 660, 200, 720), stroked_box(116, 660, 200, 720)},
         whole},
        {"two boxes meeting above the rows", {stroked_box(90, 705, 116, 720), stroked_box(116, 705, 200, 720)}, whole},
        {"two boxes a word's space apart", {stroked_box(90, 660, 113, 720), stroked_box(118, 660, 200, 720)}, whole},
    };
    for (const Case& c : cases) {
        GlyphSheet sheet;
        for (const float y : {700.0f, 688.0f, 676.0f}) {
            float x = 100;
            put_words(sheet, "Nil", x, y);
            x += 2;
            put_words(sheet, "National laws", x, y);
        }
        const std::vector<Glyph> glyphs = sheet.glyphs();
        EXPECT_EQ(run_texts(group_glyph_lines(glyphs, c.regions)), c.runs) << c.name;
    }
}

// A rule before a form's line number parts it from its label, though it
// opens with a digit; a rule before a number leaves the row to the table
// rules, which read a grid's numbers row by row.
TEST(CellEdges, ARuleBeforeALineNumberCutsTheRow) {
    struct Case {
        const char* after;
        bool cut;
    } cases[] = {{"1i", true}, {"12b", true}, {"12", false}, {"12.5", false}, {"1990s", false}};
    for (const Case& c : cases) {
        GlyphSheet sheet;
        for (const float y : {700.0f, 688.0f, 676.0f}) {
            float x = 100;
            put_words(sheet, "Nil", x, y);
            x += 2;
            put_words(sheet, c.after, x, y);
        }
        const std::vector<Glyph> glyphs = sheet.glyphs();
        const std::vector<Region> rule{path(115.9f, 660, 116.1f, 720)};
        const std::vector<std::string> runs = run_texts(group_glyph_lines(glyphs, rule));
        const std::vector<std::string> cut{"Nil", c.after, "Nil", c.after, "Nil", c.after};
        const std::vector<std::string> whole(3, "Nil" + std::string(c.after));
        EXPECT_EQ(runs, c.cut ? cut : whole) << c.after;
    }
}

// Rows without rules: the text of a table's cell starts at one x on row
// after row, past a gap wider than the words' spaces; the lines of kinds of
// text that line up after a gap too stay whole.
TEST(CellEdges, AlignedGapsOfRowsCutTheCellsButNotProseListsFormulasOrCode) {
    struct Row {
        std::string before;  // the text before the gap ("" for none)
        std::string after;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        float column;   // where the text after the gap starts
        float space;    // points between words
        std::string font;
        int blanks;  // space glyphs after the text before the gap: one, or up to the column
        std::vector<std::string> runs;
    };
    // The text before the gap starts at 100: "Brown" ends at 125, "The
    // cells" (stretched) at 148, "1." at 110, "x" at 105.
    const std::vector<Case> cases = {
        {"a type column beside a progress column, a long cell's second line passed over",
         {{"Brown", "The project was done"}, {"", "in June as planned"}, {"Brown", "Work is on track"},
          {"Green", "Work has begun"}},
         133, 2.5f, "Helvetica", 0,
         {"Brown", "Theprojectwasdone", "inJuneasplanned", "Brown", "Workisontrack", "Green", "Workhasbegun"}},
        {"cells whose text ends in a space glyph",
         {{"Brown", "The project was done"}, {"Brown", "Work is on track"}, {"Green", "Work has begun"}},
         133, 2.5f, "Helvetica", 1,
         {"Brown ", "Theprojectwasdone", "Brown ", "Workisontrack", "Green ", "Workhasbegun"}},
        {"justified prose whose stretched spaces line up",
         {{"The cells", "of the rows"}, {"The cells", "in all rows"}, {"The cells", "to some rows"}},
         156, 8, "Helvetica", 0,
         {"Thecellsoftherows", "Thecellsinallrows", "Thecellstosomerows"}},
        {"a numbered list's hanging indent",
         {{"1.", "Keep the text"}, {"2.", "Reading rows"}, {"3.", "Save it"}}, 118, 2.5f, "Helvetica", 0,
         {"1.Keepthetext", "2.Readingrows", "3.Saveit"}},
        {"a reference list's bracketed keys",
         {{"[Wad87]", "Philip Wadler. Views"}, {"[Ste90]", "Guy Steele. Common"}, {"[Cha92]", "Craig Chambers."}},
         146, 2.5f, "Helvetica", 0,
         {"[Wad87]PhilipWadler.Views", "[Ste90]GuySteele.Common", "[Cha92]CraigChambers."}},
        {"aligned equations set in a math face",
         {{"x", "ab"}, {"y", "cde"}, {"z", "f"}}, 113, 2.5f, "CMMI10", 0, {"xab", "ycde", "zf"}},
        {"code aligned with spaces",
         {{"int", "count = 0;"}, {"char", "name[8];"}, {"float", "mean;"}}, 133, 2.5f, "Courier", -1,
         {"int" + std::string(8, ' ') + "count=0;", "char" + std::string(6, ' ') + "name[8];",
          "float" + std::string(4, ' ') + "mean;"}},
        {"too few rows for a column", {{"Brown", "The project was done"}, {"Brown", "Work is on track"}}, 133, 2.5f,
         "Helvetica", 0, {"BrownTheprojectwasdone", "BrownWorkisontrack"}},
    };
    for (const Case& c : cases) {
        GlyphSheet sheet;
        float y = 700;
        for (const Row& row : c.rows) {
            float x = 100;
            put_words(sheet, row.before, x, y, c.space, c.font);
            for (int b = 0; !row.before.empty() && (b < c.blanks || (c.blanks < 0 && x < c.column)); ++b) {
                sheet.add(" ", x, y, 10, c.font, 2.5f);
                x += 2.5f;
            }
            x = c.column;
            put_words(sheet, row.after, x, y, c.space, c.font);
            y -= 12;
        }
        const std::vector<Glyph> glyphs = sheet.glyphs();
        EXPECT_EQ(run_texts(group_glyph_lines(glyphs)), c.runs) << c.name;
    }
}

// A form's row of options: "Check 1 □ Rollover", the box drawn as a path
// (or set as a box character) between the option's number and its label.
// The box parts the row as a ruled cell's side does; a square that is no
// tick box inside the row, or a key a sentence explains, parts nothing.
TEST(CellEdges, ATickBoxInsideARowCutsTheRow) {
    struct Case {
        const char* name;
        std::string before;            // from x 100
        std::vector<Region> regions;   // the drawn boxes
        const char* glyph;             // a box character at x 136, 8 wide, or none
        std::string after;             // from x 147
        std::vector<std::string> runs;
    };
    // "Check 1" ends at 133; a box of 8 stands at 136 to 144, from a tenth
    // of a size under the baseline 700 to 0.7 over it.
    const std::vector<Case> cases = {
        {"a drawn box between an option's number and its label", "Check 1", {path(136, 699, 144, 707)}, nullptr,
         "Rollover", {"Check1", "Rollover"}},
        {"a box with a stroke a little outside its side", "Check 1", {path(135.6f, 698.6f, 144.4f, 707.4f)},
         nullptr, "Rollover", {"Check1", "Rollover"}},
        {"a box before a form's line number", "Check 1", {path(136, 699, 144, 707)}, nullptr, "1a",
         {"Check1", "1a"}},
        {"a box set as a character", "Check 1", {}, "\u2610", "Rollover", {"Check1", "\u2610", "Rollover"}},
        {"no box", "Check 1", {}, nullptr, "Rollover", {"Check1Rollover"}},
        {"a key inside a sentence's brackets", "values (", {path(136, 699, 144, 707)}, nullptr, "observed)",
         {"values(observed)"}},
        {"a key character inside a sentence's brackets", "values (", {}, "\u25A1", "observed)",
         {"values(\u25A1observed)"}},
        {"a black square between items (a separator)", "Check 1", {}, "\u25A0", "Rollover",
         {"Check1\u25A0Rollover"}},
        {"a number after the box (a grid's)", "Check 1", {path(136, 699, 144, 707)}, nullptr, "2025",
         {"Check12025"}},
        {"a square too large for the line's letters", "Check 1", {path(136, 690, 144 + 20, 718)}, nullptr,
         "Rollover", {"Check1Rollover"}},
        {"a bar, not a square", "Check 1", {path(136, 701, 144, 704)}, nullptr, "Rollover", {"Check1Rollover"}},
        {"a square over the line, not beside its letters", "Check 1", {path(136, 713, 144, 721)}, nullptr,
         "Rollover", {"Check1Rollover"}},
        {"a square over a word (a highlight)", "Check 1", {path(126, 699, 134, 707)}, nullptr, "Rollover",
         {"Check1Rollover"}},
        {"a square set in a math face", "Check 1", {}, "\u25A1", "Rollover", {"Check1\u25A1Rollover"}},
    };
    for (const Case& c : cases) {
        GlyphSheet sheet;
        float x = 100;
        put_words(sheet, c.before, x, 700);
        if (c.glyph != nullptr) {
            const bool math = std::string(c.name).find("math") != std::string::npos;
            sheet.add(c.glyph, 136, 700, 10, math ? "CMSY10" : "ZapfDingbats", 8);
        }
        x = 147;
        put_words(sheet, c.after, x, 700);
        const std::vector<Glyph> glyphs = sheet.glyphs();
        EXPECT_EQ(run_texts(group_glyph_lines(glyphs, c.regions)), c.runs) << c.name;
    }
}

// A box character that opens its line is the line's own (a list's mark, the
// tick box of the line's one option): the line stays whole.
TEST(CellEdges, ATickBoxOpeningALineCutsNothing) {
    GlyphSheet sheet;
    sheet.add("\u2610", 100, 700, 10, "ZapfDingbats", 8);
    float x = 112;
    put_words(sheet, "Married filing jointly", x, 700);
    const std::vector<Glyph> glyphs = sheet.glyphs();
    EXPECT_EQ(run_texts(group_glyph_lines(glyphs, {})), std::vector<std::string>{"\u2610Marriedfilingjointly"});
}

}  // namespace
}  // namespace zvk
