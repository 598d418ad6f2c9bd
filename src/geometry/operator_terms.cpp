#include "geometry/operator_terms.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "base/text.h"
#include "geometry/glyph_classes.h"
#include "geometry/measures.h"
#include "geometry/textless_signs.h"
#include "segment/glyph_order.h"
#include "segment/hanging_glyphs.h"

namespace zvk::geometry {

namespace {

// A glyph of script size (an index, an exponent or a limit) is at most
// measures_thresholds::kMaxScriptSizeOverBody of the operator's size.
// A limit stands over or under the operator's width, nudged out by its own
// breadth, and less than a line from its baseline.
constexpr float kLimitOverhang = 0.3f;
constexpr float kLimitReach = 0.7f;
// Glyphs of one limit row follow one another within a thin space.
constexpr float kRowBaseline = 0.1f;
constexpr float kRowGap = 0.3f;
// The terms on each side: TeX parts an operator from its neighbours by a thin
// space at most, stretched on a justified line to about double; a glyph
// further off belongs to the sentence around the formula.
// A term's box may reach back over the operator by
// measures_thresholds::kMaxOverlap; a full-size term stands on the operator's
// line within measures_thresholds::kMaxOffBaselineOnLine of its baseline, a
// script before it within measures_thresholds::kMaxScriptShift.
constexpr float kTermGap = 0.55f;

// An operator is read on the line its ink stands on: TeX hangs it from an
// origin near the line above.
float sign_y(const Glyph& sign) { return seated_baseline(sign); }
float left_of(const Glyph& g) { return glyph_left_edge(g); }
float right_of(const Glyph& g) { return glyph_right_edge(g); }
bool has_text(const Glyph& g) { return !is_unmapped_glyph(g) && !trim_white_space(g.unicode).empty(); }

class OperatorTerms {
public:
    OperatorTerms(std::vector<std::vector<std::uint32_t>>& groups, std::span<const Glyph* const> glyphs, float s)
        : groups_(groups), glyphs_(glyphs), s_(s) {
        for (const Glyph* g : glyphs) by_id_.try_emplace(g->id, g);
    }

    void run() {
        for (const Glyph* sign : glyphs_) {
            if (!is_carried_sign(*sign) || !is_math_extension_font_name(sign->font_name)) continue;
            if (!(sign->font_size > measures_thresholds::kMaxScriptSizeOverBody * s_) || stands_over_text(*sign)) continue;
            const std::optional<std::size_t> own = group_of(sign->id);
            if (own) gather(*sign, *own);
        }
    }

private:
    std::optional<std::size_t> group_of(std::uint32_t id) const {
        for (std::size_t k = 0; k < groups_.size(); ++k) {
            if (std::find(groups_[k].begin(), groups_[k].end(), id) != groups_[k].end()) return k;
        }
        return std::nullopt;
    }

    // An accent shares half the width of a body-size glyph with text on its
    // line; an operator stands beside its neighbours.
    bool stands_over_text(const Glyph& sign) const {
        return std::any_of(glyphs_.begin(), glyphs_.end(), [&](const Glyph* g) {
            if (g == &sign || g->page_index != sign.page_index || !has_text(*g)) return false;
            if (!(g->font_size > measures_thresholds::kMaxScriptSizeOverBody * s_)) return false;
            if (!(std::fabs(gy(*g) - sign_y(sign)) <= measures_thresholds::kMaxOffBaselineOnLine * s_)) return false;
            const float shared = edge_min(glyph_box_right(*g), glyph_box_right(sign)) -
                                 edge_max(glyph_box_left(*g), glyph_box_left(sign));
            const float narrower = edge_min(glyph_box_right(*g) - glyph_box_left(*g),
                                            glyph_box_right(sign) - glyph_box_left(sign));
            return narrower > 0.0f && shared >= 0.5f * narrower;
        });
    }

    bool is_limit(const Glyph& sign, const Glyph& g) const {
        return g.page_index == sign.page_index && has_text(g) && g.font_size <= measures_thresholds::kMaxScriptSizeOverBody * s_ &&
               std::fabs(gy(g) - sign_y(sign)) <= kLimitReach * s_ && left_of(sign) - kLimitOverhang * s_ <= gx(g) &&
               gx(g) <= right_of(sign) + kLimitOverhang * s_;
    }

    // The glyphs of script size on `seed`'s baseline chained to it, each
    // within a thin space of the next, that no group holds.
    std::vector<const Glyph*> loose_row(const Glyph& seed) const {
        std::vector<const Glyph*> row;
        for (const Glyph* g : glyphs_) {
            if (g->page_index == seed.page_index && has_text(*g) && g->font_size <= measures_thresholds::kMaxScriptSizeOverBody * s_ &&
                std::fabs(gy(*g) - gy(seed)) <= kRowBaseline * s_) {
                row.push_back(g);
            }
        }
        const auto by_x = [](const Glyph* a, const Glyph* b) {
            return total_order_key(gx(*a)) < total_order_key(gx(*b));
        };
        std::stable_sort(row.begin(), row.end(), by_x);
        const auto at = std::find(row.begin(), row.end(), &seed);
        if (at == row.end()) return {};
        auto first = at;
        while (first != row.begin() && left_of(**first) - right_of(**(first - 1)) <= kRowGap * s_) --first;
        auto last = at + 1;
        while (last != row.end() && left_of(**last) - right_of(**(last - 1)) <= kRowGap * s_) ++last;
        std::vector<const Glyph*> out(first, last);
        if (std::any_of(out.begin(), out.end(), [&](const Glyph* g) { return group_of(g->id).has_value(); })) return {};
        return out;
    }

    void gather(const Glyph& sign, std::size_t own) {
        std::vector<std::size_t> joining;
        const auto join = [&](std::size_t k) {
            if (k != own && std::find(joining.begin(), joining.end(), k) == joining.end()) joining.push_back(k);
        };
        std::vector<const Glyph*> taken;
        const float left = left_of(sign);
        float right = right_of(sign);
        for (const Glyph* g : glyphs_) {
            if (!is_limit(sign, *g)) continue;
            if (const auto k = group_of(g->id)) {
                join(*k);
                for (const std::uint32_t id : groups_[*k]) {
                    if (const auto it = by_id_.find(id); it != by_id_.end() && is_limit(sign, *it->second)) {
                        right = edge_max(right, right_of(*it->second));
                    }
                }
                right = edge_max(right, right_of(*g));
            } else {
                for (const Glyph* r : loose_row(*g)) {
                    if (std::find(taken.begin(), taken.end(), r) != taken.end()) continue;
                    taken.push_back(r);
                    right = edge_max(right, right_of(*r));
                }
            }
        }
        // A limit row reaches past the operator: the operand starts after it.
        for (std::size_t k : joining) right = edge_max(right, row_right(sign, groups_[k]));
        for (const Glyph* g : glyphs_) {
            if (g == &sign || g->page_index != sign.page_index || !has_text(*g)) continue;
            const auto k = group_of(g->id);
            if (!k) continue;
            const float dy = std::fabs(gy(*g) - sign_y(sign));
            const float after = left_of(*g) - right;
            if (g->font_size > measures_thresholds::kMaxScriptSizeOverBody * s_ && dy <= measures_thresholds::kMaxOffBaselineOnLine * s_ && -measures_thresholds::kMaxOverlap * s_ <= after &&
                after <= kTermGap * s_) {
                join(*k);
            }
            const float before = left - right_of(*g);
            if (gx(*g) < gx(sign) && dy <= measures_thresholds::kMaxScriptShift * s_ && -measures_thresholds::kMaxOverlap * s_ <= before &&
                before <= kTermGap * s_) {
                join(*k);
            }
        }
        std::vector<std::uint32_t>& group = groups_[own];
        for (const Glyph* r : taken) group.push_back(r->id);
        for (const std::size_t k : joining) group.insert(group.end(), groups_[k].begin(), groups_[k].end());
        std::sort(group.begin(), group.end());
        group.erase(std::unique(group.begin(), group.end()), group.end());
        std::sort(joining.begin(), joining.end());
        for (auto it = joining.rbegin(); it != joining.rend(); ++it) {
            groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(*it));
        }
    }

    // The right end of a group's glyphs set as limits of the sign: small,
    // within reach of its baseline, and chained to one over its width.
    float row_right(const Glyph& sign, const std::vector<std::uint32_t>& group) const {
        float right = right_of(sign);
        for (const std::uint32_t id : group) {
            const auto it = by_id_.find(id);
            if (it == by_id_.end()) continue;
            const Glyph& g = *it->second;
            if (g.font_size <= measures_thresholds::kMaxScriptSizeOverBody * s_ && std::fabs(gy(g) - sign_y(sign)) <= kLimitReach * s_ &&
                gx(g) >= left_of(sign) - kLimitOverhang * s_) {
                right = edge_max(right, right_of(g));
            }
        }
        return right;
    }

    std::vector<std::vector<std::uint32_t>>& groups_;
    std::span<const Glyph* const> glyphs_;
    float s_;
    std::unordered_map<std::uint32_t, const Glyph*> by_id_;
};

}  // namespace

void join_operator_terms(std::vector<std::vector<std::uint32_t>>& groups, std::span<const Glyph* const> glyphs,
                         float size) {
    const float s = std::isnan(size) ? 1.0f : std::max(size, 1.0f);
    OperatorTerms(groups, glyphs, s).run();
}

}  // namespace zvk::geometry
