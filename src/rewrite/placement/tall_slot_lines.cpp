#include "rewrite/placement/tall_slot_lines.h"

#include <algorithm>
#include <cmath>

#include "layout/char_classes.h"
#include "layout/measure.h"

namespace zvk::rewrite {

namespace {

// The text's own height about its baseline, as fractions of its size: the
// foot of a character's box (the descent the embedded fonts declare) and the
// top of an ideograph's ink. Blanking measures a placed character by the
// same box when it checks what lies under the translation.
constexpr float kTextBelow = 0.2f;
constexpr float kTextAbove = 0.88f;
// What stays between a formula and the line next to it: TeX's \lineskip,
// 1 pt at 10 pt.
constexpr float kLineskip = 0.1f;

// How far the slots of one line reach above and below its baseline; zero
// for a line without slots.
SlotExtent line_reach(const std::string& line, const SlotExtents& extents) {
    SlotExtent reach;
    const std::vector<char32_t> chars = to_code_points(line);
    for (auto pair = next_digit_pair_run(chars, 0); pair; pair = next_digit_pair_run(chars, pair->end)) {
        const std::uint64_t n = (chars[pair->start] - U'0') * 10 + (chars[pair->start + 1] - U'0');
        const auto it = extents.find(n);
        if (it == extents.end()) continue;
        if (std::isfinite(it->second.above)) reach.above = std::fmax(reach.above, it->second.above);
        if (std::isfinite(it->second.below)) reach.below = std::fmax(reach.below, it->second.below);
    }
    return reach;
}

}  // namespace

std::vector<float> open_lines_for_tall_slots(std::vector<float> baselines, std::span<const std::string> lines,
                                             const SlotExtents& extents, float font_size) {
    if (extents.empty() || !std::isfinite(font_size) || !(font_size > 0.0f)) return baselines;
    const std::size_t n = std::min(baselines.size(), lines.size());
    if (n < 2) return baselines;
    const float text_below = kTextBelow * font_size;
    const float text_above = kTextAbove * font_size;
    std::vector<SlotExtent> reach;
    reach.reserve(n);
    for (std::size_t i = 0; i < n; ++i) reach.push_back(line_reach(lines[i], extents));
    for (std::size_t i = 1; i < n; ++i) {
        const float below = reach[i - 1].below;
        const float above = reach[i].above;
        if (!(below > text_below) && !(above > text_above)) continue;
        const float need = std::fmax(below, text_below) + std::fmax(above, text_above) + kLineskip * font_size;
        const float gap = baselines[i - 1] - baselines[i];
        if (!std::isfinite(gap) || !(gap < need)) continue;
        const float lower = need - gap;
        for (std::size_t j = i; j < baselines.size(); ++j) baselines[j] -= lower;
    }
    return baselines;
}

std::vector<float> open_lines_within(std::vector<float> baselines, std::span<const std::string> lines,
                                     const SlotExtents& extents, float font_size, float lowest) {
    std::vector<float> opened = open_lines_for_tall_slots(baselines, lines, extents, font_size);
    if (baselines.empty() || opened.size() != baselines.size()) return opened;
    // `lowest` leaves the text's own foot its room over what stands under
    // the block; a formula of the last line reaching deeper needs the rest.
    const float deeper = line_reach(lines[std::min(baselines.size(), lines.size()) - 1], extents).below -
                         kTextBelow * font_size;
    const float floor = std::fmin(baselines.back(), deeper > 0.0f ? lowest + deeper : lowest);
    if (!(opened.back() < floor)) return opened;
    // A formula may stand as close to its neighbours as the room leaves it;
    // a smaller paragraph, or one left in its source, would cost more than
    // the lines touching where the source set them as close.
    const float share = (baselines.back() - floor) / (baselines.back() - opened.back());
    if (!std::isfinite(share) || !(share > 0.0f)) return baselines;
    for (std::size_t i = 0; i < baselines.size(); ++i) baselines[i] -= share * (baselines[i] - opened[i]);
    return baselines;
}

float rise_for_slots_under(const std::string& line, const SlotExtents& extents, float baseline, float font_size,
                           float under_top) {
    if (extents.empty() || !std::isfinite(font_size) || !(font_size > 0.0f) || !std::isfinite(baseline) ||
        !std::isfinite(under_top)) {
        return 0.0f;
    }
    const SlotExtent reach = line_reach(line, extents);
    if (!(reach.below > kTextBelow * font_size)) return 0.0f;
    const float rise = under_top + kLineskip * font_size + reach.below - baseline;
    return rise > 0.0f ? rise : 0.0f;
}

float line_reach_above(const std::string& line, const SlotExtents& extents, float font_size) {
    return std::fmax(line_reach(line, extents).above, kTextAbove * font_size);
}

}  // namespace zvk::rewrite
