/*
 * Sorts the document's contents page numbers and dot leaders onto their pages in one pass over the
 * glyphs, then adds the given bullets; each page's lists keep the order the glyphs came in.
 */
#include "rewrite/structure/block_pages.h"

#include "geometry/geometry_predicates.h"
#include "geometry/glyph_classes.h"

namespace zvk::rewrite {

BlockPages::BlockPages(std::span<const Glyph> glyphs, std::span<const Glyph* const> bullets) {
    for (const Glyph& g : glyphs) {
        const bool number = geometry::is_toc_page_number_glyph(g);
        const bool leader = geometry::is_dot_leader_text(g.unicode);
        if (!number && !leader) continue;
        // Only a number, leader or bullet creates a page entry; other pages fall back to empty_.
        BlockPage& page = pages_[g.page_index];
        if (number) page.page_numbers.push_back(&g);
        if (leader) page.leaders.push_back(&g);
    }
    for (const Glyph* g : bullets) pages_[g->page_index].bullets.push_back(g);
}

const BlockPage& BlockPages::page(std::uint32_t page_index) const {
    const auto it = pages_.find(page_index);
    return it == pages_.end() ? empty_ : it->second;
}

}  // namespace zvk::rewrite
