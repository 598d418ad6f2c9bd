// Spacing of line texts: where two neighbouring glyphs get a space between
// their texts.
#include "segment/line_text.h"

#include <gtest/gtest.h>

#include "glyph_fixture.h"

namespace zvk {
namespace {

using test::GlyphSpec;
using test::kNaN;

struct Case {
    const char* name;
    std::vector<GlyphSpec> glyphs;  // text, box x0, box x1, size
    std::string expected;
};

TEST(LineText, SpacesWhereGlyphsStandApart) {
    const Case cases[] = {
        {"no glyphs", {}, ""},
        {"one glyph", {{"ab", 0, 5}}, "ab"},
        // 0.18 × 50 is exactly 9 in single precision; the gap must exceed it.
        {"gap equal to the threshold", {{"a", 0, 10, 50}, {"b", 19, 30, 50}}, "ab"},
        {"gap above the threshold", {{"a", 0, 10, 50}, {"b", 19.5f, 30, 50}}, "a b"},
        {"gap of 24 is a column gap", {{"a", 0, 10, 50}, {"b", 34, 40, 50}}, "ab"},
        {"gap just below 24", {{"a", 0, 10, 50}, {"b", 33.9f, 40, 50}}, "a b"},
        {"tiny size counts as 1", {{"a", 0, 1, 0.5f}, {"b", 1.2f, 2, 0.5f}}, "a b"},
        {"NaN size counts as 1", {{"a", 0, 1, kNaN}, {"b", 1.2f, 2, kNaN}}, "a b"},
        {"NaN size, gap below 0.18", {{"a", 0, 1, kNaN}, {"b", 1.1f, 2, kNaN}}, "ab"},
        {"only the first glyph's size scales", {{"a", 0, 5, 10}, {"b", 10, 40, 50}}, "a b"},
        {"overlapping boxes", {{"a", 0, 10}, {"b", 8, 15}}, "ab"},
        {"box left passes over a NaN x0", {{"a", 0, 10}, {"b", kNaN, 20}}, "a b"},
        {"no gap without a right edge", {{"a", kNaN, kNaN}, {"b", 20, 25}}, "ab"},
        {"inverted box: its smaller x is its left", {{"a", 0, 10}, {"b", 30, 11}}, "ab"},
        {"two CJK glyphs", {{"中", 0, 10}, {"文", 15, 25}}, "中文"},
        {"CJK then Latin", {{"中", 0, 10}, {"a", 15, 25}}, "中 a"},
        {"mixed text then Latin", {{"中a", 0, 10}, {"b", 15, 25}}, "中a b"},
        {"kana and CJK punctuation", {{"あ", 0, 10}, {"。", 15, 25}}, "あ。"},
        {"fullwidth forms are CJK", {{"Ａ", 0, 10}, {"中", 15, 25}}, "Ａ中"},
        {"Bopomofo is not in the CJK ranges", {{"ㄅ", 0, 10}, {"中", 15, 25}}, "ㄅ 中"},
        {"a space glyph is copied, never doubled", {{"a", 0, 5}, {" ", 10, 12}, {"b", 20, 25}}, "a b"},
        {"an empty text puts no space on either side", {{"a", 0, 5}, {"", 10, 12}, {"b", 20, 25}}, "ab"},
        {"white-space texts are kept as they are", {{"a", 0, 5}, {"\t\u00a0", 10, 12}, {"b", 20, 25}}, "a\t\u00a0b"},
        // Note marks at most 0.85 × the previous size cling to their word.
        {"small digit after a letter", {{"a", 0, 5, 10}, {"1", 8, 10, 7}}, "a1"},
        {"digit of 0.85 × the size", {{"a", 0, 5, 10}, {"1", 8, 10, 8.5f}}, "a1"},
        {"digit nearly full size", {{"a", 0, 5, 10}, {"1", 8, 10, 9}}, "a 1"},
        {"small dagger", {{"a", 0, 5, 10}, {"\u2020", 8, 10, 8}}, "a\u2020"},
        {"three digits are no note mark", {{"a", 0, 5, 10}, {"123", 8, 10, 7}}, "a 123"},
        {"note mark after a larger glyph", {{"A", 0, 5, 20}, {"*", 10, 12, 12}}, "A*"},
        {"NaN mark size does not exempt", {{"a", 0, 5, 10}, {"1", 8, 10, kNaN}}, "a 1"},
    };
    for (const Case& c : cases) {
        auto glyphs = test::make_glyphs(c.glyphs);
        EXPECT_EQ(line_text_from_glyphs(test::refs(glyphs)), c.expected) << c.name;
    }
}

// An accent that typesetting draws as a glyph of its own over a letter
// (TeX's \"a) joins the letter, whichever of the two comes first: the
// text reads "Färber", as a translation must keep it. Glyphs are text, box
// x0, box x1, size, baseline.
TEST(LineText, AccentsDrawnOverLettersJoinThem) {
    const Case cases[] = {
        {"accent after its letter", {{"F", 0, 5, 10, 0}, {"a", 5, 9, 10, 0}, {"\u00a8", 5.5f, 8.5f, 10, 0}, {"r", 9, 12, 10, 0}},
         "F\u00e4r"},
        {"accent before its letter", {{"e", 0, 4, 10, 0}, {"\u00b4", 0.5f, 3.5f, 10, 0}, {"t", 4, 7, 10, 0}}, "\u00e9t"},
        {"accent before its letter, after another", {{"r", 0, 3, 10, 0}, {"\u02c7", 3.5f, 6.5f, 10, 0}, {"c", 3, 7, 10, 0}},
         "r\u010d"},
        {"raised over a capital", {{"\u00a8", 0.5f, 3.5f, 10, 2.5f}, {"O", 0, 7, 10, 0}}, "\u00d6"},
        {"dotless i", {{"\u0131", 0, 3, 10, 0}, {"\u00b4", 0, 3, 10, 0}}, "\u00ed"},
        {"grave over a letter", {{"a", 0, 5, 10, 0}, {"`", 1, 4, 10, 0}}, "\u00e0"},
        {"accent beside the letter", {{"a", 0, 5, 10, 0}, {"\u00b4", 6, 9, 10, 0}}, "a\u00b4"},
        {"backtick before a word", {{"`", 0, 3, 10, 0}, {"a", 4, 8, 10, 0}}, "`a"},
        {"accent far above", {{"a", 0, 5, 10, 0}, {"\u00a8", 1, 4, 10, 8}}, "a\u00a8"},
        {"no precomposed form", {{"q", 0, 5, 10, 0}, {"\u00a8", 1, 4, 10, 0}}, "q\u00a8"},
        {"accent over a digit", {{"1", 0, 5, 10, 0}, {"\u00b4", 1, 4, 10, 0}}, "1\u00b4"},
    };
    for (const Case& c : cases) {
        auto glyphs = test::make_glyphs(c.glyphs);
        EXPECT_EQ(line_text_from_glyphs(test::refs(glyphs)), c.expected) << c.name;
    }
}

// A note number raised over the number before it cannot be written as plain
// digits: "750" with note 1 would read as 7501. Glyphs here are text, box
// x0, box x1, size, baseline.
TEST(LineText, RaisedNumberAfterANumberIsWrittenInSuperscriptDigits) {
    const Case cases[] = {
        {"note after a number", {{"7", 0, 5}, {"5", 5, 10}, {"0", 10, 15}, {"1", 15, 18, 7, 4}}, "750\u00b9"},
        {"note then text", {{"0", 10, 15}, {"1", 15, 18, 7, 4}, {"a", 22, 27}}, "0\u00b9 a"},
        {"two-digit note in two glyphs", {{"9", 0, 5}, {"1", 5, 8, 7, 4}, {"2", 8, 11, 7, 4}}, "9\u00b9\u00b2"},
        {"note glyph of two digits", {{"9", 0, 5}, {"40", 5, 11, 7, 4}}, "9\u2074\u2070"},
        {"notes parted by a comma", {{"9", 0, 5}, {"1", 5, 8, 7, 4}, {",", 8, 9, 7, 4}, {"2", 9, 12, 7, 4}},
         "9\u00b9,\u00b2"},
        {"a range of notes", {{"9", 0, 5}, {"1", 5, 8, 7, 4}, {"\u2013", 8, 9, 7, 4}, {"3", 9, 12, 7, 4}},
         "9\u00b9\u2013\u00b3"},
        {"note after a full stop", {{"a", 0, 5}, {".", 5, 7}, {"1", 7, 10, 7, 4}, {"2", 10, 13, 7, 4}},
         "a.\u00b9\u00b2"},
        {"note after a bracket and a comma", {{")", 0, 3}, {",", 3, 5}, {"4", 5, 8, 7, 4}}, "),\u2074"},
        {"a comma on the baseline between notes", {{"9", 0, 5}, {"1", 5, 8, 7, 4}, {",", 8, 9}, {"2", 9, 12, 7, 4}},
         "9\u00b9,\u00b2"},
        {"exponent of a power of ten", {{"1", 0, 5}, {"0", 5, 10}, {"5", 10, 13, 7, 4}}, "10\u2075"},
        // A note on a word is written so too: as plain digits it would be
        // part of the word (an author's affiliation, Smith2). A lowered or
        // full-size digit is no note.
        {"note after a word", {{"a", 0, 5}, {"1", 5, 8, 7, 4}}, "a\u00b9"},
        {"raised digit after a letter that follows a number", {{"9", 0, 5}, {"a", 5, 8}, {"1", 8, 11, 7, 4}},
         "9a\u00b9"},
        {"note after an accented letter", {{"\u00fc", 0, 5}, {"2", 5, 8, 7, 4}}, "\u00fc\u00b2"},
        {"small raised digit after a symbol", {{"=", 0, 5}, {"2", 5, 8, 7, 4}}, "=2"},
        {"notes a word space apart", {{"s", 0, 5}, {"2", 5, 8, 7, 4}, {"5", 8, 11, 7, 4}, {"2", 14, 17, 7, 4},
                                      {"8", 17, 20, 7, 4}}, "s\u00b2\u2075 \u00b2\u2078"},
        {"small digit on the baseline", {{"9", 0, 5}, {"1", 5, 8, 7, 0}}, "91"},
        {"lowered digit", {{"9", 0, 5}, {"1", 5, 8, 7, -2}}, "91"},
        {"raised digit at full size", {{"9", 0, 5}, {"1", 5, 10, 10, 4}}, "91"},
        {"raised less than 0.12 of the size", {{"9", 0, 5}, {"1", 5, 8, 7, 1}}, "91"},
        {"raised letter", {{"9", 0, 5}, {"a", 5, 8, 7, 4}}, "9a"},
    };
    for (const Case& c : cases) {
        auto glyphs = test::make_glyphs(c.glyphs);
        EXPECT_EQ(line_text_from_glyphs(test::refs(glyphs)), c.expected) << c.name;
    }
}

TEST(LineText, NoteMarkOpeningALineStandsApartFromItsWord) {
    const Case cases[] = {
        // A note's own mark set tight against its first word: a number of
        // its own, a word space before the word.
        {"note mark opening a line", {{"5", 0, 3, 7, 4}, {"I", 3, 6}, {"n", 6, 11}}, "5 In"},
        {"two-digit note mark", {{"1", 0, 3, 7, 4}, {"9", 3, 6, 7, 4}, {"T", 6, 11}}, "19 T"},
        {"note mark then a space glyph", {{"1", 0, 3, 7, 4}, {" ", 3, 5, 7, 4}, {"S", 6, 11}}, "1 S"},
        // No note mark: at full size or on the baseline, three digits, or
        // nothing after it.
        {"digit on the baseline", {{"5", 0, 5}, {"I", 5, 8}}, "5I"},
        {"small digit on the baseline", {{"5", 0, 3, 7, 0}, {"I", 3, 6}}, "5I"},
        {"raised digit at full size", {{"5", 0, 5, 10, 4}, {"I", 5, 8}}, "5I"},
        {"three small raised digits", {{"1", 0, 3, 7, 4}, {"2", 3, 6, 7, 4}, {"3", 6, 9, 7, 4}, {"S", 9, 14}},
         "123S"},
        {"a line of raised digits alone", {{"1", 0, 3, 7, 4}}, "1"},
        // A note giving an address alone stays one address with its number.
        {"note mark before a web address", {{"2", 0, 3, 7, 4}, {"w", 3, 6}, {"w", 6, 9}, {"w", 9, 12}, {".", 12, 13},
                                            {"a", 13, 16}, {".", 16, 17}, {"o", 17, 20}, {"r", 20, 23}, {"g", 23, 26}},
         "2www.a.org"},
    };
    for (const Case& c : cases) {
        auto glyphs = test::make_glyphs(c.glyphs);
        const auto refs = test::refs(glyphs);
        EXPECT_EQ(with_note_mark_apart(refs, line_text_from_glyphs(refs)), c.expected) << c.name;
    }
}

// A line set letter by letter: letters 4 units wide, `letter_gap` apart
// within a word and `word_gap` apart between words, at size 9.
std::vector<Glyph> set_line(const std::vector<std::string>& words, float letter_gap, float word_gap,
                            const std::string& font) {
    std::vector<GlyphSpec> specs;
    float x = 0;
    for (std::size_t w = 0; w < words.size(); ++w) {
        if (w > 0) x += word_gap - letter_gap;
        for (char c : words[w]) {
            specs.push_back({std::string(1, c), x, x + 4, 9, 0, font});
            x += 4 + letter_gap;
        }
    }
    return test::make_glyphs(specs);
}

// Word spaces of a tightly justified line shrink below 0.18 × size (1.62
// at size 9); where the letters stand closer still, the wider gaps part
// words all the same.
TEST(LineText, TightlySetLines) {
    const struct {
        const char* name;
        std::vector<std::string> words;
        float letter_gap, word_gap;
        std::string expected;
        std::string font = "Times-Roman";
    } cases[] = {
        {"shrunk spaces, close letters", {"in", "the", "meta", "analysis"}, 0.0f, 1.45f, "in the meta analysis"},
        {"spaces under 0.12 × size are too narrow", {"in", "the", "meta", "analysis"}, 0.0f, 1.0f, "inthemetaanalysis"},
        {"letters spaced out: no wider than them by 0.12 × size", {"in", "the", "meta", "analysis"}, 0.5f, 1.5f,
         "inthemetaanalysis"},
        {"letters a little apart, words further", {"in", "the", "meta", "analysis"}, 0.3f, 1.5f,
         "in the meta analysis"},
        {"too few gaps to measure the letters by", {"in", "the", "met"}, 0.0f, 1.45f, "inthemet"},
        {"usual spaces", {"in", "the", "meta", "analysis"}, 0.0f, 2.5f, "in the meta analysis"},
        // A formula's italic letters stand a little apart from what follows.
        {"closing punctuation clings", {"mass", "of", "eV", ".", "and", ")"}, 0.0f, 1.45f, "mass of eV. and)"},
        {"math font", {"in", "the", "meta", "analysis"}, 0.0f, 1.45f, "inthemetaanalysis", "CMMI10"},
        {"math font, usual spaces", {"in", "the", "meta", "analysis"}, 0.0f, 2.5f, "in the meta analysis", "CMMI10"},
    };
    for (const auto& c : cases) {
        auto glyphs = set_line(c.words, c.letter_gap, c.word_gap, c.font);
        EXPECT_EQ(line_text_from_glyphs(test::refs(glyphs)), c.expected) << c.name;
    }
}

// Text drawn again over itself (fake bold struck two or four times at a
// small offset, a footer shown twice at one place) reads once: a reader sees
// one "18", and a translation sent "11118888" keeps those digits. Glyphs
// are text, box x0, box x1, size, baseline; the origin is the box's left.
TEST(LineText, TextDrawnOverItselfReadsOnce) {
    const Case cases[] = {
        {"twice at one place", {{"1", 0, 5}, {"1", 0, 5}, {"8", 5, 10}, {"8", 5, 10}}, "18"},
        {"four times at small offsets",
         {{"1", 0, 5}, {"1", 0.3f, 5.3f}, {"1", 0, 5, 10, 0.3f}, {"1", 0.3f, 5.3f, 10, 0.3f},
          {"8", 5, 10}, {"8", 5.3f, 10.3f}, {"8", 5, 10, 10, 0.3f}, {"8", 5.3f, 10.3f, 10, 0.3f}},
         "18"},
        {"a word twice, then a word", {{"a", 0, 5}, {"a", 0, 5}, {"b", 5, 10}, {"b", 5, 10}, {"c", 14, 19}}, "ab c"},
        {"an offset of a tenth of the size", {{"1", 0, 5}, {"1", 1, 6}}, "1"},
        // Not drawn over: a letter doubled in a word, a double space, another
        // size, another baseline.
        {"two letters side by side", {{"l", 0, 2.8f}, {"l", 2.8f, 5.6f}}, "ll"},
        {"two narrow letters close together", {{"1", 0, 2}, {"1", 1.1f, 3}}, "11"},
        {"a space twice", {{"a", 0, 5}, {" ", 5, 7}, {" ", 5, 7}, {"b", 9, 14}}, "a  b"},
        {"another size", {{"1", 0, 5, 10}, {"1", 0, 5, 7}}, "11"},
        {"another baseline", {{"1", 0, 5, 10, 0}, {"1", 0, 5, 10, 2}}, "11"},
        {"another character", {{"1", 0, 5}, {"7", 0, 5}}, "17"},
    };
    for (const Case& c : cases) {
        auto glyphs = test::make_glyphs(c.glyphs);
        EXPECT_EQ(line_text_from_glyphs(test::refs(glyphs)), c.expected) << c.name;
    }
}

// The caller's order is the text's order, and each gap is measured from the
// glyph right before in that order.
TEST(LineText, FollowsTheGivenOrder) {
    auto glyphs = test::make_glyphs({{"fi", 20, 25}, {"a", 0, 5}, {"x", 6, 7}});
    std::vector<const Glyph*> order = {&glyphs[1], &glyphs[2], &glyphs[0]};
    // a to x: 1 apart, below 0.18 × 10; x to fi: 13 apart.
    EXPECT_EQ(line_text_from_glyphs(order), "ax fi");
}

}  // namespace
}  // namespace zvk
