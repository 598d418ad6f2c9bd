/*
 * Provides small tests on texts that segmentation passes share: whether a trimmed text is a lone
 * numeric symbol or a one-or-two-character note mark, whether it holds a 19xx or 20xx year, and
 * how many Alphabetic characters it has. Texts are decoded into Unicode scalar values through
 * Utf8Range, so a multi-byte character counts once. The two first-character tests read only the
 * first byte.
 */
#include "segment/text_predicates.h"

#include <unicode/uchar.h>

#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"

namespace zvk {

namespace {


// The characters of a trimmed text, at most `limit` + 1 of them (enough to
// tell "more than limit").
std::vector<char32_t> first_scalars(std::string_view text, std::size_t limit) {
    std::vector<char32_t> out;
    for (Utf8Step step : Utf8Range(text)) {
        out.push_back(step.scalar);
        // Stopping at limit + 1 characters lets callers reject long texts without decoding them
        // whole: with limit 2, "**abc" yields three characters and is_note_mark_text turns it
        // down.
        if (out.size() > limit) break;
    }
    return out;
}

bool is_numeric_symbol_char(char32_t c) {
    if (is_ascii_digit(c)) return true;
    switch (c) {
    case U'%': case U'(': case U')': case U'+': case U',': case U'-': case U'.':
    case U'/': case U':': case U';': case U'<': case U'=': case U'>': case U'[':
    case U']':
    case 0x00B0: case 0x00B1: case 0x00B7: case 0x00D7: case 0x2212: case 0x221E:
    case 0x2248: case 0x2260: case 0x2264: case 0x2265: case 0x2013: case 0x2014:
        return true;
    default:
        return false;
    }
}

bool is_note_mark_char(char32_t c) {
    if (is_ascii_digit(c)) return true;
    switch (c) {
    case U'#': case U'*': case U'+':
    case 0x00A7: case 0x00B6: case 0x2020: case 0x2021: case 0x2217: case 0x22C6:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool is_numeric_symbol_text(std::string_view text) {
    auto chars = first_scalars(trim_white_space(text), 1);
    // An empty trimmed text yields no character, and "12" yields two, so both fail.
    return chars.size() == 1 && is_numeric_symbol_char(chars[0]);
}

bool is_note_mark_text(std::string_view text) {
    auto chars = first_scalars(trim_white_space(text), 2);
    if (chars.empty() || chars.size() > 2) return false;
    for (char32_t c : chars) {
        if (!is_note_mark_char(c)) return false;
    }
    return true;
}

bool contains_year(std::string_view text) {
    std::vector<char32_t> chars;
    for (Utf8Step step : Utf8Range(text)) chars.push_back(step.scalar);
    const std::size_t n = chars.size();
    if (n < 4) return false;
    // Each four-character window is tried in turn: in "in 2019." the window "2019" has a space
    // before it and a full stop after it, so it counts.
    for (std::size_t i = 0; i + 4 <= n; ++i) {
        bool digits = is_ascii_digit(chars[i]) && is_ascii_digit(chars[i + 1]) &&
                      is_ascii_digit(chars[i + 2]) && is_ascii_digit(chars[i + 3]);
        if (!digits) continue;
        bool century = (chars[i] == U'1' && chars[i + 1] == U'9') || (chars[i] == U'2' && chars[i + 1] == U'0');
        if (!century) continue;
        // A digit on either side makes the run longer than four, as in "12019", so that window is
        // skipped.
        if (i > 0 && is_ascii_digit(chars[i - 1])) continue;
        if (i + 4 < n && is_ascii_digit(chars[i + 4])) continue;
        return true;
    }
    return false;
}

std::size_t count_letters(std::string_view text) {
    std::size_t count = 0;
    for (Utf8Step step : Utf8Range(text)) {
        // Invalid UTF-8 steps are skipped, so malformed bytes never count as letters.
        if (step.valid && u_hasBinaryProperty(static_cast<UChar32>(step.scalar), UCHAR_ALPHABETIC)) ++count;
    }
    return count;
}

bool starts_with_ascii_letter(std::string_view text) {
    if (text.empty()) return false;
    // A leading non-ASCII byte, such as the start of "É", gives false.
    char c = text.front();
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool starts_with_ascii_lowercase(std::string_view text) {
    return !text.empty() && text.front() >= 'a' && text.front() <= 'z';
}

}  // namespace zvk
