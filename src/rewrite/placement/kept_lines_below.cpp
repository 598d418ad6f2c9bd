#include "rewrite/placement/kept_lines_below.h"

#include <cmath>

#include "base/text.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of keeping the untranslated lines under a block. Distances are
// in multiples of the block's font size (s).
namespace thresholds {
// Same line (multiples of the size): glyphs whose baselines lie within this
// of a kept line stand on it.
constexpr float kSameLineOverSize = 0.35f;
}  // namespace thresholds

bool is_visible_text(const Glyph& g) { return !g.invisible && !trim_white_space(g.unicode).empty(); }

}  // namespace

Band source_x_extent(const StructureGroup& c, const StructureContext& context) {
    Band extent;
    for (const std::size_t r : c.run_indices) {
        for (const std::uint32_t id : context.runs[r].source_glyph_ids) {
            const Glyph* g = glyph_for_id(context.document, context.index, id);
            if (g == nullptr || g->page_index != context.page.page || !is_visible_text(*g)) continue;
            extent.low = edge_min(extent.low, glyph_box_left(*g));
            extent.high = edge_max(extent.high, glyph_box_right(*g));
        }
    }
    return extent;
}

bool heads_kept_lines(const StructureGroup& p, const StructureGroup& c, float s, const StructureContext& context) {
    if (c.is_code || c.run_indices.empty()) return false;
    // C's own width where the source drew it: its translation may be
    // narrower or wider than the content it heads.
    const Band width = source_x_extent(c, context);
    const float left = width.low;
    const float right = width.high;
    if (std::isnan(left) || !(right > left)) return false;
    const float last = c.glyph_y_min;
    // Below C's last line by more than its own lowered glyphs reach, and
    // above P's distance from C by half a point at least.
    const float top = last - 0.5f * s;
    const float bottom = last - (p.glyph_y_min - c.glyph_y_max) + 0.5f;
    if (!(top > bottom)) return false;
    auto in_width = [&](const Glyph& g) { return glyph_box_right(g) > left && glyph_box_left(g) < right; };
    float line = NAN;
    for (const Glyph* g : context.page.glyphs) {
        if (!is_visible_text(*g) || !in_width(*g)) continue;
        const float y = g->matrix[5];
        if (y < top && y > bottom) line = edge_max(line, y);
    }
    if (std::isnan(line)) return false;
    // Only a line that no translation touches is kept content: the next
    // block's first line with a word kept in it moves with that block.
    const float reach = thresholds::kSameLineOverSize * s;
    for (const Glyph* g : context.page.glyphs) {
        if (!is_visible_text(*g) || !in_width(*g) || !(std::fabs(g->matrix[5] - line) <= reach)) continue;
        if (context.claimed.contains(g->id) || context.code_ids.contains(g->id)) return false;
    }
    return true;
}

}  // namespace zvk::rewrite
