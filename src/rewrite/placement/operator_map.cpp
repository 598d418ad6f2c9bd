/*
 * Groups glyph ids by the show operation that drew them, and tests whether one such list is a
 * single unbroken run of glyphs on one page.
 */
#include "rewrite/placement/operator_map.h"

#include <optional>

namespace zvk::rewrite {

geometry::OperatorGlyphs build_operator_map(std::span<const Glyph> glyphs) {
    geometry::OperatorGlyphs map;
    for (const Glyph& g : glyphs) {
        const std::optional<geometry::OperatorKey> key = geometry::operator_key_of(g.source);
        if (key) map[*key].push_back(g.id);
    }
    return map;
}

bool drawn_once(std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs,
                const geometry::GlyphIdIndex& glyph_index) {
    std::optional<std::size_t> previous;
    for (const std::uint32_t id : ids) {
        const std::optional<std::size_t> pos = glyph_index.position(id);
        // An id the index lacks, or one placed past the glyphs, gives false.
        if (!pos || *pos >= glyphs.size()) return false;
        // Each position must follow the previous by exactly one, such as 7 then 8, on the same
        // page.
        if (previous && (*pos != *previous + 1 || glyphs[*pos].page_index != glyphs[*previous].page_index)) return false;
        previous = pos;
    }
    // An empty list counts as drawn once.
    return true;
}

}  // namespace zvk::rewrite
