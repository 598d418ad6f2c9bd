#include "rewrite/placement/note_markers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

// The flags as a string of 0 and 1, one per character.
std::string flag_string(const std::vector<std::uint8_t>& flags) {
    std::string s;
    for (const std::uint8_t f : flags) s += static_cast<char>('0' + f);
    return s;
}

TEST(NoteMarkers, FlagsPerCharacter) {
    struct Case {
        std::string text;
        std::string flags;
    };
    const std::vector<Case> cases = {
        {"", ""},
        // Symbols.
        {"word*", "00001"},
        {"word\u2020", "00001"},
        {"word *", "000000"},
        {"*Corresponding", "10000000000000"},
        {"*", "0"},
        {"\u00a73", "00"},
        {"\u00a7 a", "000"},
        {"a, *Dept", "00010000"},
        {"a *Dept", "0010000"},
        {"文*文", "000"},
        {"文*", "00"},
        {"文*1", "011"},
        {"\u2021\u2020", "00"},
        // A symbol right after a note number goes with it.
        {"Duah1*,", "0000110"},
        {"Duah1*", "000011"},
        {"a 1*", "0000"},
        // Numbers attached to a word.
        {"results2.", "000000010"},
        {"results 2.", "0000000000"},
        {"x2", "00"},
        {"a x2", "0000"},
        {"H2O", "000"},
        {"CO2", "000"},
        {"1Department", "10000000000"},
        {"a,1Dept", "0010000"},
        {"a 1Dept", "0010000"},
        {"x12", "000"},
        {"1.5", "000"},
        {"(1)", "000"},
        {"word1)", "000000"},
        {"x = 2", "00000"},
        {"x+2", "000"},
        {"ab1.5", "00000"},
        {"word123", "0000000"},
        {"ref1Dept", "00010000"},
        // Ideographs around.
        {"第1章", "000"},
        {"第1-3章", "00000"},
        {"第1 – 3章", "0000000"},
        {"步骤1：", "0000"},
        {"步骤1:", "0000"},
        {"方法1。", "0010"},
        {"方法1文", "0000"},
        {"见1-3节", "00000"},
        // Comma lists.
        {"ref1,2,3", "00010101"},
        {"ref1, 2", "0001000"},
        {"ref1,23", "0001011"},
        {"ref1,234", "00010000"},
        {"ref1\uff0c2", "000101"},
        {"1,2,3Dept", "101010000"},
        {"x 12,3Dept", "0011010000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flag_string(mark_note_markers(c.text)), c.flags) << c.text;
    }
}

TEST(NoteMarkers, ShortMarkerText) {
    struct Case {
        std::string text;
        bool marker;
    };
    const std::vector<Case> cases = {
        {"1", true},   {"12", true},  {" 3 ", true},   {"*", true},     {"\u2020\u2021", true},
        {"\u00a7", true}, {"\u00b6", true}, {"\u2217", true}, {"\u22c6", true}, {"1*", true},
        {"123", false}, {"a", false}, {"1a", false},   {"", false},     {"  ", false},
        {"+", false},  {"\u00b9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_short_marker_text(c.text), c.marker) << c.text;
}

TEST(NoteMarkers, MarkerScale) {
    struct Spec {
        const char* text;
        float size;
        float baseline;
    };
    struct Case {
        const char* name;
        std::vector<Spec> markers;
        std::optional<NoteMarkerScale> scale;
    };
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"small and raised digit", {{"1", 6, 704}}, NoteMarkerScale{0.6f, 0.4f}},
        {"neither small nor raised", {{"1", 9, 700.5f}}, std::nullopt},
        {"small on the baseline", {{"*", 8.5f, 700}}, NoteMarkerScale{0.85f, 0.0f}},
        {"full size, raised", {{"\u2020", 10, 701.2f}}, NoteMarkerScale{1.0f, 0.12f}},
        {"tiny marker clamps to 0.45", {{"2", 3, 700}}, NoteMarkerScale{0.45f, 0.0f}},
        {"marker far up clamps to 0.6", {{"2", 6, 708}}, NoteMarkerScale{0.6f, 0.6f}},
        {"marker a little below the baseline rises 0", {{"2", 6, 699.5f}}, NoteMarkerScale{0.6f, 0.0f}},
        {"ratios and rises take their medians apart",
         {{"1", 6, 703}, {"2", 7, 704}},
         NoteMarkerScale{0.7f, 0.4f}},
        {"a NaN size stays within range", {{"1", kNaN, 705}}, NoteMarkerScale{0.45f, 0.5f}},
        {"a small index under the line is no marker", {{"2", 6, 697}}, std::nullopt},
        {"a digit after a raised minus rises from the line, not from the minus",
         {{"\u2212", 6, 704}, {"1", 6, 704}},
         NoteMarkerScale{0.6f, 0.4f}},
    };
    for (const Case& c : cases) {
        std::vector<zvk::test::GlyphSpec> specs;
        for (float x = 100; x < 160; x += 6) specs.push_back({.text = "e", .x0 = x, .x1 = x + 5, .size = 10, .baseline = 700});
        for (const Spec& m : c.markers) specs.push_back({.text = m.text, .x0 = 170, .x1 = 173, .size = m.size, .baseline = m.baseline});
        const std::vector<Glyph> glyphs = zvk::test::make_glyphs(specs);
        const auto scale = note_marker_scale(zvk::test::refs(glyphs));
        ASSERT_EQ(scale.has_value(), c.scale.has_value()) << c.name;
        if (!scale) continue;
        EXPECT_FLOAT_EQ(scale->size_factor, c.scale->size_factor) << c.name;
        EXPECT_NEAR(scale->rise_factor, c.scale->rise_factor, 1e-4f) << c.name;
    }
}

TEST(NoteMarkers, MarkerScaleNeedsBody) {
    const std::vector<Glyph> markers =
        zvk::test::make_glyphs({{.text = "1", .size = 6, .baseline = 704}, {.text = "*", .size = 6, .baseline = 704}});
    EXPECT_FALSE(note_marker_scale(zvk::test::refs(markers)));
    EXPECT_FALSE(note_marker_scale({}));
    // A body of one glyph below 1 pt counts as 1 pt.
    const std::vector<Glyph> tiny =
        zvk::test::make_glyphs({{.text = "e", .size = 0.5f, .baseline = 0}, {.text = "1", .size = 0.6f, .baseline = 0.3f}});
    const auto scale = note_marker_scale(zvk::test::refs(tiny));
    ASSERT_TRUE(scale);
    EXPECT_FLOAT_EQ(scale->size_factor, 0.6f);
    EXPECT_FLOAT_EQ(scale->rise_factor, 0.3f);
}

TEST(NoteMarkers, FlagsSharedOutOverLines) {
    using Flags = std::vector<std::uint8_t>;
    struct Case {
        const char* name;
        std::string text;
        Flags flags;
        std::vector<std::string> lines;
        std::vector<Flags> expected;
    };
    const std::vector<Case> cases = {
        {"a space dropped at the break", "ab1 cd2", {0, 0, 1, 0, 0, 0, 1}, {"ab1", "cd2"}, {{0, 0, 1}, {0, 0, 1}}},
        {"several spaces dropped", "a1  \u3000b2", {0, 1, 0, 0, 0, 0, 1}, {"a1", "b2"}, {{0, 1}, {0, 1}}},
        {"a kept space takes its own flag", "a1 b", {0, 1, 0, 0}, {"a1 b"}, {{0, 1, 0, 0}}},
        {"a substitute takes 0 and keeps the place", "a\u2014b1", {0, 0, 0, 1}, {"a-", "\u2014b1"},
         {{0, 0}, {0, 0, 1}}},
        {"a line of characters the text lacks", "x1", {0, 1}, {"\u203b", "x1"}, {{0}, {0, 1}}},
        {"flags shorter than the text", "ab1", {0}, {"ab1"}, {{0, 0, 0}}},
        {"no flags at all", "ab1", {}, {"ab", "1"}, {{0, 0}, {0}}},
        {"more line characters than text", "a1", {0, 1}, {"a1", "zz"}, {{0, 1}, {0, 0}}},
        {"a final space is passed over", "a1 ", {0, 1, 0}, {"a1", "z"}, {{0, 1}, {0}}},
        {"no lines", "a1", {0, 1}, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(distribute_marker_flags_to_lines(c.text, c.lines, c.flags), c.expected) << c.name;
    }
}

// A number of the translation is raised only where the source drew the same
// digits as a marker, each source marker once: a figure or step number that
// the translation writes right after a word stays on the baseline.
TEST(NoteMarkers, NumbersRaisedOnlyWhereTheSourceRaisedThem) {
    struct Case {
        const char* name;
        std::vector<const char*> raised;  // the source's small raised glyphs, in order
        std::string text;
        std::string flags;
    };
    const std::vector<Case> cases = {
        {"figure number after a word", {"1"}, "图3。", "000"},
        {"the source's note number", {"1"}, "见图3，词1。", "0000010"},
        {"each source marker once", {"1"}, "词1，词1", "01000"},
        {"neighbouring marker glyphs are one number", {"1", "2"}, "词1，词2", "00000"},
        {"a marker glyph of two digits is one number", {"12"}, "词1，词2", "00000"},
        // The comma the source raised with them is raised too.
        {"markers of a comma list", {"1", ",", "2"}, "词1,2", "0111"},
        {"symbols keep their flags", {"1"}, "词word*，图3", "000001000"},
        {"superscript digits are markers", {}, "750¹²，图3", "00011000"},
        {"no source markers", {}, "词1", "00"},
    };
    for (const Case& c : cases) {
        std::vector<zvk::test::GlyphSpec> specs;
        for (float x = 100; x < 160; x += 6) specs.push_back({.text = "e", .x0 = x, .x1 = x + 5, .size = 10, .baseline = 700});
        float x = 170;
        for (const char* m : c.raised) {
            specs.push_back({.text = m, .x0 = x, .x1 = x + 3, .size = 6, .baseline = 704});
            x += 3;
        }
        // A full-size number on the baseline is no marker of the source.
        specs.push_back({.text = "3", .x0 = x + 5, .x1 = x + 10, .size = 10, .baseline = 700});
        const std::vector<Glyph> glyphs = zvk::test::make_glyphs(specs);
        EXPECT_EQ(flag_string(mark_source_note_markers(c.text, zvk::test::refs(glyphs))), c.flags) << c.name;
    }
}

// The first line of a caption stands above the segment's middle baseline:
// its figure number is no raised marker; a note number raised over the
// last line, below that middle, is one.
TEST(NoteMarkers, RaisedIsMeasuredOnTheNumbersOwnLine) {
    std::vector<zvk::test::GlyphSpec> specs;
    for (const float baseline : {712.0f, 700.0f, 688.0f}) {
        for (float x = 100; x < 160; x += 6) specs.push_back({.text = "e", .x0 = x, .x1 = x + 5, .size = 10, .baseline = baseline});
        if (baseline == 712.0f) specs.push_back({.text = "1", .x0 = 166, .x1 = 171, .size = 10, .baseline = 712});
    }
    specs.push_back({.text = "2", .x0 = 160, .x1 = 163, .size = 10, .baseline = 692});
    const std::vector<Glyph> glyphs = zvk::test::make_glyphs(specs);
    EXPECT_EQ(flag_string(mark_source_note_markers("图1，词2。", zvk::test::refs(glyphs))), "000010");
}

// Lists, ranges and two-digit numbers of notes are raised as the source
// raised them: a number the source drew only as a marker is one wherever
// the translation puts it, a number joined to a marker by a comma, a dash or
// a space goes with it, and the separator the source raised is raised too.
// A number the source also drew as text is raised in the source's order
// where the translation holds it as often; otherwise it stays on the
// baseline unless the text alone reads it as a marker.
TEST(NoteMarkers, ListsRangesAndTwoDigitNumbersRaisedAsInTheSource) {
    struct Piece {
        const char* text;
        bool raised;
        float gap = 0;  // space before the piece, in points
    };
    struct Case {
        const char* name;
        std::vector<Piece> source;  // after a word of the body
        std::string text;
        std::string flags;
    };
    const std::vector<Case> cases = {
        {"a two-digit note", {{"12", true}}, "试验12。", "00110"},
        {"a two-digit note after an abbreviation", {{"28", true}}, "一项RCT28提供", "000001100"},
        {"a note between ideographs", {{"8", true}}, "学者8开放", "00100"},
        {"a range", {{"3", true}, {"\u2013", true}, {"5", true}}, "词3\u20135。", "01110"},
        {"a list parted by spaces", {{"26", true}, {"27", true, 2}, {"32", true, 2}}, "三项26 27 32涉及",
         "001101101100"},
        {"a list after a two-digit note", {{"11", true}, {",", true}, {"2", true}}, "词11,2。", "011110"},
        {"a comma the source left on the baseline", {{"1", true}, {",", false}, {"2", true}}, "词1,2", "0101"},
        // As often as the source: in the source's order.
        {"digits the text also holds as a number", {{"12", true}, {" ", false}, {"12", false, 6}}, "试验12，共12例",
         "001100000"},
        // More often than the source: none can be told for the note.
        {"digits the text holds more often than the source", {{"12", true}, {" ", false}, {"12", false, 6}},
         "试验12，共12例，12", "000000000000"},
        {"a range whose end the text also holds as a number", {{"3", true}, {"\u2013", true}, {"5", true}, {"5", false, 9}},
         "词3\u20135，共5例", "01110000"},
        {"a number the source set on the baseline", {{"12", false, 3}}, "试验12。", "00000"},
    };
    for (const Case& c : cases) {
        std::vector<zvk::test::GlyphSpec> specs;
        for (float x = 100; x < 160; x += 6) specs.push_back({.text = "e", .x0 = x, .x1 = x + 5, .size = 10, .baseline = 700});
        float x = 160;
        for (const Piece& p : c.source) {
            x += p.gap;
            const float width = p.raised ? 3.0f : 5.0f;
            for (Utf8Step step : Utf8Range(p.text)) {
                specs.push_back({.text = std::string(std::string_view(p.text).substr(step.offset, step.length)),
                                 .x0 = x,
                                 .x1 = x + width,
                                 .size = p.raised ? 7.0f : 10.0f,
                                 .baseline = p.raised ? 704.0f : 700.0f});
                x += width;
            }
        }
        const std::vector<Glyph> glyphs = zvk::test::make_glyphs(specs);
        EXPECT_EQ(flag_string(mark_source_note_markers(c.text, zvk::test::refs(glyphs))), c.flags) << c.name;
    }
}

// An exponent with its sign (km s−1, 10−3) is raised sign and all where
// the source raised it; the same sign and digits the source set on the
// baseline stay there, each source number taken once in text order, and
// the digits of a raised exponent are no note number for a lone digit. An
// index set small under the line stays on the baseline.
TEST(NoteMarkers, ExponentsAndIndicesAsInTheSource) {
    struct Piece {
        const char* text;
        bool raised;
        float gap = 0;         // space before the piece, in points
        bool lowered = false;  // set small under the line (an index) rather than raised
    };
    struct Case {
        const char* name;
        std::vector<Piece> source;  // after a word of the body
        std::string text;
        std::string flags;
    };
    const std::vector<Case> cases = {
        {"an exponent after a unit", {{"\u22121", true}}, "km s\u22121", "000011"},
        {"a hyphen written for the minus", {{"\u22121", true}}, "s-1", "011"},
        {"a plus", {{"+2", true}}, "10+2", "0011"},
        {"an exponent after a number", {{"10", false, 3}, {"\u22123", true}}, "10\u22123 M", "001100"},
        {"a negative number on the baseline",
         {{"\u22123", true}, {"\u22123", false, 6}},
         "s\u22123, \u22123",
         "0110000"},
        {"the baseline one first", {{"\u22123", false, 6}, {"\u22123", true, 6}}, "\u22123, cm\u22123", "00000011"},
        {"the exponent's digit is no note number", {{"\u22121", true}}, "1, s\u22121", "000011"},
        {"a raised range keeps its dash", {{"3-5", true}}, "w3-5", "0111"},
        {"a minus the source did not draw", {{"1", true}}, "s\u22121", "001"},
        {"an index under the line is no exponent", {{"0", true, 0, true}}, "H0", "00"},
        // s_{i+1}: measured from the small i beside it, the 1 would stand
        // on a line of its own and be raised with its sign.
        {"a signed index after a letter index", {{"i+1", true, 0, true}}, "s+1", "000"},
        {"a signed index after a letter index, translated", {{"i+1", true, 0, true}}, "\u8bcd+1", "000"},
        // Measured from the index before it, a number on the line would
        // stand raised (the neutrino density, written \u03a9\u03bd 51.013).
        {"a number after an index stands on the line", {{"\u03bd", true, 0, true}, {"51", false, 3}},
         "\u03a9\u03bd 51", "00000"},
        // The 4 of 2-4 is matched by its sign: the only unsigned 4, after a
        // letter, stands for the exponent.
        {"an exponent beside a signed number of its digits", {{"4", true}, {"2-4", false, 6}}, "O(n4) 2-4",
         "000100000"},
        // Both after a letter, the letter rule cannot tell them apart; the
        // text holds the 4 as often as the source, so their order does.
        {"the exponent's digits after a letter twice", {{"4", true}, {"4", false, 6}}, "n4 x4", "01000"},
        {"a placeholder's index uses up no marker", {{"2", true}, {"2", true, 20}},
         "\u8bcd2\u27e62\u27e7\u548c\u8bcd2\u27e61\u27e7", "01000001000"},
    };
    for (const Case& c : cases) {
        std::vector<zvk::test::GlyphSpec> specs;
        for (float x = 100; x < 160; x += 6) specs.push_back({.text = "e", .x0 = x, .x1 = x + 5, .size = 10, .baseline = 700});
        float x = 160;
        for (const Piece& p : c.source) {
            x += p.gap;
            const float width = p.raised ? 3.0f : 5.0f;
            for (Utf8Step step : Utf8Range(p.text)) {
                specs.push_back({.text = std::string(std::string_view(p.text).substr(step.offset, step.length)),
                                 .x0 = x,
                                 .x1 = x + width,
                                 .size = p.raised ? 7.0f : 10.0f,
                                 .baseline = p.lowered ? 698.0f : p.raised ? 704.0f : 700.0f});
                x += width;
            }
        }
        const std::vector<Glyph> glyphs = zvk::test::make_glyphs(specs);
        EXPECT_EQ(flag_string(mark_source_note_markers(c.text, zvk::test::refs(glyphs))), c.flags) << c.name;
    }
}

// A number is raised only where it stands over the text on both sides of
// it: a year after a copyright sign that a symbol font draws larger and
// below the line (©1998 Wiley) stands on the baseline of the words after
// it, while a note raised over both sides stays a note. A decimal the source
// set as text (55.32) is one number: its digits after the point do not make
// a note number of the same digits (32) a number of the text. Where the
// source drew the same digits as text and as a note and the translation
// holds them as often, they are raised in the source's order.
TEST(NoteMarkers, NumbersRaisedAsTheSourceDrewThem) {
    struct Piece {
        const char* text;
        float size;
        float baseline;
        float gap = 0;  // space before the piece, in points
        const char* font = "Times-Roman";
    };
    struct Case {
        const char* name;
        std::vector<Piece> source;  // after a word of the body (size 10, baseline 700)
        std::string text;
        std::string flags;
    };
    const std::vector<Case> cases = {
        {"a year after a lowered sign", {{"©", 12, 697, 2}, {"1998", 10, 700}, {"Wiley", 10, 700, 3}},
         "译1998 译", "0000000"},
        {"a full-size note raised over both sides", {{"1", 10, 704}, {"word", 10, 700, 3}}, "词1 词", "0100"},
        {"a note whose digits a decimal also holds",
         {{"32", 6, 704}, {"(Q=55.32)", 10, 700, 3}},
         "译32 (译=55.32)",
         "0110000000000"},
        // The source drew 19 in a name and as a note, the text holds it twice:
        // the second is the note.
        {"a note whose digits a name also holds",
         {{"CORD-19", 10, 700, 3}, {"tasks", 10, 700, 3}, {"19", 6, 704}},
         "\u8bd119 \u8bd119\u3002",
         "00000110"},
        {"a raised list after the same number as text",
         {{"[1,", 10, 700, 3}, {"3]", 10, 700, 3}, {"\u201c", 10, 700, 3}, {"1,2", 6, 704}, {"\u201d", 10, 700}},
         "[1, 3] \u201c1,2\u201d",
         "000000001110"},
        // An index under the line (d1, held by a formula's placeholder) is
        // no number the text writes out: the text's 1s are the note's and
        // the list's, in that order.
        {"a note, an index and a number of the same digit",
         {{"1", 6, 704}, {"d", 10, 700, 3}, {"1", 6, 698}, {"(1,2)", 10, 700, 3}},
         "\u8bd11 \u8bd1 \u27e60\u27e7 (1,2)",
         "01000000000000"},
        // The text's superscript is the source's raised digit wherever it
        // stands: a plain number of the same digits before it stays plain.
        {"a list of numbers before a note of the first one",
         {{"1,", 10, 700, 3}, {"8", 10, 700, 3}, {"filtering", 10, 700, 3}, {"1", 6, 704}},
         "\u8bd11 8 \u8bd1\u00b9",
         "0000001"},
        // A formula's script travels in its placeholder: the text's figure
        // number of the same digit is no note.
        {"a figure number before a variable squared",
         {{"2", 10, 700, 3},
          {"takes", 10, 700, 3},
          {"O(", 10, 700, 3},
          {"n", 10, 700, 0, "Times-Italic"},
          {"2", 6, 704},
          {")", 10, 700}},
         "\u56fe2\u27e60\u27e7\u8017\u65f6",
         "0000000"},
        {"a figure number before a charge",
         {{"2.", 10, 700, 3}, {"Ca", 10, 700, 3}, {"2", 6, 704}, {"+", 6, 704}, {"wave", 10, 700, 3}},
         "\u56fe2\u3002\u8bd1\u27e60\u27e7",
         "0000000"},
        {"a note on a word still takes its raised digit",
         {{"2", 10, 700, 3}, {"model", 10, 700, 3}, {"2", 6, 704}, {"holds", 10, 700, 3}},
         "\u56fe2 \u6a21\u578b2",
         "000001"},
        // Notes the translation ran together after a number claim each of
        // the source's markers: none is left to raise the plain 1 before them.
        {"notes run together after a number",
         {{"1,", 10, 700, 3},
          {"8", 10, 700, 3},
          {"(ref.", 10, 700, 3},
          {"45).", 10, 700, 3},
          {"bands", 10, 700, 3},
          {"19", 6, 704},
          {"soma", 10, 700, 3},
          {"19", 6, 704},
          {"filtering", 10, 700, 3},
          {"1", 6, 704}},
         "\u8bd11 8 45\u00b9\u2079\u00b9\u2079\u00b9",
         "000000011111"},
        // A placeholder's index is no number: it takes no source marker.
        {"raised digits with a placeholder of the same digits between",
         {{"3", 6, 704}, {"x", 10, 700}, {"d", 10, 700, 3}, {"3", 6, 704}, {"x", 10, 700}},
         "\u8bcd3 \u27e63\u27e7 \u8bcd3",
         "010000001"},
    };
    for (const Case& c : cases) {
        std::vector<zvk::test::GlyphSpec> specs;
        for (float x = 100; x < 160; x += 6) specs.push_back({.text = "e", .x0 = x, .x1 = x + 5, .size = 10, .baseline = 700});
        float x = 160;
        for (const Piece& p : c.source) {
            x += p.gap;
            const float width = 0.5f * p.size;
            for (Utf8Step step : Utf8Range(p.text)) {
                specs.push_back({.text = std::string(std::string_view(p.text).substr(step.offset, step.length)),
                                 .x0 = x,
                                 .x1 = x + width,
                                 .size = p.size,
                                 .baseline = p.baseline,
                                 .font = p.font});
                x += width;
            }
        }
        const std::vector<Glyph> glyphs = zvk::test::make_glyphs(specs);
        EXPECT_EQ(flag_string(mark_source_note_markers(c.text, zvk::test::refs(glyphs))), c.flags) << c.name;
    }
}

// The size and rise of markers come from each marker's own line: the
// numbers of a paragraph's upper lines stand above its middle baseline and
// are no markers, and a marker on a lower line rises from its line, not
// from that middle.
TEST(NoteMarkers, MarkerScaleMeasuredOnEachMarkersLine) {
    struct Marker {
        float x;     // 166 ends a line, 94 opens it
        float line;  // the baseline of the line it belongs to
    };
    struct Case {
        const char* name;
        std::vector<Marker> markers;
        NoteMarkerScale scale;
    };
    const std::vector<Case> cases = {
        {"a note on the last line", {{166, 676}}, NoteMarkerScale{0.7f, 0.35f}},
        {"a note on the first line", {{166, 712}}, NoteMarkerScale{0.7f, 0.35f}},
        {"a note opening the last line", {{94, 676}}, NoteMarkerScale{0.7f, 0.35f}},
        {"notes on three lines", {{166, 712}, {166, 688}, {94, 676}}, NoteMarkerScale{0.7f, 0.35f}},
    };
    for (const Case& c : cases) {
        std::vector<zvk::test::GlyphSpec> specs;
        for (const float baseline : {712.0f, 700.0f, 688.0f, 676.0f}) {
            for (const Marker& m : c.markers) {
                if (m.line == baseline && m.x < 100) specs.push_back({.text = "1", .x0 = m.x, .x1 = m.x + 3.5f, .size = 7, .baseline = baseline + 3.5f});
            }
            for (float x = 100; x < 160; x += 6) specs.push_back({.text = "e", .x0 = x, .x1 = x + 5, .size = 10, .baseline = baseline});
            // A year in the text of every line: full-size digits, no markers.
            for (const char* digit : {"2", "0", "1", "9"}) specs.push_back({.text = digit, .x0 = 150, .x1 = 155, .size = 10, .baseline = baseline});
            for (const Marker& m : c.markers) {
                if (m.line == baseline && m.x >= 100) specs.push_back({.text = "8", .x0 = m.x, .x1 = m.x + 3.5f, .size = 7, .baseline = baseline + 3.5f});
            }
        }
        const std::vector<Glyph> glyphs = zvk::test::make_glyphs(specs);
        const auto scale = note_marker_scale(zvk::test::refs(glyphs));
        ASSERT_TRUE(scale) << c.name;
        EXPECT_FLOAT_EQ(scale->size_factor, c.scale.size_factor) << c.name;
        EXPECT_NEAR(scale->rise_factor, c.scale.rise_factor, 1e-4f) << c.name;
    }
}

// Notes that the translation ran together into one digit string are parted
// again where the string reads as the source's markers in their order; a
// number the source drew as such, a decimal, a signed number or digits that
// match no run of markers stay as they are.
TEST(NoteMarkers, MarkersRunTogetherArePartedAgain) {
    struct Piece {
        const char* text;
        bool raised;
        float gap = 0;  // space before the piece, in points
    };
    struct Case {
        const char* name;
        std::vector<Piece> source;  // after a word of the body
        std::string text;
        std::string parted;
        std::vector<std::size_t> commas;  // byte offsets in `parted`
    };
    const std::vector<Case> cases = {
        {"a list parted by spaces",
         {{"26", true}, {"27", true, 2}, {"29", true, 2}, {"32", true, 2}},
         "五项272932使用",
         "五项27,29,32使用",
         {8, 11}},
        {"superscript digits", {{"27", true}, {"29", true, 2}}, "词\u00b2\u2077\u00b2\u2079。",
         "词\u00b2\u2077,\u00b2\u2079。", {8}},
        {"one-digit notes", {{"1", true}, {"2", true, 2}, {"3", true, 2}}, "词123", "词1,2,3", {4, 6}},
        // Two digits may be a number the translation wrote out.
        {"two digits", {{"1", true}, {"2", true, 2}}, "词12", "词12", {}},
        {"the markers' order counts", {{"27", true}, {"29", true, 2}}, "词2927", "词2927", {}},
        {"a source marker of its own", {{"27", true}, {"29", true, 2}, {"2729", true, 2}}, "词2729", "词2729", {}},
        {"a number of the text", {{"20", true}, {"12", true, 2}, {"2012", false, 4}}, "于2012年", "于2012年", {}},
        {"a decimal", {{"1", true}, {"2", true, 2}}, "共12.5例", "共12.5例", {}},
        {"a signed number", {{"1", true}, {"2", true, 2}}, "差\u221212", "差\u221212", {}},
        {"one marker alone", {{"27", true}}, "词27", "词27", {}},
        {"a placeholder token's index", {{"1", true}, {"2", true, 2}}, "词⟦12⟧", "词⟦12⟧", {}},
        // Raised notes set right after a number, and a number right after
        // raised notes, are parted from it as well.
        {"superscript notes right after a number",
         {{"45", false, 4}, {"19", true, 4}, {"19", true, 4}, {"1", true, 4}},
         "共45\u00b9\u2079\u00b9\u2079\u00b9",
         "共45\u00b9\u2079,\u00b9\u2079,\u00b9",
         {10, 16}},
        {"notes run together right before a number",
         {{"1", true}, {"2", true, 2}, {"3", true, 2}, {"41", false, 4}},
         "词\u00b9\u00b2\u00b341",
         "词\u00b9,\u00b2,\u00b341",
         {5, 8}},
    };
    for (const Case& c : cases) {
        std::vector<zvk::test::GlyphSpec> specs;
        for (float x = 100; x < 160; x += 6) specs.push_back({.text = "e", .x0 = x, .x1 = x + 5, .size = 10, .baseline = 700});
        float x = 160;
        for (const Piece& p : c.source) {
            x += p.gap;
            const float width = p.raised ? 3.0f : 5.0f;
            for (Utf8Step step : Utf8Range(p.text)) {
                specs.push_back({.text = std::string(std::string_view(p.text).substr(step.offset, step.length)),
                                 .x0 = x,
                                 .x1 = x + width,
                                 .size = p.raised ? 7.0f : 10.0f,
                                 .baseline = p.raised ? 704.0f : 700.0f});
                x += width;
            }
        }
        const std::vector<Glyph> glyphs = zvk::test::make_glyphs(specs);
        std::vector<std::size_t> commas{99};
        EXPECT_EQ(separate_joined_markers(c.text, zvk::test::refs(glyphs), commas), c.parted) << c.name;
        EXPECT_EQ(commas, c.commas) << c.name;
    }
}

// A run set larger than its source's body draws its markers at the
// source's size and rise; at the source's size or smaller they scale with
// the run; an unknown size leaves the factors as measured.
TEST(NoteMarkers, MarkerScaleForRun) {
    struct Case {
        const char* name;
        NoteMarkerScale scale;
        float run_size;
        float size_factor;
        float rise_factor;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"larger than the source", {0.7f, 0.4f, 7.0f}, 9.8f, 0.7f * (7.0f / 9.8f), 0.4f * (7.0f / 9.8f)},
        {"the source's size", {0.7f, 0.4f, 7.0f}, 7.0f, 0.7f, 0.4f},
        {"smaller than the source", {0.7f, 0.4f, 10.0f}, 8.0f, 0.7f, 0.4f},
        {"no body size", {0.7f, 0.4f, 0.0f}, 9.0f, 0.7f, 0.4f},
        {"a NaN run size", {0.7f, 0.4f, 7.0f}, nan, 0.7f, 0.4f},
    };
    for (const Case& c : cases) {
        const NoteMarkerScale scaled = marker_scale_for_run(c.scale, c.run_size);
        EXPECT_EQ(scaled.size_factor, c.size_factor) << c.name;
        EXPECT_EQ(scaled.rise_factor, c.rise_factor) << c.name;
        // The drawn size and rise are the source's in points.
        if (c.run_size > c.scale.body_size && c.scale.body_size > 0) {
            EXPECT_NEAR(scaled.size_factor * c.run_size, c.scale.size_factor * c.scale.body_size, 1e-4f) << c.name;
            EXPECT_NEAR(scaled.rise_factor * c.run_size, c.scale.rise_factor * c.scale.body_size, 1e-4f) << c.name;
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite
