/*
 * Tests the placement text filters: a per-character step that appends a code point unless it is
 * Unicode White_Space, two collectors that gather the visible characters of wrapped slot lines and
 * of chained text runs, a trim of leading quote marks, a check whether a subset font lacks any
 * character of two texts, and a join of character pieces by position. The collectors are checked
 * against collect_non_whitespace_chars of the unwrapped text, so wrapping, empty lines and spaces
 * dropped at line ends must leave the collected sequence unchanged.
 */
#include "rewrite/placement/text_filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"

namespace zvk::rewrite {
namespace {

// U+0085 and U+00A0 are dropped while their neighbours U+0084 and U+0080 are kept, so only the
// White_Space property decides, not the control or Latin-1 ranges.
TEST(NonBlankFilter, DropsExactlyWhiteSpace) {
    struct Case {
        char32_t c;
        bool kept;
    };
    const std::vector<Case> cases = {
        {U' ', false},    {U'\t', false},   {0x0D, false},   {0x85, false},   {0xA0, false},
        {0x1680, false},  {0x2000, false},  {0x200A, false}, {0x202F, false}, {0x3000, false},
        // Zero-width and format characters are no White_Space.
        {0x200B, true},   {0xFEFF, true},
        {0x01, true},     {0x0E, true},     {0x80, true},    {0x84, true},
        {U'a', true},     {0x3002, true},   {0xE000, true},  {0x1F600, true},
    };
    for (const Case& c : cases) {
        // The output starts non-empty, so each case also shows the filter appends after what is
        // there instead of replacing it.
        std::vector<char32_t> out = {U'x'};
        append_nonblank_char(out, c.c);
        const std::vector<char32_t> expected = c.kept ? std::vector<char32_t>{U'x', c.c} : std::vector<char32_t>{U'x'};
        EXPECT_EQ(out, expected) << std::hex << static_cast<std::uint32_t>(c.c);
    }
}

TEST(NonBlankCollectors, LinesAndRunsCollectTheVisibleText) {
    // The text mixes an ASCII space, a no-break space and an ideographic space, which all go, with
    // a zero-width space, which stays.
    const std::string text = "\u4E2D\u6587 A\u00A0B\u3000c d\u200B";
    // The same text wrapped over two slots, with its spaces at line ends
    // dropped and one line left empty.
    const std::vector<std::vector<std::string>> slots = {{"\u4E2D\u6587", "A\u00A0B"}, {"", "c d\u200B "}};
    // What the collected lines and runs are compared with.
    const std::vector<char32_t> expected = collect_non_whitespace_chars(text);
    EXPECT_EQ(expected, (std::vector<char32_t>{0x4E2D, 0x6587, U'A', U'B', U'c', U'd', 0x200B}));
    EXPECT_EQ(collect_nonblank_text(slots), expected);

    std::vector<TextRun> runs(3);
    runs[0].text = " \u4E2D\u6587A";
    runs[1].text = "";
    runs[2].text = "\u3000B c\td\u200B";
    // The runs are joined in order, with a leading space, an empty run and a tab that all vanish.
    EXPECT_EQ(collect_nonblank_text_chained(runs), expected);

    // A lost character shows.
    EXPECT_NE(collect_nonblank_text({{"\u4E2D", "AB"}, {"cd\u200B"}}), expected);
    EXPECT_TRUE(collect_nonblank_text({}).empty());
    EXPECT_TRUE(collect_nonblank_text_chained({}).empty());

    // An invalid sequence is U+FFFD in the collected text, as it is in the
    // text it is compared with.
    const std::string broken = "a\xFF b";
    std::vector<TextRun> broken_runs(1);
    broken_runs[0].text = broken;
    EXPECT_EQ(collect_nonblank_text({{broken}}), collect_non_whitespace_chars(broken));
    EXPECT_EQ(collect_nonblank_text_chained(broken_runs), (std::vector<char32_t>{U'a', 0xFFFD, U'b'}));
}

// Leading white space and the listed marks are stripped together in any mix; stripping stops at
// the first other character, so U+201A, U+201B and U+27E6 end it, and closing marks are stripped
// too when they lead.
TEST(LeadingQuoteTrim, OnlyTheStartAndOnlyTheListedMarks) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"corner brackets: only the opening one goes", "\u300C\u4E2D\u6587\u300D", "\u4E2D\u6587\u300D"},
        {"U+201A stays", "\u201A\u4E2D", "\u201A\u4E2D"},
        {"U+201B stays", "\u201B\u4E2D", "\u201B\u4E2D"},
        {"quotes and white space mixed", " \"\u201C \u00AB'\u275B\u275E\u3000\u27E60\u27E7", "\u27E60\u27E7"},
        {"every listed mark", "\"'\u00AB\u00BB\u2018\u2019\u201C\u201D\u201E\u275B\u275C\u275D\u275E\u300C\u300Dx",
         "x"},
        {"marks inside stay", "a\"b\u201D", "a\"b\u201D"},
        {"nothing but quotes", "\u201C \u201D", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(trim_leading_quotes(c.text), c.expected) << c.name;
}

TEST(FontLacksAnyChar, FirstMissingCharacterOfEitherText) {
    font::SubsetFont font;
    // The map goes from code point to glyph data, and only its keys matter for these cases.
    font.glyphs[0x4E2D] = {1, 1000};
    font.glyphs['A'] = {2, 600};
    const font::SubsetFont empty;
    struct Case {
        const char* name;
        std::string first;
        std::string second;
        const font::SubsetFont& font;
        bool lacks;
    };
    const std::vector<Case> cases = {
        {"two empty texts", "", "", font, false},
        {"two empty texts, empty map", "", "", empty, false},
        {"everything held", "A\u4E2D", "\u4E2DA", font, false},
        {"missing in the first", "AB", "", font, true},
        {"missing in the second", "A", "\u4E2Dz", font, true},
        {"a space is a character too", "A A", "", font, true},
        {"any character against an empty map", "", "A", empty, true},
    };
    for (const Case& c : cases) EXPECT_EQ(font_lacks_any_char(c.first, c.second, c.font), c.lacks) << c.name;
}

// Positions index the pieces, may repeat and come in any order; position 5 is past the five pieces
// and adds nothing, so {0, 5, 2} yields "HO".
TEST(CharsAtPositions, InTheOrderOfThePositions) {
    // A text cut into its characters' UTF-8 pieces; the last piece is an
    // invalid byte, which is copied as it is.
    const std::vector<std::string> chars = {"H", "\u2082", "O", "\u2083", "\xFF"};
    struct Case {
        std::vector<std::size_t> positions;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{1, 3}, "\u2082\u2083"},
        {{3, 1}, "\u2083\u2082"},
        {{1, 1}, "\u2082\u2082"},
        {{}, ""},
        {{0, 5, 2}, "HO"},
        {{2, 4}, "O\xFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(chars_at_positions(chars, c.positions), c.expected);
}

}  // namespace
}  // namespace zvk::rewrite
