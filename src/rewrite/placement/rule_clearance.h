// The first translated line under a drawn rule (a note's separator, a
// table's rule, the rule over a running foot). Ideographs reach higher over
// their baseline than the source's letters: set on its source baseline right
// under a rule, the line would touch it. And the right end of lines set in
// a cell that an upright rule closes: ideographs fill the line to its end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rewrite/placement/page_context.h"

namespace zvk::rewrite {

// A drawn rule: a path region at most 2.5 thick and at least 3 long, wider
// than tall (a note's separator, a table's rule, the rule over a running
// foot); shorter ones are dots and ticks.
bool is_level_rule(const Region& region);

// The level rules a region draws: itself when it is a level rule; the top
// and bottom edges of a rectangle drawn stroked and not filled (a form's
// cell, a frame), each as a box of no height; none for anything else (a
// filled box is a shading or a highlight, and the box around a curve is
// no drawn line).
std::vector<Box> level_rule_boxes(const Region& region);

// The lowest lower edge of the page's rules (is_level_rule) that reach into [left, right] with
// their lower edge from 0.5 × size over `baseline` (clear of the source
// line's own letters) up to where ideographs of `font_size` set on it would
// come within 0.5 of it; none when there is no such rule.
std::optional<float> find_rule_over_line(const PageContext& context, std::uint32_t page, float baseline, float left,
                                         float right, float size, float font_size);

// The baselines (top first) with the first one lowered until its
// ideographs end 0.5 under `rule_y`, never raised; each later one lowered
// just as far as it must to stay min(its step before, 1.05 × font size)
// under the line above.
std::vector<float> keep_first_line_under_rule(std::vector<float> baselines, float rule_y, float font_size);

// The upright rules a region draws: itself when it is a path region at most
// 2.5 wide and at least 3 tall, taller than wide (a table's column rule, a
// cell's side); the left and right edges of a rectangle drawn stroked and
// not filled, each as a box of no width; none for anything else.
std::vector<Box> upright_rule_boxes(const Region& region);

// Where lines set in a cell must end when an upright rule closes the cell
// on the right: the lines' source starts at `text_left` and ends at
// `text_right` at most, the box they are set in ends at `box_right`, and
// their band runs from `bottom` (the last baseline) up to `top`. The rule
// stands over the whole band, from a size (`size`) left of the source's end
// (the source's last letters may reach onto it) to a size right of the
// box's end (where a final mark would hang); the nearest such rule counts.
// The lines end a clearance before it: the source's own, the room its text
// keeps from an upright rule closing the cell on the left, but no more than
// the source keeps on the right, and 0.5 at least, since an ideograph inks
// its box to the edge; slanted text (`skew`, the text matrix's c entry)
// ends that much sooner again, since its ideographs lean right by the skew
// times their height. None when no rule closes the cell. `regions` are
// the drawn regions of the lines' page.
std::optional<float> cell_right_limit(std::span<const Region* const> regions, float text_left, float text_right,
                                      float box_right, float bottom, float top, float size, float skew);

}  // namespace zvk::rewrite
