#include "rewrite/placement/toc_entry_line.h"

#include <cmath>
#include <limits>
#include <string>

#include "base/text.h"
#include "base/utf8.h"
#include "layout/block_classes.h"
#include "layout/measure.h"
#include "geometry/geometry_predicates.h"
#include "geometry/glyph_classes.h"
#include "geometry/measures.h"
#include "rewrite/placement/list_labels.h"
#include "segment/glyph_order.h"
#include "segment/text_line.h"

namespace zvk::rewrite {

namespace {

// Thresholds of reading a line as a numbered contents entry and setting its
// number and title again. Distances are in points or in multiples of the
// font size, counts in dots or characters.
namespace thresholds {
// Multiples of the line's size: a glyph whose baseline lies within this of
// the line's stands on it (its leader dots and page number).
constexpr float kSameLineOverSize = 0.55f;
// Dots (count): this many leader dots in a row make a contents line.
constexpr int kMinLeaderDots = 4;
// Multiples of the number's size: the title starts at least this far right
// of the number (a number run into its title is a heading's).
constexpr float kMinNumberGapOverSize = 0.35f;
// Characters (count): a longer title is a paragraph, no entry.
constexpr int kMaxTitleChars = 80;
// Points: the page's right edge when the page tells none (US Letter width).
constexpr float kDefaultPageRightPoints = 612.0f;
// Multiples of the size: the title may take the room to the page's right
// edge less the first, and no less than the second whatever that leaves.
constexpr float kRightClearanceOverSize = 3.0f;
constexpr float kMinTitleRoomOverSize = 4.0f;
}  // namespace thresholds


constexpr float kLargestFinite = std::numeric_limits<float>::max();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only '.' and digits, with at least one digit: a section number or a piece of one.
bool is_number_piece(std::string_view text) {
    bool digit = false;
    for (const char c : text) {
        if (is_digit(c)) {
            digit = true;
        } else if (c != '.') {
            return false;
        }
    }
    return digit;
}

bool is_dots_only(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c != '.') return false;
    }
    return true;
}

// A title that ends a sentence is a translated sentence, not a heading.
bool ends_like_a_sentence(std::string_view text) {
    for (const std::string_view end : {".", "\u3002", "!", "?", "\uFF1F", "\uFF01"}) {
        if (text.ends_with(end)) return true;
    }
    return false;
}

}  // namespace

bool font_covers_text(std::string_view text, const SubsetFont& font) {
    for (const Utf8Step step : Utf8Range(text)) {
        if (is_unicode_white_space(step.scalar)) continue;
        if (!font.glyphs.contains(static_cast<std::uint32_t>(step.scalar))) return false;
    }
    return true;
}

bool line_has_toc_marker(PageContext& context, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    const Glyph& first = *line.glyphs.front();
    const float r = std::fmax(representative_font_size(line.glyphs), 1.0f);
    const float tolerance = thresholds::kSameLineOverSize * r;
    // The line's own page holds every glyph that can qualify: its bucket
    // stands in for the whole document.
    for (const Glyph* g : context.page_glyphs(first.page_index)) {
        if (!(std::fabs(g->matrix[5] - line.baseline) <= tolerance)) continue;
        if (geometry::is_dot_leader_text(g->unicode) || geometry::is_toc_page_number_glyph(*g)) return true;
    }
    return false;
}

bool line_shows_contents_entry(PageContext& context, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    const Glyph& first = *line.glyphs.front();
    const float r = std::fmax(representative_font_size(line.glyphs), 1.0f);
    const float tolerance = thresholds::kSameLineOverSize * r;
    std::vector<const Glyph*> band;
    for (const Glyph* g : context.page_glyphs(first.page_index)) {
        if (!(std::fabs(g->matrix[5] - line.baseline) <= tolerance)) continue;
        if (geometry::is_toc_page_number_glyph(*g)) return true;
        if (!trim_white_space(g->unicode).empty()) band.push_back(g);
    }
    sort_left_edge(band);
    std::size_t dots = 0;
    for (const Glyph* g : band) {
        if (!geometry::is_dot_leader_text(g->unicode)) {
            dots = 0;
            continue;
        }
        dots += count_scalar_values(trim_white_space(g->unicode));
        if (dots >= thresholds::kMinLeaderDots) return true;
    }
    return false;
}

std::optional<std::vector<TextRun>> layout_toc_entry_line(std::span<const Glyph* const> segment_glyphs,
                                                          const geometry::RewriteLine& line, std::string_view text,
                                                          float skew, const SubsetFont& font, PageContext& context,
                                                          std::string_view font_resource,
                                                          const CjkSizeLadder& ladder) {
    if (!line_has_toc_marker(context, line)) return std::nullopt;

    std::vector<const Glyph*> items = geometry::collect_nonblank_text_items(segment_glyphs);
    if (items.empty()) return std::nullopt;
    sort_left_edge(items);

    // The number: digit pieces, and dot-only pieces standing between digits.
    std::size_t count = 0;
    while (count < items.size()) {
        const std::string_view piece = trim_white_space(items[count]->unicode);
        const bool qualifies =
            is_number_piece(piece) || (is_dots_only(piece) && count > 0 && count + 1 < items.size() &&
                                       is_number_piece(trim_white_space(items[count + 1]->unicode)));
        if (!qualifies) break;
        ++count;
    }
    if (count == 0 || count == items.size()) return std::nullopt;
    const std::span<const Glyph* const> number_items(items.data(), count);
    const std::span<const Glyph* const> title_items(items.data() + count, items.size() - count);

    std::string source_number;
    for (const Glyph* g : number_items) source_number += trim_white_space(g->unicode);
    if (source_number.find('.') == std::string::npos) return std::nullopt;

    float number_right = -std::numeric_limits<float>::infinity();
    float number_size = -std::numeric_limits<float>::infinity();
    for (const Glyph* g : number_items) {
        number_right = edge_max(number_right, glyph_right_edge(*g));
        number_size = edge_max(number_size, g->font_size);
    }
    const float r = std::fmax(0.0f, number_right);
    const float m = std::fmax(1.0f, number_size);
    if (!(glyph_left_edge(*title_items.front()) - r >= thresholds::kMinNumberGapOverSize * m)) return std::nullopt;

    // The translation may repeat the number; only the source's own number is
    // accepted there. A leading number without a dot (a year, a count) is
    // part of the title.
    const std::string_view t = trim_white_space(text);
    std::size_t prefix = 0;
    while (prefix < t.size() && (is_digit(t[prefix]) || t[prefix] == '.')) ++prefix;
    const std::string_view lead = t.substr(0, prefix);
    std::string_view number_text = source_number;
    std::string_view title_text = t;
    if (!lead.empty() && lead.find('.') != std::string_view::npos && prefix < t.size()) {
        if (lead != source_number) return std::nullopt;
        number_text = lead;
        title_text = trim_leading_white_space(t.substr(prefix));
    }
    // The number is drawn at its own place: a copy the translator moved into
    // the title ("数据2.1") would show it twice.
    std::string source_title;
    for (const Glyph* g : title_items) source_title += g->unicode;
    const std::string title_kept = drop_moved_heading_number(title_text, source_number, source_title);
    title_text = title_kept;

    if (count_scalar_values(title_text) > thresholds::kMaxTitleChars || ends_like_a_sentence(title_text)) {
        return std::nullopt;
    }
    if (!font_covers_text(number_text, font) || !font_covers_text(title_text, font)) return std::nullopt;

    std::vector<float> title_sizes;
    title_sizes.reserve(title_items.size());
    for (const Glyph* g : title_items) title_sizes.push_back(g->font_size);
    const float s1 = std::fmax(geometry::upper_median(title_sizes), 1.0f);
    const bool bold = geometry::all_glyphs_bold(title_items);
    const std::uint8_t block_class = classify_heading_block(1, bold, text, s1);
    const float size = s1 * class_size_scale(block_class, ladder, s1);

    float number_x = kLargestFinite;
    for (const Glyph* g : number_items) number_x = edge_min(number_x, glyph_left_edge(*g));
    float title_x = kLargestFinite;
    for (const Glyph* g : title_items) title_x = edge_min(title_x, glyph_left_edge(*g));

    const std::uint32_t page = number_items.front()->page_index;
    const PageInfo* info = context.page_info(page);
    const float page_right = info != nullptr ? info->media_box[2] : thresholds::kDefaultPageRightPoints;
    const float width = text_width(title_text, font, size);
    if (width > std::fmax(thresholds::kMinTitleRoomOverSize * size,
                          page_right - title_x - thresholds::kRightClearanceOverSize * size)) {
        return std::nullopt;
    }

    const Color colour = title_items.front()->fill_color;
    const TextRunStyle style{page, line.baseline, size, colour, font, font_resource, skew};
    std::vector<TextRun> runs;
    runs.push_back(build_text_run_from_style(style, number_text, collect_glyph_ids(number_items), number_x));
    runs.push_back(build_text_run_from_style(style, title_text, collect_glyph_ids(title_items), title_x));
    // A glyph at a NaN or infinite position or size would reach the content
    // stream through these runs: the line is then left to the other layouts.
    if (!text_runs_are_finite(runs)) return std::nullopt;
    return runs;
}

}  // namespace zvk::rewrite
