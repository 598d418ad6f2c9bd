// The glyphs a block keeps in their source drawing that belong to it alone
// (a list item's bullet and label before its first line, a formula kept
// among its lines), which respacing moves with the block when it moves up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "rewrite/placement/structure_group.h"

namespace zvk::rewrite {

// The kept glyphs on group `i`'s first source line that end just left of
// its visible source (which starts at `source_left`), and the ones left of
// them that follow each other at most two ems apart (a bullet, then a bold
// label: a list's label sits that far from its mark). Kept means visible,
// carried by no run, in no code group, not a large quote mark (those move
// on their own), with a text or drawn without one. Empty when the group has
// none; nullopt when one of them stands on a source line of another group
// as well, next to its text: it is that block's too, and cannot follow
// this one.
std::optional<std::vector<std::uint32_t>> glyphs_kept_before_group(std::size_t i,
                                                                   std::span<const StructureGroup> groups,
                                                                   float source_left,
                                                                   const StructureContext& context);

// The kept glyphs standing among group `i`'s source lines, from a third of
// a size over its first to a third under its last, over the width of its
// source and its translation (the mark or label before its first line aside): a formula kept
// where it stands, which the translation was set around. Empty when there
// are none; nullopt when the block cannot take them along: one of them
// stands on a source line of another group too, or a kept glyph lies
// within a line past its first or last line, where the formula may go on
// (a fraction's other part, indices, the rest of it on a line of its own)
// or more of the block is kept, which would stay behind.
// The formula's drawn rules go where its glyphs go, in the redraw.
std::optional<std::vector<std::uint32_t>> glyphs_kept_among_lines(std::size_t i,
                                                                  std::span<const StructureGroup> groups,
                                                                  const StructureContext& context);

// The left edge of the visible source glyphs on group `i`'s first source
// line, where a mark or label kept before the item ends (its later lines
// may hang further left, under the label); NaN when it has none.
float first_line_source_left(const StructureGroup& c, const StructureContext& context);

// How far the glyphs may go up before one of them reaches kept text
// (`kept`, the page's text no run carries, less the glyphs themselves)
// above it, over its width: infinite when nothing stands there.
float rise_of_glyphs_under_kept_text(std::span<const std::uint32_t> ids, std::span<const Glyph* const> kept,
                                     const StructureContext& context);

// Kept glyphs that went up with their block earlier in a page's walk, where
// they are drawn now: a later block measures its room against them there,
// not at their source place (the bullet of the item above has gone up too).
class MovedKeptGlyphs {
public:
    // The glyphs with a text among `ids` go up by `dy`.
    void add(std::span<const std::uint32_t> ids, float dy, const StructureContext& context);
    // `kept` with each glyph moved so far where it is drawn now; valid until
    // the next call.
    std::span<const Glyph* const> where_drawn(std::span<const Glyph* const> kept);

private:
    std::deque<Glyph> copies_;
    GlyphIdSet ids_;
    std::vector<const Glyph*> view_;
};

}  // namespace zvk::rewrite
