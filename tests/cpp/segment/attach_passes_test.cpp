// Raised note markers and short formula pieces rejoin their lines.
#include "segment/attach_passes.h"

#include "base/text.h"
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "segment/glyph_fixture.h"
#include "segment/pass_fixture.h"

namespace zvk {
namespace {

using test::GlyphStore;

std::vector<std::size_t> glyph_counts(const std::vector<TextLine>& lines) {
    std::vector<std::size_t> counts;
    for (const TextLine& line : lines) counts.push_back(line.glyphs.size());
    return counts;
}

// The glyph counts of `lines` once lines[from] has given its glyphs to
// lines[to] and gone, and nothing else has moved.
std::vector<std::size_t> counts_after_move(const std::vector<TextLine>& lines, std::size_t from, std::size_t to) {
    std::vector<std::size_t> counts = glyph_counts(lines);
    counts[to] += counts[from];
    counts.erase(counts.begin() + static_cast<std::ptrdiff_t>(from));
    return counts;
}

// "body text line" at x 100 to 166 on baseline 700, size 10 (e = 10).
TEST(AttachPasses, NoteMarkers) {
    struct Case {
        const char* name;
        std::string mark;
        float x;
        float dy;
        float size;
        bool joins;
    } cases[] = {
        {"superscript 0.6 e up", "1", 166.5f, 6, 7, true},
        {"superscript 0.95 e up", "1", 166.5f, 9.5f, 7, false},
        {"superscript 0.9 e up", "1", 166.5f, 9, 7, true},
        {"0.1 e up", "1", 166.5f, 1, 7, false},
        {"below the line", "1", 166.5f, -6, 7, false},
        {"0.9 of the size", "1", 166.5f, 6, 9, false},
        {"two digits", "12", 166.5f, 6, 7, true},
        {"a star", "*", 166.5f, 6, 7, true},
        {"a dagger", "\u2020", 166.5f, 6, 7, true},
        {"a letter", "a", 166.5f, 6, 7, false},
        {"past the line's end", "1", 173, 6, 7, false},
        {"over the middle of the line", "1", 120, 6, 7, true},
    };
    for (const Case& c : cases) {
        GlyphStore store;
        std::vector<TextLine> lines = {store.line("body text line", 100, 700),
                                       store.line(c.mark, c.x, 700 + c.dy, c.size)};
        const std::size_t glyphs = lines[0].glyphs.size() + lines[1].glyphs.size();
        attach_note_markers(lines);
        ASSERT_EQ(lines.size(), c.joins ? 1u : 2u) << c.name;
        if (c.joins) {
            // The marks take their place by origin x, without a space
            // before them (they are small note marks); raised digits after
            // a word are written as superscript digits.
            std::string mark;
            for (const char ch : c.mark) {
                if (ch >= '0' && ch <= '9') {
                    append_utf8(mark, superscript_of_digit(static_cast<char32_t>(ch)));
                } else {
                    mark.push_back(ch);
                }
            }
            const std::string expected = c.x > 150 ? "body text line" + mark : "body" + mark + "text line";
            EXPECT_EQ(lines[0].text, expected) << c.name;
            EXPECT_EQ(lines[0].glyphs.size(), glyphs) << c.name;
            EXPECT_FLOAT_EQ(lines[0].y, 700.0f) << c.name;
            for (std::size_t i = 1; i < lines[0].glyphs.size(); ++i) {
                EXPECT_LE(lines[0].glyphs[i - 1]->matrix[4], lines[0].glyphs[i]->matrix[4]) << c.name;
            }
        }
    }
}

// Producers that set a note mark in a show of its own often type the word
// space after it there ("13 " before the next sentence, "9 " before a
// footnote's text): the space glyph leaves the line a mark. "body text line"
// at x 100 to 166 on baseline 700, size 10.
TEST(AttachPasses, NoteMarkerTypedWithItsWordSpace) {
    struct Case {
        const char* name;
        std::vector<std::string> glyphs;  // each 3.5 wide, at size 7, from x
        float x;
        bool joins;
    } cases[] = {
        {"a mark and its space after a word", {"1", "3", " "}, 166.5f, true},
        {"a mark and its space opening the line", {"9", " "}, 93, true},
        {"a space alone", {" "}, 166.5f, false},
        {"a letter and a space", {"a", " "}, 166.5f, false},
    };
    for (const Case& c : cases) {
        GlyphStore store;
        std::vector<const Glyph*> mark;
        float x = c.x;
        for (const std::string& text : c.glyphs) {
            mark.push_back(store.glyph(text, x, x + 3.5f, 706, 7));
            x += 3.5f;
        }
        const TextLine body = store.line("body text line", 100, 700);
        std::vector<TextLine> lines = {body, build_text_line(mark)};
        const std::vector<std::size_t> before = glyph_counts(lines);
        attach_note_markers(lines);
        EXPECT_EQ(glyph_counts(lines), c.joins ? counts_after_move({body, build_text_line(mark)}, 1, 0) : before)
            << c.name;
    }
}

TEST(AttachPasses, NoteMarkerGoesToTheNearestLineAndTheEarlierOnATie) {
    GlyphStore store;
    // Two lines on one baseline over the same x (a column run together with
    // its neighbour), and a lower one: the tie goes to the earlier line.
    const std::vector<TextLine> tie = {store.line("other text here", 150, 700),
                                       store.line("body text line", 100, 700), store.line("1", 160, 706, 7)};
    std::vector<TextLine> lines = tie;
    attach_note_markers(lines);
    EXPECT_EQ(glyph_counts(lines), counts_after_move(tie, 2, 0));
    std::vector<TextLine> swapped = {tie[1], tie[0], tie[2]};
    const std::vector<std::size_t> swapped_want = counts_after_move(swapped, 2, 0);
    attach_note_markers(swapped);
    EXPECT_EQ(glyph_counts(swapped), swapped_want);
    // A line whose baseline lies closer wins.
    std::vector<TextLine> closer = tie;
    closer.push_back(store.line("closer line text", 100, 702));
    const std::vector<std::size_t> closer_want = counts_after_move(closer, 2, 3);
    attach_note_markers(closer);
    EXPECT_EQ(glyph_counts(closer), closer_want);
    // Another page is never a candidate.
    std::vector<TextLine> other = {store.line("body text line", 100, 700, 10, 1), store.line("1", 160, 706, 7)};
    attach_note_markers(other);
    EXPECT_EQ(other.size(), 2u);
}

// A list item's mark drawn on a baseline of its own (a form filler sets
// each bullet a point off its text's) goes back to the line it stands
// before: "Use this service online" from x 100 on baseline 700, size 10,
// and a one-glyph mark line 5 wide starting at `x`, `dy` off that baseline.
TEST(AttachPasses, ListMarksOffTheirTextsBaseline) {
    struct Case {
        const char* name;
        std::string mark;
        float x;
        float dy;
        bool joins;
    } cases[] = {
        {"a bullet a point under its text", "\u2022", 89, -0.9f, true},
        {"a bullet a point over its text", "\u2022", 89, 0.9f, true},
        {"a bullet a quarter size under", "\u2022", 89, -2.5f, true},
        {"a bullet a third of a size under", "\u2022", 89, -3.3f, false},
        // A mark the walk kept on its text's baseline and cut off at its
        // gap stays as the list passes read it.
        {"a bullet half a point under", "\u2022", 89, -0.5f, false},
        {"a bullet on the text's baseline", "\u2022", 89, 0, false},
        {"a bullet on the line below", "\u2022", 89, -12, false},
        {"a symbol font's private-use bullet", "\uF0B7", 89, -0.9f, true},
        {"a square bullet whose box reaches into the text", "\u25AA", 95.5f, -0.9f, true},
        {"a bullet three and a half sizes before", "\u2022", 60, -0.9f, false},
        {"a bullet after the text", "\u2022", 220, -0.9f, false},
        {"a dash, which may be a minus", "\u2013", 89, -0.9f, false},
        {"a letter", "o", 89, -0.9f, false},
    };
    for (const Case& c : cases) {
        GlyphStore store;
        std::vector<TextLine> lines = {store.line("Use this service online", 100, 700),
                                       store.line(c.mark, c.x, 700 + c.dy)};
        attach_list_marks(lines);
        ASSERT_EQ(lines.size(), c.joins ? 1u : 2u) << c.name;
        if (c.joins) {
            EXPECT_EQ(lines[0].text.rfind(c.mark, 0), 0u) << c.name << ": " << lines[0].text;
            EXPECT_FLOAT_EQ(lines[0].y, 700.0f) << c.name;  // the text's baseline stays
            EXPECT_FLOAT_EQ(lines[0].x0, c.x) << c.name;
        }
    }
    // A line that opens with a bullet of its own takes no other.
    GlyphStore store;
    std::vector<TextLine> own = {store.line("\u2022 Use this service online", 100, 700),
                                 store.line("\u2022", 89, 699.1f)};
    attach_list_marks(own);
    EXPECT_EQ(own.size(), 2u);
}

TEST(AttachPasses, ShortMathLines) {
    struct Case {
        const char* name;
        std::string body;
        float dy;
        bool joins;
    } cases[] = {
        {"0.3 e below", "this line has plenty of letters", -3, true},
        {"0.3 e above", "this line has plenty of letters", 3, true},
        {"0.65 e below", "this line has plenty of letters", -6.5f, true},
        {"0.8 e below", "this line has plenty of letters", -8, false},
        {"0.05 e below", "this line has plenty of letters", -0.5f, false},
        {"sixteen letters", "abcd efgh ijkl mnop", -3, true},
        {"fifteen letters", "abcd efgh ijkl mno", -3, false},
    };
    for (const Case& c : cases) {
        GlyphStore store;
        std::vector<TextLine> lines = {store.line(c.body, 100, 700),
                                       store.line("\u2211", 96, 700 + c.dy, 10, 0, "ABCDEF+CMSY10")};
        attach_short_math_lines(lines);
        ASSERT_EQ(lines.size(), c.joins ? 1u : 2u) << c.name;
        if (c.joins) {
            // The symbol stands first now; the line keeps its font name.
            EXPECT_EQ(lines[0].text.rfind("\u2211", 0), 0u) << c.name;
            EXPECT_EQ(lines[0].font_name, "Times-Roman") << c.name;
            EXPECT_FLOAT_EQ(lines[0].x0, 96.0f) << c.name;
        }
    }
}

// Body "(~ 10" at x 100 to 123 and "eV and obey" from 140, baseline 700,
// size 10 (glyphs 5 wide): the base "0" ends at 123, "e" starts at 140.
// The script line has its own text, start, baseline offset and size (glyphs
// 0.5 × size wide).
TEST(AttachPasses, ScriptLines) {
    struct Case {
        const char* name;
        std::string script;
        float x;
        float dy;
        float size;
        bool joins;
        // How the joined line writes the script, when not as it is: digits
        // raised right after the base's digits are written as superscripts.
        const char* written = nullptr;
    } cases[] = {
        {"exponent after the base", "\u221222", 123, 3.6f, 7.4f, true},
        {"index after the base", "1", 123, -1.5f, 7, true},
        {"letters as an index", "max", 123, -2, 7, true},
        {"a Greek capital as exponent", "\u0393", 123, 3.6f, 7, true},
        {"Greek letters as an index", "\u03b5\u03c3", 123, -1.5f, 7, true},
        {"a Greek exponent clear of every glyph", "\u0393", 129, 3.6f, 7, false},
        {"primed exponent", "\u2032", 123, 4, 7, true},
        {"bracketed exponent", "(0)", 123, 4, 7, true},
        {"exponent 0.9 e up", "2", 123, 9, 7, true, "10\u00b2"},
        {"exponent 0.95 e up", "2", 123, 9.5f, 7, false},
        {"index 0.59 e down", "2", 123, -5.9f, 7, true},
        {"index 0.7 e down", "2", 123, -7, 7, false},
        {"on the baseline", "2", 123, 0.5f, 7, false},
        {"0.9 of the size", "2", 123, 3.6f, 9, false},
        {"ending at a glyph whose base maps to nothing", "1", 136.5f, -1.5f, 7, true},
        {"clear of every glyph", "2", 129, 3.6f, 7, false},
        {"a sign no script is written with", "\u223c2", 123, 3.6f, 7, false},
        {"nine glyphs", "123456789", 123, 3.6f, 7, false},
        {"a range of references", "19,23\u201325", 195, 3.6f, 7, true, "\u00b9\u2079,\u00b2\u00b3\u2013\u00b2\u2075"},
        {"eleven glyphs of references", "27\u201329,36\u201338", 195, 3.6f, 7, true,
         "\u00b2\u2077\u2013\u00b2\u2079,\u00b3\u2076\u2013\u00b3\u2078"},
        {"seventeen glyphs of references", "1,2,3,4,5,6,7,8,9", 123, 3.6f, 7, false},
        {"nine glyphs with a letter", "12,34,56a", 123, 3.6f, 7, false},
        {"a fraction as exponent", "1/3", 123, 3.6f, 7, true, "10\u00b9/3"},
        {"running past the line's end", "\u221225", 191, 3.6f, 7.4f, true},
        {"past the line's end", "2", 197, 3.6f, 7, false},
    };
    for (const Case& c : cases) {
        GlyphStore store;
        std::vector<TextLine> lines = {
            build_text_line(test::join(store.word("(~ 10", 100, 700), store.word("eV and obey", 140, 700))),
            store.line(c.script, c.x, 700 + c.dy, c.size)};
        const std::size_t glyphs = lines[0].glyphs.size() + lines[1].glyphs.size();
        attach_script_lines(lines);
        ASSERT_EQ(lines.size(), c.joins ? 1u : 2u) << c.name;
        if (c.joins) {
            EXPECT_EQ(lines[0].glyphs.size(), glyphs) << c.name;
            EXPECT_FLOAT_EQ(lines[0].y, 700.0f) << c.name;
            const std::string written = c.written != nullptr ? c.written : c.script;
            EXPECT_NE(lines[0].text.find(written), std::string::npos) << c.name << ": " << lines[0].text;
            for (std::size_t i = 1; i < lines[0].glyphs.size(); ++i) {
                EXPECT_LE(lines[0].glyphs[i - 1]->matrix[4], lines[0].glyphs[i]->matrix[4]) << c.name;
            }
        }
    }
}

// Marks no pass knows by their characters, set inside a line's ink. The line
// is "Feliway, can" from x 100 to 158 and "mimic a scent" from 200 (a column
// gap between), baseline 700, size 10, glyphs 5 wide. The mark's glyphs are
// each 0.5 × its size wide, one after the other from x, spaces included.
TEST(AttachPasses, InsideMarks) {
    struct Case {
        const char* name;
        std::string mark;
        float x;
        float dy;
        float size;
        bool joins;
    } cases[] = {
        {"a registered sign between a word and its comma", "\u00ae", 133, 3.5f, 7, true},
        {"raised math-italic unit letters parted by the line's glyphs", "\u210e \U0001d45a", 143, 3.5f, 7, true},
        {"an arrow over a name, read as a sign", "!", 110, 4, 8, true},
        {"a line of spaces alone", "  ", 110, 4, 8, false},
        {"a word of its own set smaller", "of", 143, -2, 7, false},
        {"two capitals in a row", "(VS", 143, -2, 7, false},
        {"a lowered sign", "\u2217", 133, -2, 7, true},
        {"a sign 0.9 sizes up", "\u00ae", 133, 9, 7, true},
        {"a sign a line above", "\u00ae", 133, 12, 7, false},
        {"on the baseline", "\u00ae", 133, 0.5f, 7, false},
        {"at the line's size", "\u00ae", 133, 3.5f, 9, false},
        {"past the line's end", "\u00ae", 268, 3.5f, 7, false},
        {"before the line's start", "\u00ae", 92, 3.5f, 7, false},
        {"in the column gap", "\u00ae", 177, 3.5f, 7, false},
        {"one sign in the ink, one in the gap", "\u00ae\u00ae\u00ae\u00ae\u00ae\u00ae", 150, 3.5f, 7, false},
        {"nine glyphs", "\u00ae\u00ae\u00ae\u00ae\u00ae\u00ae\u00ae\u00ae\u00ae", 100, 3.5f, 7, false},
    };
    for (const Case& c : cases) {
        GlyphStore store;
        std::vector<const Glyph*> mark;
        float x = c.x;
        for (Utf8Step step : Utf8Range(c.mark)) {
            mark.push_back(store.glyph(c.mark.substr(step.offset, step.length), x, x + 0.5f * c.size, 700 + c.dy, c.size));
            x += 0.5f * c.size;
        }
        const TextLine body =
            build_text_line(test::join(store.word("Feliway, can", 100, 700), store.word("mimic a scent", 200, 700)));
        std::vector<TextLine> lines = {body, build_text_line(mark)};
        const std::vector<std::size_t> before = glyph_counts(lines);
        attach_inside_marks(lines);
        EXPECT_EQ(glyph_counts(lines), c.joins ? counts_after_move({body, build_text_line(mark)}, 1, 0) : before)
            << c.name;
        if (c.joins && lines.size() == 1) {
            EXPECT_FLOAT_EQ(lines[0].y, 700.0f) << c.name;
        }
    }
}

// "and thus σ = (R/R)" on baseline 700, size 10, its capitals R 5 wide at x
// 150 and 160, and a line of accents raised over it, set as large as the
// text: the dots of Ṙ that the walk by baseline cut off.
TEST(AttachPasses, AccentLines) {
    struct Case {
        const char* name;
        std::vector<std::string> accents;
        std::vector<float> xs;  // each accent's left edge; 3 wide
        float dy;               // from the line's baseline
        bool joins;
    } cases[] = {
        {"a dot over the R", {"\u02d9"}, {151}, 3, true},
        {"a tilde over the R", {"\u02dc"}, {151}, 3, true},
        {"an ASCII tilde over the R, as a word processor sets one", {"~"}, {151}, 3, true},
        {"an ASCII tilde clear of every glyph", {"~"}, {190}, 3, false},
        {"dots over both R's", {"\u02d9", "\u02d9"}, {151, 161}, 3, true},
        {"a dot over a capital, raised further", {"\u02d9"}, {151}, 5.5f, true},
        {"a dot clear of every glyph", {"\u02d9"}, {190}, 3, false},
        {"one dot over a letter, one clear", {"\u02d9", "\u02d9"}, {151, 190}, 3, false},
        {"a dot a line above", {"\u02d9"}, {151}, 12, false},
        {"a letter, no accent", {"x"}, {151}, 3, false},
        {"a dot with a letter", {"\u02d9", "x"}, {151, 161}, 3, false},
    };
    for (const Case& c : cases) {
        GlyphStore store;
        std::vector<const Glyph*> text = store.word("and thus \u03c3 = (", 100, 700);
        text.push_back(store.glyph("R", 150, 155, 700));
        text.push_back(store.glyph("/", 155, 158, 700));
        text.push_back(store.glyph("R", 160, 165, 700));
        text.push_back(store.glyph(")", 165, 168, 700));
        std::vector<const Glyph*> accents;
        for (std::size_t k = 0; k < c.accents.size(); ++k) {
            accents.push_back(store.glyph(c.accents[k], c.xs[k], c.xs[k] + 3, 700 + c.dy));
        }
        std::vector<TextLine> lines = {build_text_line(text), build_text_line(accents)};
        const std::vector<std::size_t> before = glyph_counts(lines);
        attach_accent_lines(lines);
        EXPECT_EQ(glyph_counts(lines), c.joins ? counts_after_move({build_text_line(text), build_text_line(accents)}, 1, 0)
                                               : before)
            << c.name;
        if (c.joins && lines.size() == 1) {
            EXPECT_FLOAT_EQ(lines[0].y, 700.0f) << c.name;
        }
    }
}

TEST(AttachPasses, ScriptLineGoesToTheNearestLargerLine) {
    GlyphStore store;
    // An index under the base and an exponent over it: neither takes the
    // other (same size); each goes to the body line.
    std::vector<TextLine> lines = {store.line("body x", 100, 700), store.line("2", 130, 704, 7),
                                   store.line("i", 130, 698, 7)};
    attach_script_lines(lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].glyphs.size(), 7u);
    // Without the body line the two stay apart.
    std::vector<TextLine> alone = {store.line("2", 130, 704, 7), store.line("i", 130, 698, 7)};
    attach_script_lines(alone);
    EXPECT_EQ(test::line_texts(alone), (std::vector<std::string>{"2", "i"}));
    // Of two lines at the base's right edge, the nearer baseline wins; a
    // line of another page is never a candidate.
    std::vector<TextLine> two = {store.line("upper x", 100, 706), store.line("lower x", 100, 700),
                                 store.line("2", 135, 702.5f, 7), store.line("other x", 100, 703.5f, 10, 1)};
    const std::vector<std::size_t> two_want = counts_after_move(two, 2, 1);
    attach_script_lines(two);
    EXPECT_EQ(glyph_counts(two), two_want);
    // A base that the column-gap cut left alone, itself made of script
    // characters, takes its exponent; an index on that exponent goes with
    // it to the base's line.
    std::vector<TextLine> chain = {store.line("10", 100, 700), store.line("\u221225", 110, 703.6f, 7.4f),
                                   store.line("c", 121.1f, 702.5f, 5)};
    attach_script_lines(chain);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].glyphs.size(), 6u);
    EXPECT_FLOAT_EQ(chain[0].y, 700.0f);
}

// "was 2.57" at x 100 to 138 on baseline 700, size 10; the right piece ".97
// (n" starts at `right_x` on `right_y`. The signs between them have no text,
// as line grouping leaves them out.
TEST(AttachPasses, RejoinAcrossUnmappedSigns) {
    struct Sign {
        float x0;
        float x1;
        float dy;
        std::uint32_t page;
    };
    struct Case {
        const char* name;
        float right_x;
        float right_dy;
        float right_size;
        std::vector<Sign> signs;
        bool toc_trimmed;
        bool joins;
    } cases[] = {
        {"a sign with a space on each side", 149, 0, 10, {{141, 146, 0, 0}}, false, true},
        {"a raised sign (the + of Ca2+)", 144, 0, 10, {{138, 143, 4, 0}}, false, true},
        {"two signs side by side", 153, 0, 10, {{140, 145, 0, 0}, {145, 150, 0, 0}}, false, true},
        {"the same gap without a sign", 149, 0, 10, {}, false, false},
        {"a sign leaving 9 units open", 156, 0, 10, {{141, 146, 0, 0}}, false, false},
        {"a sign leaving 8 units open", 154, 0, 10, {{141, 146, 0, 0}}, false, true},
        {"a sign far below the line", 149, 0, 10, {{141, 146, -8, 0}}, false, false},
        {"a sign on another page", 149, 0, 10, {{141, 146, 0, 1}}, false, false},
        {"a sign outside the gap", 149, 0, 10, {{160, 165, 0, 0}}, false, false},
        {"the right piece 2 units higher", 149, 2, 10, {{141, 146, 0, 0}}, false, false},
        {"the right piece at size 7", 149, 0, 7, {{141, 146, 0, 0}}, false, false},
        {"a contents line", 149, 0, 10, {{141, 146, 0, 0}}, true, false},
    };
    for (const Case& c : cases) {
        GlyphStore store;
        std::vector<TextLine> lines = {store.line("was 2.57", 100, 700),
                                       store.line(".97 (n", c.right_x, 700 + c.right_dy, c.right_size)};
        lines[1].toc_trimmed = c.toc_trimmed;
        ASSERT_FLOAT_EQ(lines[0].x1, 138.0f) << c.name;
        std::vector<const Glyph*> signs;
        for (const Sign& sign : c.signs) signs.push_back(store.glyph("", sign.x0, sign.x1, 700 + sign.dy, 10, sign.page));
        rejoin_across_unmapped(lines, signs);
        if (c.joins) {
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_EQ(lines[0].text, "was 2.57 .97 (n") << c.name;
            EXPECT_EQ(lines[0].glyphs.size(), 12u) << c.name;
        } else {
            EXPECT_EQ(test::line_texts(lines), (std::vector<std::string>{"was 2.57", ".97 (n"})) << c.name;
        }
    }
}

// Three pieces on one baseline, two bridged gaps and a column gap: the
// bridged pieces become one line, the other column stays apart, whatever the
// order of the lines.
TEST(AttachPasses, RejoinAcrossUnmappedSignsAlongARow) {
    for (bool reversed : {false, true}) {
        GlyphStore store;
        std::vector<TextLine> lines = {store.line("Ca2", 100, 700), store.line("waves and Ca2", 121, 700),
                                       store.line("waves", 189, 700), store.line("other column", 230, 700)};
        const std::vector<const Glyph*> signs = {store.glyph("", 115, 120, 704), store.glyph("", 183, 188, 704)};
        if (reversed) std::reverse(lines.begin(), lines.end());
        rejoin_across_unmapped(lines, signs);
        std::vector<std::string> texts = test::line_texts(lines);
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, (std::vector<std::string>{"Ca2 waves and Ca2 waves", "other column"})) << reversed;
    }
}

TEST(AttachPasses, CollectUnmappedGlyphs) {
    std::vector<Glyph> glyphs = test::make_glyphs({{"a", 0, 5, 10, 700, "F"},
                                                   {"", 5, 10, 10, 700, "F"},
                                                   {"b", 10, 15, 10, 700, "F"},
                                                   {"x", 15, 20, 10, 700, "F"},
                                                   {"", 20, 25, 10, 700, "F"}});
    glyphs[3].unmapped = true;  // a mapping gave no text, the glyph kept a stand-in
    glyphs[1].page_index = 2;
    glyphs[4].matrix[5] = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::uint32_t> ids;
    for (const Glyph* g : collect_unmapped_glyphs(glyphs)) ids.push_back(g->id);
    // By page (3 on page 0 before 1 on page 2); the NaN baseline stays out.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{3, 1}));
}

}  // namespace
}  // namespace zvk
