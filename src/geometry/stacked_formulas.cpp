/*
 * Joins groups of glyph ids that form the numerator and denominator of one fraction. Each group is
 * measured as a piece: its page, the baseline cluster nearest its upper median baseline, its
 * horizontal extent, and whether its mean baseline sits over, under or on that line. Every piece
 * over a line is paired with every piece under the same line of its page whose extent shares
 * enough with it, and paired groups are joined by union-find. When nothing joins, the groups come
 * back exactly as given; otherwise they are rebuilt in order of first appearance.
 */
#include "geometry/stacked_formulas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "base/union_find.h"
#include "geometry/math_blocks.h"
#include "geometry/measures.h"
#include "segment/glyph_order.h"

namespace zvk::geometry {

namespace {

// A piece of a fraction sits clear of the line's baseline; a glyph that
// only wobbles about it (a comma, a bracket of the line) does not.
constexpr float kClear = 0.08f;
// Numerator and denominator are centred on one another, so much of the
// narrower one lies under (over) the other; less where a radical sign of
// the denominator stands raised beside it and joined the numerator's piece.
constexpr float kShare = 0.3f;

float left_of(const Glyph& g) { return edge_min(g.matrix[4], edge_min(g.bbox[0], g.bbox[2])); }
float right_of(const Glyph& g) { return edge_max(g.matrix[4], edge_max(g.bbox[0], g.bbox[2])); }

// On is also the mark of a piece that could not be measured, so such a piece is never paired.
enum class Side : std::uint8_t { On, Over, Under };

struct Piece {
    std::uint32_t page = 0;
    float line = 0.0f;
    Side side = Side::On;
    float left = std::numeric_limits<float>::max();
    float right = -std::numeric_limits<float>::max();
};

}  // namespace

void merge_stacked_groups(std::vector<std::vector<std::uint32_t>>& groups, std::span<const Glyph* const> glyphs,
                          float size) {
    if (groups.size() < 2) return;
    // A NaN size falls back to 1, and no size below 1 is used, so the thresholds never shrink to
    // zero.
    const float s = std::isnan(size) ? 1.0f : std::max(size, 1.0f);
    std::unordered_map<std::uint32_t, const Glyph*> by_id;
    std::map<std::uint32_t, std::vector<const Glyph*>> pages;
    for (const Glyph* g : glyphs) {
        // A glyph id seen twice keeps its first glyph and is listed on its page only once.
        if (by_id.try_emplace(g->id, g).second) pages[g->page_index].push_back(g);
    }
    std::map<std::uint32_t, std::vector<float>> clusters;
    for (const auto& [page, list] : pages) clusters[page] = cluster_baselines(list, s);

    std::vector<Piece> pieces(groups.size());
    for (std::size_t k = 0; k < groups.size(); ++k) {
        std::vector<const Glyph*> members;
        for (const std::uint32_t id : groups[k]) {
            if (const auto it = by_id.find(id); it != by_id.end()) members.push_back(it->second);
        }
        // A group whose ids match no glyph keeps the default piece and stays unjoined.
        if (members.empty()) continue;
        Piece& p = pieces[k];
        p.page = members.front()->page_index;
        double sum = 0.0;
        bool one_page = true;
        for (const Glyph* g : members) {
            one_page = one_page && g->page_index == p.page;
            sum += g->matrix[5];
            p.left = edge_min(p.left, left_of(*g));
            p.right = edge_max(p.right, right_of(*g));
        }
        const auto mean = static_cast<float>(sum / static_cast<double>(members.size()));
        const std::optional<float> line = nearest_cluster(clusters[p.page], upper_median_baseline(members), s);
        // A group spread over two pages, without a nearby baseline cluster, with a non-finite mean
        // or with no extent stays On.
        if (!one_page || !line || !std::isfinite(mean) || !(p.left <= p.right)) continue;
        p.line = *line;
        if (mean - *line >= kClear * s) p.side = Side::Over;
        if (*line - mean >= kClear * s) p.side = Side::Under;
    }

    std::vector<std::size_t> parent(groups.size());
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    for (std::size_t a = 0; a < groups.size(); ++a) {
        if (pieces[a].side != Side::Over) continue;
        for (std::size_t b = 0; b < groups.size(); ++b) {
            const Piece& over = pieces[a];
            const Piece& under = pieces[b];
            if (under.side != Side::Under || under.page != over.page || under.line != over.line) continue;
            // Example: a numerator from x 10 to 30 over a denominator from 15 to 22 shares 22 − 15
            // = 7, the whole narrower width of 7, and 7 ≥ 0.3 × 7 passes.
            const float shared = std::fmin(over.right, under.right) - std::fmax(over.left, under.left);
            const float narrower = std::fmin(over.right - over.left, under.right - under.left);
            if (!(narrower > 0.0f && shared >= kShare * narrower)) continue;
            // A superscript and an index of one letter share that letter and
            // stay two groups: they are scripts, not a fraction.
            const bool share_glyph = std::any_of(groups[a].begin(), groups[a].end(), [&](std::uint32_t id) {
                return std::find(groups[b].begin(), groups[b].end(), id) != groups[b].end();
            });
            if (share_glyph) continue;
            const std::size_t ra = find_root(parent, a);
            const std::size_t rb = find_root(parent, b);
            // The ra != rb guard keeps a pair that is already joined from being linked again.
            if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
        }
    }
    bool merged = false;
    for (std::size_t k = 0; k < groups.size(); ++k) merged = merged || find_root(parent, k) != k;
    // Without a join, the groups keep their order and their ids exactly as given.
    if (!merged) return;
    std::vector<std::vector<std::uint32_t>> out;
    std::vector<std::size_t> slot(groups.size(), groups.size());
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const std::size_t root = find_root(parent, k);
        // Slots are handed out in the order each set's first group is met. With group 0 over,
        // group 1 on and group 2 under, and 0 joined with 2, the output is the ids of 0 and 2
        // first, then those of 1.
        if (slot[root] == groups.size()) {
            slot[root] = out.size();
            out.emplace_back();
        }
        std::vector<std::uint32_t>& target = out[slot[root]];
        target.insert(target.end(), groups[k].begin(), groups[k].end());
    }
    for (std::vector<std::uint32_t>& group : out) {
        // Every output group, joined or not, is sorted ascending with repeated ids removed.
        std::sort(group.begin(), group.end());
        group.erase(std::unique(group.begin(), group.end()), group.end());
    }
    groups = std::move(out);
}

}  // namespace zvk::geometry
