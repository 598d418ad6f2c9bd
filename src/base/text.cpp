#include "base/text.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/utf8.h"

namespace zvk {

bool is_surely_no_letter(char32_t c) {
    if (c < 0x80) return !((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'));
    // Latin-1: controls, marks and signs, except the letters ª µ º.
    if (c <= 0xBF) return c != 0xAA && c != 0xB5 && c != 0xBA;
    if (c == 0xD7 || c == 0xF7) return true;  // × ÷
    struct Range {
        char32_t first;
        char32_t last;
    };
    static constexpr Range kRanges[] = {
        // Spacing accents drawn over a letter as glyphs of their own (TeX's
        // circumflex, caron, breve, dot, ring, ogonek, tilde, double acute),
        // which a line of them over a formula holds and nothing else.
        {0x02C2, 0x02C7},
        {0x02D2, 0x02DF},
        {0x0300, 0x036F},    // combining diacritical marks
        {0x2000, 0x2070},    // general punctuation, superscript zero
        {0x2074, 0x207E},    // superscript digits and signs (not ⁱ, ⁿ)
        {0x2080, 0x208E},    // subscript digits and signs
        {0x20A0, 0x20CF},    // currency signs
        {0x20D0, 0x20FF},    // combining marks for symbols
        {0x2150, 0x215F},    // fractions
        {0x2190, 0x23FF},    // arrows, mathematical operators, technical signs
        {0x2500, 0x2BFF},    // box drawing to the symbols and arrows, math blocks
        {0x3000, 0x3004},    // CJK spaces and marks
        {0x3008, 0x3020},    // CJK brackets and marks
        {0xFE30, 0xFE6F},    // CJK compatibility and small forms
        {0xFF01, 0xFF20},    // full-width marks and digits
        {0xFF3B, 0xFF40},
        {0xFF5B, 0xFF65},
        {0x1D7CE, 0x1D7FF},  // mathematical digits
    };
    for (const Range& range : kRanges) {
        if (c >= range.first && c <= range.last) return true;
    }
    return false;
}

bool holds_no_letter(std::string_view text) {
    for (const Utf8Step step : Utf8Range(text)) {
        if (!step.valid || !is_surely_no_letter(step.scalar)) return false;
    }
    return true;
}

bool is_equation_number_text(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.size() < 3 || t.front() != '(' || t.back() != ')') return false;
    const std::string_view label = t.substr(1, t.size() - 2);
    std::size_t i = 0;
    while (i < label.size() && i < 2 && is_ascii_letter(static_cast<unsigned char>(label[i]))) ++i;
    if (i > 0 && i < label.size() && label[i] == '.') ++i;
    // Numbers parted by single dots, at least one.
    bool digits = false;
    for (; i < label.size(); ++i) {
        const char c = label[i];
        if (is_ascii_digit(static_cast<unsigned char>(c))) {
            digits = true;
        } else if (c == '.' && digits && i + 1 < label.size() &&
                   is_ascii_digit(static_cast<unsigned char>(label[i + 1]))) {
            continue;
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (i < label.size() && label[i] >= 'a' && label[i] <= 'z') ++i;
    return i == label.size();
}

std::string_view trim_leading_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        Utf8Step step = utf8_decode_at(text, begin);
        if (!step.valid || !is_unicode_white_space(step.scalar)) break;
        begin += step.length;
    }
    return text.substr(begin);
}

std::string_view trim_trailing_white_space(std::string_view text) {
    // From the end inwards, so a long text costs only its white space: line
    // tests trim whole line texts once per candidate line.
    std::size_t end = text.size();
    while (end > 0) {
        // Every byte that is not a continuation byte starts a sequence of the
        // forward decoding (no sequence, valid or not, runs over one), so the
        // last sequence starts at the last such byte; it is white space only
        // when it decodes validly right up to `end`.
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        Utf8Step step = utf8_decode_at(text, start);
        if (!step.valid || start + step.length != end || !is_unicode_white_space(step.scalar)) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim_white_space(std::string_view text) {
    std::string_view rest = trim_leading_white_space(text);
    // A blank text trims to the empty view at its start: callers that cut one
    // end by the other's offset rely on it.
    if (rest.empty()) return text.substr(0, 0);
    return trim_trailing_white_space(rest);
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

bool is_blank(std::u32string_view line) {
    return std::all_of(line.begin(), line.end(), [](char32_t c) { return is_unicode_white_space(c); });
}

bool is_white_space_only(std::string_view text) {
    if (text.empty()) return false;
    for (Utf8Step step : Utf8Range(text)) {
        if (!step.valid || !is_unicode_white_space(step.scalar)) return false;
    }
    return true;
}

std::vector<char32_t> collect_non_whitespace_chars(std::string_view text) {
    std::vector<char32_t> out;
    for (Utf8Step step : Utf8Range(text)) {
        if (step.valid && is_unicode_white_space(step.scalar)) continue;
        out.push_back(step.scalar);
    }
    return out;
}

std::size_t count_white_space_words(std::string_view text) {
    std::size_t words = 0;
    bool in_word = false;
    for (const Utf8Step step : Utf8Range(text)) {
        const bool white = step.valid && is_unicode_white_space(step.scalar);
        if (!white && !in_word) ++words;
        in_word = !white;
    }
    return words;
}

std::vector<std::string_view> split_white_space_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    bool in_word = false;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const Utf8Step step = utf8_decode_at(text, offset);
        if (step.valid && is_unicode_white_space(step.scalar)) {
            if (in_word) words.push_back(text.substr(start, offset - start));
            in_word = false;
        } else if (!in_word) {
            in_word = true;
            start = offset;
        }
        offset += step.length;
    }
    if (in_word) words.push_back(text.substr(start));
    return words;
}

bool holds_cjk_ideograph(std::string_view text) {
    for (const Utf8Step step : Utf8Range(text)) {
        if (step.valid && is_cjk_ideograph(step.scalar)) return true;
    }
    return false;
}

bool holds_ascii_letter(std::string_view text) {
    for (const char c : text) {
        if (is_ascii_letter(static_cast<unsigned char>(c))) return true;
    }
    return false;
}

bool holds_ascii_digit(std::string_view text) {
    for (const char c : text) {
        if (is_ascii_digit(static_cast<unsigned char>(c))) return true;
    }
    return false;
}

std::size_t count_ascii_letters(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) n += is_ascii_letter(static_cast<unsigned char>(c)) ? 1 : 0;
    return n;
}

}  // namespace zvk
