// The glyphs of each page that the list analyses look for around a block:
// kept contents page numbers, bullets and dot leaders, each in document
// order. Built once per analysis so that a block costs its page's glyphs,
// never the document's.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "content/records.h"

namespace zvk::rewrite {

struct BlockPage {
    std::vector<const Glyph*> page_numbers;  // is_toc_page_number_glyph
    std::vector<const Glyph*> bullets;       // is_bullet_glyph
    std::vector<const Glyph*> leaders;       // is_dot_leader_text
};

class BlockPages {
public:
    explicit BlockPages(std::span<const Glyph> glyphs);
    // Each page's bullets become those of `marks` on it (in their order):
    // the bullets that mark list items, not every bullet character.
    void keep_bullets(std::span<const Glyph* const> marks);
    // An empty page for a page without any such glyph.
    const BlockPage& page(std::uint32_t page_index) const;

private:
    std::unordered_map<std::uint32_t, BlockPage> pages_;
    BlockPage empty_;
};

}  // namespace zvk::rewrite
