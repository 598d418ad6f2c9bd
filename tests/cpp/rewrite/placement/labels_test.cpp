/*
 * Table-driven tests for the label detectors of list items, headings and leading note marks, for
 * stripping bullets and labels from translated text, and for aligning and splitting run-in labels.
 * The geometric tests place glyphs on a PageGlyphs page, cut them into RewriteLine spans with
 * line_of (first and last glyph index, both included, as the index arithmetic here shows) and
 * compare the detector's label, x positions and colours. The text tests feed input strings
 * straight to the functions and compare the output. Each case streams its name or sets a
 * SCOPED_TRACE so a failing row can be identified.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "placement_fixture.h"
#include "rewrite/placement/list_labels.h"
#include "rewrite/placement/run_in_alignment.h"

namespace zvk::rewrite {
namespace {

using test::line_of;
using test::PageGlyphs;

// A list item: the first line's label glyphs from x 100, one glyph per
// label piece, then the body at body_x; a second line at second_x.
struct Item {
    // Holds the glyphs that the spans in lines index into by position.
    PageGlyphs page;
    // The first span runs from glyph 0 through the last glyph of "Body". The second span, when
    // present, covers "more".
    std::vector<geometry::RewriteLine> lines;
};

// Label pieces go in at x 100, 105, 110 and so on, on baseline 700, and the second line sits 12
// lower at 688. For example, {"3", "."} puts glyphs at 100 and 105, so "Body" starts at index 2
// and the first line spans 0..5.
Item item(const std::vector<std::string>& label, float body_x, float second_x, bool second_line = true) {
    Item it;
    float x = 100;
    for (const std::string& piece : label) {
        it.page.add(piece, x, 700);
        x += 5;
    }
    // The index is recorded before write appends "Body", so body + 3 is that word's last glyph.
    // This relies on write adding one glyph per character of these ASCII words.
    const std::size_t body = it.page.glyphs.size();
    it.page.write("Body", body_x, 700);
    const std::size_t second = it.page.glyphs.size();
    // With second_line false the item has a single line, which lets callers check single-line
    // input.
    if (second_line) it.page.write("more", second_x, 688);
    it.lines.push_back(line_of(it.page.glyphs, 0, body + 3));
    if (second_line) it.lines.push_back(line_of(it.page.glyphs, second, second + 3));
    return it;
}

// Traces against the limits stated below. A continuation at 103 is only 3 right of 100, below the
// 3.5 minimum. A body and continuation at 131 are 31 right, past 30. A continuation at 120.6 is
// 5.6 from a body at 115, past 5.5, while 120.5 is exactly 5.5 and is accepted.
TEST(NumberedListLabel, LabelsAndGeometry) {
    struct Case {
        const char* name;
        std::vector<std::string> label;
        float body_x;
        float second_x;
        std::optional<std::string> found;
    };
    // Size 10: the continuation must start 3.5 to 30 right of the label at
    // 100, and within max(5.5, 4) of the body.
    const std::vector<Case> cases = {
        {"3.", {"3", "."}, 115, 115, "3."},
        {"12)", {"1", "2", ")"}, 115, 115, "12)"},
        {"7 with a body after it", {"7"}, 112, 112, "7"},
        {"123. has three digits", {"1", "2", "3", "."}, 125, 125, std::nullopt},
        {"2.1 is a section number", {"2", ".", "1"}, 115, 115, std::nullopt},
        {"a label in parentheses", {"(", "3", ")"}, 115, 115, "(3)"},
        {"an opened parenthesis not closed", {"(", "3"}, 115, 115, std::nullopt},
        {"second line under the label", {"3", "."}, 115, 103, std::nullopt},
        {"second line more than 3 sizes right", {"3", "."}, 131, 131, std::nullopt},
        {"second line 5.6 from the body", {"3", "."}, 115, 120.6f, std::nullopt},
        {"second line 5.5 from the body", {"3", "."}, 115, 120.5f, "3."},
    };
    for (const Case& c : cases) {
        const Item it = item(c.label, c.body_x, c.second_x);
        const std::optional<ListItemLabel> found = detect_numbered_list_label(it.lines);
        // The returned label is wrapped in an optional so the nullopt rows compare with the same
        // EXPECT_EQ.
        EXPECT_EQ(found ? std::optional<std::string>(found->label) : std::nullopt, c.found) << c.name;
        if (found) {
            EXPECT_FLOAT_EQ(found->label_x, 100) << c.name;
            // body_x comes from the continuation line's start, not from where "Body" begins on the
            // first line. That is why the 120.5 case expects 120.5 rather than 115.
            EXPECT_FLOAT_EQ(found->body_x, c.second_x) << c.name;
        }
    }
    // The same accepted label fails when there is no second line to confirm the body column.
    EXPECT_FALSE(detect_numbered_list_label(item({"3", "."}, 115, 115, false).lines)) << "one line";
}

TEST(NumberedListLabel, WholeLineLabelAndBodyColour) {
    PageGlyphs page;
    page.add("3", 100, 700);
    page.add(".", 105, 700);
    page.write("4", 115, 688);
    // Glyphs 0 and 1 ("3.") form the whole first line, and glyph 2 alone forms the second. A first
    // line with no body after its label must be rejected.
    std::vector<geometry::RewriteLine> lines = {line_of(page.glyphs, 0, 1), line_of(page.glyphs, 2, 2)};
    EXPECT_FALSE(detect_numbered_list_label(lines)) << "a line of label glyphs only";

    Item it = item({"3", "."}, 115, 115);
    it.page.glyphs[0].fill_color = make_rgb_color(1, 0, 0);
    // "more" holds the last four glyphs, so size() - 3 is its second glyph. One odd-coloured
    // letter must not change the body colour.
    it.page.glyphs[it.page.glyphs.size() - 3].fill_color = make_rgb_color(0, 0, 1);  // "o" of "more"
    const auto found = detect_numbered_list_label(it.lines);
    ASSERT_TRUE(found);
    // The label colour follows the label's own glyph. The body expectation below relies on the
    // fixture drawing glyphs black unless a colour is set.
    EXPECT_EQ(found->label_color, make_rgb_color(1, 0, 0));
    // "m" is the first glyph with a letter: black.
    EXPECT_EQ(found->body_color, make_black_color());
}

// One heading line: the label written from x 100 (glyphs 5 wide, 5.5
// apart), its title from title_x. Size 10: a quad before the title is 6 or
// more after the label's last glyph ends.
TEST(HeadingLabel, NumbersAndLettersAQuadBeforeTheTitle) {
    // Worked gaps, with glyphs 5 wide: "B" ends at 105, so a title at 111 leaves 6 = 0.6 × 10 and
    // is accepted, while 110.9 leaves 5.9 and is rejected. "12." ends at 116, so its title at 122
    // is 6 away. "A." ends at 110.5, so its title at 116.5 is 6 away.
    struct Case {
        const char* name;
        std::string label;
        float title_x;
        std::string title;
        std::optional<std::string> found;
    };
    const std::vector<Case> cases = {
        {"appendix letter", "B", 115, "PDF filters", "B"},
        {"section number", "7", 115, "Generation", "7"},
        {"two digits and a stop", "12.", 122, "Results", "12."},
        {"letter and a stop", "A.", 116.5f, "Word", "A."},
        {"a word space: an article", "A", 107, "Word", std::nullopt},
        {"0.6 of the size exactly", "B", 111, "PDF files", "B"},
        {"just under", "B", 110.9f, "PDF files", std::nullopt},
        {"a dotted section number", "2.1", 122, "Data", std::nullopt},
        {"three digits", "123", 122, "Data", std::nullopt},
        {"a lower-case letter", "a", 115, "Data", std::nullopt},
        {"a word", "AB", 115, "Data", std::nullopt},
        {"a number before a number", "7", 115, "0.54M", std::nullopt},
        {"a chart's tick before a curve's name", "0", 115, "V e", std::nullopt},
        {"a title of four letters", "A", 115, "Data", "A"},
    };
    for (const Case& c : cases) {
        PageGlyphs page;
        page.write(c.label, 100, 700);
        const std::size_t title = page.glyphs.size();
        page.write(c.title, c.title_x, 700);
        // A single line holds both the label and the title glyphs.
        const std::vector<geometry::RewriteLine> one = {line_of(page.glyphs, 0, page.glyphs.size() - 1)};
        const std::optional<ListItemLabel> found = detect_heading_label(one);
        EXPECT_EQ(found ? std::optional<std::string>(found->label) : std::nullopt, c.found) << c.name;
        if (found) {
            EXPECT_FLOAT_EQ(found->label_x, 100) << c.name;
            EXPECT_FLOAT_EQ(found->body_x, c.title_x) << c.name;
        }
        // Over two lines the heading is a list item's business, not this.
        page.write("more", c.title_x, 686);
        // The first line ends at the title's last glyph, found by counting the title's characters
        // from its start index. The appended "more" forms the second line.
        const std::vector<geometry::RewriteLine> two = {line_of(page.glyphs, 0, title + c.title.size() - 1),
                                                        line_of(page.glyphs, page.glyphs.size() - 4,
                                                                page.glyphs.size() - 1)};
        // Every case, including those accepted on one line, must be rejected once a second line
        // follows.
        EXPECT_FALSE(detect_heading_label(two)) << c.name;
    }
}

// A note's first line: its marker glyphs (size, rise over the baseline) at
// x 100, then the first word at size 10.
TEST(LeadingNoteMarker, SmallOrRaisedBeforeTheFirstWord) {
    // Marks advance 0.55 × size each, so two size-6 marks sit at 100 and 103.3. The first word
    // follows 0.5 past the last mark's advance, at full size on the baseline. The rows contrast a
    // size-7 mark on the baseline (accepted) with size 9 and size 10 on the baseline (rejected),
    // and two marks (accepted) with three (rejected).
    struct Case {
        const char* name;
        std::vector<std::string> marks;
        float size;
        float rise;
        std::string first_word;
        std::optional<std::string> found;
    };
    const std::vector<Case> cases = {
        {"small raised digit", {"1"}, 6, 3.5f, "Instructions", "1"},
        {"two digits", {"1", "1"}, 6, 3.5f, "Our", "11"},
        {"a star", {"\u2217"}, 7, 3, "denotes", "\u2217"},
        {"raised at full size", {"\u2020"}, 10, 4, "Work", "\u2020"},
        {"small on the baseline", {"2"}, 7, 0, "Code", "2"},
        {"full size on the baseline: an item number", {"1"}, 10, 0, "Results", std::nullopt},
        {"slightly smaller: the body's own figure", {"3"}, 9, 0, "Results", std::nullopt},
        {"three marks", {"1", "2", "3"}, 6, 3.5f, "Notes", std::nullopt},
        {"a number before a number", {"1"}, 6, 3.5f, "2019", std::nullopt},
        {"a word without marks", {}, 10, 0, "Plain", std::nullopt},
    };
    for (const Case& c : cases) {
        PageGlyphs page;
        float x = 100;
        for (const std::string& m : c.marks) {
            page.add(m, x, 700 + c.rise, c.size);
            x += 0.55f * c.size;
        }
        page.write(c.first_word, x + 0.5f, 700);
        page.write("more", 100, 688);
        // The first line excludes the trailing four glyphs of "more", which form the second line.
        const std::vector<geometry::RewriteLine> lines = {
            line_of(page.glyphs, 0, page.glyphs.size() - 5),
            line_of(page.glyphs, page.glyphs.size() - 4, page.glyphs.size() - 1)};
        // leading_note_marker returns the marker text itself, so it is compared directly with the
        // expected optional string.
        EXPECT_EQ(leading_note_marker(lines), c.found) << c.name;
    }
}

TEST(BulletListLabel, BulletsBodiesAndLabels) {
    struct Case {
        const char* name;
        std::string bullet;
        float body_x;
        float second_x;
        bool second_line;
        std::optional<std::string> label;
        float body;
    };
    const std::vector<Case> cases = {
        {"a bullet and text, one line", "\u2022", 110, 0, false, "\u2022", 110},
        {"continuation within 0.8 keeps the body start", "\u2022", 110, 110.5f, true, "\u2022", 110},
        {"continuation 2 right moves the body start", "\u2022", 110, 112, true, "\u2022", 112},
        {"a private-use bullet becomes a black square", "\uF0B7", 110, 110, true, "\u25A0", 110},
        {"two characters are no bullet", "--", 110, 110, true, std::nullopt, 0},
        {"a lone hyphen is no bullet here", "-", 110, 110, true, std::nullopt, 0},
        {"an en dash neither", "\u2013", 110, 110, true, std::nullopt, 0},
        {"body too close", "\u2022", 103, 103, true, std::nullopt, 0},
        {"body 3.5 sizes away", "\u2022", 135, 135, true, "\u2022", 135},
        {"body more than 3.5 sizes away", "\u2022", 135.5f, 135.5f, true, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const Item it = item({c.bullet}, c.body_x, c.second_x, c.second_line);
        const auto found = detect_bullet_list_label(it.lines);
        EXPECT_EQ(found ? std::optional<std::string>(found->label) : std::nullopt, c.label) << c.name;
        if (found) {
            EXPECT_FLOAT_EQ(found->body_x, c.body) << c.name;
        }
    }
}

// A lone mark in a font of its own before a body in another: a symbol
// font's "<" drawn as a triangle marks an item; a square stands for it. A
// mark read as the sign its glyph draws (a triangle, an arrow) is drawn as
// that sign.
TEST(BulletListLabel, MarksOfASymbolFont) {
    struct Case {
        const char* name;
        std::string mark;
        std::string font;
        // Field name typo: this describes body_x; the layout is mark at 100, "Body" and "more"
        // both at body_x.
        float body_x;  // the mark is 5 wide from 100
        bool found;
        // Defaults to the black square, so only the triangle and arrow rows, reported as their own
        // sign, override it.
        std::string label = "\u25A0";
    };
    const std::vector<Case> cases = {
        {"symbol-font mark", "<", "ELJOIO+AdvPS480274", 110, true},
        {"a triangle read from its outline", "\u25B6", "ELJOIO+AdvPS480274", 110, true, "\u25B6"},
        {"an arrow", "\u27A2", "ELJOIO+AdvPS480274", 110, true, "\u27A2"},
        {"the body's own font", "<", "Times-Roman", 110, false},
        {"a math font's sign", "<", "CMMI10", 110, false},
        {"a note mark", "*", "ELJOIO+AdvPS480274", 110, false},
        {"a letter", "o", "ELJOIO+AdvPS480274", 110, false},
        {"set against the body", "<", "ELJOIO+AdvPS480274", 107, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageGlyphs page;
        // add returns a glyph that can be assigned to, so only the mark gets the separate font.
        // The body keeps the fixture's font.
        page.add(c.mark, 100, 700).font_name = c.font;
        page.write("Body", c.body_x, 700);
        page.write("more", c.body_x, 688);
        // Index 0 is the mark, 1..4 are "Body" and 5..8 are "more".
        const std::vector<geometry::RewriteLine> lines = {line_of(page.glyphs, 0, 4), line_of(page.glyphs, 5, 8)};
        const auto found = detect_bullet_list_label(lines);
        // ASSERT inside the loop ends the whole test on a mismatch, so the later rows do not run
        // after a failure.
        ASSERT_EQ(found.has_value(), c.found);
        if (!found) continue;
        EXPECT_EQ(found->label, c.label);
        // mark keeps the glyph as drawn (for example "<"), while label holds the sign shown for
        // it.
        EXPECT_EQ(found->mark, c.mark);
        EXPECT_FLOAT_EQ(found->body_x, c.body_x);
    }
}

TEST(BulletListLabel, NothingAfterTheBullet) {
    PageGlyphs page;
    page.add("\u2022", 100, 700);
    page.write("next", 110, 688);
    // Glyphs 1..4 are "next", coloured grey so the body colour can be seen to come from the second
    // line.
    for (std::size_t i = 1; i <= 4; ++i) page.glyphs[i].fill_color = make_gray_color(0.5f);
    const std::vector<geometry::RewriteLine> one = {line_of(page.glyphs, 0, 0)};
    // A lone bullet with no following line has no body and yields nothing.
    EXPECT_FALSE(detect_bullet_list_label(one));
    const std::vector<geometry::RewriteLine> two = {line_of(page.glyphs, 0, 0), line_of(page.glyphs, 1, 4)};
    const auto found = detect_bullet_list_label(two);
    ASSERT_TRUE(found);
    // With nothing after the bullet on its own line, body_x and body_color are both taken from the
    // next line.
    EXPECT_FLOAT_EQ(found->body_x, 110);
    EXPECT_EQ(found->body_color, make_gray_color(0.5f));
}

// An item's text is set in the colour most of its letters are drawn in: a
// citation drawn as a link or a coloured lead-in that opens it does not
// colour the whole item; an item drawn wholly in one colour keeps it.
TEST(ListLabels, BodyColourIsTheTextsMajority) {
    // Each row colours three four-letter words. The majority by glyph count sets body_color, while
    // the blue label glyph sets label_color in every row.
    const Color black = make_black_color();
    const Color blue = make_rgb_color(0, 0, 1);
    const Color red = make_rgb_color(1, 0, 0);
    struct Case {
        const char* name;
        bool numbered;
        std::vector<Color> words;  // "Body" on the first line, "more" and "text" on the second
        Color expected;
    };
    const std::vector<Case> cases = {
        {"a bullet item opening with a blue word", false, {blue, black, black}, black},
        {"a numbered item whose second line opens with a blue word", true, {black, blue, black}, black},
        {"a bullet item wholly red", false, {red, red, red}, red},
        {"a numbered item wholly red", true, {red, red, red}, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageGlyphs page;
        page.add(c.numbered ? "3" : "\u2022", 100, 700).fill_color = blue;
        const std::size_t first_word = page.glyphs.size();
        page.write("Body", 115, 700);
        const std::size_t second_line = page.glyphs.size();
        page.write("more", 115, 688);
        page.write("text", 140, 688);
        for (std::size_t i = first_word; i < page.glyphs.size(); ++i) {
            // Integer division maps glyph offsets 0..3 to "Body", 4..7 to "more" and 8..11 to
            // "text". For example, {blue, black, black} gives 4 blue against 8 black, so the body
            // is black.
            page.glyphs[i].fill_color = c.words[(i - first_word) / 4];
        }
        const std::vector<geometry::RewriteLine> lines = {
            line_of(page.glyphs, 0, second_line - 1), line_of(page.glyphs, second_line, page.glyphs.size() - 1)};
        const std::optional<ListItemLabel> found =
            c.numbered ? detect_numbered_list_label(lines) : detect_bullet_list_label(lines);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->label_color, blue);
        EXPECT_EQ(found->body_color, c.expected);
    }
}

// A bullet or dash followed by a space or no-break space is removed along with leading spaces. A
// hyphen before a digit ("-5") or standing alone stays. A private-use mark is removed even with no
// space after it, and a lone square leaves an empty string.
TEST(StripLeadingBullet, Table) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\u2022 text", "text"}, {"  - text", "text"}, {"\u2013\u00A0text", "text"}, {"-5", "-5"},
        {"-", "-"},              {"\uE000x", "x"},     {"  plain", "plain"},          {"", ""},
        {"\u25A0", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(strip_leading_bullet(text), expected) << text;
}

// The number a translator keeps in front of an item whose label stays drawn
// from the source goes, in whatever form it comes; other numbers stay.
TEST(StripTranslatedListLabel, Table) {
    // The label's number is matched with ASCII or full-width brackets, an ideographic comma or
    // colon, or no separator. It is kept when it runs into more digits ("31", "1.2"), differs from
    // the label, would leave nothing, or opens a bracket it does not close.
    const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
        {"3)", "3) 过滤论文", "过滤论文"},
        {"3)", "3过滤论文", "过滤论文"},
        {"3)", "3）过滤", "过滤"},
        {"3)", "（3）过滤", "过滤"},
        {"3)", "(3) 过滤", "过滤"},
        {"12.", "12. 论文", "论文"},
        {"1.", "1、论文", "论文"},
        {"1.", "  1.论文", "论文"},
        {"4)", "4：论文", "论文"},
        {"3)", "过滤 3 篇", "过滤 3 篇"},  // the label dropped, a number of the text stays
        {"3)", "31 篇论文", "31 篇论文"},  // another number
        {"1.", "1.2 节", "1.2 节"},        // a section number
        {"2)", "3) 论文", "3) 论文"},      // a different label
        {"3)", "3)", "3)"},                // nothing would remain
        {"3)", "(3 篇)", "(3 篇)"},        // an opened bracket the number does not close
        {"3)", " 论文", "论文"},
        {"B", "B PDF过滤", "PDF过滤"},       // an appendix letter
        {"A.", "A. 词频", "词频"},
        {"A", "API接口", "API接口"},         // a word that starts with the letter
        {"7", "7生成置信度", "生成置信度"},
    };
    // Each row unpacks as label, translated text and expected result. The arguments are passed as
    // text first and label second.
    for (const auto& [label, text, expected] : cases) {
        EXPECT_EQ(strip_translated_list_label(text, label), expected) << label << " | " << text;
    }
}

// A copy of the heading number inside the translated title is removed, at the end or in the
// middle, where the surrounding spaces collapse to one. When there are two copies only the last
// goes. A copy that the source title also contains stays, digits adjacent to other digits stay, a
// bare letter stays, and a title that is only the number is kept.
TEST(HeadingNumber, ACopyMovedIntoTheTitleIsDropped) {
    struct Case {
        const char* number;
        const char* title;
        const char* source_title;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"2.1", "数据2.1", "Data", "数据"},                  // at the end
        {"2.1", "数据 2.1", "Data", "数据"},
        {"3", "结果 3 概述", "Results", "结果 概述"},         // in the middle
        {"3", "译文3译文3", "Results", "译文3译文"},          // the last copy of two
        {"4.", "方法4", "Method", "方法"},                   // the number's full stop
        {"2.1", "数据", "Data", "数据"},                    // dropped: nothing to do
        {"3", "第 3 类任务", "Task 3", "第 3 类任务"},         // the title's own number
        {"3", "第 3 类任务3", "Task 3", "第 3 类任务"},
        {"2.1", "数据12.1", "Data", "数据12.1"},             // part of other numbers
        {"2.1", "数据2.10", "Data", "数据2.10"},
        {"2", "数据2.1", "Data", "数据2.1"},
        {"1", "数据2.1", "Data", "数据2.1"},
        {"2.1", "2.1", "Data", "2.1"},                      // nothing else would remain
        {"B", "附录B", "Proofs", "附录B"},                   // a letter is left to the translator
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drop_moved_heading_number(c.title, c.number, c.source_title), c.expected)
            << c.number << " | " << c.title;
    }
}

TEST(RunInAlignment, LeftOrRightAndTheBodyColumn) {
    struct Case {
        const char* name;
        std::vector<float> starts;
        std::vector<float> ends;
        // Each expected value is written as {label_x, body_x, right_aligned}.
        RunInLabelAlignment expected;
    };
    // Worked rows: starts spread by 0.2 against ends spread by 10 gives 0.2 < 10 − 0.5, so left at
    // 100. Starts spread by 10 against ends spread by 10.5 gives 10 ≥ 10.5 − 0.5, so right-aligned
    // at the segment's end, 136.
    const std::vector<Case> cases = {
        {"one label: right-aligned at its own end", {100}, {140}, {140, 150, true}},
        {"same ends, different starts: right", {100, 110, 120}, {140, 140, 140}, {140, 150, true}},
        {"starts spread by less than the ends minus 0.5: left", {100, 100, 100.2f}, {136, 140, 146}, {100, 150, false}},
        {"starts spread by the ends minus 0.5: right", {100, 100, 110}, {136, 136, 146.5f}, {136, 150, true}},
    };
    for (const Case& c : cases) {
        std::vector<GlyphLineBox> boxes;  // no box yields a keyword label: the lists come from `c`
        RunInLabelAlignment got{};
        // A single label uses the overload that takes line boxes. With an empty box list, the
        // result comes from the segment alone.
        if (c.starts.size() == 1) {
            got = align_run_in_label_on_page(boxes, geometry::RunInLabel{{}, c.starts[0], c.ends[0], 150, true});
        } else {
            // Keyword labels on the page: INPUT set in small capitals before
            // a full-size body at 150, near enough to share a line box.
            PageGlyphs page;
            for (std::size_t i = 0; i < c.starts.size(); ++i) {
                // Each label and its body get their own baseline, 14 below the one before.
                const float y = 700 - 14.0f * static_cast<float>(i);
                // The five letters split the label's width evenly. Each glyph is 0.2 narrower than
                // its step, so glyphs do not touch.
                const float step = (c.ends[i] - c.starts[i]) / 5.0f;
                float x = c.starts[i];
                for (char ch : std::string("INPUT")) {
                    page.add(std::string(1, ch), x, y, 8, step - 0.2f);
                    x += step;
                }
                // Pins the label's right edge to exactly the expected end, whatever rounding the
                // step introduced.
                page.glyphs.back().bbox[2] = c.ends[i];
                page.write("The body", 150, y, 10);
            }
            got = align_run_in_label_on_page(std::span<const Glyph>(page.glyphs), 0,
                                             geometry::RunInLabel{{}, c.starts[0], c.ends[0], 150, true});
        }
        EXPECT_FLOAT_EQ(got.label_x, c.expected.label_x) << c.name;
        EXPECT_FLOAT_EQ(got.body_x, c.expected.body_x) << c.name;
        EXPECT_EQ(got.right_aligned, c.expected.right_aligned) << c.name;
    }
}

// The "INPUT" label here runs 60 to 84 with its body at 153.5, 3.5 off the segment's body at 150.
// It must be ignored, leaving the single-label result: right-aligned at 140.
TEST(RunInAlignment, LabelsWithBodiesElsewhereDoNotCount) {
    PageGlyphs page;
    float x = 60;
    for (char ch : std::string("INPUT")) {
        page.add(std::string(1, ch), x, 700, 8, 4);
        x += 5;
    }
    page.write("The body", 153.5f, 700, 10);  // 3.5 from the segment's body
    const RunInLabelAlignment got =
        align_run_in_label_on_page(std::span<const Glyph>(page.glyphs), 0, geometry::RunInLabel{{}, 100, 140, 150, true});
    EXPECT_FLOAT_EQ(got.label_x, 140);
    EXPECT_FLOAT_EQ(got.body_x, 150);
    EXPECT_TRUE(got.right_aligned);
}

// The label keeps its separator (full-width or ASCII colon, space or no-break space) and the body
// starts after it. No separator, a Latin label, a one-character label, or nothing left after the
// separator gives nullopt. A space split depends on what follows: "1 个" splits, "abc" does not.
TEST(RunInSplit, Table) {
    struct Case {
        const char* text;
        std::optional<std::pair<std::string, std::string>> split;
    };
    const std::vector<Case> cases = {
        {"指令：请翻译", std::pair<std::string, std::string>{"指令：", "请翻译"}},
        {"指令 请翻译", std::pair<std::string, std::string>{"指令 ", "请翻译"}},
        {"指令\u00A0abc", std::pair<std::string, std::string>{"指令\u00A0", "abc"}},
        {"指令请翻译", std::nullopt},
        {"输出格式: JSON", std::pair<std::string, std::string>{"输出格式:", "JSON"}},
        {"苹果: 很好", std::pair<std::string, std::string>{"苹果:", "很好"}},
        {"苹果 abc", std::nullopt},
        {"苹果 1 个", std::pair<std::string, std::string>{"苹果 ", "1 个"}},
        {"Input: x", std::nullopt},
        {"苹: x", std::nullopt},
        {"指令：", std::nullopt},
        {"指令：   ", std::nullopt},
        {"指令", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = split_translated_run_in_label(c.text);
        // ASSERT stops the test when presence differs, so the field checks below only run on rows
        // that match.
        ASSERT_EQ(got.has_value(), c.split.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->label, c.split->first) << c.text;
            EXPECT_EQ(got->body, c.split->second) << c.text;
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite
