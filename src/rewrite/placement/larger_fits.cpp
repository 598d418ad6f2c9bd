#include "rewrite/placement/larger_fits.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"

namespace zvk::rewrite {

namespace {

// Thresholds of whether a paragraph of one line may run on onto a second
// line. Widths are multiples of the line's size.
namespace thresholds {
// A line at least this many sizes wide: a label or a numeral one or two
// characters wide would stand as a column of single characters.
constexpr float kMinRunOnWidthOverSize = 8.0f;
}  // namespace thresholds

}  // namespace

bool single_line_may_run_on(std::span<const Glyph* const> page_glyphs, std::span<const Region* const> page_regions,
                            float left, float right, float y, float size) {
    if (!(right - left >= thresholds::kMinRunOnWidthOverSize * size)) return false;
    const bool text_above = std::ranges::any_of(page_glyphs, [&](const Glyph* g) {
        return !g->invisible && !trim_white_space(g->unicode).empty() && g->matrix[5] > y + size;
    });
    if (!text_above) return false;
    return std::ranges::none_of(page_regions, [&](const Region* r) {
        const Box& b = r->bbox;
        return std::fmin(b[0], b[2]) < right && std::fmax(b[0], b[2]) > left && std::fmin(b[1], b[3]) < y &&
               std::fmax(b[1], b[3]) > y;
    });
}

}  // namespace zvk::rewrite
