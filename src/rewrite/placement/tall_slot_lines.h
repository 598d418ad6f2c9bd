// Lines that hold a formula reaching further above or below the baseline than
// their text does (an inline fraction, a radical over an index) stand far
// enough from the lines next to them for it, as TeX sets a line at more than
// its baseline distance when its boxes would otherwise meet the next one's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zvk::rewrite {

// How far what moves into a formula's slot reaches above and below the
// baseline of the line the slot is set on, in points.
struct SlotExtent {
    float above = 0.0f;
    float below = 0.0f;

    bool operator==(const SlotExtent&) const = default;
};

// Placeholder number -> the extent of its slot.
using SlotExtents = std::unordered_map<std::uint64_t, SlotExtent>;

// The baselines of `lines` (top to bottom, set at `font_size`) with room made
// for their slots (two digits and U+3000s, numbered as in `extents`): where
// a slot of a line reaches below 0.2 × size (the foot of the text's
// characters) or one of the next line reaches above 0.88 × size (the top of
// an ideograph's ink), the next line and all after it move down until the
// lower reach of the one and the upper reach of the other stand 0.1 × size
// apart. Lines whose slots stay within the text's height keep their distance,
// as does every line when a number or size is not finite.
std::vector<float> open_lines_for_tall_slots(std::vector<float> baselines, std::span<const std::string> lines,
                                             const SlotExtents& extents, float font_size);

// The baselines of open_lines_for_tall_slots, kept from going under
// `lowest` (the lowest the block's last line may stand on, raised by as far
// as a slot of that line reaches under the text's foot, or its own baseline
// when that is lower): where the room is short, every line's drop
// is cut by the same share, so each formula gets part of its room and the
// text keeps its size and its lines. A NaN `lowest` gives no room.
std::vector<float> open_lines_within(std::vector<float> baselines, std::span<const std::string> lines,
                                     const SlotExtents& extents, float font_size, float lowest);

// How far `line`, set on `baseline` at `font_size`, must rise for its slots
// that reach under the text's foot (as above) to stand 0.1 × size over
// `under_top`, the highest top of what stands under it: 0 when they do
// already, when none reaches under the foot, or when `under_top` is NaN.
// The text's own foot is the source line's, so only a slot can need it.
float rise_for_slots_under(const std::string& line, const SlotExtents& extents, float baseline, float font_size,
                           float under_top);

// How far `line` at `font_size` reaches over its baseline: its slots' reach
// or the top of an ideograph's ink (0.88 × size), whichever is higher.
float line_reach_above(const std::string& line, const SlotExtents& extents, float font_size);

}  // namespace zvk::rewrite
