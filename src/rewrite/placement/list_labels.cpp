#include "rewrite/placement/list_labels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "rewrite/placement/note_markers.h"
#include "rewrite/placement/segment_style.h"
#include "segment/formula_holes.h"
#include "segment/glyph_order.h"
#include "segment/paragraph_merge.h"

namespace zvk::rewrite {

namespace {

// Thresholds of reading a list item's, a numbered heading's or a note's label
// off its first line. Distances are in points, offsets and gaps in multiples
// of the label's or body's font size (s), ratios bare; counts in bytes or
// letters.
namespace thresholds {
// Body edge (multiples of the size, at least points): the continuation lines
// of a numbered item start within this of its first body glyph.
constexpr float kMaxBodyOffsetOverSize = 0.55f;
constexpr float kMaxBodyOffsetPoints = 4.0f;
// Label indent (multiples of the size): the body starts at least this far
// right of the label ...
constexpr float kMinLabelIndentOverSize = 0.35f;
// ... and at most this far after a number, or after a bullet.
constexpr float kMaxNumberIndentOverSize = 3.0f;
constexpr float kMaxBulletIndentOverSize = 3.5f;
// Body edge (points): continuation lines starting more than this from the
// first line's body show where the body really starts.
constexpr float kSameBodyEdgePoints = 0.8f;
// Heading label (multiples of the size): a word space is a third of the size
// or less, so glyphs closer than this belong to the label.
constexpr float kMaxLabelGlyphGapOverSize = 0.3f;
// Heading label (bytes): a longer label ("1.2." and more) is no heading's
// number or letter.
constexpr int kMaxHeadingLabelBytes = 3;
// Heading title (letters): a title has words; a chart's "0" beside its
// curve's "V e" has fewer.
constexpr int kMinTitleLetters = 4;
// Heading number (multiples of the size): a heading's number stands a quad
// or more before its title, at least this.
constexpr float kMinHeadingNumberGapOverSize = 0.6f;
// Note marker: a leading mark set at most the script share of the body's
// size, or raised at least a raised script's least rise (segment/formula_holes.h),
// is a note's marker.
}  // namespace thresholds


bool is_list_bullet(char32_t c) {
    switch (c) {
        case 0x2022: case 0x2023: case 0x2027: case 0x00B7: case 0x2219: case 0x25A0: case 0x25AA:
        case 0x25CF: case 0x25E6:
            return true;
        default:
            return c >= 0xE000 && c <= 0xF8FF;
    }
}

bool is_label_text(std::string_view trimmed) {
    for (char c : trimmed) {
        if (!is_ascii_digit(c) && c != ')' && c != '.') return false;
    }
    return true;
}

std::vector<const Glyph*> first_line_by_x(std::span<const geometry::RewriteLine> lines) {
    std::vector<const Glyph*> sorted = lines.front().glyphs;
    sort_origin_x(sorted);
    return sorted;
}

std::vector<const Glyph*> lines_glyphs(std::span<const geometry::RewriteLine> lines) {
    std::vector<const Glyph*> glyphs;
    for (const geometry::RewriteLine& line : lines) glyphs.insert(glyphs.end(), line.glyphs.begin(), line.glyphs.end());
    return glyphs;
}

// The least x0 of the lines after the first, NaN passed over; the largest
// finite float when none is a number.
float continuation_x(std::span<const geometry::RewriteLine> lines) {
    float c = std::numeric_limits<float>::max();
    for (std::size_t i = 1; i < lines.size(); ++i) c = edge_min(c, lines[i].x0);
    return c;
}

}  // namespace

std::optional<ListItemLabel> detect_numbered_list_label(std::span<const geometry::RewriteLine> lines) {
    if (lines.size() < 2) return std::nullopt;
    ListItemLabel result;
    const Glyph* first_label = nullptr;
    const Glyph* body = nullptr;
    for (const Glyph* g : first_line_by_x(lines)) {
        if (is_blank(*g)) continue;
        const std::string_view trimmed = trim_white_space(g->unicode);
        // "(3)" opens an item as "3)" does.
        const bool opening = first_label == nullptr && trimmed == "(";
        if (!opening && !is_label_text(trimmed)) {
            body = g;
            break;
        }
        if (first_label == nullptr) first_label = g;
        result.label += trimmed;
    }
    if (body == nullptr || first_label == nullptr) return std::nullopt;
    std::size_t digits = 0;
    for (std::size_t i = 0; i < result.label.size(); ++i) {
        if (is_ascii_digit(result.label[i])) ++digits;
        // A full stop before a digit makes a section number (2.1), no label.
        if (result.label[i] == '.' && i + 1 < result.label.size() && is_ascii_digit(result.label[i + 1])) {
            return std::nullopt;
        }
    }
    if (digits < 1 || digits > 2) return std::nullopt;
    if (result.label.starts_with('(') && !result.label.ends_with(')')) return std::nullopt;
    result.label_x = first_label->matrix[4];
    result.size = edge_max(first_label->font_size, 1.0f);
    result.label_color = first_label->fill_color;
    const float c = continuation_x(lines);
    const float s = result.size;
    if (!(std::fabs(c - body->matrix[4]) <=
          edge_max(thresholds::kMaxBodyOffsetOverSize * s, thresholds::kMaxBodyOffsetPoints))) {
        return std::nullopt;
    }
    const float indent = c - result.label_x;
    if (!(indent >= thresholds::kMinLabelIndentOverSize * s && indent <= thresholds::kMaxNumberIndentOverSize * s)) {
        return std::nullopt;
    }
    result.body_color = make_black_color();
    bool found = false;
    for (std::size_t i = 1; i < lines.size() && !found; ++i) {
        for (const Glyph* g : lines[i].glyphs) {
            bool letter = false;
            for (char ch : g->unicode) letter = letter || is_ascii_letter(ch);
            if (letter) {
                result.body_color = g->fill_color;
                found = true;
                break;
            }
        }
    }
    // The text's own colour is its majority's: an item that opens with a
    // link's citation or a coloured term is not set in that colour.
    if (std::optional<Color> lettered = lettered_majority_color(lines_glyphs(lines))) {
        result.body_color = std::move(*lettered);
    }
    result.body_x = c;
    return result;
}

namespace {

// Geometric shapes and arrows: signs no key types, so a symbol font's
// glyph that reads as one draws that sign.
bool is_drawn_sign_mark(char32_t c) {
    return (c >= 0x25A0 && c <= 0x25FF) || (c >= 0x2190 && c <= 0x21FF) || (c >= 0x2794 && c <= 0x27BF);
}

}  // namespace

std::optional<ListItemLabel> detect_bullet_list_label(std::span<const geometry::RewriteLine> lines) {
    if (lines.empty()) return std::nullopt;
    ListItemLabel result;
    const Glyph* bullet = nullptr;
    const Glyph* body = nullptr;
    for (const Glyph* g : first_line_by_x(lines)) {
        if (is_blank(*g)) continue;
        if (bullet == nullptr) {
            bullet = g;
            continue;
        }
        body = g;
        break;
    }
    if (bullet == nullptr) return std::nullopt;
    const std::optional<char32_t> mark = single_scalar(trim_white_space(bullet->unicode));
    if (!mark) return std::nullopt;
    const bool symbol_mark = !is_list_bullet(*mark);
    if (symbol_mark && (body == nullptr || !is_symbol_item_mark(*bullet, *body, bullet->font_size))) {
        return std::nullopt;
    }
    result.label_x = bullet->matrix[4];
    result.size = edge_max(bullet->font_size, 1.0f);
    result.label_color = bullet->fill_color;
    float body_x = 0.0f;
    if (body != nullptr) {
        body_x = body->matrix[4];
        result.body_color = body->fill_color;
    } else {
        if (lines.size() < 2) return std::nullopt;
        const Glyph* second = nullptr;
        for (const Glyph* g : lines[1].glyphs) {
            if (!is_blank(*g)) {
                second = g;
                break;
            }
        }
        if (second == nullptr) return std::nullopt;
        body_x = lines[1].x0;
        result.body_color = second->fill_color;
    }
    if (lines.size() >= 2) {
        const float c = continuation_x(lines);
        if (std::isfinite(c) && c > result.label_x && std::fabs(c - body_x) > thresholds::kSameBodyEdgePoints) {
            body_x = c;
        }
    }
    const float s = result.size;
    const float indent = body_x - result.label_x;
    if (!(indent >= thresholds::kMinLabelIndentOverSize * s && indent <= thresholds::kMaxBulletIndentOverSize * s)) {
        return std::nullopt;
    }
    if (symbol_mark) {
        // A sign the font's glyph is known to draw (a triangle, an arrow: its
        // outline read as one) is drawn as itself. Any other character is
        // the key that types a glyph of unknown look: a square stands for
        // it. Either way the translation loses the character itself.
        result.label = is_drawn_sign_mark(*mark) ? std::string(trim_white_space(bullet->unicode)) : "\u25A0";
        result.mark = std::string(trim_white_space(bullet->unicode));
    } else if (*mark >= 0xE000 && *mark <= 0xF8FF) {
        result.label = "\u25A0";
    } else {
        result.label = std::string(trim_white_space(bullet->unicode));
    }
    std::vector<const Glyph*> text_glyphs = lines_glyphs(lines);
    std::erase(text_glyphs, bullet);
    if (std::optional<Color> lettered = lettered_majority_color(text_glyphs)) result.body_color = std::move(*lettered);
    result.body_x = body_x;
    return result;
}

std::string_view strip_leading_bullet(std::string_view text) {
    const std::string_view t = trim_leading_white_space(text);
    if (t.empty()) return t;
    const Utf8Step first = utf8_decode_at(t, 0);
    const std::string_view rest = t.substr(first.length);
    if (first.valid && is_list_bullet(first.scalar)) return trim_leading_white_space(rest);
    if (first.valid && (first.scalar == U'-' || first.scalar == 0x2013) && !rest.empty()) {
        const Utf8Step next = utf8_decode_at(rest, 0);
        if (next.valid && is_unicode_white_space(next.scalar)) return trim_leading_white_space(rest);
    }
    return t;
}

std::optional<ListItemLabel> detect_heading_label(std::span<const geometry::RewriteLine> lines) {
    if (lines.size() != 1) return std::nullopt;
    const Glyph* first = nullptr;
    const Glyph* last = nullptr;
    const Glyph* body = nullptr;
    std::string label;
    for (const Glyph* g : first_line_by_x(lines)) {
        if (is_blank(*g)) continue;
        if (first == nullptr) {
            first = g;
        } else if (!(g->matrix[4] - last->bbox[2] <
                     thresholds::kMaxLabelGlyphGapOverSize * edge_max(first->font_size, 1.0f))) {
            body = g;
            break;
        }
        label += trim_white_space(g->unicode);
        last = g;
        if (label.size() > thresholds::kMaxHeadingLabelBytes) return std::nullopt;
    }
    if (body == nullptr) return std::nullopt;
    std::string_view core = label;
    if (core.ends_with('.')) core.remove_suffix(1);
    const bool letter = core.size() == 1 && core[0] >= 'A' && core[0] <= 'Z';
    const bool number = !core.empty() && core.size() <= 2 && std::ranges::all_of(core, is_ascii_digit);
    if (!letter && !number) return std::nullopt;
    const std::string_view body_text = trim_white_space(body->unicode);
    if (body_text.empty() || !is_ascii_letter(body_text.front())) return std::nullopt;
    // A title has words: a chart's "0" beside its curve's "V e" is none.
    std::size_t letters = 0;
    for (const Glyph* g : lines.front().glyphs) {
        if (g->matrix[4] >= body->matrix[4]) letters += std::ranges::count_if(g->unicode, is_ascii_letter);
    }
    if (letters < thresholds::kMinTitleLetters) return std::nullopt;
    const float s = edge_max(first->font_size, 1.0f);
    // A word space is a third of the size or less; a heading's number stands
    // a quad or more before its title.
    if (!(body->matrix[4] - last->bbox[2] >= thresholds::kMinHeadingNumberGapOverSize * s)) return std::nullopt;
    ListItemLabel result;
    result.label = label;
    result.label_color = first->fill_color;
    result.body_color = body->fill_color;
    result.label_x = first->matrix[4];
    result.size = s;
    result.body_x = body->matrix[4];
    return result;
}

std::optional<std::string> leading_note_marker(std::span<const geometry::RewriteLine> lines) {
    if (lines.empty()) return std::nullopt;
    std::vector<const Glyph*> marks;
    const Glyph* body = nullptr;
    for (const Glyph* g : first_line_by_x(lines)) {
        if (is_blank(*g)) continue;
        if (!is_short_marker_text(g->unicode)) {
            body = g;
            break;
        }
        marks.push_back(g);
    }
    if (marks.empty() || marks.size() > 2 || body == nullptr) return std::nullopt;
    const std::string_view body_text = trim_white_space(body->unicode);
    if (body_text.empty() || !is_ascii_letter(body_text.front())) return std::nullopt;
    std::string marker;
    const float s = edge_max(body->font_size, 1.0f);
    for (const Glyph* g : marks) {
        const bool small = g->font_size <= formula_holes_thresholds::kMaxScriptSizeRatio * s;
        const bool raised = g->matrix[5] - body->matrix[5] >= formula_holes_thresholds::kMinRaisedOverSize * s;
        if (!small && !raised) return std::nullopt;
        marker += trim_white_space(g->unicode);
    }
    return marker;
}

std::string_view strip_translated_list_label(std::string_view text, std::string_view label) {
    const std::string_view t = trim_leading_white_space(text);
    // The label's number or letter, without the brackets and stops around it.
    std::string_view core = label;
    while (!core.empty() && !is_ascii_digit(core.front()) && !is_ascii_letter(core.front())) core.remove_prefix(1);
    while (!core.empty() && !is_ascii_digit(core.back()) && !is_ascii_letter(core.back())) core.remove_suffix(1);
    if (core.empty()) return t;
    std::string_view rest = t;
    // A translator may wrap the number the other way round, "(3)" or "（3）".
    bool opened = false;
    if (const Utf8Step open = utf8_decode_at(rest, 0); open.valid && (open.scalar == U'(' || open.scalar == 0xFF08)) {
        rest.remove_prefix(open.length);
        opened = true;
    }
    if (!rest.starts_with(core)) return t;
    rest.remove_prefix(core.size());
    // "31" and "3.1" go on from the label's "3", "API" from an "A".
    if (rest.empty() || is_ascii_digit(rest.front()) ||
        (is_ascii_letter(core.back()) && is_ascii_letter(rest.front()))) {
        return t;
    }
    const Utf8Step after = utf8_decode_at(rest, 0);
    switch (after.valid ? after.scalar : char32_t{0xFFFD}) {
        case U')': case U'.': case U':': case 0xFF09: case 0xFF0E: case 0xFF1A: case 0x3001:
            // "1.2" is a section number of the text, not the item's label.
            if (after.scalar == U'.' && rest.size() > 1 && is_ascii_digit(rest[1])) return t;
            rest.remove_prefix(after.length);
            break;
        default:
            // Only a closing mark ends a number that an opening one began.
            if (opened) return t;
            break;
    }
    rest = trim_leading_white_space(rest);
    return rest.empty() ? t : rest;
}

namespace {

// Byte offsets of the copies of `number` in `text` that stand alone: a
// digit, or a "." joined to a digit, on either side makes them part of
// another number (the "2" of "2.1", the "2.1" of "12.1" or "2.10").
std::vector<std::size_t> standalone_number_copies(std::string_view text, std::string_view number) {
    std::vector<std::size_t> found;
    for (std::size_t at = text.find(number); at != std::string_view::npos; at = text.find(number, at + 1)) {
        const std::size_t end = at + number.size();
        const bool joined_before =
            at > 0 && (is_ascii_digit(text[at - 1]) || (text[at - 1] == '.' && at > 1 && is_ascii_digit(text[at - 2])));
        const bool joined_after =
            end < text.size() &&
            (is_ascii_digit(text[end]) || (text[end] == '.' && end + 1 < text.size() && is_ascii_digit(text[end + 1])));
        if (!joined_before && !joined_after) found.push_back(at);
    }
    return found;
}

}  // namespace

std::string drop_moved_heading_number(std::string_view title, std::string_view number,
                                      std::string_view source_title) {
    std::string_view core = trim_white_space(number);
    while (core.ends_with('.')) core.remove_suffix(1);
    if (!std::ranges::any_of(core, is_ascii_digit)) return std::string(title);
    const std::vector<std::size_t> copies = standalone_number_copies(title, core);
    if (copies.size() <= standalone_number_copies(source_title, core).size()) return std::string(title);
    std::size_t start = copies.back();
    std::size_t end = start + core.size();
    // One space goes with it, so that no double or dangling space is left.
    if (end < title.size() && title[end] == ' ') {
        ++end;
    } else if (start > 0 && title[start - 1] == ' ') {
        --start;
    }
    std::string out(title.substr(0, start));
    out += title.substr(end);
    const std::string_view kept = trim_white_space(out);
    // A title that was the number alone keeps it: nothing else would be drawn.
    if (kept.empty()) return std::string(title);
    return std::string(kept);
}

}  // namespace zvk::rewrite
