// Order statistics and extents over f32 values that the geometric passes of
// the rewrite share: one upper median, the x-range of a glyph list, and the
// baseline cluster a y snaps to.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "content/records.h"

namespace zvk::geometry {

// Thresholds of a glyph's place against the baseline cluster it snaps to,
// which the formula passes share. Distances and sizes are in multiples of
// the body size the clusters were made with.
namespace measures_thresholds {
// Distance of a y from the baseline cluster it snaps to (multiples of the
// size): a glyph farther from every cluster belongs to none.
constexpr float kMaxClusterDistance = 0.85f;
// Size of a script (ratio of the body size): a glyph at most this large is
// set as an exponent, an index or a limit; a larger one stands on the line.
constexpr float kMaxScriptSizeOverBody = 0.84f;
// Shift of a script off its cluster (multiples of the size): less is the
// baseline's own jitter, more is the next line.
constexpr float kMinScriptShift = 0.08f;
constexpr float kMaxScriptShift = 0.65f;
// Distance from a cluster (multiples of the size) within which a glyph
// stands on that line; a full-size glyph farther off is set over or under it.
constexpr float kMaxOffBaselineOnLine = 0.35f;
// Overlap of two glyphs set against each other (multiples of the size): the
// negative end of the touching windows, how far a glyph's box may reach into
// its neighbour's and still count as set against it.
constexpr float kMaxOverlap = 0.2f;
// White between glyphs that touch (multiples of the size): letters of one
// word or number touch or nearly, and 0.12 s stays below even a tightly
// justified word space; an exponent set against its closing bracket; a
// bracket farther than this from a formula opens the sentence's text, a
// word space on.
constexpr float kMaxTouchingGap = 0.12f;
}  // namespace measures_thresholds

// The value at index n / 2 of the values sorted ascending by the total order
// (for an even n the larger middle value). The vector is sorted in place; it
// must not be empty.
float upper_median(std::vector<float>& values);

// The upper median of the glyphs' origin y (baselines); the list must not be
// empty.
float upper_median_baseline(std::span<const Glyph* const> glyphs);

struct XRange {
    float x0 = 0.0f;
    float x1 = 0.0f;
};

// [min, max] of origin x, box x0 and box x1 over the glyphs, NaN operands
// passed over; the minimum starts from the largest finite f32 and the maximum
// from that minimum, so an empty or all-NaN list gives both ends at that
// largest value.
XRange glyph_x_range(std::span<const Glyph* const> glyphs);

// The cluster nearest to y within 0.85 × size; the earlier one on a tie.
std::optional<float> nearest_cluster(const std::vector<float>& clusters, float y, float size);

}  // namespace zvk::geometry
