#include "rewrite/structure/block_pages.h"

#include "rewrite/geometry/geometry_predicates.h"
#include "rewrite/geometry/glyph_classes.h"

namespace zvk::rewrite {

BlockPages::BlockPages(std::span<const Glyph> glyphs) {
    for (const Glyph& g : glyphs) {
        const bool number = is_toc_page_number_glyph(g);
        const bool bullet = is_bullet_glyph(g);
        const bool leader = is_dot_leader_text(g.unicode);
        if (!number && !bullet && !leader) continue;
        BlockPage& page = pages_[g.page_index];
        if (number) page.page_numbers.push_back(&g);
        if (bullet) page.bullets.push_back(&g);
        if (leader) page.leaders.push_back(&g);
    }
}

void BlockPages::keep_bullets(std::span<const Glyph* const> marks) {
    for (auto& [index, page] : pages_) page.bullets.clear();
    for (const Glyph* g : marks) pages_[g->page_index].bullets.push_back(g);
}

const BlockPage& BlockPages::page(std::uint32_t page_index) const {
    const auto it = pages_.find(page_index);
    return it == pages_.end() ? empty_ : it->second;
}

}  // namespace zvk::rewrite
