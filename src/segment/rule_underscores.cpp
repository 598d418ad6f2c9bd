#include "segment/rule_underscores.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zvk {

namespace {

// Thresholds of telling a drawn rule that stands for typed underscores (a
// fill-in blank drawn as a line after a word). Distances are in multiples of
// the glyph size ("OverSize", the word's or the page's largest size).
namespace thresholds {
// A blank's rule is at most this many sizes thick (a hairline).
constexpr float kMaxRuleThicknessOverSize = 0.1f;
// The rule's bottom stands at most this many sizes under the word's baseline...
constexpr float kMaxRuleDropOverSize = 0.25f;
// ...and its top at most this many sizes above it.
constexpr float kMaxRuleRiseOverSize = 0.15f;
// The rule may overlap the word beside it by up to this many sizes...
constexpr float kMaxRuleOverlapOverSize = 0.1f;
// ...or stand apart from it by up to this many sizes.
constexpr float kMaxRuleGapOverSize = 0.3f;
// The words either side of a rule share a baseline within this many sizes.
constexpr float kSameBaselineOverSize = 0.1f;
// A glyph over a rule shares more than this many sizes of its width.
constexpr float kMinOverRuleOverSize = 0.1f;
}  // namespace thresholds


// The underscore rules line texts read on this thread; segmentation runs on
// several threads at once, each under its own scope.
thread_local const UnderscoreRules* current_rules = nullptr;

float rule_width(const Box& rule) { return rule[2] - rule[0]; }
float rule_thickness(const Box& rule) { return rule[3] - rule[1]; }

bool usable_glyph(const Glyph& g) { return g.font_size > 0.0f && std::isfinite(g.matrix[5]); }

}  // namespace

bool underscore_rule_after(const Box& rule, const Glyph& before) {
    if (!usable_glyph(before)) return false;
    const float s = before.font_size;
    const float width = rule_width(rule);
    const float thickness = rule_thickness(rule);
    const float base = before.matrix[5];
    const float gap = rule[0] - before.bbox[2];
    return width > 0.0f && width <= s && thickness >= 0.0f && thickness <= thresholds::kMaxRuleThicknessOverSize * s && rule[1] >= base - thresholds::kMaxRuleDropOverSize * s &&
           rule[3] <= base + thresholds::kMaxRuleRiseOverSize * s && gap >= -thresholds::kMaxRuleOverlapOverSize * s && gap <= thresholds::kMaxRuleGapOverSize * s;
}

bool underscore_rule_before(const Box& rule, const Glyph& before, const Glyph& after) {
    if (!usable_glyph(before) || !std::isfinite(after.matrix[5])) return false;
    const float s = before.font_size;
    const float gap = after.bbox[0] - rule[2];
    return std::fabs(after.matrix[5] - before.matrix[5]) <= thresholds::kSameBaselineOverSize * s && gap >= -thresholds::kMaxRuleOverlapOverSize * s && gap <= thresholds::kMaxRuleGapOverSize * s;
}

bool continues_rule(const Box& other, const Box& rule) {
    return std::fabs(other[1] - rule[1]) <= 0.5f && std::fabs(other[3] - rule[3]) <= 0.5f &&
           other[0] <= rule[2] + 1.0f && other[2] >= rule[0] - 1.0f;
}

bool stands_over_rule(const Glyph& glyph, const Box& rule, const Glyph& before) {
    const float shared = std::min(glyph.bbox[2], rule[2]) - std::max(glyph.bbox[0], rule[0]);
    return shared > thresholds::kMinOverRuleOverSize * before.font_size && std::fabs(glyph.matrix[5] - before.matrix[5]) <= 0.5f * before.font_size;
}

UnderscoreRules find_underscore_rules(std::span<const Glyph* const> glyphs, std::span<const Region> regions) {
    UnderscoreRules found;
    // Every path of a page by its bottom edge, to find the pieces that
    // continue a rule without walking them all.
    std::map<std::uint32_t, std::vector<const Box*>> paths;
    for (const Region& r : regions) {
        if (draws_as_path(r) && rule_width(r.bbox) > 0.0f && rule_thickness(r.bbox) >= 0.0f) {
            paths[r.page_index].push_back(&r.bbox);
        }
    }
    if (paths.empty()) return found;
    std::map<std::uint32_t, std::vector<const Glyph*>> by_page;
    for (const Glyph* g : glyphs) {
        if (usable_glyph(*g) && paths.contains(g->page_index)) by_page[g->page_index].push_back(g);
    }
    for (auto& [page, page_glyphs] : by_page) {
        std::vector<const Box*>& rules = paths[page];
        std::sort(rules.begin(), rules.end(), [](const Box* a, const Box* b) { return (*a)[1] < (*b)[1]; });
        std::sort(page_glyphs.begin(), page_glyphs.end(),
                  [](const Glyph* a, const Glyph* b) { return a->bbox[2] < b->bbox[2]; });
        float largest = 0.0f;
        for (const Glyph* g : page_glyphs) largest = std::max(largest, g->font_size);
        for (const Box* rule : rules) {
            if (rule_width(*rule) > largest || rule_thickness(*rule) > thresholds::kMaxRuleThicknessOverSize * largest) continue;
            const auto first = std::lower_bound(page_glyphs.begin(), page_glyphs.end(), (*rule)[0] - thresholds::kMaxRuleGapOverSize * largest,
                                                [](const Glyph* g, float x) { return g->bbox[2] < x; });
            const Glyph* before = nullptr;
            for (auto it = first; it != page_glyphs.end() && (*it)->bbox[2] <= (*rule)[0] + thresholds::kMaxRuleOverlapOverSize * largest; ++it) {
                if (underscore_rule_after(*rule, **it)) {
                    before = *it;
                    break;
                }
            }
            if (before == nullptr) continue;
            const auto near = std::lower_bound(rules.begin(), rules.end(), (*rule)[1] - 0.5f,
                                               [](const Box* b, float y) { return (*b)[1] < y; });
            bool continued = false;
            for (auto it = near; it != rules.end() && (**it)[1] <= (*rule)[1] + 0.5f && !continued; ++it) {
                continued = *it != rule && continues_rule(**it, *rule);
            }
            if (continued) continue;
            if (std::any_of(page_glyphs.begin(), page_glyphs.end(),
                            [&](const Glyph* g) { return stands_over_rule(*g, *rule, *before); })) {
                continue;
            }
            found[before->id].push_back(*rule);
        }
    }
    return found;
}

UnderscoreRulesScope::UnderscoreRulesScope(const UnderscoreRules& rules) : previous_(current_rules) {
    current_rules = &rules;
}

UnderscoreRulesScope::~UnderscoreRulesScope() { current_rules = previous_; }

bool underscore_rule_between(const Glyph& prev, const Glyph& next) {
    if (current_rules == nullptr || current_rules->empty() || prev.page_index != next.page_index) return false;
    const auto it = current_rules->find(prev.id);
    if (it == current_rules->end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const Box& rule) { return underscore_rule_before(rule, prev, next); });
}

}  // namespace zvk
