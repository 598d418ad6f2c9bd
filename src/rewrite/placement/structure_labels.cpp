#include "rewrite/placement/structure_labels.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/text.h"
#include "base/utf8.h"
#include "geometry/glyph_classes.h"
#include "rewrite/placement/folio_leader_tests.h"
#include "segment/block_predicates.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of attaching environment labels and section numbers to the
// structure groups they open. Distances are in points or in multiples of the
// pair's size, counts in characters.
namespace thresholds {
// Characters (count): an environment label ("Theorem 2.") is no longer.
constexpr int kMaxEnvironmentLabelChars = 24;
// Multiples of the size: a label's top stands at most the first below and
// under the second above its text's top.
constexpr float kMaxLabelDropOverSize = 0.45f;
constexpr float kMaxLabelRiseOverSize = 1.7f;
// Multiples of the size: the text starts less than this right of its label.
constexpr float kMaxLabelToTextOverSize = 12.0f;
// Points: a section number and its title have tops less than this apart.
constexpr float kSameTopPoints = 1.6f;
}  // namespace thresholds


// Drops the consumed positions (ascending, unique) from the list.
void remove_positions(std::vector<StructureGroup>& groups, std::vector<std::size_t> consumed) {
    std::sort(consumed.begin(), consumed.end());
    consumed.erase(std::unique(consumed.begin(), consumed.end()), consumed.end());
    for (auto it = consumed.rbegin(); it != consumed.rend(); ++it) {
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(*it));
    }
}

// T absorbs A: A's runs appended, bounds widened; the size only when asked.
void absorb(StructureGroup& t, const StructureGroup& a, bool combine_size) {
    t.run_indices.insert(t.run_indices.end(), a.run_indices.begin(), a.run_indices.end());
    widen_group_bounds(t, a);
    if (combine_size) t.size = edge_max(t.size, a.size);
}

// The larger of two sizes (the first when the second is NaN), at least 1.
float pair_scale(float first, float second) {
    return edge_max(std::isnan(second) ? first : edge_max(first, second), 1.0f);
}

}  // namespace

bool is_environment_label_block(const StructureGroup& group, std::span<const TextRun> runs,
                                const ExtractedDocument& document, const geometry::GlyphIdIndex& index) {
    if (group.is_code || group.run_indices.size() != 1) return false;
    std::vector<const Glyph*> glyphs;
    for (const std::uint32_t id : runs[group.run_indices.front()].source_glyph_ids) {
        if (const Glyph* g = glyph_for_id(document, index, id)) glyphs.push_back(g);
    }
    sort_origin_x(glyphs);
    std::string joined;
    for (const Glyph* g : glyphs) joined += g->unicode;
    const std::string_view text = trim_white_space(joined);
    if (text.empty() || count_scalar_values(text) > thresholds::kMaxEnvironmentLabelChars) return false;
    return is_environment_label(text);
}

bool is_section_number_text(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    bool dot = false;
    bool digit = false;
    for (const char c : t) {
        if (c == '.') {
            dot = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return false;
        }
    }
    return dot && digit;
}

bool is_number_only_group(const StructureGroup& group, std::span<const TextRun> runs) {
    if (group.is_code || group.run_indices.empty()) return false;
    bool number = false;
    for (const std::size_t r : group.run_indices) {
        const std::string_view t = trim_white_space(runs[r].text);
        if (is_section_number_text(t)) {
            number = true;
        } else if (!t.empty() && t != "\u25A0") {
            return false;
        }
    }
    return number;
}

void attach_environment_labels(std::vector<StructureGroup>& groups, const StructureContext& context) {
    std::vector<bool> label(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        label[i] = is_environment_label_block(groups[i], context.runs, context.document, context.index);
    }
    // Only labels are ever consumed, and a label is never a target, so the
    // label flags stay true to the groups while targets grow.
    std::vector<std::size_t> consumed;
    std::vector<bool> is_consumed(groups.size(), false);
    for (std::size_t l = 0; l < groups.size(); ++l) {
        if (!label[l] || is_consumed[l]) continue;
        const StructureGroup& lg = groups[l];
        std::optional<std::size_t> best;
        float best_distance = 0;
        for (std::size_t t = 0; t < groups.size(); ++t) {
            if (t == l || is_consumed[t] || groups[t].is_code || label[t]) continue;
            const StructureGroup& tg = groups[t];
            const float s = pair_scale(tg.size, lg.size);
            const float dy = lg.glyph_y_max - tg.glyph_y_max;
            if (!(dy >= -thresholds::kMaxLabelDropOverSize * s && dy < thresholds::kMaxLabelRiseOverSize * s)) continue;
            if (!(lg.x_min <= tg.x_min + 0.5f * s)) continue;
            if (!(tg.x_max > lg.x_max)) continue;
            if (!(tg.x_min - lg.x_min < thresholds::kMaxLabelToTextOverSize * s)) continue;
            const float distance = std::fabs(dy);
            if (!best || distance < best_distance) {
                best = t;
                best_distance = distance;
            }
        }
        if (best) {
            absorb(groups[*best], groups[l], false);
            consumed.push_back(l);
            is_consumed[l] = true;
        }
    }
    remove_positions(groups, std::move(consumed));
}

void attach_section_numbers(std::vector<StructureGroup>& groups, std::span<const TextRun> runs) {
    std::vector<std::size_t> consumed;
    std::vector<bool> is_consumed(groups.size(), false);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (is_consumed[g] || !is_number_only_group(groups[g], runs)) continue;
        for (std::size_t t = 0; t < groups.size(); ++t) {
            if (t == g || is_consumed[t] || is_number_only_group(groups[t], runs)) continue;
            const StructureGroup& tg = groups[t];
            if (!tg.run_indices.empty()) {
                const bool has_text = std::any_of(tg.run_indices.begin(), tg.run_indices.end(), [&](std::size_t r) {
                    const std::string_view text = runs[r].text;
                    return !is_folio_text(text) && !geometry::is_dot_leader_text(text);
                });
                if (!has_text) continue;
            }
            if (std::fabs(tg.glyph_y_max - groups[g].glyph_y_max) < thresholds::kSameTopPoints &&
                groups[g].x_min <= tg.x_min + 1.0f) {
                absorb(groups[g], tg, true);
                consumed.push_back(t);
                is_consumed[t] = true;
                break;
            }
        }
    }
    remove_positions(groups, std::move(consumed));
}

}  // namespace zvk::rewrite
