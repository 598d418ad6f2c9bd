#include "geometry/hanging_seats.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "base/text.h"
#include "geometry/math_blocks.h"
#include "geometry/measures.h"
#include "segment/glyph_order.h"
#include "segment/hanging_glyphs.h"

namespace zvk::geometry {

namespace {


// A glyph with ink on the line `baseline` stands within half a size of the
// hanging glyph across.
bool has_neighbour_on(std::span<const Glyph* const> page, const Glyph& hanging, float baseline, float size) {
    const float left = glyph_box_left(hanging);
    const float right = glyph_box_right(hanging);
    for (const Glyph* q : page) {
        if (q == &hanging || hangs_below_origin(*q) || trim_white_space(q->unicode).empty()) continue;
        if (!(std::fabs(gy(*q) - baseline) <= measures_thresholds::kMaxOffBaselineOnLine * size)) continue;
        if (glyph_box_left(*q) <= right + 0.5f * size && glyph_box_right(*q) >= left - 0.5f * size) return true;
    }
    return false;
}

bool is_big_bracket_text(std::string_view t) {
    return t == "(" || t == ")" || t == "[" || t == "]" || t == "{" || t == "}" || t == "\u27E8" || t == "\u27E9";
}

std::optional<float> seat_of(const Glyph& g, std::span<const Glyph* const> page, const std::vector<float>& clusters,
                             float size) {
    const float bottom = g.bbox[1];
    const float top = g.bbox[3];
    const auto spans = [&](float c) { return bottom <= c && c <= top; };
    // A big delimiter hangs from an origin most of a size over the line it
    // stands on: that line is the nearest to its origin and its ink spans
    // it, yet read by its origin it is on no line at all, and the formula
    // passes leave it out of the formula it encloses.
    // A radical or an integral so read would leave the formula it is
    // grouped with: only brackets are.
    if (const auto own = nearest_cluster(clusters, gy(g), size); own && spans(*own)) {
        if (gy(g) == *own || !is_big_bracket_text(trim_white_space(g.unicode))) return std::nullopt;
        return own;
    }
    const float axis_baseline = (bottom + top) / 2.0f - hanging_glyphs_thresholds::kMathAxis * g.matrix[3];
    std::optional<float> best;
    for (const float c : clusters) {
        if (!spans(c) || !has_neighbour_on(page, g, c, size)) continue;
        // Of two lines as near, the higher (clusters run top down).
        if (!best || std::fabs(c - axis_baseline) < std::fabs(*best - axis_baseline)) best = c;
    }
    return best;
}

}  // namespace

SeatedGlyphs seat_hanging_glyphs(std::span<const Glyph* const> glyphs, float body_size) {
    const float size = std::isnan(body_size) ? 1.0f : std::max(body_size, 1.0f);
    SeatedGlyphs out;
    out.glyphs.assign(glyphs.begin(), glyphs.end());
    bool any = false;
    for (const Glyph* g : glyphs) any = any || hangs_below_origin(*g);
    if (!any) return out;
    std::map<std::uint32_t, std::vector<const Glyph*>> pages;
    for (const Glyph* g : glyphs) pages[g->page_index].push_back(g);
    std::map<std::uint32_t, std::vector<float>> clusters;
    for (const auto& [page, list] : pages) clusters[page] = cluster_baselines(list, size);
    for (const Glyph*& g : out.glyphs) {
        if (!hangs_below_origin(*g)) continue;
        const auto seat = seat_of(*g, pages[g->page_index], clusters[g->page_index], size);
        if (!seat) continue;
        Glyph& copy = out.copies.emplace_back(*g);
        copy.matrix[5] = *seat;
        g = &copy;
    }
    return out;
}

}  // namespace zvk::geometry
