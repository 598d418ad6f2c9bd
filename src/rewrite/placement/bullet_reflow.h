// Lists of short items (an entry and its page number, bullets between) set
// again after placement: each block found by the second block analysis is
// broken into lines of translated items separated by small black squares,
// takes over its source glyphs and the runs placed for them, and reports
// how far its last line moved so that what stands below can follow.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/records.h"
#include "rewrite/placement/block_shift.h"
#include "rewrite/placement/covering_font.h"
#include "rewrite/placement/operator_map.h"
#include "rewrite/placement/text_run.h"
#include "rewrite/structure/segment_block.h"

namespace zvk::rewrite {

enum class BulletLinePieceKind : std::uint8_t { Prefix = 0, ItemText = 1, Separator = 2 };

// One piece of a re-flowed line: an item's entry text (its prefix), the
// text after it (its page number), or the square between two items.
struct BulletLinePiece {
    std::string text;
    Color fill_color;
    bool italic = false;  // the item's flag; never set on a separator
    BulletLinePieceKind kind = BulletLinePieceKind::Prefix;

    bool operator==(const BulletLinePiece&) const = default;
};
using BulletLine = std::vector<BulletLinePiece>;

// The block's items as rows within `width` at `size`: entries share a row
// while they fit, a page number follows its entry after a gap (wider after
// an italic entry). Items keep their colour; the squares take the colour of
// the block's bullets. None when the items cannot be set.
std::optional<std::vector<BulletLine>> flow_bullet_separated_items(const SegmentBlock& block,
                                                                   const SubsetFont& font, float width, float size);

// What the re-flow takes over from the driver for the call.
struct BulletReflowState {
    std::vector<TextRun>& page_runs;        // earlier runs of a block removed, its new runs appended
    GlyphReasons& keep_reasons;             // the block's glyphs lose theirs
    GlyphIdSet& replaced_glyph_ids;         // the block's glyphs join
    GlyphIdSet& toc_redraw_ids;             // the page numbers the block redraws leave
};

// Every block in order (none without fonts). `base` is the size ladder's
// body scale. A block too narrow for 8 sizes, with no font covering its
// text, or without a layout is left exactly as it was. Returns the shifts
// of the blocks whose last line moved by more than 0.4.
std::vector<BlockShift> reflow_bullet_blocks(std::span<const SegmentBlock> blocks, std::span<const FontEntry> fonts,
                                             const OutputFontStyles& styles, float base, BulletReflowState& state);

}  // namespace zvk::rewrite
