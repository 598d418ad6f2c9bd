/*
 * Tests the style detectors used when placing rewritten segments: body fill colour, bold and
 * single-face text, note markers, flush starts, size groups, two-colour runs, section numbers,
 * labels before a line, centred comma blocks and centred line boxes. Each test builds glyphs on a
 * PageGlyphs page through the fixtures. It groups them into RewriteLines with line_of, or into
 * pointer lists with test::refs. It then checks each detector against a table of named cases. The
 * helpers coloured_glyphs, drawn_twice and Centred lay glyphs out at fixed steps, so the expected
 * numbers can be traced by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "placement_fixture.h"
#include "fitting_fixture.h"
#include "rewrite/placement/centred_boxes.h"
#include "rewrite/placement/segment_style.h"
#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

using test::line_of;
using test::PageGlyphs;

// Glyphs of (text, colour) pieces, one glyph per character, 6 apart.
std::vector<Glyph> coloured_glyphs(const std::vector<std::pair<std::string, Color>>& pieces) {
    PageGlyphs page;
    // Glyphs sit on baseline 700 from x 72, each one 6 right of the last even across pieces, so
    // {"ab", blue}, {"cd", black} puts a, b, c and d at 72, 78, 84 and 90.
    float x = 72;
    for (const auto& [text, colour] : pieces) {
        for (const char c : text) {
            page.add(std::string(1, c), x, 700).fill_color = colour;
            x += 6;
        }
    }
    return page.glyphs;
}

// Letters decide the colour and ties go to the colour met first. With no letters, the non-blank
// glyphs decide. With only blanks, the first glyph's colour is taken. With no glyphs, the answer
// is black.
TEST(SegmentStyle, BodyFillColourIsTheLetteredMajority) {
    const Color black = make_black_color();
    const Color blue = make_rgb_color(0, 0, 1);
    const Color red = make_rgb_color(1, 0, 0);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Color>> pieces;
        Color expected;
    };
    const std::vector<Case> cases = {
        {"a blue citation opens a black paragraph", {{"Smith", blue}, {" reports that the", black}}, black},
        {"a blue citation inside", {{"The rate ", black}, {"[12]", blue}, {" is low", black}}, black},
        // The label's digits and marks hold no letter: they do not count.
        {"a red number and bullet before black words", {{"12.)(-", red}, {"word", black}}, black},
        {"a wholly red note", {{"Note: this is red", red}}, red},
        {"a tie goes to the colour met first", {{"ab", blue}, {"cd", black}}, blue},
        {"no letters: the visible glyphs' majority", {{"1", black}, {"234", blue}, {"   ", red}}, blue},
        {"only blanks: the first glyph's", {{"  ", red}, {" ", blue}}, red},
        {"no glyphs: black", {}, black},
    };
    for (const Case& c : cases) {
        const std::vector<Glyph> glyphs = coloured_glyphs(c.pieces);
        EXPECT_EQ(body_fill_color(test::refs(glyphs)), c.expected) << c.name;
        // The line form is only built for non-empty cases: with no glyphs, glyphs.size() - 1 would
        // wrap round to the largest size_t and give line_of an impossible range.
        if (!glyphs.empty()) {
            const std::vector<geometry::RewriteLine> lines = {line_of(glyphs, 0, glyphs.size() - 1)};
            EXPECT_EQ(body_fill_color(lines), c.expected) << c.name << " (lines)";
        }
    }
}

// A word drawn twice, each copy of it at (dx, dy) from the word's place in
// its own colour, the copies in the order listed; a copy with `hidden` set is
// drawn invisibly. Glyphs in the order drawn, each word's glyphs 6 apart.
struct Drawing {
    Color colour;
    float dx = 0;
    float dy = 0;
    bool hidden = false;
};
// Each drawing restarts at x 72 + dx, so copies with small offsets overlap while the glyph order
// follows the drawing list. For "word" drawn twice, glyphs 0 to 3 are the first copy and 4 to 7
// the second.
std::vector<Glyph> drawn_twice(std::string_view word, const std::vector<Drawing>& drawings) {
    PageGlyphs page;
    for (const Drawing& d : drawings) {
        float x = 72 + d.dx;
        for (const char c : word) {
            Glyph& g = page.add(std::string(1, c), x, 700 + d.dy);
            g.fill_color = d.colour;
            g.invisible = d.hidden;
            x += 6;
        }
    }
    return page.glyphs;
}

// The last visible copy lying over the word gives the colour. Invisible copies decide only when
// every copy is invisible, and then the first colour is kept.
TEST(SegmentStyle, BodyFillColourOfTextDrawnTwiceIsThatOfTheDrawingOnTop) {
    const Color white = make_rgb_color(1, 1, 1);
    const Color grey = make_rgb_color(0.44f, 0.44f, 0.43f);
    const Color black = make_black_color();
    struct Case {
        const char* name;
        std::vector<Drawing> drawings;
        Color expected;
    };
    const std::vector<Case> cases = {
        {"embossed: white, then grey a fiftieth of a point off", {{white, 0, 0.02f}, {grey}}, grey},
        {"a shadow drawn first, a hair's breadth off", {{black, 0.3f, -0.3f}, {grey}}, grey},
        {"an invisible copy drawn last does not cover", {{grey}, {white, 0, 0, true}}, grey},
        {"an invisible copy drawn first", {{white, 0, 0, true}, {grey}}, grey},
        // Two sizes' worth apart is another word: both are read, and the tie
        // goes to the colour met first, as for any two words.
        {"a copy set well apart is no cover", {{black, 0, 20}, {grey}}, black},
        {"every drawing invisible: the first colour", {{white, 0, 0, true}, {grey, 0, 0, true}}, white},
    };
    for (const Case& c : cases) {
        const std::vector<Glyph> glyphs = drawn_twice("word", c.drawings);
        EXPECT_EQ(body_fill_color(test::refs(glyphs)), c.expected) << c.name;
    }
}

// Both Times-Bold and CMBX10 count as bold, while a Times-Roman glyph in the same line makes the
// answer false. An empty line beside a bold one leaves it true, but lines with no glyphs at all,
// or no lines, give false.
TEST(SegmentStyle, BoldLines) {
    PageGlyphs page;
    page.add("a", 100, 700).font_name = "Times-Bold";
    page.add("b", 106, 700).font_name = "CMBX10";
    page.add("c", 112, 700).font_name = "Times-Roman";
    const std::vector<geometry::RewriteLine> bold = {line_of(page.glyphs, 0, 1), geometry::RewriteLine{}};
    const std::vector<geometry::RewriteLine> mixed = {line_of(page.glyphs, 0, 2)};
    EXPECT_TRUE(all_glyphs_bold_in_lines(bold));
    EXPECT_FALSE(all_glyphs_bold_in_lines(mixed));
    EXPECT_FALSE(all_glyphs_bold_in_lines(std::vector<geometry::RewriteLine>{geometry::RewriteLine{}, geometry::RewriteLine{}}));
    EXPECT_FALSE(all_glyphs_bold_in_lines({}));
}

// Every glyph of every line must be in the one face, so changing a single glyph on the second line
// turns the answer false.
TEST(SegmentStyle, PlainFranklinOverAllLines) {
    PageGlyphs page;
    page.write("ab", 100, 700);
    page.write("cd", 100, 688);
    for (Glyph& g : page.glyphs) g.font_name = "FranklinGothic-Book";
    std::vector<geometry::RewriteLine> lines = {line_of(page.glyphs, 0, 1), line_of(page.glyphs, 2, 3)};
    EXPECT_TRUE(lines_are_plain_franklin_text(lines));
    page.glyphs[3].font_name = "Times-Roman";  // a letter outside the face, on the second line
    // The lines are rebuilt from the edited page before the second check.
    lines = {line_of(page.glyphs, 0, 1), line_of(page.glyphs, 2, 3)};
    EXPECT_FALSE(lines_are_plain_franklin_text(lines));
}

// Each case builds a first line of two glyphs: a body glyph D of size 8, three right of the mark,
// and then the mark itself. A later line at x 40 sits 9 lower. An entry needs the mark at the
// later line's left edge, raised, smaller than the body size 8, and not a word. One line alone is
// never an entry.
TEST(SegmentStyle, NoteEntryOpensWithARaisedMarkAtItsLeftEdge) {
    struct Case {
        const char* name;
        const char* mark;
        float x;     // the mark's; the first line's text starts just after it
        float rise;  // over the body baseline
        float size;
        bool entry;
    };
    // Body text at size 8; the entry's later line starts at 40.
    const Case cases[] = {
        {"a raised number at the left edge", "4", 40, 3.5f, 5.3f, true},
        {"a raised star", "*", 40, 3.5f, 5.3f, true},
        {"a raised number indented by a size", "4", 48, 3.5f, 5.3f, false},
        {"a small number on the baseline", "4", 40, 0, 5.3f, false},
        {"a body-size raised number", "4", 40, 3.5f, 8, false},
        {"a raised word", "Dr", 40, 3.5f, 5.3f, false},
    };
    for (const Case& c : cases) {
        PageGlyphs page;
        page.add("D", c.x + 3, 700, 8, 30);
        page.add(c.mark, c.x, 700 + c.rise, c.size, 2.7f);
        page.add("I", 40, 691, 8, 60);
        const std::vector<geometry::RewriteLine> lines = {line_of(page.glyphs, 0, 1), line_of(page.glyphs, 2, 2)};
        EXPECT_EQ(opens_with_flush_note_marker(lines, 8), c.entry) << c.name;
        EXPECT_FALSE(opens_with_flush_note_marker(std::span(lines).first(1), 8)) << c.name << ": one line";
    }
}

// RewriteLine is built as {glyphs, baseline, x0, x1}. A first line within half a size of the least
// later edge is flush, but a full size either way is not. At size 8, 44 against 40 is flush while
// 48 and 32 are not. At size 16, 48 is again only half a size in.
TEST(SegmentStyle, StartsFlush) {
    struct Case {
        const char* name;
        float first;   // the first line's left edge
        float second;  // the later lines'; the third starts at 40
        float size;
        bool flush;
    };
    const Case cases[] = {
        {"all lines at one edge", 40, 40, 8, true},
        {"the least later edge counts", 40, 44, 8, true},
        {"first line half a size in", 44, 40, 8, true},
        {"first line indented by a size", 48, 40, 8, false},
        {"first line hanging a size out", 32, 40, 8, false},
        {"indent measured in the paragraph's own size", 48, 40, 16, true},
    };
    for (const Case& c : cases) {
        const std::vector<geometry::RewriteLine> lines = {
            {{}, 700, c.first, 140}, {{}, 691, c.second, 140}, {{}, 682, 40, 120}};
        EXPECT_EQ(starts_flush(lines, c.size), c.flush) << c.name;
        EXPECT_FALSE(starts_flush(std::span(lines).first(1), c.size)) << c.name << ": one line";
    }
}

TEST(SegmentStyle, TwoSizeGroups) {
    struct Case {
        const char* name;
        std::vector<float> sizes;
        std::optional<float> second;
    };
    const std::vector<Case> cases = {
        {"10 x6 and 12.5 x3", {10, 10, 10, 10, 10, 10, 12.5f, 12.5f, 12.5f}, 12.5f},
        {"12.5 x5 among 10 x4", {10, 10, 10, 10, 12.5f, 12.5f, 12.5f, 12.5f, 12.5f}, std::nullopt},
        {"three groups", {10, 10, 11, 11, 12, 12}, std::nullopt},
        {"five sizes", {10, 10, 10, 12.5f, 12.5f}, std::nullopt},
        {"ratio 1.4", {10, 10, 10, 10, 10, 14, 14}, std::nullopt},
        {"ratio 1.17", {10, 10, 10, 10, 10, 11.7f, 11.7f}, std::nullopt},
        {"within 5 % is one group", {10, 10.4f, 10.5f, 10, 10, 12.5f, 12.5f}, 12.5f},
        {"given order, not sorted: the group's middle by position",
         {10, 10, 10, 10, 10, 12.6f, 12.4f, 12.5f}, 12.4f},
        {"sizes below 1", {0.5f, 0.5f, 0.5f, 0.5f, 0.6f, 0.6f}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(detect_two_size_groups(c.sizes), c.second) << c.name;
}

TEST(SegmentStyle, TwoColourRuns) {
    struct Case {
        const char* name;
        int red_count;
        float red_start;  // after six black glyphs ending at 136
        float red_width;  // each red glyph's width
        float gap_inside_black;
        bool found;
    };
    const std::vector<Case> cases = {
        {"two red glyphs right after six black", 2, 137, 5, 0, true},
        {"a red run wider than the black", 4, 137, 12, 0, false},
        {"one red glyph is too few", 1, 137, 5, 0, false},
        {"a size-wide gap inside the black text", 2, 150, 5, 11, false},
    };
    for (const Case& c : cases) {
        PageGlyphs page;
        // Six black glyphs, 5 wide and 6 apart, start at x 100; gap_inside_black widens the space
        // after the third.
        float x = 100;
        for (int i = 0; i < 6; ++i) {
            page.add("a", x, 700, 10, 5);
            x += 6;
            if (i == 2) x += c.gap_inside_black;
        }
        // The expected split is the last black glyph's right edge, 130 + 5 = 135 when there is no
        // gap.
        const float black_right = x - 1;
        // Red glyphs start after the black text, moved by the same gap, each one width + 1 right
        // of the last. Four 12-wide red glyphs span 51, more than the black text's 35.
        x = c.red_start + c.gap_inside_black;
        for (int i = 0; i < c.red_count; ++i) {
            page.add("b", x, 700, 10, c.red_width).fill_color = make_rgb_color(1, 0, 0);
            x += c.red_width + 1;
        }
        const std::optional<float> got = detect_two_colour_runs(test::refs(page.glyphs));
        EXPECT_EQ(got.has_value(), c.found) << c.name;
        if (got) {
            EXPECT_FLOAT_EQ(*got, black_right) << c.name;
        }
    }
    // A colour within 0.08 per component is the same colour.
    PageGlyphs page;
    // Six glyphs at grey 0 followed by two at 0.08 read as one colour, so no second run is
    // reported.
    for (int i = 0; i < 8; ++i) page.add("a", 100 + 6.0f * static_cast<float>(i), 700, 10, 5).fill_color = make_gray_color(i < 6 ? 0 : 0.08f);
    EXPECT_FALSE(detect_two_colour_runs(test::refs(page.glyphs)));
}

TEST(SegmentStyle, SectionNumberLeftOfLine) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        float number_end;  // right edge of the last number glyph; the line starts at 120
        float dy;
        bool found;
    };
    // 4.6 is more than 0.45 × 10 = 4.5, so that number is off the baseline. An end at 118.6 leaves
    // only 1.4 before the line at 120.
    const std::vector<Case> cases = {
        {"2.1 on the baseline", {"2", ".", "1"}, 110, 0, true},
        {"touching the line's start", {"2.1"}, 118.6f, 0, false},
        {"only its last glyph touching: 2. is left", {"2", ".", "1"}, 118.6f, 0, true},
        {"a single 7: no full stop", {"7"}, 110, 0, false},
        {"off the baseline by more than 0.45 size", {"2", ".", "1"}, 110, 4.6f, false},
    };
    for (const Case& c : cases) {
        PageGlyphs page;
        // Starting at number_end − 4 per glyph, with each glyph 4 wide, puts the last number
        // glyph's right edge exactly at number_end; for example, 2.1 ending at 110 sits 10 left of
        // the heading.
        float x = c.number_end - 4.0f * static_cast<float>(c.texts.size());
        for (const std::string& t : c.texts) {
            page.add(t, x, 700 + c.dy, 10, 4);
            x += 4;
        }
        const std::size_t first = page.glyphs.size();
        page.write("Heading", 120, 700);
        page.add("9.9", 50, 700, 10, 4).page_index = 1;  // another page
        // The line holds only the seven Heading glyphs. The number glyphs, and the 9.9 on the
        // other page, are reached through the full glyph span passed beside it.
        const geometry::RewriteLine line = line_of(page.glyphs, first, first + 6);
        EXPECT_EQ(has_section_number_left_of_line(std::span<const Glyph>(page.glyphs), line), c.found) << c.name;
    }
}

TEST(SegmentStyle, EnvironmentLabelBeforeLine) {
    PageGlyphs page;
    page.write("Theorem 1.", 72, 700);
    const std::size_t first = page.glyphs.size();
    page.write("Every x", 130, 700);
    std::vector<const Glyph*> segment;
    for (std::size_t i = first; i < page.glyphs.size(); ++i) segment.push_back(&page.glyphs[i]);
    const std::span<const Glyph> all(page.glyphs);
    // The room is the line's start less the left edge of the paragraph's other lines: 130 − 72 =
    // 58.
    EXPECT_EQ(detect_label_before_line(all, segment, 0, 700, 72, 130, 10), std::optional<float>(58));
    // 77.9 − 72 = 5.9 is within 0.6 × 10 = 6, which is too little room for a label.
    EXPECT_EQ(detect_label_before_line(all, segment, 0, 700, 72, 77.9f, 10), std::nullopt) << "0.6 size or less";
    EXPECT_EQ(detect_label_before_line(all, segment, 1, 700, 72, 130, 10), std::nullopt) << "another page";
    // The paragraph's other lines start 5 right of the label (an inset
    // symbol begins the second): the label is found all the same, and the
    // room is measured from those lines. Beyond a size it is no longer.
    EXPECT_EQ(detect_label_before_line(all, segment, 0, 700, 77, 130, 10), std::optional<float>(53));
    // At 84 the other lines start 12 right of the label at 72, which is more than the size 10.
    EXPECT_EQ(detect_label_before_line(all, segment, 0, 700, 84, 130, 10), std::nullopt);
    // The segment's own glyphs never count: with the label in the segment
    // nothing is left.
    std::vector<const Glyph*> everything = test::refs(page.glyphs);
    EXPECT_EQ(detect_label_before_line(all, everything, 0, 700, 72, 130, 10), std::nullopt);
}

// A paragraph's first line set after a label of its own on the line: the
// plural of a label counts only standing alone, closed as a label is.
TEST(SegmentStyle, PluralLabelBeforeLine) {
    struct Case {
        const char* label;
        bool found;
    };
    const Case cases[] = {
        {"Remarks:", true},   {"Notes.", true},     {"EXAMPLES:", true}, {"Remark:", true},
        {"Remarks", false},   {"Results:", false},  {"Theorems 1.", false}, {"Proofs of:", false},
    };
    for (const Case& c : cases) {
        PageGlyphs page;
        page.write(c.label, 72, 700);
        const std::size_t first = page.glyphs.size();
        page.write("Note that", 130, 700);
        std::vector<const Glyph*> segment;
        for (std::size_t i = first; i < page.glyphs.size(); ++i) segment.push_back(&page.glyphs[i]);
        const std::span<const Glyph> all(page.glyphs);
        // The glyph detector and the text-only reader must agree. Singular and plural labels
        // closed by a colon or full stop pass. An unclosed plural, a word that is no label, and a
        // plural followed by a number or more words do not.
        EXPECT_EQ(detect_label_before_line(all, segment, 0, 700, 72, 130, 10).has_value(), c.found) << c.label;
        EXPECT_EQ(reads_as_label_before_line(c.label), c.found) << c.label;
    }
}

// A block is centred when it has at least three lines, at most one of them lacks a comma, and
// their centres lie within 3 sizes. Blocks whose later lines all start at one edge read as
// paragraphs instead.
TEST(SegmentStyle, CentredCommaBlock) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, float>> lines;  // text, left x (each glyph 5.5 apart)
        bool centred;
    };
    const std::vector<Case> cases = {
        {"three author lines with commas", {{"Ann, Bo", 200}, {"Cy, Di", 203}, {"Ed, Fay", 200}}, true},
        {"one line without a comma", {{"Ann, Bo", 200}, {"Cy Di", 205}, {"Ed, Fay", 200}}, true},
        {"two lines without", {{"Ann Bo", 200}, {"Cy Di", 205}, {"Ed, Fay", 200}}, false},
        {"two lines", {{"Ann, Bo", 200}, {"Cy, Di", 203}}, false},
        {"a centre 3 sizes and more off", {{"Ann, Bo", 200}, {"Cy, Di", 203}, {"Ed, Fay", 231}}, false},
        // Lines after the first start together: a justified paragraph,
        // whose centres are close too.
        {"a justified paragraph", {{"Ann, Bo, C", 205.5f}, {"Di, Ed, Fay", 200}, {"Gi, Ho", 200}}, false},
        {"an indented one", {{"Ann, Bo, C", 205.5f}, {"Di, Ed, Fay", 200}, {"Gi, Ho, Jon", 200}, {"Ko, Li", 200}},
         false},
        // Lines that start together and end where their words do: a
        // paragraph set ragged right.
        {"a ragged-right paragraph", {{"Ann, Bo, C", 200}, {"Di, Ed, Fay", 200}, {"Gi, Ho", 200}}, false},
    };
    for (const Case& c : cases) {
        PageGlyphs page;
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        float y = 700;
        // Lines step down 12 from 700. The case's x is only the left edge, so each centre also
        // depends on the length of its text.
        for (const auto& [text, x] : c.lines) {
            const std::size_t first = page.glyphs.size();
            page.write(text, x, y);
            ranges.push_back({first, page.glyphs.size() - 1});
            y -= 12;
        }
        std::vector<geometry::RewriteLine> lines;
        for (auto [a, b] : ranges) lines.push_back(line_of(page.glyphs, a, b));
        EXPECT_EQ(is_centred_comma_block(lines), c.centred) << c.name;
    }
    // Empty input has no median and gives NaN.
    EXPECT_TRUE(std::isnan(median_line_centre({})));
    // Only x0 and x1 are set here, so each centre is (0 + x1) / 2.
    const std::vector<geometry::RewriteLine> three = {geometry::RewriteLine{{}, 0, 0, 10}, geometry::RewriteLine{{}, 0, 0, 30},
                                            geometry::RewriteLine{{}, 0, 0, 20}};
    EXPECT_FLOAT_EQ(median_line_centre(three), 10);  // centres 5, 15, 10: the middle
}

// A line from x 301 to 311 at size 10 on the area 0..612.
struct Centred {
    // The line is one glyph, 10 wide, at 301 + shift on baseline 500 with size 10. With no shift
    // its centre, 306, is the centre of the 0..612 area.
    PageGlyphs page;
    geometry::RewriteLine line;
    std::vector<const Glyph*> segment;

    explicit Centred(float shift = 0) {
        page.add("ab", 301 + shift, 500, 10, 10);
        page.glyphs[0].font_size = 10;
    }
    // seal must run after the last add: the line and the segment pointer are taken from
    // page.glyphs as it stands at that moment.
    void seal() {
        line = line_of(page.glyphs, 0, 0);
        segment = {&page.glyphs[0]};
    }
    // The whole page span is searched for neighbours, and the area defaults to 0..612.
    std::optional<CentredLineBox> box(float left = 0, float right = 612) {
        return find_centred_line_box(std::span<const Glyph>(page.glyphs), line, segment, 10, left, right);
    }
};

// With no neighbours the box stands equally in from both sides of 0..612 (612 − 544.68 = 67.32).
// Its depth falls back to 2.2 × size = 22, and an area only 199 wide gives no box.
TEST(CentredLineBoxes, InsetNeighboursAndDepth) {
    {
        Centred c;
        c.seal();
        const auto box = c.box();
        ASSERT_TRUE(box);
        EXPECT_FLOAT_EQ(box->left, 67.32f);
        EXPECT_FLOAT_EQ(box->right, 544.68f);
        EXPECT_FLOAT_EQ(box->depth, 22);  // nothing below: 2.2 × size
        EXPECT_FALSE(c.box(0, 199)) << "an area 199 wide";
        const auto wide = c.box(-194, 806);  // 1000 wide, same centre
        ASSERT_TRUE(wide);
        EXPECT_FLOAT_EQ(wide->left, -194 + 78);
    }
    {
        Centred c(30.01f);  // centre 3 × size + 0.01 off
        c.seal();
        EXPECT_FALSE(c.box());
    }
    {
        // Neighbour lines 1.2 × size above and below, spanning 50..560.
        Centred c;
        // x at 512 and y at 488 are each 12 = 1.2 × 10 from 500, so they widen the box to their
        // own edges: 50, and 550 + 10 = 560.
        c.page.add("x", 50, 512, 10, 10);
        c.page.add("y", 550, 488, 10, 10);
        c.seal();
        const auto box = c.box();
        ASSERT_TRUE(box);
        EXPECT_FLOAT_EQ(box->left, 50);
        EXPECT_FLOAT_EQ(box->right, 560);
    }
    {
        // A subscript 0.3 × size below and a line 2.7 × size away are no
        // neighbours; a line 14 below at size 10 gives the depth 3.5.
        Centred c;
        // 497 is 3 below 500 and 527 is 27 above, so neither widens the box; z at 486 is the line
        // below.
        c.page.add("x", 50, 497, 10, 10);
        c.page.add("y", 550, 527, 10, 10);
        c.page.add("z", 300, 486, 10, 10);
        c.seal();
        const auto box = c.box();
        ASSERT_TRUE(box);
        EXPECT_FLOAT_EQ(box->left, 67.32f);
        EXPECT_FLOAT_EQ(box->depth, 3.5f);
    }
}

TEST(CentredLineBoxes, InsetBoxOfADisplayHeading) {
    EXPECT_FALSE(centred_block_inset_box(2, 20, 0, 612, 200, 412));
    const auto box = centred_block_inset_box(3, 20, 0, 612, 200, 412);
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ(box->left, 67.32f);
    EXPECT_FLOAT_EQ(box->right, 544.68f);
    EXPECT_FALSE(centred_block_inset_box(3, 20, 0, 612, 230, 442)) << "centre 30 off";
    EXPECT_FALSE(centred_block_inset_box(3, 20, 0, 612, 35, 577)) << "35 from the edge";
    EXPECT_FALSE(centred_block_inset_box(3, 80, 0, 612, 100, 512)) << "block and 4 sizes do not fit";
}

// The excluded glyph a is skipped. The blank at 690 is not taken as the line, but its size 14 is
// reported, so the result is b's baseline 686 with font_size 14.
TEST(CentredLineBoxes, LineBelowSkipsBlankTextButCountsItsSize) {
    PageGlyphs page;
    page.add("a", 100, 700);
    page.add(" ", 100, 690, 14);  // blank: not the line, but its size counts
    page.add("b", 100, 686);      // the line below
    page.add("c", 100, 698, 30);  // within 0.35 × size of y: not below
    const std::vector<const Glyph*> excluded = {&page.glyphs[0]};
    const auto below = find_line_below(std::span<const Glyph>(page.glyphs), 0, excluded, 700, 10);
    ASSERT_TRUE(below);
    EXPECT_FLOAT_EQ(below->baseline, 686);
    EXPECT_FLOAT_EQ(below->font_size, 14);
    // From 686 nothing on the page lies lower, so no line is found.
    EXPECT_FALSE(find_line_below(std::span<const Glyph>(page.glyphs), 0, excluded, 686, 10));
}

}  // namespace
}  // namespace zvk::rewrite
