/*
 * Gathers the exponent of a grown delimiter into the formula it follows. small_glyph_clusters
 * sorts a segment's small glyphs into same-baseline runs. join_delimiter_exponents keeps a run
 * only if reads_as_one_exponent accepts it, free_or_whole_formula passes it and no glyph of the
 * segment is its tight base. It then picks the nearest stacked group to its left across an empty
 * gap and merges the run, with any formula it makes alone, into that group through
 * join_formula_groups.
 */
#include "geometry/delimiter_exponents.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/text.h"
#include "geometry/measures.h"
#include "geometry/relation_chains.h"
#include "segment/baseline_bands.h"
#include "segment/glyph_order.h"
#include "segment/script_bases.h"

namespace zvk::geometry {

namespace {

// How far an exponent may start past the formula it follows, in body sizes:
// room for a grown closing delimiter (two, for a bracket closing round a
// parenthesis, set tight) and no word space more.
constexpr float kDelimiterRoom = 1.5f;
// In body sizes, the slack that lets a group's glyphs end slightly past the exponent's left edge,
// and that a glyph must clear on both sides of the gap before it counts as filling it.
constexpr float kOverlap = 0.1f;
// A delimiter grows only round what stacks lines: a fraction, a matrix.
constexpr float kStacked = 0.5f;


// What the group's glyphs left of an exponent span: their right edge and
// their lowest and highest baselines.
struct Span {
    // Start at opposite extremes so the first counted glyph sets each value through edge_max and
    // edge_min; `any` tells whether a glyph was counted at all.
    float right = -std::numeric_limits<float>::max();
    float low = std::numeric_limits<float>::max();
    float high = -std::numeric_limits<float>::max();
    bool any = false;
};

}  // namespace

std::vector<std::vector<const Glyph*>> small_glyph_clusters(std::span<const Glyph* const> glyphs, float size) {
    std::vector<const Glyph*> small;
    for (const Glyph* g : glyphs) {
        // The negated comparison also drops glyphs whose font size is NaN; a non-finite baseline
        // is dropped because the sort below compares it.
        if (is_blank(*g) || !(g->font_size <= measures_thresholds::kMaxScriptSizeOverBody * size) ||
            !std::isfinite(g->matrix[5])) {
            continue;
        }
        small.push_back(g);
    }
    std::stable_sort(small.begin(), small.end(), [](const Glyph* a, const Glyph* b) {
        if (a->page_index != b->page_index) return a->page_index < b->page_index;
        // Larger baseline values come first, which the header calls from the top; on one baseline,
        // by box left.
        if (a->matrix[5] != b->matrix[5]) return a->matrix[5] > b->matrix[5];
        return glyph_box_left(*a) < glyph_box_left(*b);
    });
    std::vector<std::vector<const Glyph*>> clusters;
    for (std::size_t first = 0; first < small.size();) {
        std::size_t last = first + 1;
        // Each glyph extends the cluster only against the one before it: same page, baseline
        // within kSameBaseline, and a gap of at most half its own size (a 6-point glyph may start
        // 3 units right of the previous one, not 3.1).
        while (last < small.size() && small[last]->page_index == small[first]->page_index &&
               std::fabs(small[last]->matrix[5] - small[last - 1]->matrix[5]) <= kSameBaseline &&
               glyph_box_left(*small[last]) - glyph_box_right(*small[last - 1]) <= 0.5f * small[last]->font_size) {
            ++last;
        }
        clusters.emplace_back(small.begin() + static_cast<std::ptrdiff_t>(first),
                              small.begin() + static_cast<std::ptrdiff_t>(last));
        first = last;
    }
    return clusters;
}

bool free_or_whole_formula(std::span<const Glyph* const> cluster,
                           const std::unordered_map<std::uint32_t, std::size_t>& group_of,
                           std::span<const std::size_t> group_size, std::optional<std::size_t>& own) {
    // Cleared first so an earlier call's formula never carries over into this answer.
    own.reset();
    std::size_t owned = 0;
    for (const Glyph* g : cluster) {
        const auto at = group_of.find(g->id);
        if (at == group_of.end()) continue;
        // Glyphs in two different formulas split the cluster.
        if (own && *own != at->second) return false;
        own = at->second;
        ++owned;
    }
    // A free cluster passes; otherwise its formula must hold nothing else, so a 3-glyph formula
    // with 2 glyphs here fails.
    return !own || group_size[*own] == owned;
}

void join_delimiter_exponents(std::span<const Glyph* const> glyphs, float size, FormulaGroups& groups) {
    if (groups.empty()) return;
    const float s = size;
    std::unordered_map<std::uint32_t, const Glyph*> by_id;
    for (const Glyph* g : glyphs) by_id.emplace(g->id, g);
    for (const std::vector<const Glyph*>& found : small_glyph_clusters(glyphs, s)) {
        const std::span<const Glyph* const> cluster(found);
        if (!reads_as_one_exponent(cluster)) continue;
        // Rebuilt for each cluster because the join at the end of the loop changes `groups`, which
        // would leave earlier indices and sizes out of date.
        std::unordered_map<std::uint32_t, std::size_t> group_of;
        std::vector<std::size_t> group_size;
        for (std::size_t k = 0; k < groups.size(); ++k) {
            for (const std::uint32_t id : groups[k]) group_of.emplace(id, k);
            group_size.push_back(groups[k].size());
        }
        std::optional<std::size_t> own;
        if (!free_or_whole_formula(cluster, group_of, group_size, own)) continue;
        const std::uint32_t page = cluster.front()->page_index;
        // The front glyph is the cluster's leftmost, since the clusters keep the sorted order.
        const float left = glyph_box_left(*cluster.front());
        const float baseline = cluster.front()->matrix[5];
        const auto in_cluster = [&](const Glyph* g) {
            return std::find(cluster.begin(), cluster.end(), g) != cluster.end();
        };
        // An exponent with a base of its own in the segment (a note number
        // after a word, an index after its letter) is that base's.
        const bool has_base = std::any_of(glyphs.begin(), glyphs.end(), [&](const Glyph* q) {
            return q->page_index == page && !is_blank(*q) && !in_cluster(q) && is_tight_exponent_of(*q, cluster);
        });
        if (has_base) continue;
        std::optional<std::size_t> into;
        float best_gap = 0.0f;
        for (std::size_t k = 0; k < groups.size(); ++k) {
            // The exponent's own formula is never a candidate to take it.
            if (own && k == *own) continue;
            Span span;
            for (const std::uint32_t id : groups[k]) {
                const auto it = by_id.find(id);
                if (it == by_id.end()) continue;
                const Glyph& g = *it->second;
                if (g.page_index != page || is_blank(g) || !std::isfinite(g.matrix[5])) continue;
                if (!(glyph_box_right(g) <= left + kOverlap * s)) continue;
                span.right = edge_max(span.right, glyph_box_right(g));
                span.low = edge_min(span.low, g.matrix[5]);
                span.high = edge_max(span.high, g.matrix[5]);
                span.any = true;
            }
            // The group must stack lines: at s = 10, baselines 100 and 106 pass, 100 and 104 do
            // not.
            if (!span.any || !(span.high - span.low >= kStacked * s)) continue;
            // With s = 10 and the highest baseline at 106, the exponent's baseline must lie above
            // 106 and at most at 116.
            if (!(baseline > span.high && baseline <= span.high + s)) continue;
            const float gap = left - span.right;
            // A negative gap passes as well, down to the kOverlap reach allowed above.
            if (!(gap <= kDelimiterRoom * s)) continue;
            // The gap is empty in the segment: what stands there maps to no text.
            const bool filled = std::any_of(glyphs.begin(), glyphs.end(), [&](const Glyph* q) {
                if (q->page_index != page || is_blank(*q) || in_cluster(q)) return false;
                if (!(q->matrix[5] >= span.low - s && q->matrix[5] <= span.high + s)) return false;
                return glyph_box_right(*q) > span.right + kOverlap * s && glyph_box_left(*q) < left - kOverlap * s;
            });
            // Only a strictly nearer group replaces the one found, so on a tie the earlier group
            // keeps the exponent.
            if (filled || (into && !(gap < best_gap))) continue;
            into = k;
            best_gap = gap;
        }
        if (!into) continue;
        std::vector<std::size_t> touched{*into};
        // The cluster's own whole formula is merged along with it, so that formula is not left
        // apart.
        if (own) touched.push_back(*own);
        std::vector<std::uint32_t> fresh;
        for (const Glyph* g : cluster) fresh.push_back(g->id);
        join_formula_groups(groups, std::move(touched), std::move(fresh));
    }
}

}  // namespace zvk::geometry
