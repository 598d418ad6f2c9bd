// Small text helpers shared by the module: the Unicode White_Space class (the
// fixed 25-code-point table), trimming by it, and the characters it leaves.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/utf8.h"

namespace zvk {

// True for the 25 code points of Unicode's White_Space property. Inline, as
// text tests call it for every character of every line.
constexpr bool is_unicode_white_space(char32_t c) {
    if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    switch (c) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2000: case 0x2001: case 0x2002: case 0x2003: case 0x2004: case 0x2005:
    case 0x2006: case 0x2007: case 0x2008: case 0x2009: case 0x200A:
    case 0x2028: case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return false;
    }
}

// A CJK ideograph: the unified ideographs with extension A and the
// compatibility ideographs (U+3400-U+9FFF, U+F900-U+FAFF).
constexpr bool is_cjk_ideograph(char32_t c) { return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); }

// The text holds a CJK ideograph (is_cjk_ideograph).
bool holds_cjk_ideograph(std::string_view text);
// The text holds an ASCII letter.
bool holds_ascii_letter(std::string_view text);
// The text holds an ASCII digit.
bool holds_ascii_digit(std::string_view text);
// How many bytes of the text are ASCII letters.
std::size_t count_ascii_letters(std::string_view text);

// The superscript form of an ASCII digit (¹ ² ³ from Latin-1, the others
// from the superscripts block), and back: the digit a superscript digit
// stands for, or 0 for any other character. Segmentation writes a raised
// number that follows a number this way, so the two never read as one.
constexpr char32_t superscript_of_digit(char32_t digit) {
    switch (digit) {
    case U'1': return 0x00B9;
    case U'2': return 0x00B2;
    case U'3': return 0x00B3;
    case U'0': return 0x2070;
    default: return 0x2074 + (digit - U'4');
    }
}
constexpr char32_t digit_of_superscript(char32_t c) {
    switch (c) {
    case 0x00B9: return U'1';
    case 0x00B2: return U'2';
    case 0x00B3: return U'3';
    case 0x2070: return U'0';
    default: return c >= 0x2074 && c <= 0x2079 ? U'4' + (c - 0x2074) : 0;
    }
}

// True only for code points that are surely no letter of any script: white
// space, ASCII and Latin-1 marks and digits, spacing accents, combining
// marks, the general punctuation, super- and subscript digits, currency
// signs, fractions, arrows, mathematical operators and symbol blocks, CJK
// and full-width punctuation and digits, and the mathematical digits. Every
// other code point (an unknown one too) counts as a letter.
bool is_surely_no_letter(char32_t c);

// The text holds no letter of any script (by is_surely_no_letter): only
// digits, punctuation, symbols and white space, say an equation number "(3)"
// or a formula placeholder. An empty text holds none; invalid UTF-8 counts as
// a letter.
bool holds_no_letter(std::string_view text);

// The text, trimmed, is only an equation's number in parentheses: an
// optional prefix of one or two ASCII letters (an appendix "A", "S") with an
// optional dot, then numbers of digits parted by dots, and an optional small
// letter ("(A.7)", "(S1)", "(2.3b)").
bool is_equation_number_text(std::string_view text);

// The text without White_Space at both ends. Invalid UTF-8 sequences are not
// white space, so they stop the trimming.
std::string_view trim_white_space(std::string_view text);

// Whether the text is empty or only White_Space (invalid UTF-8 is not white
// space).
bool is_blank(std::string_view text);

// Whether every character of the line is White_Space (an empty line is).
bool is_blank(std::u32string_view line);

// Non-empty and made only of White_Space (invalid UTF-8 is not). Unlike
// is_blank, an empty text is not: a glyph without text is no space between
// words, and line edges trimmed of spaces keep it.
bool is_white_space_only(std::string_view text);

// The text without White_Space at its start.
std::string_view trim_leading_white_space(std::string_view text);

// The text without White_Space at its end.
std::string_view trim_trailing_white_space(std::string_view text);

// The pieces of the text between White_Space, none empty, in order. Invalid
// UTF-8 is no white space.
std::vector<std::string_view> split_white_space_words(std::string_view text);

// How many pieces split_white_space_words finds, without making them.
std::size_t count_white_space_words(std::string_view text);

// The characters of the text that are not White_Space, in order (an invalid
// UTF-8 sequence gives U+FFFD, which is not white space).
std::vector<char32_t> collect_non_whitespace_chars(std::string_view text);

// The text without the characters that `removed` accepts at its start and,
// unless `start_only`, at its end; a view into it. An invalid UTF-8 sequence
// is never removed.
template <typename Removed>
std::string_view trim_scalars(std::string_view text, Removed removed, bool start_only = false) {
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (Utf8Step step : Utf8Range(text)) {
        if (step.valid && removed(step.scalar)) continue;
        if (begin == text.size()) {
            begin = step.offset;
            if (start_only) return text.substr(begin);
        }
        end = step.offset + step.length;
    }
    if (begin >= end) return text.substr(text.size());
    return text.substr(begin, end - begin);
}

}  // namespace zvk
