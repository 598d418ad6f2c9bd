// White_Space table and trimming.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "base/utf8.h"

namespace zvk {
namespace {

TEST(WhiteSpaceText, TableHasExactlyTheTwentyFiveCodePoints) {
    const char32_t expected[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                 0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                 0x2029, 0x202F, 0x205F, 0x3000};
    for (char32_t c : expected) EXPECT_TRUE(is_unicode_white_space(c)) << std::hex << +c;
    int count = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) count += is_unicode_white_space(c) ? 1 : 0;
    EXPECT_EQ(count, 25);
    // Look-alikes that are not White_Space.
    for (char32_t c : {0x00u, 0x08u, 0x0Eu, 0x1Fu, 0x180Eu, 0x200Bu, 0x2060u, 0xFEFFu})
        EXPECT_FALSE(is_unicode_white_space(c)) << std::hex << +c;
}

std::string utf8(char32_t c) {
    std::string s;
    append_utf8(s, c);
    return s;
}

TEST(WhiteSpaceText, TrimsBothEnds) {
    struct Case {
        std::string in, out;
    };
    const std::string nbsp = utf8(0xA0), ideo = utf8(0x3000), nel = utf8(0x85);
    const std::string zwsp = utf8(0x200B);
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {" \t\r\n\v\f", ""},
        {"abc", "abc"},
        {"  a b  ", "a b"},
        {nbsp + "x" + ideo, "x"},
        {nel + ideo + nbsp, ""},
        {ideo + "中 文" + utf8(0x2029), "中 文"},
        {zwsp + "x" + zwsp, zwsp + "x" + zwsp},  // U+200B is not White_Space
        {" \xff ", "\xff"},                       // invalid bytes stop trimming
        {"\xc2 x", "\xc2 x"},                     // a truncated sequence is not U+00A0
        // The end is trimmed backwards: bytes that do not decode up to the
        // end stop it there as they stop the start.
        {"x \xa0", "x \xa0"},                     // a lone continuation byte
        {"x " + nbsp + "\xa0", "x " + nbsp + "\xa0"},  // U+00A0 and then a stray byte
        {"x \xe3\x80", "x \xe3\x80"},             // U+3000 cut short
        {"x" + ideo + " " + nbsp, "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
    // A text of white space alone trims to the empty view at its start, as
    // callers that cut one end only rely on.
    const std::string blank = "  " + nbsp;
    EXPECT_EQ(trim_white_space(blank).data(), blank.data());
}

// The two blank tests differ only on the empty text: is_blank takes it as
// blank (an option left empty), is_white_space_only does not (a glyph
// without text is no space).
TEST(WhiteSpaceText, BlankAndWhiteSpaceOnly) {
    struct Case {
        std::string_view text;
        bool blank;
        bool white_space_only;
    };
    const Case cases[] = {
        {"", true, false},
        {" ", true, true},
        {"\t\n", true, true},
        {"\u3000\u00a0\u2009", true, true},
        {"\xc2\xa0 ", true, true},
        {" a ", false, false},
        {"\u200b", false, false},  // zero-width space is not White_Space
        {"\xff", false, false},    // invalid UTF-8 is not white space
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_blank(c.text), c.blank) << c.text;
        EXPECT_EQ(is_white_space_only(c.text), c.white_space_only) << c.text;
    }
    EXPECT_TRUE(is_blank(std::u32string_view(U"")));
    EXPECT_TRUE(is_blank(std::u32string_view(U" \u3000")));
    EXPECT_FALSE(is_blank(std::u32string_view(U" x")));
}

TEST(WhiteSpaceText, TrimsOneEnd) {
    const std::string nbsp = utf8(0xA0), ideo = utf8(0x3000);
    struct Case {
        std::string in, leading, trailing;
    };
    const Case cases[] = {
        {"", "", ""},
        {" \t ", "", ""},
        {"  a b  ", "a b  ", "  a b"},
        {ideo + "x" + nbsp, "x" + nbsp, ideo + "x"},
        {"x \xa0", "x \xa0", "x \xa0"},  // a stray continuation byte stops the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim_leading_white_space(c.in), c.leading) << c.in;
        EXPECT_EQ(trim_trailing_white_space(c.in), c.trailing) << c.in;
    }
}

TEST(WhiteSpaceText, NonWhitespaceCharsKeepOrderAndDropEveryWhiteSpaceKind) {
    struct Case {
        std::string text;
        std::u32string expected;
    } cases[] = {
        {"", U""},
        {" \t\n", U""},
        {"a b", U"ab"},
        // NO-BREAK SPACE, IDEOGRAPHIC SPACE and LINE SEPARATOR are white
        // space; ZERO WIDTH SPACE is not.
        {"x\u00A0y\u3000z\u2028\u200Bw", U"xyz\u200Bw"},
        {"\u00E9 \u4E2D", U"\u00E9\u4E2D"},
        // An invalid byte is a character of its own (U+FFFD), never dropped.
        {"a\xFF b", U"a\uFFFDb"},
    };
    for (const Case& c : cases) {
        std::vector<char32_t> got = collect_non_whitespace_chars(c.text);
        EXPECT_EQ(std::u32string(got.begin(), got.end()), c.expected) << c.text;
    }
}

// The count is the number of pieces the split finds, for spaces of every
// kind, invalid bytes (no white space) and texts without a word.
TEST(Text, CountWhiteSpaceWordsCountsThePiecesOfTheSplit) {
    const std::string texts[] = {
        "", " \t\n", "one", "  two words  ", "a\u3000b\u00A0c", "x\xFF y", "\xFF\xFE", "tab\tand\u2028line",
    };
    const std::size_t expected[] = {0, 0, 1, 2, 3, 2, 1, 3};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(count_white_space_words(texts[i]), expected[i]) << i;
        EXPECT_EQ(count_white_space_words(texts[i]), split_white_space_words(texts[i]).size()) << i;
    }
}

// Equation numbers, placeholders, dashes and operators hold no letter; a
// single letter of any script does, and so does what the table does not know
// (a letterlike symbol, an invalid byte).
TEST(Text, HoldsNoLetterOnlyWithoutALetterOfAnyScript) {
    struct Case {
        const char* text;
        bool none;
    };
    const Case cases[] = {
        {"", true},
        {"(3)", true},
        {"  (13)\n", true},
        {"\u27e60\u27e7 (2.4)", true},
        {"\u2014 \u2264 \u2211 \u00b1 \u00d7 42%", true},
        {"\u00b9\u2082 \u00bd \u20ac \u3010\uff11\uff09\u3002", true},
        {"\U0001D7D9\U0001D7DA", true},  // mathematical double-struck digits
        {"\u02d9 \u2032 \u02d9", true},  // dot accents and a prime over a formula
        {"\u02c6 \u02dc \u02d8 \u02c7", true},  // hat, tilde, breve, caron
        {"\u02b0", false},  // modifier letter small h
        {"(a)", false},
        {"(3) \u00b5m", false},
        {"\u03b1", false},   // Greek
        {"\u4e2d", false},   // CJK ideograph
        {"\u0436", false},   // Cyrillic
        {"x\u2071", false},  // superscript i
        {"\u2115", false},   // double-struck N, letterlike
        {"\U0001D465", false},  // mathematical italic x
        {"1\xff", false},
    };
    for (const Case& c : cases) EXPECT_EQ(holds_no_letter(c.text), c.none) << c.text;
}

}  // namespace
// Only the 52 ASCII letters count; the bytes of a UTF-8 letter (with the sign
// bit set in a plain char) and the bytes just beside the letter ranges do not.
TEST(Text, AsciiLettersAndDigitsByByte) {
    struct Case {
        std::string_view text;
        std::size_t letters;
        bool letter;
        bool digit;
    };
    const Case cases[] = {
        {"", 0, false, false},
        {"@[`{", 0, false, false},
        {"/:", 0, false, false},
        {"\xc3\xa9\xce\xb1\xff", 0, false, false},  // é, α, an invalid byte
        {"Az", 2, true, false},
        {"x2 + y\xc2\xb2", 2, true, true},
        {"(09)", 0, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(count_ascii_letters(c.text), c.letters) << c.text;
        EXPECT_EQ(holds_ascii_letter(c.text), c.letter) << c.text;
        EXPECT_EQ(holds_ascii_digit(c.text), c.digit) << c.text;
    }
}

}  // namespace zvk
