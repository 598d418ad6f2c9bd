// A fraction set inline in a line of text (TeX's text-style \frac: a small
// numerator raised over the line's baseline, a small denominator lowered
// under it, the bar between) is one formula. The script analysis finds the
// raised and the lowered pieces as two groups; left apart, each would move
// into a slot of its own and the fraction would come apart, its bar with
// neither piece.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "content/records.h"

namespace zvk::geometry {

// Merges each group that stands over a text line of `glyphs` with every
// group standing under the same line below it: a group stands over (under) a
// line when the mean baseline of its glyphs lies at least 0.08 × size above
// (below) the baseline cluster it snaps to (cluster_baselines of its page,
// within 0.85 × size); two such groups are one over the other when their
// x-ranges (origins and boxes) share at least 0.3 of the narrower one's width
// and no glyph (a superscript and an index of one letter, each a group with
// that letter, stay apart).
// A merged group holds the ids of both, ascending, in the place of the
// earlier one; the later one goes. Groups on different pages or lines never
// merge, and every other group stays as it is.
void merge_stacked_groups(std::vector<std::vector<std::uint32_t>>& groups, std::span<const Glyph* const> glyphs,
                          float size);

}  // namespace zvk::geometry
