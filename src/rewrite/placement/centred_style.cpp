/*
 * Decides whether a bold line's font and size are usually set centred: the line's first non-blank
 * glyph is the key, every page's line boxes in that face are walked, the line's own box is
 * skipped, and the rest are counted as centred or flush left by the line_context tests.
 */
#include "rewrite/placement/centred_style.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "base/text.h"
#include "font/font_style.h"
#include "rewrite/placement/line_context.h"

namespace zvk::rewrite {

// Thresholds of telling whether centred lines share one style. Sizes are
// compared as ratios.
namespace thresholds {
// Same face (ratio of the size): sizes within 1 % of each other are one.
constexpr float kSameSizeTolerance = 0.01f;
}  // namespace thresholds

namespace {

const Glyph* first_inked_glyph(std::span<const Glyph* const> glyphs) {
    for (const Glyph* g : glyphs) {
        if (!trim_white_space(g->unicode).empty()) return g;
    }
    return nullptr;
}

// The tolerance scales with a's size: with a at 10 points, b from 9.9 to 10.1 counts as the same
// face.
bool same_face(const Glyph& a, const Glyph& b) {
    return a.font_name == b.font_name &&
           std::fabs(a.font_size - b.font_size) <= thresholds::kSameSizeTolerance * std::fabs(a.font_size);
}

}  // namespace

bool font_set_centred_elsewhere(PageContext& context, const geometry::RewriteLine& line) {
    const Glyph* key = first_inked_glyph(line.glyphs);
    if (key == nullptr || !is_bold_style(classify_font_name(key->font_name))) return false;
    std::size_t centred = 0;
    std::size_t flush_left = 0;
    const std::size_t pages = context.document().pages.size();
    for (std::size_t p = 0; p < pages; ++p) {
        const auto page = static_cast<std::uint32_t>(p);
        const std::vector<GlyphLineBox>& boxes = context.line_boxes(page);
        for (const GlyphLineBox& box : boxes) {
            const Glyph* first = first_inked_glyph(box.glyphs);
            if (first == nullptr || !same_face(*key, *first)) continue;
            // A box on the key's page within half the key's size of the line's baseline is the
            // line itself.
            if (page == key->page_index && std::fabs(box.baseline - line.baseline) <= 0.5f * key->font_size) continue;
            const geometry::RewriteLine other = geometry::summarize_rewrite_line(box.glyphs);
            if (line_centred_in_column(boxes, other)) {
                ++centred;
            } else if (line_starts_at_column_left_edge(boxes, other) && !line_fills_column(boxes, other)) {
                ++flush_left;
            }
        }
    }
    // A tie, including no other lines at all, gives false.
    return centred > flush_left;
}

}  // namespace zvk::rewrite
