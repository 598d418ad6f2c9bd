// Font-size fitting: the size, lines and line pitch at which a translated
// text fits a box, shrinking from the scaled source size in 6 % steps down to
// a floor that depends on the kind of text, stopping at 0.8 of the source
// size on the way; a size the ladder calls legible is tried as a floor first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/measure.h"
#include "layout/size_ladder.h"

namespace zvk {

struct FittedText {
    std::vector<std::string> lines;
    float font_size = 0;
    float line_pitch = 0;
    float first_line_indent = 0;
    // The smallest size the search could have reached for this text and box.
    float floor_size = 0;
};

// The sizes a search tries from `start` down to a floor for text of
// `source_size`: 6 % steps, never under the floor, and 0.8 of the source
// size between the two steps around it.
class ShrinkSteps {
public:
    ShrinkSteps(float start, float source_size) : step_(start), least_(0.8f * source_size) {}
    // The size to try after `size`, the last one tried.
    float next(float size, float floor);

private:
    float step_;   // the last of the 6 % steps
    float least_;  // 0.8 of the source size
};

// size a scaled by b gives the start size; c the box width; the indent is
// `absolute_indent` (v) with the flag, else `indent_ems` (d) times the size;
// a baseline span e <= 0.5 asks for a single-line slot. Without
// `marks_may_hang` no line's final mark hangs past the box.
std::optional<FittedText> fit_text_in_box(std::string_view text, const SubsetFont& font, const CjkSizeLadder& ladder,
                                          bool absolute_indent_flag, float size, float scale, float box_width,
                                          float indent_ems, float baseline_span, float absolute_indent,
                                          const DigitPairWidthMap& digit_pairs,
                                          std::span<const std::uint8_t> marker_flags = {},
                                          bool marks_may_hang = true);

// The text broken into lines at exactly `size`, as the search above breaks it
// at that size (`large` for a source size of 16 or more): a first line of
// `first_width`, the others of `width`. Nothing when a line would overflow.
// `marker_flags` as prepare_layout_text takes them.
std::optional<std::vector<std::string>> wrap_text_at_size(std::string_view text, const SubsetFont& font, float size,
                                                          float first_width, float width, bool large,
                                                          const DigitPairWidthMap& digit_pairs,
                                                          std::span<const std::uint8_t> marker_flags = {});

}  // namespace zvk
