#include "rewrite/placement/source_lines.h"

#include <cmath>
#include <limits>

#include "segment/block_predicates.h"
#include "segment/glyph_order.h"
#include "segment/text_line.h"

namespace zvk::rewrite {

namespace {

// Thresholds of reading lines of the source: a bullet's hanging indent and
// how close set lines may come. Distances are in multiples of the font size.
namespace thresholds {
// Multiples of the size: later lines that start at least the first and at
// most the second right of the bullet's line hang from the bullet.
constexpr float kMinBulletHangOverSize = 0.45f;
constexpr float kMaxBulletHangOverSize = 2.8f;
// Multiples of the size: baselines spread over the source lines closer than
// this are crowded.
constexpr float kMinLineStepOverSize = 1.05f;
}  // namespace thresholds

}  // namespace

std::string line_text_by_x(std::span<const Glyph* const> glyphs) {
    std::vector<const Glyph*> sorted(glyphs.begin(), glyphs.end());
    sort_origin_x(sorted);
    std::string text;
    for (const Glyph* g : sorted) text += g->unicode;
    return text;
}

HangingIndent detect_bullet_hanging_indent(std::span<const geometry::RewriteLine> lines, float size) {
    if (lines.size() < 2 || size <= 0) return {};
    if (!starts_with_bullet(line_text_by_x(lines.front().glyphs))) return {};
    float left = std::numeric_limits<float>::max();
    for (const geometry::RewriteLine& line : lines.subspan(1)) left = edge_min(left, line.x0);
    const float d = left - lines.front().x0;
    return {thresholds::kMinBulletHangOverSize * size <= d && d <= thresholds::kMaxBulletHangOverSize * size, d};
}

std::vector<float> distribute_line_baselines(std::span<const geometry::RewriteLine> lines, std::size_t n) {
    const std::size_t m = lines.size();
    if (m == 0 || n == 0) return {};
    std::vector<float> out;
    if (n == 1 || m == 1) return {lines.front().baseline};
    if (n <= m) {
        for (std::size_t i = 0; i < n; ++i) out.push_back(lines[i].baseline);
        return out;
    }
    const auto span_of = [&](std::size_t i) { return std::fabs(lines[i].baseline - lines[i + 1].baseline); };
    std::vector<float> share(m - 1);
    std::vector<std::size_t> splits(m - 1, 0);
    for (std::size_t i = 0; i + 1 < m; ++i) share[i] = span_of(i);
    for (std::size_t extra = n - m; extra > 0; --extra) {
        std::size_t widest = 0;
        for (std::size_t i = 1; i < share.size(); ++i) {
            if (total_order_key(share[i]) >= total_order_key(share[widest])) widest = i;
        }
        ++splits[widest];
        share[widest] = span_of(widest) / static_cast<float>(splits[widest] + 1);
    }
    out.reserve(n);
    for (std::size_t i = 0; i + 1 < m; ++i) {
        const float b = lines[i].baseline;
        const float next = lines[i + 1].baseline;
        out.push_back(b);
        for (std::size_t t = 1; t <= splits[i]; ++t) {
            out.push_back(b + (next - b) * static_cast<float>(t) / static_cast<float>(splits[i] + 1));
        }
    }
    out.push_back(lines[m - 1].baseline);
    return out;
}

std::vector<geometry::RewriteLine> lines_to_set_text_on(std::span<const geometry::RewriteLine> lines) {
    // A short row smaller than this share of the line above is a script or
    // formula piece; a row closer than this many sizes to its neighbour
    // shares that neighbour's line.
    constexpr float kPieceShare = 0.75f;
    constexpr std::size_t kShortRow = 12;
    const auto size_of = [](const geometry::RewriteLine& line) {
        return std::fmax(representative_font_size(line.glyphs), 1.0f);
    };
    // A row of formula pieces (a radical sign's row) over the first text
    // line or under the last, less than a size from it, belongs to that
    // line's formula: the translation's first or last line would stand
    // there, in the gap to the next paragraph. Between two text lines the
    // rules below decide.
    const auto is_piece = [&](std::size_t i) {
        return geometry::is_marker_or_math_glyph_group(lines[i].glyphs);
    };
    std::size_t first_text = 0;
    while (first_text < lines.size() && is_piece(first_text)) ++first_text;
    std::size_t last_text = lines.size();
    while (last_text > first_text && is_piece(last_text - 1)) --last_text;
    const auto near = [&](std::size_t i, std::size_t j) {
        return std::fabs(lines[i].baseline - lines[j].baseline) < std::fmax(size_of(lines[i]), size_of(lines[j]));
    };
    std::vector<geometry::RewriteLine> kept;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const geometry::RewriteLine& line = lines[i];
        if (first_text < last_text && ((i < first_text && near(i, first_text)) ||
                                       (i >= last_text && near(i, last_text - 1)))) {
            continue;
        }
        if (kept.empty()) {
            kept.push_back(line);
            continue;
        }
        const geometry::RewriteLine& above = kept.back();
        const float above_size = size_of(above);
        const float size = size_of(line);
        // Written so that a NaN baseline keeps the line, as before.
        if (above.baseline - line.baseline < kPieceShare * std::fmax(above_size, size)) {
            if (line.glyphs.size() > above.glyphs.size()) kept.back() = line;
            continue;
        }
        if (line.glyphs.size() <= kShortRow && size < kPieceShare * above_size &&
            above.baseline - line.baseline < above_size) {
            continue;
        }
        kept.push_back(line);
    }
    return kept;
}

std::vector<float> spread_line_baselines(std::span<const geometry::RewriteLine> source_lines, std::size_t n,
                                         float font_size) {
    std::vector<geometry::RewriteLine> lines = lines_to_set_text_on(source_lines);
    // One line cannot be spread over: more lines than that keep every row.
    if (lines.size() < 2 && n >= 2) lines.assign(source_lines.begin(), source_lines.end());
    std::vector<float> out = distribute_line_baselines(lines, n);
    if (n <= lines.size() || out.size() < 2) return out;
    const float step = thresholds::kMinLineStepOverSize * std::fmax(font_size, 1.0f);
    bool crowded = false;
    for (std::size_t i = 1; i < out.size(); ++i) crowded = crowded || out[i - 1] - out[i] < step;
    if (!crowded) return out;
    const float top = lines.front().baseline;
    const float pitch = (top - lines.back().baseline) / static_cast<float>(n - 1);
    for (std::size_t i = 0; i < n; ++i) out[i] = top - pitch * static_cast<float>(i);
    out.back() = lines.back().baseline;
    return out;
}

}  // namespace zvk::rewrite
