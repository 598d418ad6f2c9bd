#include "rewrite/placement/fitting_stages.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/stable_sort.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/glyph_classes.h"
#include "geometry/measures.h"
#include "rewrite/placement/segment_style.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of the fitting engine's geometric steps: which quotes are big
// decoration, when a line's box is too narrow to believe, where overlay
// lines stand and how far below the page a baseline may go. Sizes and
// distances are in points or as multiples of a size ("...OverSize"), ratios
// bare.
namespace thresholds {
// A quote glyph at least this ratio of the lines' upper-median size and at
// least this size (points) is a big decorative quote (a pull quote's
// opening mark), not text: it is taken out of its line.
constexpr float kMinBigQuoteOverMedian = 1.7f;
constexpr float kMinBigQuotePoints = 14.0f;
// A line whose box is narrower than this many sizes (a box that lost its
// glyphs' widths) takes its advances instead, where they come to as much.
constexpr float kMinLineSpanOverSize = 0.25f;
// An overlay translation's first baseline stands this many font sizes above
// the first source baseline (below it at the page's top).
constexpr float kOverlayStepOverSize = 1.2f;
// A baseline may stand this far (points) below the page's bottom before the
// fit counts as leaving the page.
constexpr float kPageBottomSlackPoints = 0.5f;
// A formula slot in the text: two digits and an ideographic space.
constexpr int kSlotChars = 3;
}  // namespace thresholds

std::vector<char32_t> chars_of(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (const Utf8Step step : Utf8Range(text)) out.push_back(step.scalar);
    return out;
}

bool holds_visible_char(std::string_view text) {
    for (const Utf8Step step : Utf8Range(text)) {
        if (!is_unicode_white_space(step.scalar)) return true;
    }
    return false;
}

void sort_total_order(std::vector<float>& values) {
    stable_merge_sort(values, [](float a, float b) { return total_order_key(a) < total_order_key(b); });
}

// The line measured again from the glyphs it keeps: edges over the glyphs
// that show something (all of them when none does), baseline the upper
// median of all.
void remeasure_line(geometry::RewriteLine& line) {
    std::vector<const Glyph*> visible;
    for (const Glyph* g : line.glyphs) {
        if (holds_visible_char(g->unicode)) visible.push_back(g);
    }
    const std::vector<const Glyph*>& edges = visible.empty() ? line.glyphs : visible;
    float x0 = glyph_left_edge(*edges.front());
    float x1 = glyph_right_edge(*edges.front());
    for (const Glyph* g : edges) {
        x0 = edge_min(x0, glyph_left_edge(*g));
        x1 = edge_max(x1, glyph_right_edge(*g));
    }
    line.x0 = x0;
    line.x1 = x1;
    line.baseline = geometry::upper_median_baseline(line.glyphs);
}

}  // namespace

FittingPage fitting_page_box(const PageContext& context, std::uint32_t page) {
    FittingPage out;
    if (const PageInfo* info = context.page_info(page)) {
        out.box = info->media_box;
        out.known = true;
    }
    return out;
}

QuotelessLines take_out_big_quotes(std::vector<geometry::RewriteLine> lines) {
    QuotelessLines out;
    std::vector<float> sizes;
    for (const geometry::RewriteLine& line : lines) {
        for (const Glyph* g : line.glyphs) {
            if (g->font_size >= 1.0f) sizes.push_back(g->font_size);
        }
    }
    if (sizes.empty()) {
        out.lines = std::move(lines);
        return out;
    }
    const float median = std::max(geometry::upper_median(sizes), 1.0f);
    for (geometry::RewriteLine& line : lines) {
        std::vector<const Glyph*> kept;
        kept.reserve(line.glyphs.size());
        for (const Glyph* g : line.glyphs) {
            if (g->font_size >= thresholds::kMinBigQuoteOverMedian * median &&
                g->font_size >= thresholds::kMinBigQuotePoints && geometry::is_quotes_only_text(g->unicode)) {
                out.big_quotes.push_back(g);
            } else {
                kept.push_back(g);
            }
        }
        if (kept.empty()) continue;
        line.glyphs = std::move(kept);
        remeasure_line(line);
        out.lines.push_back(std::move(line));
    }
    return out;
}

float segment_body_size(std::span<const geometry::RewriteLine> lines) {
    std::vector<float> sizes;
    for (const geometry::RewriteLine& line : lines) {
        for (const Glyph* g : line.glyphs) sizes.push_back(g->font_size);
    }
    if (sizes.empty()) return 1.0f;
    sort_total_order(sizes);
    float q = sizes[sizes.size() / 2];
    if (lines.size() == 1) {
        if (const std::optional<float> second = detect_two_size_groups(sizes)) q = *second;
    }
    return edge_max(q, 1.0f);
}

LineSpans measure_line_spans(std::span<const geometry::RewriteLine> lines, float size) {
    LineSpans out;
    out.spans.reserve(lines.size());
    bool first = true;
    for (const geometry::RewriteLine& line : lines) {
        const float start = line.x0;
        float end = line.x1;
        if (end - start < thresholds::kMinLineSpanOverSize * size) {
            float advances = 0;
            for (const Glyph* g : line.glyphs) advances += std::fabs(g->advance[0]);
            if (advances >= thresholds::kMinLineSpanOverSize * size) {
                end = start + advances;
            } else {
                end = start + std::max(static_cast<float>(line.glyphs.size()) * 0.5f * size, size);
            }
        }
        out.spans.push_back(LineArea{start, end});
        out.left = first ? start : edge_min(out.left, start);
        out.right = first ? end : edge_max(out.right, end);
        first = false;
    }
    return out;
}

std::vector<float> overlay_baselines(float first_source_baseline, float font_size, float pitch, std::size_t n,
                                     float page_top) {
    float y = first_source_baseline + thresholds::kOverlayStepOverSize * font_size;
    if (y + font_size > page_top) y = first_source_baseline - thresholds::kOverlayStepOverSize * font_size;
    std::vector<float> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(y - static_cast<float>(i) * pitch);
    return out;
}

bool baselines_within_page(std::span<const float> baselines, float first, float page_bottom, float page_top) {
    if (!std::isfinite(first) || first > page_top) return false;
    float lowest = first;
    for (const float y : baselines) {
        if (!std::isfinite(y)) return false;
        lowest = std::min(lowest, y);
    }
    return !(lowest < page_bottom - thresholds::kPageBottomSlackPoints);
}

std::vector<std::uint8_t> flags_of_tail(std::string_view text, std::span<const std::uint8_t> flags,
                                        std::string_view kept) {
    const std::size_t kept_count = count_scalar_values(kept);
    std::vector<std::uint8_t> out(kept_count, 0);
    if (kept.size() > text.size() || text.substr(text.size() - kept.size()) != kept) return out;
    const std::size_t skipped = count_scalar_values(text.substr(0, text.size() - kept.size()));
    for (std::size_t i = 0; i < kept_count; ++i) {
        if (skipped + i < flags.size()) out[i] = flags[skipped + i];
    }
    return out;
}

std::vector<std::uint8_t> flags_after_slots(std::string_view text, std::span<const std::uint8_t> flags,
                                            std::string_view slotted) {
    const std::vector<char32_t> from = chars_of(text);
    const std::vector<char32_t> to = chars_of(slotted);
    auto is_digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
    std::vector<std::uint8_t> out;
    out.reserve(to.size());
    std::size_t i = 0;
    std::size_t j = 0;
    while (j < to.size()) {
        const bool slot = j + 2 < to.size() && is_digit(to[j]) && is_digit(to[j + 1]) && to[j + 2] == U'\u3000';
        if (i < from.size() && from[i] == U'\u27E6' && slot) {
            // The placeholder up to its closing bracket became the slot.
            std::size_t close = i + 1;
            while (close < from.size() && from[close] != U'\u27E7') ++close;
            i = close + 1;
            out.insert(out.end(), {0, 0, 0});
            j += thresholds::kSlotChars;
            continue;
        }
        // The same character, or a U+3000 of the text that became a space.
        out.push_back(i < from.size() && i < flags.size() ? flags[i] : 0);
        ++i;
        ++j;
    }
    return out;
}

bool spans_stand_in_separate_columns(std::span<const LineArea> spans) {
    // Some span starts at or right of where another ends: the rightmost start
    // against the leftmost end decides (NaN values never count).
    float rightmost_start = -std::numeric_limits<float>::infinity();
    float leftmost_end = std::numeric_limits<float>::infinity();
    for (const LineArea& span : spans) {
        if (span.left > rightmost_start) rightmost_start = span.left;
        if (span.right < leftmost_end) leftmost_end = span.right;
    }
    return rightmost_start >= leftmost_end;
}

}  // namespace zvk::rewrite
