// Reading order and the cutting of glyphs into glyph lines and runs.
#include <gtest/gtest.h>

#include <cmath>

#include "segment/glyph_fixture.h"
#include "segment/glyph_lines.h"
#include "segment/segmentation.h"

namespace zvk {
namespace {

using test::GlyphSpec;
using test::run_texts;
using test::make_glyphs;

// A word of 5-unit-wide glyphs starting at x.
std::vector<GlyphSpec> word(const std::string& text, float x, float size = 10, float baseline = 700) {
    std::vector<GlyphSpec> specs;
    for (char c : text) {
        specs.push_back({std::string(1, c), x, x + 5, size, baseline});
        x += 5;
    }
    return specs;
}

std::vector<GlyphSpec> join(std::vector<std::vector<GlyphSpec>> parts) {
    std::vector<GlyphSpec> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(GroupGlyphLines, BreaksOfTheWalk) {
    struct Case {
        const char* name;
        std::vector<GlyphSpec> glyphs;
        std::vector<std::string> runs;
    } cases[] = {
        // Each glyph is one character here, so the second word starts with a
        // digit: a letter would need the wider gap of the next rows.
        {"words 0.5 w apart with a smaller second word split",
         join({word("abc", 100), word("2.5", 120, 8)}), {"abc", "2.5"}},
        {"words 0.5 w apart with a body-size second word stay",
         join({word("abc", 100), word("2.5", 120)}), {"abc2.5"}},
        {"a second word at 0.85 w, above 0.8 w, stays",
         join({word("abc", 100), word("2.5", 120, 8.5)}), {"abc2.5"}},
        {"a one-letter glyph after 0.5 w stays (needs 1.25 w)",
         join({word("abc", 100), word("x", 120, 8)}), {"abcx"}},
        {"a one-letter glyph after 1.3 w splits",
         join({word("abc", 100), word("x", 128, 8)}), {"abc", "x"}},
        {"a lower baseline by more than half the size ends the line",
         join({word("abc", 100), word("def", 100, 10, 694)}), {"abc", "def"}},
        {"a carriage return to the left edge with a moved baseline ends the line",
         join({word("abcdefgh", 100), word("ij", 100, 10, 699)}), {"abcdefgh", "ij"}},
        // The line's other part holds most glyphs and sets its baseline.
        {"a return to the left edge over half a size under the first glyph ends the line, though on the last's",
         join({word("abc", 100), word("uvwxyz", 140, 10, 695.4f), word("7", 95, 7, 694.9f)}), {"abc", "uvwxyz", "7"}},
        {"a return to the left edge under half a size under the first glyph stays",
         join({word("abc", 100), word("uvwxyz", 140, 10, 695.4f), word("7", 95, 7, 695.1f)}), {"7abc", "uvwxyz"}},
        // A link's number drawn in its own text object a few ten-thousandths
        // of a point over the line, the rest of the line after it: a sign
        // without text (which ends the walk's line) after the link must not
        // part the words before the link from it.
        {"words from a link on, a hair higher, stay after the words before it",
         join({word("ofTheorem", 100), word("1.Recall", 150, 10, 700.0003f), {{"", 195, 200, 10, 700.0003f}},
               word("that", 205, 10, 700.0003f)}),
         {"ofTheorem1.Recall", "that"}},
        {"a large initial and body text on its baseline stay one line",
         join({{{"T", 100, 125, 30, 700}}, word("he", 126)}), {"The"}},
        {"a large initial and body text 0.6 size lower split",
         join({{{"T", 100, 125, 30, 700}}, word("he", 126, 10, 694)}), {"T", "he"}},
    };
    for (const Case& c : cases) {
        std::vector<Glyph> glyphs = make_glyphs(c.glyphs);
        EXPECT_EQ(run_texts(group_glyph_lines(glyphs)), c.runs) << c.name;
    }
}

// A walk by baseline holds each glyph to the median baseline of the glyphs
// gathered before it. In a tight table a cell's two lines stand under 0.9 of
// a size apart, and the line of another column between them drags the median
// down: the cell's second line joined its first, and sorted by x the two read
// letter by letter in turn. Glyphs of text size stacked a line step apart are
// two lines; a script, an accent or an index that stands over or under a
// letter stays in its line.
TEST(GroupGlyphLines, GlyphsStackedALineStepApartAreTwoLines) {
    struct Case {
        const char* name;
        std::vector<GlyphSpec> glyphs;
        std::vector<std::string> runs;
    } cases[] = {
        // A cell's first line, the next cell's line 3.6 lower to its right,
        // a prose column's line on that baseline to the left, and the
        // cell's second line.
        {"a cell's second line 0.88 size under its first, another column between",
         join({word("tionmatrix", 300, 10, 700), word("tionunder", 400, 10, 696), word("implicitly", 100, 10, 695.9f),
               word("timation", 300, 10, 691.2f)}),
         {"implicitly", "tionmatrix", "tionunder", "timation"}},
        {"a cell's second line 0.85 size under its first",
         join({word("tionmatrix", 300, 10, 700), word("tionunder", 400, 10, 696.4f), word("implicitly", 100, 10, 696.3f),
               word("timation", 300, 10, 691.5f)}),
         {"implicitly", "tionmatrix", "tionunder", "timation"}},
        {"an exponent 0.35 size up over the end of its word stays",
         join({word("abc", 100), word("2", 114, 7, 703.5f), word("def", 125)}), {"abc2def"}},
        {"an index 0.2 size down under the end of its word stays",
         join({word("abc", 100), word("i", 114, 7, 698), word("def", 125)}), {"abcidef"}},
        {"a text-size accent 0.35 size over a letter stays",
         join({word("ab", 100), word("^", 106, 10, 703.5f), word("cdef", 110)}), {"ab^cdef"}},
        {"an exponent over an index on one letter stays",
         join({word("abc", 100), word("2", 114, 7, 703.5f), word("i", 114, 7, 698), word("def", 125)}), {"abc2idef"}},
    };
    for (const Case& c : cases) {
        std::vector<Glyph> glyphs = make_glyphs(c.glyphs);
        EXPECT_EQ(run_texts(group_glyph_lines(glyphs)), c.runs) << c.name;
    }
}

// Text shown twice at one place: a whole line drawn once (white, for an
// embossed look) and then again a twentieth of a point lower in its colour,
// or each glyph drawn twice in turn (fake bold). A sign without text (a
// ligature with no mapping) ends the walk's line in either drawing.
std::vector<GlyphSpec> drawn_twice_whole(const std::vector<std::vector<GlyphSpec>>& words) {
    std::vector<GlyphSpec> out;
    for (const float dy : {0.06f, 0.0f}) {
        for (const std::vector<GlyphSpec>& w : words) {
            for (GlyphSpec g : w) {
                g.baseline += dy;
                out.push_back(g);
            }
        }
    }
    return out;
}

std::vector<GlyphSpec> drawn_twice_in_turn(const std::vector<std::vector<GlyphSpec>>& words) {
    std::vector<GlyphSpec> out;
    for (const std::vector<GlyphSpec>& w : words) {
        for (const GlyphSpec& g : w) {
            out.push_back(g);
            out.push_back(g);
        }
    }
    return out;
}

TEST(GroupGlyphLines, TextDrawnTwiceAtOnePlaceIsCutAsOnce) {
    const std::vector<std::vector<GlyphSpec>> line = {word("the", 100), word("e", 120), {{"", 125, 135, 10, 700}},
                                                      word("ective", 135)};
    struct Case {
        const char* name;
        std::vector<GlyphSpec> glyphs;
        std::vector<std::string> runs;
    } cases[] = {
        // Each covered glyph goes right before the glyph drawn over it.
        {"a whole line drawn again a twentieth of a point lower", drawn_twice_whole(line), {"tthheeee", "eeccttiivvee"}},
        {"each glyph drawn twice in turn", drawn_twice_in_turn(line), {"tthheeee", "eeccttiivvee"}},
        {"drawn once", join(line), {"thee", "ective"}},
    };
    for (const Case& c : cases) {
        std::vector<Glyph> glyphs = make_glyphs(c.glyphs);
        EXPECT_EQ(run_texts(group_glyph_lines(glyphs)), c.runs) << c.name;
    }
}

// TeX draws a radical down from its origin, which stands between its own
// line and the one above; a big parenthesis the same way, from above its own
// line's baseline. Extraction gives such a glyph the box of its ink.
TEST(GroupGlyphLines, GlyphHangingBelowItsOriginJoinsTheLineItsInkStandsOn) {
    struct Case {
        const char* name;
        std::vector<GlyphSpec> glyphs;
        std::size_t sign;         // the index of the hanging glyph
        float ink_bottom, ink_top;  // its box; the usual one when bottom is NaN
        std::vector<std::string> runs;
    };
    std::vector<Case> cases = {
        {"a radical between two lines goes down to the line it marks",
         join({word("where", 307.4f, 10, 190.7f), {{"V", 307.4f, 315.7f, 10, 186.4f}}, word("dcons", 315.7f, 10, 178.7f)}),
         5, 176.8f, 186.8f, {"where", "Vdcons"}},
        {"so does one whose line starts further right",
         join({word("where", 307.4f, 10, 190.7f), {{"V", 330, 338.3f, 10, 186.4f}}, word("xy", 307.4f, 10, 178.7f),
               word("dcons", 338.3f, 10, 178.7f)}),
         5, 176.8f, 186.8f, {"where", "xy", "Vdcons"}},
        {"a big parenthesis whose ink spans its own line's baseline stays in it",
         join({word("abc", 100), {{"(", 115, 120, 10, 702}}, word("de", 120), word("xyz", 100, 10, 688)}), 3, 690.4f,
         702.4f, {"abc(de", "xyz"}},
        {"a sign with the usual box stays where its origin puts it",
         join({word("where", 307.4f, 10, 190.7f), {{"V", 307.4f, 315.7f, 10, 186.4f}}, word("dcons", 315.7f, 10, 178.7f)}),
         5, test::kNaN, test::kNaN, {"wVhere", "dcons"}},
        {"a hanging sign beside nothing of the line under it stays",
         join({word("where", 307.4f, 10, 190.7f), {{"V", 400, 408.3f, 10, 186.4f}}, word("dcons", 315.7f, 10, 178.7f)}),
         5, 176.8f, 186.8f, {"where", "V", "dcons"}},
    };
    // A sign whose ink spans more than eight lines marks none of them: it
    // stays with the line its origin puts it in, not the one its ink centres on.
    std::vector<GlyphSpec> stack = {{"V", 95, 100, 10, 697}};
    std::vector<std::string> stack_runs;
    for (int i = 0; i < 10; ++i) {
        const std::vector<GlyphSpec> line = word("ab", 100, 10, 700.0f - 12.0f * static_cast<float>(i));
        stack.insert(stack.end(), line.begin(), line.end());
        stack_runs.push_back(i == 0 ? "Vab" : "ab");
    }
    cases.push_back({"a sign spanning nine lines stays where its origin puts it", stack, 0, 580.0f, 695.0f, stack_runs});
    for (const Case& c : cases) {
        std::vector<Glyph> glyphs = make_glyphs(c.glyphs);
        Glyph& sign = glyphs[c.sign];
        if (std::isnan(c.ink_bottom)) {
            sign.bbox[1] = sign.matrix[5] - 2.0f;
            sign.bbox[3] = sign.matrix[5] + 8.0f;
        } else {
            sign.bbox[1] = c.ink_bottom;
            sign.bbox[3] = c.ink_top;
        }
        EXPECT_EQ(run_texts(group_glyph_lines(glyphs)), c.runs) << c.name;
    }
}

TEST(GroupGlyphLines, UnmappedAndEmptyGlyphsEndTheLineAndVanish) {
    std::vector<Glyph> glyphs = make_glyphs(word("abcdef", 100));
    glyphs[2].unmapped = true;
    glyphs[3].unicode.clear();
    EXPECT_EQ(run_texts(group_glyph_lines(glyphs)), (std::vector<std::string>{"ab", "ef"}));

    for (Glyph& g : glyphs) g.unmapped = true;
    EXPECT_TRUE(group_glyph_lines(glyphs).empty());
    EXPECT_TRUE(group_glyph_lines({}).empty());
}

// A sign of no width of its own drawn over its neighbour: TeX's negation
// slash laid over "=" before it or over an arrow after it, an accent drawn
// as a glyph of its own. One that maps to no text stays out of the line but
// no longer cuts it; one that maps to a combining mark reads after the
// glyph it shares its place with.
TEST(GroupGlyphLines, OverlaysOfNoWidthLeaveTheirLineWhole) {
    struct Case {
        const char* name;
        std::vector<GlyphSpec> glyphs;
        std::vector<std::size_t> unmapped;
        std::vector<std::string> runs;
    } cases[] = {
        {"an unmapped slash drawn first at the origin of its =",
         join({word("if", 100), word("a", 113), {{"", 121, 121, 10, 700}, {"=", 121, 128, 10, 700}}, word("b", 131),
               word("then", 139)}),
         {3}, {"ifa=bthen"}},
        {"an unmapped slash drawn after an arrow, over its middle",
         join({word("but", 100), word("P", 118), {{"\u2192", 124, 135, 10, 700}, {"", 128, 128, 10, 700}}, word("Q", 138),
               word("then", 146)}),
         {5}, {"butP\u2192Qthen"}},
        {"an unmapped accent of no width over a letter inside a word",
         join({word("nai", 100), {{"", 112, 112, 10, 700}}, word("ve", 115)}), {3}, {"naive"}},
        {"an unmapped sign of a width of its own still ends the line",
         join({word("if", 100), word("a", 113), {{"", 121, 127, 10, 700}}, word("b", 130)}), {3}, {"ifa", "b"}},
        {"a combining slash drawn first at the origin of its = reads after it",
         join({word("if", 100), word("a", 113), {{"\u0338", 121, 121, 10, 700}, {"=", 121, 128, 10, 700}}, word("b", 131)}),
         {}, {"ifa=\u0338b"}},
        {"a combining hat drawn first over its letter reads after it",
         join({word("the", 100), {{"\u0302", 116, 116, 10, 700}}, word("x", 116), word("is", 124)}), {}, {"thex\u0302is"}},
    };
    for (const Case& c : cases) {
        std::vector<Glyph> glyphs = make_glyphs(c.glyphs);
        for (const std::size_t i : c.unmapped) glyphs[i].unmapped = true;
        EXPECT_EQ(run_texts(group_glyph_lines(glyphs)), c.runs) << c.name;
    }
}

TEST(GroupGlyphLines, ReadingOrderSortsPagesBaselinesAndX) {
    // Extraction order: page 1 first, then two lines of page 0 bottom-up,
    // each line right to left.
    std::vector<Glyph> glyphs;
    glyphs.push_back(test::make_glyph({"z", 100, 105, 10, 700}, 0, 1));
    glyphs.push_back(test::make_glyph({"d", 105, 110, 10, 600}, 1, 0));
    glyphs.push_back(test::make_glyph({"c", 100, 105, 10, 600}, 2, 0));
    glyphs.push_back(test::make_glyph({"b", 105, 110, 10, 700}, 3, 0));
    glyphs.push_back(test::make_glyph({"a", 100, 105, 10, 700}, 4, 0));
    EXPECT_EQ(run_texts(group_glyph_lines(glyphs)), (std::vector<std::string>{"ab", "cd", "z"}));
}

TEST(GroupGlyphLines, ALineAtTheCeilingEndsAndEveryGlyphStays) {
    std::vector<GlyphSpec> specs;
    for (std::size_t i = 0; i < kMaxGlyphLineGlyphs + 10; ++i) {
        float x = 0.5f * static_cast<float>(i);
        specs.push_back({"a", x, x + 0.5f, 10, 700});
    }
    std::vector<Glyph> glyphs = make_glyphs(specs);
    std::vector<GlyphRun> runs = group_glyph_lines(glyphs);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].size(), kMaxGlyphLineGlyphs);
    EXPECT_EQ(runs[1].size(), 10u);
}

// One row of a two-column page set as the journal in the corpus sets it
// (ephaptic-coupling.pdf): size 9, letters 4.5 wide, every word space a
// space glyph 2.04 wide, the left column's text ending at 291.41 and the
// right column's starting at 302.67, a gutter of 11.26 between the letters.
struct GutterRow {
    bool trailing_space = false;  // the left column ends in a space glyph
    bool hole = false;            // a gap of 6.65 inside the right column
    bool margin_glyph = false;    // a turned glyph in the left margin
};

constexpr float kGutterBaseline = 493.90f;

// The words of one column from x: five letters of `letter` and a space glyph
// each, the last word without its space.
std::vector<GlyphSpec> column_words(char letter, float x, int words) {
    std::vector<GlyphSpec> specs;
    for (int w = 0; w < words; ++w) {
        if (w > 0) {
            specs.push_back({" ", x, x + 2.04f, 9, kGutterBaseline});
            x += 2.04f;
        }
        for (int i = 0; i < 5; ++i) {
            specs.push_back({std::string(1, letter), x, x + 4.5f, 9, kGutterBaseline});
            x += 4.5f;
        }
    }
    return specs;
}

std::vector<Glyph> gutter_row(const GutterRow& row) {
    constexpr int kWords = 10;
    const float left_width = kWords * 5 * 4.5f + (kWords - 1) * 2.04f;
    std::vector<GlyphSpec> specs = column_words('l', 291.41f - left_width, kWords);
    if (row.trailing_space) specs.push_back({" ", 291.41f, 293.45f, 9, kGutterBaseline});
    std::vector<GlyphSpec> right = column_words('r', 302.67f, kWords);
    if (row.hole) {
        // Where a raised exponent went to a line of its own.
        for (std::size_t i = right.size() - 5; i < right.size(); ++i) {
            right[i].x0 += 6.65f;
            right[i].x1 += 6.65f;
        }
    }
    specs.insert(specs.end(), right.begin(), right.end());
    std::vector<Glyph> glyphs = make_glyphs(specs);
    if (row.margin_glyph) {
        // One letter of a copyright line set upwards in the left margin: its
        // baseline (the origin's y) lies 1.84 above the row's.
        Glyph g = test::make_glyph({"e", 0, 0, 9.15f, 0}, static_cast<std::uint32_t>(glyphs.size()));
        g.matrix = {0, 9.15f, -9.15f, 0, 23.65f, 495.74f};
        g.bbox = {16.34f, 495.74f, 25.48f, 500.83f};
        glyphs.push_back(g);
    }
    return glyphs;
}

// Rows of two columns on one baseline form one glyph line; whether its runs
// keep the columns apart depends on the gap rules alone. A space glyph at the
// end of the left column counts in the gutter (gaps are measured between
// neighbouring glyphs' boxes, blank or not), and a turned glyph in the margin
// takes part in the line until it is skipped later, after the runs are cut.
TEST(GroupGlyphLines, TwoColumnsOnOneBaseline) {
    const std::string left = run_texts({test::refs(make_glyphs(column_words('l', 0, 10)))})[0];
    const std::string right = run_texts({test::refs(make_glyphs(column_words('r', 0, 10)))})[0];
    struct Case {
        const char* name;
        GutterRow row;
        std::vector<std::string> runs;
    } cases[] = {
        {"a gutter of 11.26 exceeds T = 1.25 × 9 = 11.25: cut", {}, {left, right}},
        {"a trailing space glyph narrows it to 9.22, still the widest gap (the first wide-row rule): cut",
         {.trailing_space = true}, {left + " ", right}},
        {"with a gap of 6.65 elsewhere too, 9.22 is below 1.45 × 6.65 and 1.15 × 9: one run",
         {.trailing_space = true, .hole = true}, {left + " " + right}},
        {"a margin glyph of size 9.15 raises T to 11.44; 11.26 is still at least 1.15 × 9.15 (the second rule): cut",
         {.margin_glyph = true}, {"e", left, right}},
        {"a margin glyph and a trailing space: the margin gap of 17.04 is the widest and 9.22 below 1.15 × 9.15: "
         "one run beside the margin glyph",
         {.trailing_space = true, .margin_glyph = true}, {"e", left + " " + right}},
    };
    for (const Case& c : cases) {
        std::vector<Glyph> glyphs = gutter_row(c.row);
        EXPECT_EQ(run_texts(group_glyph_lines(glyphs)), c.runs) << c.name;
    }
}

// A two-column page with a gutter of 24 at size 9 (letters 4.5 wide that
// touch, word spaces as gaps): the gap is no wider than T0 = 24, so a row
// whose right column holds only a short word ("pass.", the last word of a
// paragraph) stays one run by the line's own rules. The gutter that the
// full rows show cuts it too, below the rows that make the gutter and above
// them.
TEST(GroupGlyphLines, AShortWordBesideTheGutterHeadsItsOwnColumn) {
    std::vector<GlyphSpec> specs;
    std::vector<std::string> expected;
    auto words = [&specs](char letter, float x, int count, float baseline) {
        std::string text;
        for (int w = 0; w < count; ++w) {
            for (int i = 0; i < 5; ++i) {
                specs.push_back({std::string(1, letter), x, x + 4.5f, 9, baseline});
                text += letter;
                x += 4.5f;
            }
            x += 2.5f;
        }
        return text;
    };
    for (int row = 0; row < 6; ++row) {
        const float baseline = 500.0f - 11.0f * static_cast<float>(row);
        // Seven words of 22.5 and six gaps of 2.5: 172.5 wide, ending at 294.
        expected.push_back(words('l', 121.5f, 7, baseline));
        const bool short_right = row == 0 || row == 5;
        expected.push_back(words('r', 318, short_right ? 1 : 7, baseline));
    }
    const std::vector<Glyph> glyphs = make_glyphs(specs);
    EXPECT_EQ(run_texts(group_glyph_lines(glyphs)), expected);
}

// Pages of 8-point text in two columns 11 units apart, set as journals set
// them: letters 4 wide that touch, word spaces as gaps (no space glyphs),
// the left column's ink ending at 291 followed by a space glyph 2 wide and the
// right column's starting at 302, loose word spaces of 6.5 on every line.
// Each row alone keeps both columns in one run: its gutter gap of 9 (measured
// from the space glyph) lies below T = 1.25 × 8 and below 1.45 × 6.5.
struct ColumnRow {
    bool left = true;        // the left column has a line on this baseline
    bool right = true;       // and so has the right one
    bool across = false;     // one line runs across both columns instead
    bool spaced = false;     // space glyphs fill the gutter, as in code
    bool bullet = false;     // a bullet glyph alone stands left of the gap
    float wide_gap_x = 0;    // a single column: a word space of 9 near this x
    bool symbol = false;     // the right column holds one short word (a symbol
                             // of a list whose meaning stands on another baseline)
    bool number = false;     // the right column holds a bare number (a contents
                             // page's entry and its page number)
    float left_end = 291;    // where the left column's ink ends
    float baseline = 0;
};

constexpr float kColumnSize = 8.0f;
constexpr float kColumnLetter = 4.0f;

// Words of four letters from x with the given gaps between them.
void add_column_words(std::vector<GlyphSpec>& specs, char letter, float x, const std::vector<float>& gaps,
                      float baseline) {
    for (std::size_t w = 0; w <= gaps.size(); ++w) {
        for (int i = 0; i < 4; ++i) {
            specs.push_back({std::string(1, letter), x, x + kColumnLetter, kColumnSize, baseline});
            x += kColumnLetter;
        }
        if (w < gaps.size()) x += gaps[w];
    }
}

float words_width(const std::vector<float>& gaps) {
    float width = 4 * kColumnLetter * static_cast<float>(gaps.size() + 1);
    for (float g : gaps) width += g;
    return width;
}

// The glyphs of the rows and the runs each row should give, in order.
std::pair<std::vector<Glyph>, std::vector<std::string>> column_page(const std::vector<ColumnRow>& rows) {
    const std::vector<float> left_gaps = {2.5f, 3, 2.5f, 6.5f, 3, 2.5f, 3, 2.5f, 3, 2.5f, 3, 2.5f};
    const std::vector<float> right_gaps = {3, 2.5f, 3, 2.5f, 3, 6.5f, 2.5f, 3, 2.5f, 3, 2.5f, 3};
    std::vector<GlyphSpec> specs;
    std::vector<std::string> runs;
    auto text_from = [&specs](std::size_t start) {
        std::string text;
        for (std::size_t i = start; i < specs.size(); ++i) text += specs[i].text;
        return text;
    };
    for (const ColumnRow& row : rows) {
        if (row.wide_gap_x > 0 || row.across) {
            // One justified line from 40 to about 553: word spaces of 3 and
            // (every third) 6.5, one of 9 near wide_gap_x (none on a line
            // across the columns).
            std::vector<float> gaps;
            float x = 40;
            while (x < 530) {
                const bool wide = row.wide_gap_x > 0 && x + 16 < row.wide_gap_x + 19 && x + 16 >= row.wide_gap_x;
                gaps.push_back(wide ? 9.0f : gaps.size() % 3 == 2 ? 6.5f : 3.0f);
                x += 16 + gaps.back();
            }
            std::size_t start = specs.size();
            add_column_words(specs, 'w', 40, gaps, row.baseline);
            runs.push_back(text_from(start));
            continue;
        }
        std::string left;
        if (row.left) {
            std::size_t start = specs.size();
            if (row.bullet) {
                specs.push_back({"o", 287, 291, kColumnSize, row.baseline});
            } else {
                add_column_words(specs, 'l', row.left_end - words_width(left_gaps), left_gaps, row.baseline);
            }
            specs.push_back({" ", row.left_end, row.left_end + 2, kColumnSize, row.baseline});
            for (float x = 293; row.spaced && x < 301; x += 2) specs.push_back({" ", x, x + 2, kColumnSize, row.baseline});
            left = text_from(start);
        }
        std::string right;
        if (row.right) {
            std::size_t start = specs.size();
            if (row.number) {
                for (int i = 0; i < 3; ++i) {
                    const float x = 302 + kColumnLetter * static_cast<float>(i);
                    specs.push_back({std::string(1, static_cast<char>('1' + i)), x, x + kColumnLetter, kColumnSize,
                                     row.baseline});
                }
            } else {
                add_column_words(specs, 'r', 302, row.symbol ? std::vector<float>{} : right_gaps, row.baseline);
            }
            right = text_from(start);
        }
        if (!left.empty()) runs.push_back(left);
        if (!right.empty()) runs.push_back(right);
    }
    return {make_glyphs(specs), runs};
}

// Expected runs when the rows stay whole: a row's runs joined.
std::vector<std::string> joined_rows(const std::vector<ColumnRow>& rows, const std::vector<std::string>& split) {
    std::vector<std::string> out;
    std::size_t k = 0;
    for (const ColumnRow& row : rows) {
        const bool two = row.left && row.right && !row.across && row.wide_gap_x <= 0;
        out.push_back(two ? split[k] + split[k + 1] : split[k]);
        k += two ? 2 : 1;
    }
    return out;
}

TEST(GroupGlyphLines, NarrowGuttersRecurringOnLinesAreColumnGaps) {
    // Baselines from 500 down, 11 apart as in the text unless said otherwise.
    auto rows_at = [](std::vector<ColumnRow> rows, float spacing = 11) {
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i].baseline = 500 - spacing * static_cast<float>(i);
        return rows;
    };
    struct Case {
        const char* name;
        std::vector<ColumnRow> rows;
        bool columns_apart;  // each two-column row is cut at the gutter
    } cases[] = {
        {"four rows with the gutter at the same x: every row cut", rows_at({{}, {}, {}, {}}), true},
        {"three rows are enough", rows_at({{}, {}, {}}), true},
        {"two rows are not: a gap on two lines may be chance", rows_at({{}, {}}), false},
        {"a row with the right column alone (a heading's or paragraph's gap on the left) is passed over",
         rows_at({{}, {}, {.left = false}, {}}), true},
        {"a line across the gutter between pairs of rows ends the chain",
         rows_at({{}, {}, {.across = true}, {}, {}}), false},
        {"columns set apart by rows of space glyphs (code aligned with spaces) are not cut",
         rows_at({{.spaced = true}, {.spaced = true}, {.spaced = true}, {.spaced = true}}), false},
        {"bullets with their items' text at the same distance are no column",
         rows_at({{.bullet = true}, {.bullet = true}, {.bullet = true}}), false},
        {"rows far apart (3.5 sizes) are not one column", rows_at({{}, {}, {}}, 3.5f * kColumnSize), false},
        // The columns' lines on baselines of their own, as two sizes set them,
        // but for one row where both meet and form one line: the other lines
        // end and begin at the gap's edges.
        {"columns on their own baselines meeting on one row: that row cut",
         {{.left = false, .baseline = 505}, {.right = false, .baseline = 500}, {.left = false, .baseline = 494},
          {.right = false, .baseline = 489}, {.baseline = 478}, {.left = false, .baseline = 470},
          {.right = false, .baseline = 467}, {.left = false, .baseline = 459}, {.right = false, .baseline = 456}},
         true},
        {"one edge alone (the right column's lines run across the gap) is no column",
         {{.across = true, .baseline = 505}, {.right = false, .baseline = 500}, {.across = true, .baseline = 494},
          {.right = false, .baseline = 489}, {.baseline = 478}, {.across = true, .baseline = 470},
          {.right = false, .baseline = 467}},
         false},
        // The same, the columns 5 units apart (under a size, as a gutter of
        // 10 points between columns of 11-point text): the gap is no wider
        // than the stretched word spaces of a loose line, but the lines
        // around it still end and begin at its edges.
        {"columns a narrow gutter apart meeting on one row: that row cut",
         {{.left = false, .left_end = 297, .baseline = 505}, {.right = false, .left_end = 297, .baseline = 500},
          {.left = false, .left_end = 297, .baseline = 494}, {.right = false, .left_end = 297, .baseline = 489},
          {.left_end = 297, .baseline = 478}, {.left = false, .left_end = 297, .baseline = 470},
          {.right = false, .left_end = 297, .baseline = 467}},
         true},
        // A row-like line across the gutter: the left column's line meets a
        // short cell on the right (a table's row number) on one baseline.
        // The right side is no column's text, but the lines around end level
        // with the gap's left edge and start level with its right one.
        {"a column's line meeting a short cell beside the column's edges: that row cut",
         {{.left = false, .baseline = 505}, {.right = false, .baseline = 500}, {.left = false, .baseline = 494},
          {.right = false, .baseline = 489}, {.symbol = true, .baseline = 478}, {.left = false, .baseline = 470},
          {.right = false, .baseline = 467}},
         true},
        // A list item in the right column: its label alone left of the gap,
        // its lines level after it, the left column's lines ending short of
        // the label. One edge only: the label stays with its item.
        {"a list item's label beside its lines, the other column ending apart, stays on its line",
         {{.left = false, .baseline = 505}, {.right = false, .left_end = 280, .baseline = 500},
          {.left = false, .baseline = 494}, {.right = false, .left_end = 280, .baseline = 489},
          {.bullet = true, .baseline = 478}, {.left = false, .baseline = 470},
          {.right = false, .left_end = 280, .baseline = 467}},
         false},
        {"a short cell whose gap a nearby line runs across stays on its line",
         {{.left = false, .baseline = 505}, {.right = false, .baseline = 500}, {.left = false, .baseline = 494},
          {.across = true, .baseline = 489}, {.symbol = true, .baseline = 478}, {.left = false, .baseline = 470},
          {.right = false, .baseline = 467}},
         false},
        {"a short cell with the column's edge on one line alone stays on its line",
         {{.left = false, .baseline = 505}, {.left = false, .baseline = 494}, {.symbol = true, .baseline = 478},
          {.left = false, .baseline = 470}, {.right = false, .baseline = 467}},
         false},
        // An equation number at the left column's edge meets a line of the
        // right column on one baseline. Displayed formulas around it end
        // short of the edge, so the left column's edge shows only on lines
        // farther off (another equation number, a line of text): the right
        // column's edge near it shows the gutter, and the short side need
        // only be found level with it along the clear strip.
        {"an equation number beside the other column, its kin a formula away: that row cut",
         {{.right = false, .baseline = 540}, {.left = false, .baseline = 530},
          {.right = false, .left_end = 250, .baseline = 522}, {.left = false, .baseline = 518},
          {.bullet = true, .baseline = 507}, {.left = false, .baseline = 496},
          {.right = false, .left_end = 250, .baseline = 492}, {.left = false, .baseline = 485},
          {.right = false, .bullet = true, .baseline = 478}},
         true},
        // The same where the lines near it meet the right column on their
        // baselines (a word or a formula of the left column ending short,
        // then the right column's line): their gaps hold the strip and end
        // level with its right edge.
        {"an equation number among rows that meet the other column: that row cut",
         {{.right = false, .baseline = 545}, {.left_end = 250, .baseline = 533}, {.bullet = true, .baseline = 518},
          {.left_end = 250, .baseline = 505}, {.right = false, .bullet = true, .baseline = 490}},
         true},
        // A table's row number after the left column's line on one
        // baseline, the other row numbers a cell of several lines away.
        {"a table's row number beside the column, the other numbers a cell away: that row cut",
         {{.left = false, .symbol = true, .baseline = 545}, {.right = false, .baseline = 530},
          {.right = false, .baseline = 519}, {.symbol = true, .baseline = 508}, {.right = false, .baseline = 497},
          {.right = false, .baseline = 486}, {.left = false, .symbol = true, .baseline = 475}},
         true},
        {"an equation number whose far kin end apart from it stays on its line",
         {{.right = false, .left_end = 280, .baseline = 540}, {.left = false, .baseline = 530},
          {.right = false, .left_end = 250, .baseline = 522}, {.left = false, .baseline = 518},
          {.bullet = true, .baseline = 507}, {.left = false, .baseline = 496},
          {.right = false, .left_end = 250, .baseline = 492}, {.left = false, .baseline = 485},
          {.right = false, .left_end = 280, .baseline = 478}},
         false},
        {"a line across the strip ends the walk to an equation number's far kin",
         {{.right = false, .baseline = 540}, {.across = true, .baseline = 533},
          {.right = false, .left_end = 250, .baseline = 522}, {.left = false, .baseline = 518},
          {.bullet = true, .baseline = 507}, {.left = false, .baseline = 496},
          {.right = false, .left_end = 250, .baseline = 492}, {.left = false, .baseline = 485},
          {.across = true, .baseline = 478}, {.right = false, .bullet = true, .baseline = 470}},
         false},
        {"far kin do not stand in for the column side's edges near the gap",
         {{.right = false, .baseline = 540}, {.right = false, .left_end = 250, .baseline = 522},
          {.bullet = true, .baseline = 507}, {.right = false, .left_end = 250, .baseline = 492},
          {.right = false, .bullet = true, .baseline = 478}, {.left = false, .baseline = 465},
          {.left = false, .baseline = 455}},
         false},
        {"column lines meeting a row more than 3 sizes away are too far to show its edges",
         {{.left = false, .baseline = 535}, {.right = false, .baseline = 530}, {.left = false, .baseline = 524},
          {.right = false, .baseline = 519}, {.baseline = 478}},
         false},
        // A justified column beside a list of symbols, each symbol on the
        // column's baseline and its meaning on a baseline of its own: the
        // text after the gap is one short word, but the column's lines end
        // at one x on every row.
        {"a justified column beside short words on three rows: every row cut",
         rows_at({{.symbol = true}, {.symbol = true}, {.symbol = true}}), true},
        {"a column beside short words on two rows, a right-column line between: both cut",
         rows_at({{.symbol = true}, {.left = false}, {.symbol = true}, {.symbol = true}}), true},
        {"short words after lines that end at their own x (equation numbers after formulas) stay on their lines",
         rows_at({{.symbol = true, .left_end = 291}, {.symbol = true, .left_end = 286},
                  {.symbol = true, .left_end = 281}}),
         false},
        {"entries set to one width with their page numbers stay on their lines",
         rows_at({{.number = true}, {.number = true}, {.number = true}}), false},
        {"a justified column whose 9-unit word spaces fall elsewhere on every line stays whole",
         rows_at({{.wide_gap_x = 120}, {.wide_gap_x = 300}, {.wide_gap_x = 200}, {.wide_gap_x = 420},
                  {.wide_gap_x = 160}, {.wide_gap_x = 360}}),
         false},
    };
    for (const Case& c : cases) {
        auto [glyphs, split] = column_page(c.rows);
        const std::vector<std::string> expected = c.columns_apart ? split : joined_rows(c.rows, split);
        EXPECT_EQ(run_texts(group_glyph_lines(glyphs)), expected) << c.name;
    }
}

// Reference numbers set as a superscript (ephaptic-coupling.pdf, "synaptic
// input^16,18,21,22, as" at the foot of its left column) have a baseline of
// their own, so the walk sets them apart and leaves a hole in their line.
// Four two-column rows give the gutter; on a fifth row a script of five
// glyphs of size 5.5 stands after the left column's words and ", as" follows
// it up to the column's edge. Where the script sits in a hole of the line it
// goes back into it, and the row is cut at the gutter alone; at the end of
// the column it leaves no hole and stays a line of its own. A justified
// line may stretch the space after the script to most of a size. A list
// set with word spaces ("25 28\u201331", journal-elsevier.pdf page 3) is one
// script: each of its numbers alone touches only one side of the hole.
TEST(GroupGlyphLines, ScriptsInsideALineFillTheHoleTheyLeft) {
    struct Case {
        const char* name;
        float rise;       // of the script's baseline over the row's
        bool tail;        // ", as" follows the script in the left column
        float space = 0;  // between the script and ", as", in sizes
        float word_space = 0;  // inside the list, after its second glyph, in script sizes
        std::vector<const char*> script = {"1", ",", "2", "\u2013", "3"};
    } cases[] = {
        {"a raised reference list inside the line", 3.5f, true},
        {"a lowered index inside the line", -2.0f, true},
        {"a raised reference list at the column's end", 3.5f, false},
        {"a raised reference list before a stretched space", 3.5f, true, 0.85f},
        {"a raised reference list with a word space inside the line", 3.5f, true, 0, 0.62f,
         {"2", "5", "2", "8", "\u2013", "3", "1"}},
        {"a raised reference list with a wide word space inside the line", 3.5f, true, 0, 0.95f,
         {"2", "5", "2", "8", "\u2013", "3", "1"}},
    };
    for (const Case& c : cases) {
        std::vector<ColumnRow> rows(4);
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i].baseline = 500 - 11 * static_cast<float>(i);
        auto [top, expected] = column_page(rows);
        std::vector<GlyphSpec> specs;
        for (const Glyph& g : top) specs.push_back({g.unicode, g.bbox[0], g.bbox[2], g.font_size, g.matrix[5]});
        const float baseline = 456;
        const std::size_t left_start = specs.size();
        const std::vector<float> gaps = {2.5f, 3, 2.5f, 6.5f, 3, 2.5f, 3, 2.5f, 3, 2.5f};
        const float tail_width = c.tail ? 14 + c.space * kColumnSize + c.word_space * 5.5f : 0;
        float x = 291 - tail_width - 2.5f * static_cast<float>(c.script.size()) - words_width(gaps);
        add_column_words(specs, 'l', x, gaps, baseline);
        x += words_width(gaps);
        int k = 0;
        for (const char* t : c.script) {
            if (k++ == 2) x += c.word_space * 5.5f;
            specs.push_back({t, x, x + 2.5f, 5.5f, baseline + c.rise});
            x += 2.5f;
        }
        x += c.space * kColumnSize;
        if (c.tail) {
            for (const char* t : {",", " ", "a", "s"}) {
                const float w = t[0] == ' ' ? 2.0f : 4.0f;
                specs.push_back({t, x, x + w, kColumnSize, baseline});
                x += w;
            }
        }
        if (c.tail) specs.push_back({" ", 291, 293, kColumnSize, baseline});
        std::string left;
        for (std::size_t i = left_start; i < specs.size(); ++i) left += specs[i].text;
        const std::size_t right_start = specs.size();
        add_column_words(specs, 'r', 302, {3, 2.5f, 3, 2.5f, 3, 6.5f, 2.5f, 3, 2.5f, 3, 2.5f, 3}, baseline);
        std::string right;
        for (std::size_t i = right_start; i < specs.size(); ++i) right += specs[i].text;
        if (c.tail) {
            expected.push_back(left);
        } else {
            expected.push_back("1,2\u20133");
            std::string words = left;
            words.erase(words.find('1'), std::string("1,2\u20133").size());
            expected.push_back(words);
        }
        expected.push_back(right);
        std::vector<Glyph> glyphs = make_glyphs(specs);
        EXPECT_EQ(run_texts(group_glyph_lines(glyphs)), expected) << c.name;
    }
}

// A note mark set after a word of a justified line at size 12 whose word
// spaces are stretched to 7.9 ("model⁶ [30] is a spherically ...",
// 0807.3577.pdf page 5): raised by 4.4, the walk sets it on a line of its
// own, and only later passes give it back to its word. The space after the
// word starts where the mark ends: two word spaces there (16) keep the line
// one run; 2.4 of them cut it, and so does the same 20.3 from the word with
// no mark in it.
TEST(GroupGlyphLines, ANoteMarkSetApartNarrowsTheSpaceAfterItsWord) {
    struct Case {
        const char* name;
        bool mark;
        float after;  // from the mark's right edge (or where it would end) to "[30]"
        bool one_run;
    } cases[] = {
        {"two word spaces after the mark", true, 16.0f, true},
        {"2.4 word spaces after the mark", true, 19.0f, false},
        {"no mark: 20.3 after the word", false, 16.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GlyphSpec> specs;
        float x = 60;
        const auto words = [&](std::initializer_list<const char*> list) {
            for (const char* w : list) {
                for (const char* ch = w; *ch != 0; ++ch) {
                    specs.push_back({std::string(1, *ch), x, x + 6, 12, 700});
                    x += 6;
                }
                x += 7.9f;
            }
            x -= 7.9f;
        };
        words({"The", "tolman", "model"});
        if (c.mark) specs.push_back({"6", x, x + 4.3f, 8, 704.4f});
        x += 4.3f + c.after;
        words({"[30]", "is", "a", "spherically", "symmetric,", "pressure", "free", "and"});
        const std::vector<Glyph> glyphs = make_glyphs(specs);
        std::size_t runs_with_words = 0;
        for (const std::string& run : run_texts(group_glyph_lines(glyphs))) {
            if (run.find("model") != std::string::npos || run.find("[30]") != std::string::npos) ++runs_with_words;
        }
        EXPECT_EQ(runs_with_words, c.one_run ? 1u : 2u) << testing::PrintToString(run_texts(group_glyph_lines(glyphs)));
    }
}

// An inline fraction under a line of text, as TeX sets a/(d1 d2) with a
// squared numerator: the numerator's exponent (size 5, its left edge on the
// alpha's right edge) stands 6.15 under the line above, over a hole between
// two of its words, and 2.05 under the right column's line, within the
// walk's reach of it (that column's line holds more glyphs than the left
// one's and so sets the baseline of the walk that carries both). It is the
// alpha's exponent and goes with the formula into the line below; the line
// above reads as it was set. An index that touches a glyph of the line above
// it is a script of stays there.
TEST(GroupGlyphLines, AScriptGoesWithTheGlyphItIsSetAgainst) {
    auto text = [](std::vector<GlyphSpec>& specs, const std::string& t, float x, float baseline) {
        for (char c : t) {
            specs.push_back({std::string(1, c), x, x + 5, 9.963f, baseline});
            x += 5;
        }
    };
    struct Case {
        const char* name;
        bool right_column;   // a column at x 307 whose baselines lie 4.1 under the left one's
        float above_rise;    // of a second "2" set right after the line above's comma
        std::vector<std::string> runs;
    } cases[] = {
        {"a numerator's exponent on the baseline of the right column's line", true, 0,
         {"ofTheorem1,nomethod", "thedualnormofthecolumnwise", "accuracythandα12ds2,eveninthe", "Corollaryanalternative"}},
        {"an index of the line above set after its comma stays there", false, -5.0f,
         {"ofTheorem1,2nomethod", "accuracythandα12ds2,eveninthe"}},
    };
    for (const Case& c : cases) {
        std::vector<GlyphSpec> specs;
        text(specs, "ofTheorem1,", 161.591f, 184.599f);  // the comma ends at 216.591
        text(specs, "nomethod", 221.643f, 184.599f);
        if (c.above_rise != 0) specs.push_back({"2", 216.6f, 219.99f, 4.981f, 184.599f + c.above_rise});
        if (c.right_column) {
            text(specs, "thedualnormofthecolumnwise", 307.4f, 180.5f);
            text(specs, "Corollaryanalternative", 307.4f, 168.5f);
        }
        const std::vector<GlyphSpec> fraction = {
            {"\u03b1", 215.262f, 220.437f, 6.974f, 175.446f}, {"2", 220.437f, 223.824f, 4.981f, 178.452f},
            {"s", 224.334f, 228.093f, 6.974f, 175.446f},      {"d", 213.642f, 217.784f, 6.974f, 168.084f},
            {"1", 217.791f, 221.178f, 4.981f, 167.085f},      {"d", 221.679f, 225.821f, 6.974f, 168.084f},
            {"2", 225.828f, 229.215f, 4.981f, 167.085f},
        };
        specs.insert(specs.end(), fraction.begin(), fraction.end());
        text(specs, "accuracythan", 147.799f, 171.522f);  // "than" ends at 207.799
        text(specs, ",eveninthe", 230.913f, 171.522f);
        std::vector<Glyph> glyphs = make_glyphs(specs);
        // Boxes from the descender to the ascender, as extraction gives them.
        for (Glyph& g : glyphs) {
            g.bbox[1] = g.matrix[5] - 0.2f * g.font_size;
            g.bbox[3] = g.matrix[5] + 0.8f * g.font_size;
        }
        EXPECT_EQ(run_texts(group_glyph_lines(glyphs)), c.runs) << c.name;
    }
}

// A big delimiter maps to no text and so stands in no line; TeX raises its
// exponent with its height, 1.18 sizes over the formula's baseline, where the
// walk makes a line of it (alone, or with the point after the formula). It
// goes to the line of the glyph the delimiter closes on (here the c of the
// denominator), and so into that line's segment, not one of its own. An
// exponent set over a text bracket of the usual box is left as it was.
TEST(GroupGlyphLines, AnExponentOfABigDelimiterGoesToItsLine) {
    const auto glyph = [](const std::string& t, float x0, float x1, float size, float y) {
        return GlyphSpec{t, x0, x1, size, y};
    };
    struct Case {
        const char* name;
        std::string exponent;
        bool tall;  // the brackets drawn down from their origin, their ink 2.4 sizes high
        std::vector<std::string> runs;
        // The denominator set as one run, its letters with an index between
        // them, rather than κ a space apart from c².
        bool whole_denominator = false;
    } cases[] = {
        {"three glyphs over the closing bracket, with the point after it", "1/3", true,
         {"x", "M", "R(t,r)=", ".", "κ", "c21/3"}},
        {"one glyph alone over the closing bracket", "2", true, {"x", "M", "R(t,r)=", ".", "κc22"}},
        {"over a bracket of the usual box", "2", false, {"x", "2", "M", "R(t,r)=", ".", "κc2"}},
        // The bracket maps to no text: the gap it leaves between c² and the
        // exponent is no cut into runs, or the exponent would be a line of
        // its own beside its formula.
        {"three glyphs over the bracket closing a denominator of one run", "1/3", true,
         {"x", "M", "R(t,r)=", ".", "κρLSc21/3"}, true},
    };
    for (const Case& c : cases) {
        std::vector<GlyphSpec> specs = {glyph("x", 81.8f, 88.0f, 11.96f, 417.4f)};
        float x = 153.6f;
        for (const char* t : {"R", "(", "t", ",", "r", ")", "="}) {
            specs.push_back(glyph(t, x, x + 6.0f, 11.96f, 388.26f));
            x += 6.5f;
        }
        const std::size_t open = specs.size();
        specs.push_back(glyph("", 213.0f, 221.8f, 11.96f, 405.18f));
        specs.push_back(glyph("M", 233.28f, 244.6f, 11.96f, 396.42f));
        specs.push_back(glyph("κ", 222.96f, 229.7f, 11.96f, 380.1f));
        if (c.whole_denominator) {
            specs.push_back(glyph("ρ", 229.68f, 235.72f, 11.96f, 380.1f));
            specs.push_back(glyph("L", 235.72f, 241.01f, 7.97f, 378.3f));
            specs.push_back(glyph("S", 241.0f, 245.71f, 7.97f, 378.3f));
        }
        specs.push_back(glyph("c", 246.24f, 251.27f, 11.96f, 380.1f));
        specs.push_back(glyph("2", 251.28f, 255.51f, 7.97f, 383.58f));
        const std::size_t close = specs.size();
        specs.push_back(glyph("", 257.28f, 266.08f, 11.96f, 405.18f));
        x = 266.04f;
        for (const char e : c.exponent) {
            specs.push_back(glyph(std::string(1, e), x, x + 4.2f, 7.97f, 402.42f));
            x += 4.2f;
        }
        specs.push_back(glyph(".", 281.28f, 284.53f, 11.96f, 388.26f));
        std::vector<Glyph> glyphs = make_glyphs(specs);
        for (const std::size_t b : {open, close}) {
            glyphs[b].unmapped = true;
            if (c.tall) {
                glyphs[b].bbox[1] = 376.9f;
                glyphs[b].bbox[3] = 405.6f;
            }
        }
        EXPECT_EQ(run_texts(group_glyph_lines(glyphs)), c.runs) << c.name;
    }
}

// The gutter is found page by page: three rows with it on three different
// pages are three lone rows.
TEST(GroupGlyphLines, GuttersAreFoundWithinAPage) {
    std::vector<ColumnRow> rows(3);
    for (ColumnRow& row : rows) row.baseline = 500;
    auto [page_glyphs, split] = column_page(rows);
    std::vector<Glyph> glyphs;
    std::size_t k = 0;
    for (std::uint32_t page = 0; page < 3; ++page) {
        // Each row's glyphs (a left and a right column run) on a page of their own.
        const std::size_t count = split[2 * page].size() + split[2 * page + 1].size();
        for (std::size_t i = 0; i < count; ++i, ++k) {
            glyphs.push_back(page_glyphs[k]);
            glyphs.back().page_index = page;
        }
    }
    EXPECT_EQ(run_texts(group_glyph_lines(glyphs)), joined_rows(rows, split));
}

TEST(SegmentGlyphs, EmptyAndUnmappedInputsGiveEmptyResults) {
    SegmentationResult empty = segment_glyphs({}, false, false, {}, {});
    EXPECT_TRUE(empty.segments.empty());
    EXPECT_TRUE(empty.skipped.empty());
    std::vector<Glyph> glyphs = make_glyphs(word("abc", 100));
    for (Glyph& g : glyphs) g.unmapped = true;
    SegmentationResult unmapped = segment_glyphs(glyphs, true, true, {}, {});
    EXPECT_TRUE(unmapped.segments.empty());
    EXPECT_TRUE(unmapped.skipped.empty());
}

TEST(SegmentGlyphs, RotatedGlyphsAreMarginSkips) {
    struct Case {
        const char* name;
        Matrix matrix;
        bool skipped;
    } cases[] = {
        {"turned by 90 degrees", {0, 10, -10, 0, 0, 0}, true},
        {"nearly turned", {1, 10, -10, 1, 0, 0}, true},
        {"a too large", {3, 10, -10, 0, 0, 0}, false},
        {"upright", {10, 0, 0, 10, 0, 0}, false},
    };
    for (const Case& c : cases) {
        std::vector<Glyph> glyphs = make_glyphs(word("ab", 100));
        glyphs[1].matrix = c.matrix;
        glyphs[1].matrix[4] = 105;
        glyphs[1].matrix[5] = 700;
        SegmentationResult result = segment_glyphs(glyphs, false, false, {}, {});
        if (c.skipped) {
            ASSERT_EQ(result.skipped.size(), 1u) << c.name;
            EXPECT_EQ(result.skipped[0].glyph_id, 1u) << c.name;
            EXPECT_EQ(result.skipped[0].reason, "margin") << c.name;
        } else {
            EXPECT_TRUE(result.skipped.empty()) << c.name;
        }
    }
}

TEST(BuildLineGroups, RunsOfRotatedGlyphsOnlyLeaveNoLine) {
    std::vector<Glyph> glyphs = make_glyphs(join({word("ab", 100), word("cd", 100, 10, 650)}));
    glyphs[2].matrix = {0, 10, -10, 0, 100, 650};
    glyphs[3].matrix = {0, 10, -10, 0, 105, 650};
    LineGrouping grouping = build_line_groups(group_glyph_lines(glyphs), false, false, {}, {});
    std::size_t lines = 0;
    for (const LineGroup& g : grouping.groups) lines += g.lines.size();
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(grouping.skipped.size(), 2u);
}

}  // namespace
}  // namespace zvk
