// Short items that stood side by side on a source line, separated by
// bullets, set again as rows within a width: items share a row, separated by
// a black square with generous gaps, while the next one fits; an item too
// wide for a row is wrapped over several; each may end with a trailing text
// (its page number) after a gap. The driver positions and draws the pieces.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font/subset_font.h"

namespace zvk::rewrite {

struct BulletItem {
    std::string text;      // the translated text
    std::string trailing;  // set after the item's last line; may be empty
    std::string font;      // the resource name of the item's pieces
    std::vector<std::uint32_t> glyph_ids;  // carried by every piece of the item
    bool wide_gap = false;                 // a trailing gap 0.2 sizes wider
};

enum class BulletPieceKind : std::uint8_t { ItemText = 0, Trailing = 1, Separator = 2 };

struct BulletRowPiece {
    std::string text;  // a line of the item, its trailing text, or U+25A0
    std::string font;
    std::vector<std::uint32_t> glyph_ids;
    std::uint8_t wide_gap = 0;  // the item's flag on its text pieces, else 0
    BulletPieceKind kind = BulletPieceKind::ItemText;

    bool operator==(const BulletRowPiece&) const = default;
};

using BulletRow = std::vector<BulletRowPiece>;

// The gap before an item's trailing text at size s.
float bullet_trailing_gap(bool wide_gap, float size);
// The room a separator takes between two items at size s (the square with a
// gap on either side).
float bullet_separator_gap(float size);

// The rows, none of them empty, within the available width (plus 0.4 of
// slack); none when a wrap fails, an item is left with an empty line, or no
// row results (no items).
std::optional<std::vector<BulletRow>> flow_bullet_separated_items(std::span<const BulletItem> items,
                                                                  std::string_view separator_font,
                                                                  std::span<const std::uint32_t> separator_glyph_ids,
                                                                  const font::SubsetFont& font, float available,
                                                                  float size);

}  // namespace zvk::rewrite
