#include "segment/hanging_glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "base/text.h"
#include "segment/glyph_order.h"
#include "segment/text_line.h"

namespace zvk {

namespace {

// Thresholds of seating glyphs that hang below their origin (big operators,
// delimiters drawn down from the origin). Heights are in multiples of the
// glyph's vertical scale (em).
namespace thresholds {
// The usual box reaches 0.8 em over the origin; a hanging glyph's ink stops
// within this many em above it and reaches more than this many below it.
constexpr float kHangingInkOverEm = 0.4f;
}  // namespace thresholds


// The tallest sign spans three or four lines of text; one over more lines
// than this is no sign of any of them and stays where it is.
constexpr std::ptrdiff_t kMaxSpannedLines = 8;

bool upright(const Glyph& g) { return g.matrix[1] == 0.0f && g.matrix[2] == 0.0f && g.matrix[3] > 0.0f; }

// The baseline of the line's glyphs that do not hang; none when all hang.
std::optional<float> standing_baseline(const GlyphRun& line) {
    GlyphRun standing;
    for (const Glyph* g : line) {
        if (!hangs_below_origin(*g)) standing.push_back(g);
    }
    const auto ext = line_extent_stats(standing);
    if (!ext) return std::nullopt;
    return ext->baseline;
}

// Whether an inked glyph of the line starts or ends within half a size of
// [left, right], or overlaps it.
bool stands_next_to(const GlyphRun& line, float left, float right, float size) {
    for (const Glyph* q : line) {
        if (trim_white_space(q->unicode).empty() || hangs_below_origin(*q)) continue;
        const float ql = glyph_box_left(*q);
        const float qr = glyph_box_right(*q);
        if (ql <= right + 0.5f * size && qr >= left - 0.5f * size) return true;
    }
    return false;
}

}  // namespace

bool hangs_below_origin(const Glyph& g) {
    if (!upright(g)) return false;
    const float y = g.matrix[5];
    // The usual box reaches 0.8 em over the origin; a hanging glyph's ink
    // stops near it.
    return g.bbox[3] < y + thresholds::kHangingInkOverEm * g.matrix[3] && g.bbox[1] < y - thresholds::kHangingInkOverEm * g.matrix[3];
}

float seated_baseline(const Glyph& g) {
    if (!hangs_below_origin(g)) return g.matrix[5];
    return (g.bbox[1] + g.bbox[3]) / 2.0f - hanging_glyphs_thresholds::kMathAxis * g.matrix[3];
}

void fold_hanging_glyphs_into_lines(std::vector<GlyphRun>& lines) {
    std::vector<std::optional<float>> baselines(lines.size());
    bool any_hanging = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const Glyph* g : lines[i]) any_hanging = any_hanging || hangs_below_origin(*g);
    }
    if (!any_hanging) return;
    for (std::size_t i = 0; i < lines.size(); ++i) baselines[i] = standing_baseline(lines[i]);

    // The lines by baseline: a sign looks only at those its ink spans, and
    // at no more than a few of them, whatever a page stacks there.
    std::vector<std::size_t> by_baseline;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (baselines[i] && std::isfinite(*baselines[i])) by_baseline.push_back(i);
    }
    std::stable_sort(by_baseline.begin(), by_baseline.end(),
                     [&](std::size_t a, std::size_t b) { return *baselines[a] < *baselines[b]; });

    std::vector<GlyphRun> taken(lines.size());
    bool moved = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        GlyphRun rest;
        for (const Glyph* g : lines[i]) {
            const bool hangs = hangs_below_origin(*g);
            const float bottom = g->bbox[1];
            const float top = g->bbox[3];
            auto spans = [&](const std::optional<float>& b) { return b && *b >= bottom && *b <= top; };
            if (!hangs || spans(baselines[i])) {
                rest.push_back(g);
                continue;
            }
            const float size = g->matrix[3];
            const float axis_baseline = seated_baseline(*g);
            std::optional<std::size_t> best;
            float best_d = 0.0f;
            const auto first = std::lower_bound(by_baseline.begin(), by_baseline.end(), bottom,
                                                [&](std::size_t j, float v) { return *baselines[j] < v; });
            const auto last = std::upper_bound(first, by_baseline.end(), top,
                                               [&](float v, std::size_t j) { return v < *baselines[j]; });
            if (last - first > kMaxSpannedLines) {
                rest.push_back(g);
                continue;
            }
            for (auto it = first; it != last; ++it) {
                const std::size_t j = *it;
                if (j == i || !spans(baselines[j])) continue;
                if (!stands_next_to(lines[j], glyph_box_left(*g), glyph_box_right(*g), size)) continue;
                const float d = std::fabs(*baselines[j] - axis_baseline);
                // Of two lines as near, the first in line order.
                if (best && !(d < best_d || (d == best_d && j < *best))) continue;
                best = j;
                best_d = d;
            }
            if (best) {
                taken[*best].push_back(g);
                moved = true;
            } else {
                rest.push_back(g);
            }
        }
        lines[i] = std::move(rest);
    }
    if (!moved) return;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        if (taken[j].empty()) continue;
        // Into the line's run in box-left order, where its ink stands.
        for (const Glyph* g : taken[j]) {
            auto at = std::find_if(lines[j].begin(), lines[j].end(),
                                   [&](const Glyph* q) { return glyph_box_left(*q) > glyph_box_left(*g); });
            lines[j].insert(at, g);
        }
    }
    std::erase_if(lines, [](const GlyphRun& line) { return line.empty(); });
}

}  // namespace zvk
