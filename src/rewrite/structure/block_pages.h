// The glyphs of each page that the list analyses look for around a block:
// kept contents page numbers, list-mark bullets and dot leaders, each in document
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
    std::vector<const Glyph*> bullets;       // list marks, as given
    std::vector<const Glyph*> leaders;       // is_dot_leader_text
};

class BlockPages {
public:
    // `bullets`: the bullet glyphs that mark list items (collect_list_mark_glyphs),
    // each put on its page in the given order.
    explicit BlockPages(std::span<const Glyph> glyphs, std::span<const Glyph* const> bullets = {});
    // An empty page for a page without any such glyph.
    const BlockPage& page(std::uint32_t page_index) const;

private:
    std::unordered_map<std::uint32_t, BlockPage> pages_;
    BlockPage empty_;
};

}  // namespace zvk::rewrite
