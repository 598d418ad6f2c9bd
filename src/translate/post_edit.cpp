/*
 * Post-edits a machine translation against its English source. post_edit_translation runs one
 * fixed pipeline. A part or chapter heading may get its source back. A source made only of tags
 * gets its tag names localized. A translation with no ideograph is returned unchanged. Any other
 * translation goes through a chain of rewrites, each taking the text the previous one produced.
 * The rewrites walk UTF-8 with utf8_decode_at and copy unmatched characters whole, so multi-byte
 * sequences are never split.
 */
#include "translate/post_edit.h"

#include <optional>
#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "translate/comma_lists.h"
#include "translate/glosses.h"
#include "translate/section_labels.h"

namespace zvk {
namespace {

// One row of the prompt tag table: an ASCII tag name, matched after lower-casing, and the label
// written in its place.
struct TagLabel {
    std::string_view tag;
    std::string_view label;
};

constexpr TagLabel kPromptTagLabels[] = {
    {"outputformat", "输出格式"}, {"instruction", "指令"}, {"examples", "示例"}, {"example", "示例"},
    {"persona", "角色"},          {"context", "背景"},     {"output", "输出"},   {"input", "输入"},
    {"text", "文本"},             {"tone", "语气"},
};

// An English callout word, matched case-insensitively at the start of the source, and the label
// that replaces it in the translation.
struct CalloutLabel {
    std::string_view word;
    std::string_view label;
};

// Tried in this order.
constexpr CalloutLabel kCalloutLabels[] = {
    {"definition", "定义"}, {"note", "注意"}, {"warning", "警告"}, {"tip", "提示"}};

// Accepts space, no-break space, ASCII comma and colon, the small colon U+FE55, and the fullwidth
// comma and colon.
constexpr bool is_callout_separator(char32_t c) {
    return c == U' ' || c == 0x00A0 || c == U',' || c == U':' || c == 0xFE55 || c == 0xFF0C || c == 0xFF1A;
}

// The three colon forms that normalize_stock_label accepts after a stock number.
constexpr bool is_colon_form(char32_t c) { return c == U':' || c == 0xFF1A || c == 0xFE55; }

constexpr std::string_view kFullColon = "\uFF1A";

// Builds a new string only when something matched. With a non-empty `find`, `from` stays 0 only if
// there was no match, so the text is then left untouched. Example: "a(x)b" with "(x)" replaced by
// "" becomes "ab".
void replace_all(std::string& text, std::string_view find, std::string_view with) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, from)) {
        out.append(text, from, at - from);
        out += with;
        from = at + find.size();
    }
    if (from == 0) return;
    out.append(text, from);
    text = std::move(out);
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Decides step 3: without an ideograph the post-edit returns the translation unchanged.
bool holds_ideograph(std::string_view text) {
    for (Utf8Step step : Utf8Range(text)) {
        if (is_post_edit_ideograph(step.scalar)) return true;
    }
    return false;
}

// Drops leading separators one decoded scalar at a time and returns the rest as a view into the
// same text.
std::string_view skip_callout_separators(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Utf8Step step = utf8_decode_at(text, pos);
        if (!is_callout_separator(step.scalar)) break;
        pos += step.length;
    }
    return text.substr(pos);
}

bool is_heading_word(std::string_view word) {
    const std::string lower = ascii_lower(word);
    return lower == "part" || lower == "chapter";
}

// "Part", "Chapter 12", "3 Part": a part or chapter heading.
bool is_part_or_chapter_heading(std::string_view source) {
    // One word must be "part" or "chapter" in any case. Two words must be that word and an
    // all-digit word, in either order, so both "Chapter 12" and "12 Chapter" qualify.
    const std::vector<std::string_view> words = split_white_space_words(source);
    if (words.size() == 1) return is_heading_word(words[0]);
    if (words.size() == 2) {
        return (is_heading_word(words[0]) && is_all_ascii_digits(words[1])) ||
               (is_heading_word(words[1]) && is_all_ascii_digits(words[0]));
    }
    return false;
}

// The translation collapsed the heading into one CJK character (章, 部).
bool is_single_cjk_char(std::string_view translation) {
    const std::vector<char32_t> chars = collect_non_whitespace_chars(translation);
    return chars.size() == 1 && is_cjk_character(chars[0]);
}

// The source is nothing but angle-bracket tags and white space.
bool is_tags_only(std::string_view source) {
    // Outside a tag only white space or a stray '>' may appear. "<input> </input>" passes and
    // "<a>x" fails. A source with no '<' fails at once.
    if (!contains(source, "<")) return false;
    bool in_span = false;
    for (Utf8Step step : Utf8Range(source)) {
        const char32_t c = step.scalar;
        if (in_span) {
            if (c == U'>') in_span = false;
        } else if (c == U'<') {
            in_span = true;
        } else if (c != U'>' && !is_unicode_white_space(c)) {
            return false;
        }
    }
    return true;
}

// "<", an optional "/", ASCII letters and ">" at the start of a text: its
// length (0 when no such tag starts there) and its name.
struct Tag {
    std::size_t length = 0;
    bool closing = false;
    std::string_view name;
};

// The caller guarantees text[0] is '<'. For "</Text>" this gives closing true, name "Text" and
// length 7.
Tag read_tag(std::string_view text) {
    Tag tag;
    std::size_t pos = 1;  // after '<'
    if (pos < text.size() && text[pos] == '/') {
        tag.closing = true;
        ++pos;
    }
    const std::size_t name_begin = pos;
    while (pos < text.size() && is_ascii_letter(static_cast<unsigned char>(text[pos]))) ++pos;
    // No letters, or no '>' straight after them, yields a default Tag whose length is 0, which the
    // caller reads as no tag.
    if (pos == name_begin || pos >= text.size() || text[pos] != '>') return {};
    tag.name = text.substr(name_begin, pos - name_begin);
    tag.length = pos + 1;
    return tag;
}

const TagLabel* find_prompt_tag(std::string_view name) {
    const std::string lower = ascii_lower(name);
    for (const TagLabel& row : kPromptTagLabels) {
        if (lower == row.tag) return &row;
    }
    return nullptr;
}

// Step 2: prompt mark-up tags written with their Chinese names, or nothing
// when no tag of the table was found. Tags are ASCII, so the copy can go
// byte by byte.
std::optional<std::string> localize_prompt_tags(std::string_view translation) {
    // A tag not in the table, and every other byte, is copied one byte at a time unchanged.
    std::string out;
    out.reserve(translation.size());
    bool replaced = false;
    std::size_t pos = 0;
    while (pos < translation.size()) {
        if (translation[pos] == '<') {
            const Tag tag = read_tag(translation.substr(pos));
            const TagLabel* row = tag.length != 0 ? find_prompt_tag(tag.name) : nullptr;
            if (row != nullptr) {
                out += tag.closing ? "</" : "<";
                out += row->label;
                out += '>';
                pos += tag.length;
                replaced = true;
                continue;
            }
        }
        out += translation[pos++];
    }
    // Returning nothing lets post_edit_translation fall through to its later steps instead of
    // returning.
    if (!replaced) return std::nullopt;
    return out;
}

// Step 7: 如1.2图 written 如图1.2.
std::string reorder_figure_reference(std::string_view text) {
    // The pattern needs digits, one '.', digits, then 图 immediately after. "如1.2图所示" becomes
    // "如图1.2所示", while "如1.2.3图" is left alone.
    constexpr std::string_view kAs = "如";
    constexpr std::string_view kFigure = "图";
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    auto digits_from = [&](std::size_t at) {
        std::size_t end = at;
        while (end < text.size() && is_ascii_digit(static_cast<unsigned char>(text[end]))) ++end;
        return end;
    };
    while (pos < text.size()) {
        if (text.substr(pos).starts_with(kAs)) {
            const std::size_t first = pos + kAs.size();
            const std::size_t first_end = digits_from(first);
            // The bound check comes before text[first_end] is read.
            if (first_end > first && first_end < text.size() && text[first_end] == '.') {
                const std::size_t second_end = digits_from(first_end + 1);
                if (second_end > first_end + 1 && text.substr(second_end).starts_with(kFigure)) {
                    out += kAs;
                    out += kFigure;
                    out += text.substr(first, second_end - first);
                    pos = second_end + kFigure.size();
                    continue;
                }
            }
        }
        // A character that starts no match is copied whole, so the next search begins on a
        // character boundary.
        const std::size_t length = utf8_decode_at(text, pos).length;
        out += text.substr(pos, length);
        pos += length;
    }
    return out;
}

// Step 9: Note, Warning, Tip and Definition as "注意：…".
std::string localize_callout_label(std::string_view source, std::string text) {
    // The first table word that begins the trimmed source picks the label. The translation may
    // begin with 请 followed by that label, with the label itself, or with the English word.
    // Example: source "Note: keep" and translation "请注意，保持" give "注意：保持".
    const std::string_view l = trim_leading_white_space(source);
    const CalloutLabel* row = nullptr;
    for (const CalloutLabel& candidate : kCalloutLabels) {
        if (starts_with_word(l, candidate.word)) {
            row = &candidate;
            break;
        }
    }
    if (row == nullptr) return text;
    const std::string_view t = trim_leading_white_space(text);
    std::string_view c = t;
    constexpr std::string_view kPlease = "请";
    if (t.starts_with(kPlease)) {
        const std::string_view rest = trim_leading_white_space(t.substr(kPlease.size()));
        if (rest.starts_with(row->label)) c = rest;
    }
    std::string_view r;
    if (c.starts_with(row->label)) {
        r = skip_callout_separators(c.substr(row->label.size()));
    } else if (starts_with_word(t, row->word)) {
        r = skip_callout_separators(t.substr(row->word.size()));
    } else {
        return text;
    }
    // A translation that holds only the label and separators stays as it was.
    if (r.empty()) return text;
    std::string out(row->label);
    out += kFullColon;
    out += r;
    return out;
}

// Step 11: 股票 12 : written 股票12：.
std::string normalize_stock_label(std::string_view text) {
    // Example: "股票 12 : 价格" becomes "股票12：价格". White space after the colon is dropped as well.
    constexpr std::string_view kStock = "股票";
    auto skip_white = [&](std::size_t pos) {
        while (pos < text.size()) {
            const Utf8Step step = utf8_decode_at(text, pos);
            if (!is_unicode_white_space(step.scalar)) break;
            pos += step.length;
        }
        return pos;
    };
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text.substr(pos).starts_with(kStock)) {
            const std::size_t digits = skip_white(pos + kStock.size());
            std::size_t digits_end = digits;
            while (digits_end < text.size() && is_ascii_digit(static_cast<unsigned char>(text[digits_end]))) {
                ++digits_end;
            }
            const std::size_t colon = skip_white(digits_end);
            // At least one digit is needed, and a colon form must follow the white space after the
            // digits.
            if (digits_end > digits && colon < text.size()) {
                const Utf8Step step = utf8_decode_at(text, colon);
                if (is_colon_form(step.scalar)) {
                    out += kStock;
                    out += text.substr(digits, digits_end - digits);
                    out += kFullColon;
                    pos = skip_white(colon + step.length);
                    continue;
                }
            }
        }
        const std::size_t length = utf8_decode_at(text, pos).length;
        out += text.substr(pos, length);
        pos += length;
    }
    return out;
}

}  // namespace

// The case-insensitive prefix must end at the end of the text or before a non-letter. Thus "Note:"
// starts with "note" but "Notes" does not.
bool starts_with_word(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    if (ascii_lower(text.substr(0, word.size())) != ascii_lower(word)) return false;
    return text.size() == word.size() || !is_ascii_letter(static_cast<unsigned char>(text[word.size()]));
}

std::string post_edit_translation(std::string_view source, std::string_view translation) {
    // 1. A part or chapter heading: the translator often leaves one character.
    if (is_part_or_chapter_heading(source)) {
        // A heading word with no number keeps its source. With a number, the source is kept only
        // when the translation shrank to one CJK character; otherwise the text goes on to the
        // later steps.
        if (!holds_ascii_digit(source)) return std::string(source);
        if (is_single_cjk_char(translation)) return std::string(source);
    }
    // 2. A source made only of prompt tags: the tags get their Chinese names.
    if (is_tags_only(source)) {
        if (std::optional<std::string> tags = localize_prompt_tags(translation)) return std::move(*tags);
    }
    // 3. Everything below edits Chinese text.
    if (!holds_ideograph(translation)) return std::string(translation);

    // Glosses are edited first; the fixed phrase rewrites after it match on its output.
    std::string text = edit_parenthesised_glosses(translation, source);
    replace_all(text, "（莱格链）", "");
    replace_all(text, "(莱格链)", "");
    replace_all(text, "中篇（Medium）", "Medium");
    replace_all(text, "中篇(Medium)", "Medium");
    // These rewrites run only when the source used the phrase. The form with a trailing space is
    // replaced before the bare form, so that space is absorbed too.
    if (contains(source, "high-stakes") || contains(source, "high stakes")) {
        replace_all(text, "高 stakes ", "高风险");
        replace_all(text, "高 stakes", "高风险");
        replace_all(text, "高stakes", "高风险");
    }
    text = reorder_figure_reference(text);
    if (contains(ascii_lower(source), "attributes and properties")) replace_all(text, "属性和属性", "属性和特性");
    // The callout label goes before the section label and stock rewrites, so those two see the
    // fullwidth colon it writes.
    text = localize_callout_label(source, std::move(text));
    text = rewrite_section_label_line(source, text);
    text = normalize_stock_label(text);

    const std::string_view s = trim_trailing_white_space(source);
    // A source ending in "user" that never mentions a request has 用户请求 shortened to 用户.
    if (s.ends_with("user") && !contains(ascii_lower(source), "request")) replace_all(text, "用户请求", "用户");
    // When both the source and the trimmed translation end in " at", the three bytes of " at" are
    // erased. Trailing white space after them stays in place.
    if (s.ends_with(" at")) {
        const std::string_view body = trim_trailing_white_space(text);
        if (body.ends_with(" at")) text.erase(body.size() - 3, 3);
    }
    return text;
}

}  // namespace zvk
