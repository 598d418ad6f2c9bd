#include "translate/heading_numbers.h"

#include <cstddef>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/block_predicates.h"
#include "segment/toc_lines.h"
#include "translate/normalize.h"

namespace zvk {
namespace {

// A numbered heading's title is short; a paragraph that opens with a count
// ("3 Results were ...") runs on past this.
constexpr std::size_t kMaxTitleWords = 16;

// The end of the lettered number that opens `t` ("A.1", "B.2.3", "IV."), or
// npos.
std::size_t lettered_number_end(std::string_view t) {
    if (t.empty() || t[0] < 'A' || t[0] > 'Z') return std::string_view::npos;
    // An appendix letter and its dotted groups.
    std::size_t i = 1;
    std::size_t groups = 0;
    while (i + 1 < t.size() && t[i] == '.' && is_ascii_digit(static_cast<unsigned char>(t[i + 1]))) {
        i += 1;
        while (i < t.size() && is_ascii_digit(static_cast<unsigned char>(t[i]))) ++i;
        ++groups;
    }
    if (groups > 0) return i < t.size() && t[i] == '.' ? i + 1 : i;
    // A Roman numeral closed by a dot. Without the dot a word in capitals
    // ("IX Results", "I Introduce") may be meant.
    i = 0;
    while (i < t.size() && (t[i] == 'I' || t[i] == 'V' || t[i] == 'X')) ++i;
    if (i > 0 && i < t.size() && t[i] == '.' && is_roman_numeral(t.substr(0, i))) return i + 1;
    return std::string_view::npos;
}

// The title opens with a capital or any character beyond ASCII but a closing
// quote, or with an opening quote or bracket: "3.4 “Slicing” techniques".
bool opens_title(std::string_view title) {
    const char32_t c = utf8_decode_at(title, 0).scalar;
    if (c >= 0x80) return c != 0x2019 && c != 0x201D && !is_unicode_white_space(c);
    if (c >= U'A' && c <= U'Z') return true;
    return c == U'"' || c == U'\'' || c == U'(' || c == U'[';
}

}  // namespace

std::optional<HeadingNumber> split_heading_number(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    std::string_view number;
    std::string_view title;
    if (const std::optional<SectionNumberSplit> split = split_section_number(t)) {
        title = split->rest;
        number = trim_white_space(t.substr(0, static_cast<std::size_t>(title.data() - t.data())));
    } else {
        const std::size_t end = lettered_number_end(t);
        if (end == std::string_view::npos || end >= t.size() || t[end] != ' ') return std::nullopt;
        number = t.substr(0, end);
        title = trim_white_space(t.substr(end));
    }
    if (title.empty() || !opens_title(title) || holds_no_letter(title)) return std::nullopt;
    if (count_white_space_words(title) > kMaxTitleWords) return std::nullopt;
    return HeadingNumber{number, title};
}

std::string join_heading_number(std::string_view source, const HeadingNumber& split, std::string_view title_answer) {
    const std::string_view answer = trim_white_space(title_answer);
    if (answer.empty() || answer == split.title) return std::string(source);
    std::string_view title = answer;
    // An answer that writes the number itself (a scripted or cached one)
    // does not get it twice.
    if (answer.starts_with(split.number) && answer.size() > split.number.size()) {
        const char32_t next = utf8_decode_at(answer, split.number.size()).scalar;
        if (is_unicode_white_space(next) || next >= 0x80) title = trim_white_space(answer.substr(split.number.size()));
    }
    std::string out(split.number);
    out += ' ';
    // The title's own item label ("4.3 [D1] Discover ...") went out with it.
    out += restore_leading_item_label(split.title, title);
    return out;
}

}  // namespace zvk
