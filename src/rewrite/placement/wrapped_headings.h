// A numbered section heading whose translation takes no single line at a
// readable size: set on two lines, the second hanging under the first, when
// the column under it has the room that the added line takes from it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "geometry/rewrite_lines.h"
#include "layout/measure.h"
#include "rewrite/placement/block_shift.h"
#include "rewrite/placement/page_context.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

struct WrappedHeading {
    std::vector<std::string> lines;  // two
    float font_size = 0.0f;
    float line_pitch = 0.0f;
};

// Where the title of a numbered heading line starts ("3.2 Results": the
// "R"), when the text opens with the same number and white space after it:
// a second line hangs from there.
std::optional<float> numbered_title_start(const geometry::RewriteLine& line, std::string_view text);

// How far what stands under a heading line in [left, right] may move down:
// the text below it in that width, down to the first thing that keeps its
// place (a path or image, or a glyph kept in its source drawing), is moved
// as a whole by the passes after placement, so the room is the free room
// under the last line of that text (room_below_block), or, where that line
// is the page's lowest text, down to an inch above the page's bottom edge.
// 0 when no text stands there.
float column_room_under_heading(const PageContext& context, std::span<const Glyph* const> heading,
                                float baseline, float left, float right, float page_y0);

// The heading's text on two lines from `left` to `right`, the second
// `hang` in from `left` (under the title, after its number), at the largest size from
// `start_size` down to 0.8 of it at which it breaks into two, with the
// source's leading, when the added line fits into the heading's own room
// below it or into the room of the column under it. Nothing for a line that
// is no numbered section heading.
std::optional<WrappedHeading> wrap_section_heading(const PageContext& context, const geometry::RewriteLine& line,
                                                   std::string_view text, const SubsetFont& font, float start_size,
                                                   float left, float right, float hang, float page_y0,
                                                   const DigitPairWidthMap& digit_pairs);

// For a numbered section heading of one source line whose placed runs reach
// below its baseline by more than its own free room takes: the move of the
// text under it in the runs' width, down to what keeps its place, by the
// depth the runs added.
std::optional<BlockShift> heading_column_push(const PageContext& context, std::span<const Glyph* const> segment,
                                              std::span<const TextRun> runs, float page_y0);

}  // namespace zvk::rewrite
