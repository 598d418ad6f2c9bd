// The block records of the rewrite's list analysis: a list of contents found
// among the translated segments (a bulleted list whose entries end in page
// numbers, or one italic entry with its number), with its entries. Both the
// bulleted-list analysis and the italic-entry analysis build these, the
// column pass aligns them, and the driver's font coverage and bullet re-flow
// read them; one record serves them all. Also the two fixed orders over them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/records.h"

namespace zvk::rewrite {

// One entry of a block. The italic-entry analysis speaks of the run as the
// entry's trailing numeral; the bullet re-flow draws `text` as an item's
// prefix and `run_text` after it as the item's text.
struct BlockItem {
    std::string text;      // the finalised translation without its leading bullet; never empty
    std::string run_text;  // the page number that follows the entry on its line; may be empty
    std::vector<std::uint32_t> glyph_ids;      // the record's ids; after a merge, the merged entry's follow
    std::vector<std::uint32_t> run_glyph_ids;  // the page number's glyphs, in run order
    Color color;                               // fill colour of the entry's first text glyph
    float top_y = 0.0f;                        // highest baseline of the entry's text glyphs
    float left_x = 0.0f;                       // smallest origin x of the entry's text glyphs
    bool italic = false;                       // at least half of its text glyphs are italic
};

struct SegmentBlock {
    std::vector<float> baselines;  // highest first, more than 1.6 apart; never empty
    std::vector<BlockItem> items;  // top to bottom, then left to right
    // The bullets on the block's lines, in document order; empty for an italic
    // entry. The column pass lets a block with bullets keep its own width.
    std::vector<std::uint32_t> bullet_glyph_ids;
    Color bullet_color;  // of the first bullet; of the first text glyph for an italic entry
    std::uint32_t page_index = 0;
    float x_min = 0.0f;      // smallest origin x of the text glyphs (bullets left out)
    float x_max = 0.0f;      // largest right edge of text glyphs, bullets and page-number runs
    float font_size = 0.0f;  // upper median of the text glyphs' sizes, at least 1
};

// Page ascending, then the first baseline descending (total order), stable.
// A block without baselines (never built) sorts last on its page.
void order_blocks_by_page_and_top(std::vector<SegmentBlock>& blocks);

// top_y descending, then left_x ascending (total order), stable.
void order_block_items_by_position(std::vector<BlockItem>& items);

}  // namespace zvk::rewrite
