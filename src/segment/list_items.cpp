#include "segment/list_items.h"

#include <cmath>
#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/block_predicates.h"
#include "segment/glyph_order.h"
#include "segment/toc_lines.h"

namespace zvk {

namespace {

// Thresholds of reading list item labels. Counts are in bytes of the label.
namespace thresholds {
// A parenthesised label ("(iii)", "(12)") holds at most this many bytes.
constexpr int kMaxParenthesisedLabelBytes = 5;
// A label's closing parenthesis stands within this many bytes of its start.
constexpr int kMaxLabelCloseBytes = 6;
}  // namespace thresholds


// How far two left edges may stand apart and still be one indent, in sizes.
constexpr float kIndentTolerance = 0.55f;

// The label's text, when white space and the item's text follow it.
bool label_then_text(std::string_view t, std::size_t label_bytes) {
    if (label_bytes >= t.size()) return false;
    const Utf8Step space = utf8_decode_at(t, label_bytes);
    if (!space.valid || !is_unicode_white_space(space.scalar)) return false;
    return opens_item_text(trim_leading_white_space(t.substr(label_bytes)));
}

}  // namespace

bool is_parenthesised_item_label(std::string_view core) {
    if (core.empty() || core.size() > thresholds::kMaxParenthesisedLabelBytes) return false;
    if (core.size() <= 2 && is_all_ascii_digits(core)) return true;
    if (core.size() == 1 && core[0] >= 'a' && core[0] <= 'z') return true;
    // Roman numerals of i, v and x only: "(mix)" and "(cd)" are words.
    return core.find_first_not_of("ivx") == std::string_view::npos && is_roman_numeral(core);
}

bool opens_item_text(std::string_view text) {
    if (text.empty()) return false;
    Utf8Step step = utf8_decode_at(text, 0);
    static constexpr std::u32string_view kQuotes = U"\"'\u2018\u201C\u00AB";
    if (kQuotes.find(step.scalar) != std::u32string_view::npos) {
        if (step.length >= text.size()) return false;
        step = utf8_decode_at(text, step.length);
    }
    return step.valid && !is_surely_no_letter(step.scalar);
}

std::optional<std::size_t> item_label_length(std::string_view text) {
    const std::string_view t = trim_leading_white_space(text);
    if (t.empty()) return std::nullopt;
    if (starts_with_bullet(t)) {
        const Utf8Step mark = utf8_decode_at(t, 0);
        if (label_then_text(t, mark.length)) return 1;
        return std::nullopt;
    }
    if (t[0] == '(') {
        const std::size_t close = t.find(')');
        if (close == std::string_view::npos || close > thresholds::kMaxLabelCloseBytes) return std::nullopt;
        if (!is_parenthesised_item_label(t.substr(1, close - 1))) return std::nullopt;
        if (!label_then_text(t, close + 1)) return std::nullopt;
        return close + 1;
    }
    std::size_t digits = 0;
    while (digits < t.size() && is_ascii_digit(static_cast<unsigned char>(t[digits]))) ++digits;
    if (digits < 1 || digits > 2 || digits >= t.size() || (t[digits] != ')' && t[digits] != '.')) return std::nullopt;
    if (!label_then_text(t, digits + 1)) return std::nullopt;
    return digits + 1;
}

std::optional<float> item_text_left(const TextLine& line) {
    const std::optional<std::size_t> label = item_label_length(line.text);
    if (!label) return std::nullopt;
    std::vector<const Glyph*> glyphs = line.glyphs;
    sort_origin_x(glyphs);
    std::size_t consumed = 0;
    for (const Glyph* g : glyphs) {
        const std::string_view u = trim_white_space(g->unicode);
        if (u.empty()) continue;
        if (consumed >= *label) return g->matrix[4];
        consumed += count_scalar_values(u);
    }
    return std::nullopt;
}

bool breaks_list_paragraph(std::span<const TextLine> paragraph, const TextLine& line, float column_right) {
    if (paragraph.empty()) return false;
    const TextLine& first = paragraph.front();
    if (first.page_index != line.page_index) return false;
    const float s = pair_size(paragraph.back().size, line.size);
    const float tolerance = kIndentTolerance * s;
    const std::optional<float> text_left = item_text_left(first);
    bool hanging = text_left.has_value() && paragraph.size() >= 2;
    float rest_left = line.x0;
    bool any_rest = false;
    for (const TextLine& other : paragraph.subspan(1)) {
        hanging = hanging && std::fabs(other.x0 - *text_left) <= tolerance;
        rest_left = any_rest ? std::fmin(rest_left, other.x0) : other.x0;
        any_rest = true;
    }
    if (item_label_length(line.text)) {
        if (text_left && std::fabs(line.x0 - first.x0) <= tolerance) {
            if (hanging) return true;
            if (paragraph.size() == 1 && column_right > 0.0f && first.x1 < column_right - 2.0f * s) return true;
        }
        // A label that stands out left of the paragraph's lines.
        return any_rest && line.x0 < rest_left - tolerance;
    }
    // Back left of a hanging item's text: the text after the list.
    return hanging && line.x0 < *text_left - tolerance;
}

}  // namespace zvk
