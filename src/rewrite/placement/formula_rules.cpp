#include "rewrite/placement/formula_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "segment/glyph_order.h"
#include "segment/hanging_glyphs.h"

namespace zvk::rewrite {

namespace {

// A rule of a formula is a hairline: a fraction bar or an overline is about a
// twentieth of the size thick, a border or a filled box is not.
constexpr float kThinness = 0.15f;
// Shorter than this it is a dot or a dash of a glyph-like mark, no rule.
constexpr float kShortest = 0.3f;
// The bar may reach a little beyond the glyphs it spans.
constexpr float kSlack = 0.25f;
// From a fraction bar down to its denominator's baseline, from an overline
// down to its radicand's: about a size, a little more under a tall radical.
constexpr float kRuledReach = 1.2f;
// A null delimiter space, in sizes.
constexpr float kRuleMargin = 0.12f;

float left_of(const Glyph& g) { return edge_min(g.matrix[4], edge_min(g.bbox[0], g.bbox[2])); }
float right_of(const Glyph& g) { return edge_max(g.matrix[4], edge_max(g.bbox[0], g.bbox[2])); }

}  // namespace

bool is_formula_rule(const Region& rule, std::span<const Glyph* const> formula) {
    if (!rule.place || !draws_as_path(rule) || formula.empty()) return false;
    float size = 0.0f;
    float left = std::numeric_limits<float>::max();
    float right = -std::numeric_limits<float>::max();
    for (const Glyph* g : formula) {
        if (g->page_index != rule.page_index) return false;
        if (std::isfinite(g->font_size)) size = std::fmax(size, g->font_size);
        left = edge_min(left, left_of(*g));
        right = edge_max(right, right_of(*g));
    }
    if (!(size > 0.0f)) return false;
    const float x0 = rule.bbox[0], y0 = rule.bbox[1], x1 = rule.bbox[2], y1 = rule.bbox[3];
    if (!(y1 - y0 <= kThinness * size && x1 - x0 >= kShortest * size)) return false;
    if (!(x0 >= left - kSlack * size && x1 <= right + kSlack * size)) return false;
    const float y = (y0 + y1) / 2;
    // A big delimiter or operator hangs from an origin at the top of its
    // ink, up to a line above the glyphs it stands among: read by that
    // origin, the big parenthesis of the next line would stand under a bar
    // of this one and take it along.
    return std::any_of(formula.begin(), formula.end(), [&](const Glyph* g) {
        const float drop = y - seated_baseline(*g);
        return right_of(*g) > x0 && left_of(*g) < x1 && drop > 0.0f && drop <= kRuledReach * size;
    });
}

float formula_rule_margin(float size) { return std::isfinite(size) && size > 0.0f ? kRuleMargin * size : 0.0f; }

std::vector<const Region*> find_formula_rules(std::span<const Glyph* const> formula,
                                              std::span<const Region* const> paths) {
    std::vector<const Region*> found;
    for (const Region* r : paths) {
        if (is_formula_rule(*r, formula)) found.push_back(r);
    }
    return found;
}

std::vector<const Region*> collect_movable_paths(PageContext& context, std::span<const Glyph* const> glyphs) {
    std::vector<std::uint32_t> pages;
    for (const Glyph* g : glyphs) {
        if (std::find(pages.begin(), pages.end(), g->page_index) == pages.end()) pages.push_back(g->page_index);
    }
    std::vector<const Region*> paths;
    for (const std::uint32_t page : pages) {
        for (const Region* r : context.page_regions(page)) {
            if (r->place && draws_as_path(*r)) paths.push_back(r);
        }
    }
    return paths;
}

}  // namespace zvk::rewrite
