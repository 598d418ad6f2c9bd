// Wide spaces of justified lines that the column-gap cut took for gaps
// between cells or columns: a list item's line of two formulas and one
// word space between them, stretched to several ems, a line of two web
// addresses, an abbreviation's full stop followed by a stretched space, or
// a line of few words (long ones, or glyphs that draw no text) whose two or
// three spaces a layout program stretched wide. The lines right above and
// below run across such a space with their words; a gap between columns or
// table cells stays empty over its neighbours.
#pragma once

#include <span>
#include <vector>

#include "segment/line_runs.h"

namespace zvk {

// The ink of one glyph line before it is cut into runs: its representative
// size, baseline, the left and right box edges of its non-blank glyphs, and
// their box ranges in box-left order.
struct LineInk {
    float size = 1.0f;
    float baseline = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    std::vector<std::pair<float, float>> boxes;
};

LineInk measure_line_ink(std::span<const Glyph* const> line);

// Joins runs of line `self` (of `lines`, the page's glyph lines as measured
// before the cut) that stand side by side in x order, each at the line's
// size (within 0.15 of it), at most 6 sizes apart, and on one baseline (their first glyphs at that
// size within 0.1 of it), one of them a formula (math_line) or the gap
// between a web address and its neighbour (the word beside it reads as one,
// is_url_like_word, and no other word space of the two runs is under half
// the gap), when the gap between them is bridged: one line
// of the page stands above and one below it, each 0.7 to 1.6 sizes of
// baseline away at the same size, each reaching from at most a size right
// of the left run's start to at least a size left of the right run's end,
// and each with ink over at least 0.4 of the gap. Also, on those terms of
// place, baseline and size, the stretched word spaces of a justified
// paragraph's line, when two or more of its gaps are such and they lie
// within 0.2 of a size of one another: at each, the left run ends in a
// letter or a comma and the right one starts with a lower-case letter; a
// line of the same size above starts at most a size right of this line's
// left edge and ends within a size of its right edge, one below does so
// too or (a paragraph's last line) ends short of it, and where each
// reaches over the gap no white of it there is a size wide or half the
// gap. Runs that overlap in x (a second row's) are left as they are.
void join_bridged_runs(std::vector<GlyphRun>& runs, std::span<const LineInk> lines, std::size_t self);

}  // namespace zvk
