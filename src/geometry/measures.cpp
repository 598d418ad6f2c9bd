/*
 * Sorts each list by total_order_key before picking the middle, and snaps a y to a baseline
 * cluster by a linear scan that keeps the closest cluster within reach.
 */
#include "geometry/measures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "segment/glyph_order.h"
#include "segment/text_line.h"

namespace zvk::geometry {

float upper_median(std::vector<float>& values) {
    std::sort(values.begin(), values.end(),
              [](float a, float b) { return total_order_key(a) < total_order_key(b); });
    return values[values.size() / 2];
}

float upper_median_baseline(std::span<const Glyph* const> glyphs) {
    std::vector<float> ys = collect_glyph_baselines(glyphs);
    return upper_median(ys);
}

XRange glyph_x_range(std::span<const Glyph* const> glyphs) {
    float lo = std::numeric_limits<float>::max();
    for (const Glyph* g : glyphs) lo = edge_min(lo, glyph_left_edge(*g));
    // Starting the maximum from the minimum keeps x1 from ever falling below x0.
    float hi = lo;
    for (const Glyph* g : glyphs) hi = edge_max(hi, glyph_right_edge(*g));
    return {lo, hi};
}

std::optional<float> nearest_cluster(const std::vector<float>& clusters, float y, float size) {
    std::optional<float> best;
    float best_d = 0.0f;
    for (float c : clusters) {
        const float d = std::fabs(y - c);
        // The strict d < best_d keeps the earlier cluster on a tie. With size 10 and y 100,
        // clusters 92 and 108 both lie 8 away, within 8.5, so 92 wins.
        if (d <= measures_thresholds::kMaxClusterDistance * size && (!best || d < best_d)) {
            best = c;
            best_d = d;
        }
    }
    return best;
}

}  // namespace zvk::geometry
