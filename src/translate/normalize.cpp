#include "translate/normalize.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/block_predicates.h"
#include "segment/line_joins.h"
#include "segment/list_items.h"
#include "segment/paragraph_merge.h"
#include "translate/answer_text.h"
#include "translate/comma_lists.h"
#include "translate/proper_names.h"

namespace zvk {
namespace {

constexpr bool is_full_width_digit(char32_t c) { return c >= 0xFF10 && c <= 0xFF19; }
constexpr bool is_any_digit(char32_t c) { return is_ascii_digit(c) || is_full_width_digit(c); }

constexpr std::string_view kPart = "部分";
constexpr std::string_view kOrdinal = "第";

// The CJK set of these edits takes CJK punctuation, kana and full-width
// forms along with the ideographs.
bool holds_cjk_char(std::string_view text) {
    for (Utf8Step step : Utf8Range(text)) {
        if (is_cjk_character(step.scalar)) return true;
    }
    return false;
}

std::string_view leading_white_space(std::string_view text) {
    return text.substr(0, text.size() - trim_leading_white_space(text).size());
}

char32_t first_scalar(std::string_view text) { return text.empty() ? 0 : utf8_decode_at(text, 0).scalar; }

// Step 1: a text that is only "Part" and a number, in any case.
std::optional<std::string> lone_part_number(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.size() < 4 || ascii_lower(t.substr(0, 4)) != "part") return std::nullopt;
    if (t.size() > 4 && is_ascii_letter(static_cast<unsigned char>(t[4]))) return std::nullopt;
    const std::string_view digits = trim_white_space(t.substr(4));
    if (!is_all_ascii_digits(digits)) return std::nullopt;
    const std::size_t t_begin = static_cast<std::size_t>(t.data() - text.data());
    std::string out(text.substr(0, t_begin));
    out += kPart;
    out += ' ';
    out += digits;
    out += text.substr(t_begin + t.size());
    return out;
}

// Step 2: "part" as a word of its own in Chinese text, outside web addresses.
std::string replace_stray_part(std::string_view text) {
    if (!holds_cjk_char(text)) return std::string(text);
    const std::vector<bool> marked = mark_web_addresses(text, true);

    // ASCII letters are single bytes and no byte of a longer sequence is one,
    // so the rebuild can go byte by byte.
    auto letter_at = [&](std::size_t i) { return is_ascii_letter(static_cast<unsigned char>(text[i])); };
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        if (marked[i] || !letter_at(i)) {
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !marked[end] && letter_at(end)) ++end;
        const std::string_view word = text.substr(i, end - i);
        const bool alone = (i == 0 || !letter_at(i - 1)) && (end == text.size() || !letter_at(end));
        if (word.size() == 4 && ascii_lower(word) == "part" && alone) {
            out += kPart;
        } else {
            out += word;
        }
        i = end;
    }
    return out;
}

// What follows the digits of "部分 12…" makes them part of a longer number,
// a measure or a name ("部分 123", "部分3D模型", "部分 30%的用户", "部分 3.5"):
// no part heading then.
bool digits_go_on(std::string_view rest) {
    if (rest.empty()) return false;
    const Utf8Step next = utf8_decode_at(rest, 0);
    const char32_t c = next.scalar;
    if (is_any_digit(c) || is_ascii_letter(c) || c == U'%' || c == 0xFF05) return true;
    if ((c == U'.' || c == U',') && next.length < rest.size()) {
        return is_any_digit(first_scalar(rest.substr(next.length)));
    }
    return false;
}

std::string heading(std::string_view prefix, const LeadingDigits& number, std::string_view rest) {
    std::string out(prefix);
    out += kOrdinal;
    out += ' ';
    out += number.digits;
    out += ' ';
    out += kPart;
    out += rest;
    return out;
}

// Step 3: part headings in the order 第, number, 部分.
std::string order_part_heading(std::string text) {
    std::string_view rest = trim_leading_white_space(text);
    std::size_t prefix_size = text.size() - rest.size();
    if (starts_with_bullet(rest)) {
        rest.remove_prefix(utf8_decode_at(rest, 0).length);
        const std::string_view after_bullet = trim_leading_white_space(rest);
        prefix_size = text.size() - after_bullet.size();
        rest = after_bullet;
    }
    const std::string_view prefix = std::string_view(text).substr(0, prefix_size);
    if (rest.starts_with(kPart)) {
        const auto number = take_leading_digits(trim_leading_white_space(rest.substr(kPart.size())));
        if (!number || digits_go_on(number->rest)) return text;
        return heading(prefix, *number, number->rest);
    }
    if (rest.starts_with(kOrdinal)) {
        const auto number = take_leading_digits(trim_leading_white_space(rest.substr(kOrdinal.size())));
        if (!number) return text;
        const std::string_view after = trim_leading_white_space(number->rest);
        if (!after.starts_with(kPart)) return text;
        return heading(prefix, *number, after.substr(kPart.size()));
    }
    return text;
}

struct BracketLabel {
    std::string_view label;  // with its brackets
    std::string_view core;   // inside them
};

// The text after a leading bullet and the white space around it.
std::string_view after_bullet(std::string_view text) {
    std::string_view t = trim_leading_white_space(text);
    if (starts_with_bullet(t)) t = trim_leading_white_space(t.substr(utf8_decode_at(t, 0).length));
    return t;
}

// The bracketed item label that `text` starts with, followed by white space
// and a letter (or an opening quote and a letter).
std::optional<BracketLabel> leading_bracket_label(std::string_view text) {
    if (text.empty() || (text[0] != '(' && text[0] != '[')) return std::nullopt;
    const bool round = text[0] == '(';
    const std::size_t close = text.find(round ? ')' : ']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view core = text.substr(1, close - 1);
    if (round ? !is_parenthesised_item_label(core) : !is_coded_name(core)) return std::nullopt;
    const std::string_view rest = text.substr(close + 1);
    if (rest.empty() || !is_unicode_white_space(first_scalar(rest))) return std::nullopt;
    const std::string_view body = trim_leading_white_space(rest);
    if (!opens_item_text(body)) return std::nullopt;
    return BracketLabel{text.substr(0, close + 1), core};
}

// The text starts with the label's core bare ("3）", "D1："), or with a short
// group in brackets of either width: the label as the translator wrote it
// ("（3）", "【D1】", "（一）").
bool leads_with_label(std::string_view text, std::string_view core) {
    if (text.starts_with(core) &&
        (text.size() == core.size() || !is_ascii_alnum(text[core.size()]))) {
        return true;
    }
    static constexpr std::u32string_view kOpen = U"([\uFF08\uFF3B\u3010\u3014\u3016";
    static constexpr std::u32string_view kClose = U")]\uFF09\uFF3D\u3011\u3015\u3017";
    std::size_t count = 0;
    for (const Utf8Step step : Utf8Range(text)) {
        if (count == 0 && kOpen.find(step.scalar) == std::u32string_view::npos) return false;
        if (count > 0 && kClose.find(step.scalar) != std::u32string_view::npos) return count > 1;
        if (is_unicode_white_space(step.scalar) || ++count > 8) return false;
    }
    return false;
}

// `word` stands in the text with no ASCII letter or digit glued to it.
bool holds_whole_word(std::string_view text, std::string_view word) {
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const bool open_before = at == 0 || !is_ascii_alnum(text[at - 1]);
        const std::size_t end = at + word.size();
        const bool open_after = end == text.size() || !is_ascii_alnum(text[end]);
        if (open_before && open_after) return true;
    }
    return false;
}

// A label before a colon is a label (编辑：) only when it is this short.
constexpr std::size_t kMaxLabelChars = 25;

constexpr std::string_view kFullColon = "\uFF1A";
constexpr std::string_view kAnd = "和";

// The offset of the last byte of the last ':' or '：' (so that the text up
// to it keeps the whole colon), or npos.
std::size_t last_colon(std::string_view text) {
    const std::size_t ascii = text.rfind(':');
    const std::size_t full = text.rfind(kFullColon);
    if (ascii == std::string_view::npos) return full == std::string_view::npos ? full : full + kFullColon.size() - 1;
    if (full == std::string_view::npos || ascii > full) return ascii;
    return full + kFullColon.size() - 1;
}

// The ASCII colon after a short Chinese label becomes the full-width one.
std::string full_width_label_colon(std::string candidate) {
    const std::size_t ascii = candidate.find(':');
    const std::size_t full = candidate.find(kFullColon);
    if (ascii == std::string::npos || (full != std::string::npos && full < ascii)) return candidate;
    const std::string_view label = trim_white_space(std::string_view(candidate).substr(0, ascii));
    if (label.empty() || count_scalar_values(label) >= kMaxLabelChars || !holds_cjk_char(label) ||
        is_ascii_digit(static_cast<unsigned char>(label.back()))) {
        return candidate;
    }
    candidate.replace(ascii, 1, kFullColon);
    return candidate;
}

}  // namespace

std::string fix_proper_name_line(std::string_view source, std::string_view translation,
                                 const LowerCaseWords& document_words) {
    const std::string_view s = trim_white_space(source);
    // A department name that translators render in many ways; this one form
    // is wanted, whatever the translation says.
    if (s == "Special Sales Department") return "特别销售部";
    if (match_document_name_phrase(s, kShortNamePhraseWords, document_words)) return std::string(s);
    if (is_author_names_line(s, document_words) || is_address_text(s)) return std::string(s);

    const bool and_list = s.starts_with("and ");
    std::string_view name_part;
    if (const std::size_t colon = s.rfind(':'); colon != std::string_view::npos) {
        name_part = s.substr(colon + 1);
    } else if (and_list) {
        name_part = s.substr(4);
    } else {
        return std::string(translation);
    }
    const std::string_view name = trim_white_space(name_part);
    if (!match_document_name_phrase(name, kShortNamePhraseWords, document_words)) return std::string(translation);

    std::string candidate;
    // The name comes from the document and may be long (hyphens and
    // apostrophes are not counted by the phrase test): a linear search.
    const bool has_name = find_accepted_occurrence(translation, name, [](std::size_t) { return true; });
    if (has_name) {
        candidate = translation;
    } else if (const std::size_t colon = last_colon(translation); colon != std::string_view::npos) {
        candidate = translation.substr(0, colon + 1);
        candidate += name;
    } else if (and_list && trim_leading_white_space(translation).starts_with(kAnd)) {
        candidate = leading_white_space(translation);
        candidate += kAnd;
        candidate += ' ';
        candidate += name;
    } else {
        candidate = translation;
    }
    return full_width_label_colon(std::move(candidate));
}

std::optional<LeadingDigits> take_leading_digits(std::string_view text) {
    LeadingDigits out;
    std::size_t pos = 0;
    while (pos < text.size() && out.digits.size() < 2) {
        const Utf8Step step = utf8_decode_at(text, pos);
        if (is_ascii_digit(step.scalar)) {
            out.digits += static_cast<char>(step.scalar);
        } else if (is_full_width_digit(step.scalar)) {
            out.digits += static_cast<char>(U'0' + (step.scalar - 0xFF10));
        } else {
            break;
        }
        pos += step.length;
    }
    if (out.digits.empty()) return std::nullopt;
    out.rest = text.substr(pos);
    return out;
}

std::string normalize_translated_text(std::string_view text) {
    std::optional<std::string> lone = lone_part_number(text);
    return order_part_heading(lone ? std::move(*lone) : replace_stray_part(text));
}

std::string restore_leading_bullet(std::string_view source, std::string_view translation) {
    if (!starts_with_bullet(source)) return std::string(translation);
    const std::string_view t = trim_leading_white_space(translation);
    if (starts_with_bullet(t)) return std::string(t);
    const Utf8Step first = utf8_decode_at(trim_leading_white_space(source), 0);
    std::string out;
    // Symbol-font bullets sit in the private-use area, which the output font
    // has no glyph for.
    if (first.scalar >= 0xE000 && first.scalar <= 0xF8FF) {
        out = "\u25A0";
    } else {
        out = trim_leading_white_space(source).substr(0, first.length);
    }
    out += ' ';
    out += t;
    return out;
}

std::string restore_leading_number(std::string_view source, std::string_view translation) {
    const std::string_view s = trim_white_space(source);
    const std::optional<std::string_view> item = strip_list_number_prefix(s);
    if (!item) return std::string(translation);
    const std::string_view label = trim_white_space(s.substr(0, static_cast<std::size_t>(item->data() - s.data())));
    if (label.empty()) return std::string(translation);
    const std::string_view t = trim_leading_white_space(translation);
    if (t.starts_with(label) || (!t.empty() && is_ascii_digit(static_cast<unsigned char>(t[0])))) {
        return std::string(translation);
    }
    // A translation that put the number at its end ("构建语料库2", "则为 0")
    // did not lose it: put back in front as well, it would read twice.
    const std::string_view body = trim_trailing_white_space(t);
    if (body.size() > label.size() && body.ends_with(label)) {
        const char before = body[body.size() - label.size() - 1];
        if (!is_ascii_digit(static_cast<unsigned char>(before)) && !is_ascii_letter(static_cast<unsigned char>(before)) &&
            before != '.' && before != ',') {
            return std::string(translation);
        }
    }
    std::string out(leading_white_space(translation));
    out += label;
    out += ' ';
    out += t;
    return out;
}

std::string restore_leading_item_label(std::string_view source, std::string_view translation) {
    const std::optional<BracketLabel> label = leading_bracket_label(after_bullet(source));
    if (!label) return std::string(translation);
    const std::string_view body = after_bullet(translation);
    if (leads_with_label(body, label->core)) return std::string(translation);
    const std::size_t at = translation.size() - body.size();
    std::string out(translation.substr(0, at));
    // After a bullet the label keeps the bullet's word space.
    if (!out.empty() && !is_unicode_white_space(last_scalar(out))) out += ' ';
    out += label->label;
    out += ' ';
    out += body;
    return out;
}

namespace {

// A translator that writes the attribution's code in its own letters ("P3"
// as "参与者3") uses a short word: past this many characters before the
// number, what precedes it is the sentence, not the code.
constexpr std::size_t kMaxTranslatedCodeChars = 6;

constexpr bool is_attribution_dash(char32_t c) { return c == U'\u2013' || c == U'\u2014'; }

// Where the translation's own rendering of the attribution starts, when it
// ends with the attribution's number (`digits`, not part of a longer
// number): at the dash before that number and at most a few characters of
// its code ("– 译文3", "——参与者3"), or npos when no dash stands there (the
// number closes the translator's sentence). None when the translation does
// not end with the number.
std::optional<std::size_t> translated_attribution_start(std::string_view translation, std::string_view digits) {
    const std::string_view t = trim_trailing_white_space(translation);
    if (digits.empty() || !t.ends_with(digits)) return std::nullopt;
    std::vector<std::pair<char32_t, std::size_t>> chars;
    for (const Utf8Step step : Utf8Range(t.substr(0, t.size() - digits.size()))) {
        chars.emplace_back(step.scalar, step.offset);
    }
    std::size_t k = chars.size();
    if (k > 0 && (is_any_digit(chars[k - 1].first) || chars[k - 1].first == U'.' || chars[k - 1].first == U',')) {
        return std::nullopt;
    }
    std::size_t code_chars = 0;
    while (k > 0 && code_chars <= kMaxTranslatedCodeChars && !is_attribution_dash(chars[k - 1].first) &&
           !is_unicode_white_space(chars[k - 1].first)) {
        --k;
        ++code_chars;
    }
    while (k > 0 && is_unicode_white_space(chars[k - 1].first)) --k;
    if (code_chars > kMaxTranslatedCodeChars || k == 0 || !is_attribution_dash(chars[k - 1].first)) {
        return std::string_view::npos;
    }
    while (k > 0 && is_attribution_dash(chars[k - 1].first)) --k;
    return chars[k].second;
}

}  // namespace

std::string restore_closing_attribution(std::string_view source, std::string_view translation) {
    const std::string_view s = trim_white_space(source);
    const std::size_t dash = closing_attribution_start(s);
    if (dash == std::string_view::npos) return std::string(translation);
    if (dash == 0) return std::string(s);
    const std::string_view attribution = s.substr(dash);
    std::size_t word_start = attribution.size();
    while (word_start > 0 && is_ascii_alnum(attribution[word_start - 1])) --word_start;
    const std::string_view word = attribution.substr(word_start);
    if (holds_whole_word(translation, word)) return std::string(translation);
    // A translation that ends with the code's number kept the attribution
    // in its own letters: a second copy would state the number twice. After
    // a dash its rendering gives way to the code as the source writes it.
    std::size_t digits_start = word.size();
    while (digits_start > 0 && is_ascii_digit(static_cast<unsigned char>(word[digits_start - 1]))) --digits_start;
    if (const auto own = translated_attribution_start(translation, word.substr(digits_start))) {
        if (*own == std::string_view::npos) return std::string(translation);
        std::string out(trim_trailing_white_space(translation.substr(0, *own)));
        if (!out.empty()) out += ' ';
        out += attribution;
        return out;
    }
    std::string out(trim_trailing_white_space(translation));
    if (!out.empty()) out += ' ';
    out += attribution;
    return out;
}

std::vector<bool> mark_web_addresses(std::string_view text, bool www) {
    std::vector<bool> marked(text.size(), false);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::string_view rest = text.substr(pos);
        if (rest.starts_with("https://") || rest.starts_with("http://") || (www && rest.starts_with("www."))) {
            std::size_t end = pos;
            while (end < text.size()) {
                const Utf8Step step = utf8_decode_at(text, end);
                if (is_unicode_white_space(step.scalar)) break;
                end += step.length;
            }
            for (std::size_t i = pos; i < end; ++i) marked[i] = true;
            pos = end;
            continue;
        }
        pos += utf8_decode_at(text, pos).length;
    }
    return marked;
}

}  // namespace zvk
