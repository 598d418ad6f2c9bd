#include "rewrite/placement/rule_clearance.h"

#include <algorithm>
#include <cmath>

namespace zvk::rewrite {

namespace {

constexpr float kRuleThickness = 2.5f;
constexpr float kRuleLength = 3.0f;
// Where an ideograph's ink ends over its baseline, in ems, and the room left
// between it and a rule. The source's capitals and ascenders end lower: a
// rule from half a size over the baseline up is clear of its own line.
constexpr float kIdeographTop = 0.88f;
constexpr float kClearance = 0.5f;
constexpr float kOwnLetters = 0.5f;
// The least step kept between lines pushed down after the first.
constexpr float kLineStep = 1.05f;

}  // namespace

bool is_level_rule(const Region& region) {
    if (!draws_as_path(region)) return false;
    const float width = region.bbox[2] - region.bbox[0];
    const float height = region.bbox[3] - region.bbox[1];
    return height <= kRuleThickness && width >= kRuleLength && width >= height;
}

std::vector<Box> level_rule_boxes(const Region& region) {
    if (is_level_rule(region)) return {region.bbox};
    if (!region.stroked_rectangle) return {};
    const Box& b = region.bbox;
    if (!(b[2] - b[0] >= kRuleLength) || !(b[3] - b[1] > kRuleThickness)) return {};
    return {Box{b[0], b[1], b[2], b[1]}, Box{b[0], b[3], b[2], b[3]}};
}

std::optional<float> find_rule_over_line(const PageContext& context, std::uint32_t page, float baseline, float left,
                                         float right, float size, float font_size) {
    const float lowest = baseline + kOwnLetters * size;
    const float highest = baseline + kIdeographTop * font_size + kClearance;
    std::optional<float> found;
    for (const Region* region : context.page_regions(page)) {
        if (!is_level_rule(*region)) continue;
        const Box& b = region->bbox;
        if (!(b[0] < right && b[2] > left)) continue;
        if (!(b[1] >= lowest && b[1] < highest)) continue;
        if (!found || b[1] < *found) found = b[1];
    }
    return found;
}

std::vector<float> keep_first_line_under_rule(std::vector<float> baselines, float rule_y, float font_size) {
    if (baselines.empty()) return baselines;
    const float size = std::fmax(font_size, 1.0f);
    const float highest = rule_y - kClearance - kIdeographTop * size;
    // Written so that a NaN leaves the baselines as they are.
    if (!(baselines.front() > highest)) return baselines;
    std::vector<float> out = baselines;
    out.front() = highest;
    for (std::size_t i = 1; i < out.size(); ++i) {
        const float step = std::min(baselines[i - 1] - baselines[i], kLineStep * size);
        if (out[i - 1] - out[i] < step) out[i] = out[i - 1] - step;
    }
    return out;
}

std::vector<Box> upright_rule_boxes(const Region& region) {
    if (!draws_as_path(region)) return {};
    const Box& b = region.bbox;
    const float width = b[2] - b[0];
    const float height = b[3] - b[1];
    if (width <= kRuleThickness && height >= kRuleLength && height >= width) return {b};
    if (!region.stroked_rectangle || !(height >= kRuleLength) || !(width > kRuleThickness)) return {};
    return {Box{b[0], b[1], b[0], b[3]}, Box{b[2], b[1], b[2], b[3]}};
}

std::optional<float> cell_right_limit(std::span<const Region* const> regions, float text_left, float text_right,
                                      float box_right, float bottom, float top, float size, float skew) {
    std::optional<float> rule;       // the closing rule's left edge
    std::optional<float> left_rule;  // the right edge of the rule closing the cell on the left
    for (const Region* region : regions) {
        for (const Box& b : upright_rule_boxes(*region)) {
            if (!(b[1] <= bottom && b[3] >= top)) continue;
            if (b[0] >= text_right - size && b[0] < box_right + size) {
                if (!rule || b[0] < *rule) rule = b[0];
            } else if (b[2] <= text_left && b[2] >= text_left - 2.0f * size) {
                if (!left_rule || b[2] > *left_rule) left_rule = b[2];
            }
        }
    }
    if (!rule) return std::nullopt;
    float clearance = *rule - text_right;
    if (left_rule) clearance = std::min(clearance, text_left - *left_rule);
    // Written so that a NaN takes the least clearance.
    if (!(clearance >= kClearance)) clearance = kClearance;
    if (skew > 0.0f) clearance += skew * kIdeographTop * size;
    return *rule - clearance;
}

}  // namespace zvk::rewrite
