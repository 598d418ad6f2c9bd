// Flowing one text over a sequence of line slots of different widths (a
// paragraph around a figure), and over single-line areas side by side.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/measure.h"

namespace zvk {

struct LineSlot {
    std::uint64_t line_count = 1;  // the most lines the slot takes; 0 counts as 1
    float width = 0;               // points
};

struct LineArea {
    float left = 0;
    float right = 0;
};

// Where a text continued from slot to slot may pass from one slot to the
// next, in characters (Unicode scalar values) of the text. Text that belongs
// to an earlier slot (a note mark or a URL whose source stood there) ends
// the slot no earlier than `earliest`; text that belongs to a later one
// keeps it from taking anything from `latest` on.
struct SlotPassage {
    std::size_t earliest = 0;
    std::size_t latest = static_cast<std::size_t>(-1);
};

// [start, end) in characters of the text: a run (a URL, a number) that is
// never parted between two slots.
struct WholeRun {
    std::size_t start = 0;
    std::size_t end = 0;
};

// What a text flowed over slots must respect at each slot's end: one passage
// per pair of neighbouring slots (none: anywhere), and the runs no slot's end
// may fall inside.
struct SlotBreakRules {
    std::vector<SlotPassage> passages;
    std::vector<WholeRun> whole_runs;
};

// One line list per slot, or none when the whole text does not fit. With
// `rules`, a slot takes nothing from its passage's `latest` on (an empty
// list where it would take only such text), and the text is none when a
// slot ends before its passage's `earliest` or inside a whole run.
std::optional<std::vector<std::vector<std::string>>> flow_text_into_slots(
    std::string_view text, const std::vector<LineSlot>& slots, const SubsetFont& font, float size, float indent,
    bool relayout, const DigitPairWidthMap& digit_pairs, const SlotBreakRules* rules = nullptr);

// As flow_text_into_slots, but a text continued from slot to slot (a
// paragraph over a column or page break) takes from each slot a share of its
// lines in proportion to the slot's weight (the source text that stood
// there), at least one line each: filling the first slots before the next
// would leave a later part of the paragraph empty and its text drawn where
// other source text stood. The shares are of the lines the text takes when it
// fills the slots in order; each slot but the last takes its share rounded
// down and the last what is left. Where that cannot hold the text, the slots
// but the last take a line more each, up to their own counts. `weights`
// holds one per slot. `rules` hold at every slot's end, as in
// flow_text_into_slots: a share too small for the text that belongs to its
// slot grows as a share that cannot hold the text does.
std::optional<std::vector<std::vector<std::string>>> flow_text_by_slot_weights(
    std::string_view text, const std::vector<LineSlot>& slots, std::span<const std::size_t> weights,
    const SubsetFont& font, float size, float indent, bool relayout, const DigitPairWidthMap& digit_pairs,
    const SlotBreakRules* rules = nullptr);

// One line per area (empty for an area that got nothing), or none: none
// unless an area before the last is narrow (under 4 sizes and half the
// widest), so a paragraph whose only short line is its last is set as one.
std::optional<std::vector<std::string>> distribute_text_over_areas(std::string_view text,
                                                                   const std::vector<LineArea>& areas,
                                                                   const SubsetFont& font, float size, float indent,
                                                                   const DigitPairWidthMap& digit_pairs);

// How many characters of `remaining` the lines cover, white space between
// them included; 0 when the lines do not follow the text.
std::size_t consumed_char_count(std::span<const char32_t> remaining, const std::vector<std::string>& lines);

}  // namespace zvk
