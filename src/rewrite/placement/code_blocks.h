// Code left in its source glyphs: monospace glyphs no placed run took, cut
// into lines, each line a code group that also takes the stray glyphs beside
// it; consecutive lines merged into code blocks; and each block cut again into
// line boxes for the labels that sit beside its lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "rewrite/placement/structure_group.h"

namespace zvk::rewrite {

// The page's glyphs (document order) that pass is_unclaimed_monospace_glyph
// with the claimed ids.
std::vector<const Glyph*> collect_unclaimed_monospace_glyphs(std::span<const Glyph* const> page_glyphs,
                                                             std::uint32_t page, const GlyphIdSet& claimed);

// Glyphs ordered top down and left to right, cut into lines: a glyph joins the
// last line while its baseline is within 0.8 of the baseline of that line's
// FIRST glyph. Comparing with the first glyph is what keeps every glyph that a
// later line holds out of reach of an earlier line's pull-in (which measures
// from the same first baseline).
std::vector<std::vector<const Glyph*>> cut_code_lines(std::vector<const Glyph*> glyphs);

// One code line as a group: bounds from the line's own glyphs; then, from the
// candidates in document order, every glyph of the page not claimed by a run
// nor already in a code group, visible, not turned a quarter, with a text
// (untrimmed), within 0.8 of the line's baseline and with x in
// [x_min - 12 size, x_max + size], is pulled in (ids appended, bounds kept).
// The candidates must include every glyph of the page that could qualify, in
// document order; the line's ids and the pulled-in ids join `code_ids`.
StructureGroup build_code_line_group(std::span<const Glyph* const> line, std::span<const Glyph* const> candidates,
                                     std::uint32_t page, const GlyphIdSet& claimed, GlyphIdSet& code_ids);

// The page's code groups, one per line, in line order (page step: the
// groups). Appends nothing to the context's lists but fills its code ids.
std::vector<StructureGroup> code_line_groups(StructureContext& context);

// Merges code groups top down into blocks: a line joins the current block
// when its left edge is within 16 × size and it starts less than 3.2 × size
// (and not more than 0.6 pt above) below the block's lowest line. Merged-away
// groups leave the list; the others keep their order.
void merge_code_blocks(std::vector<StructureGroup>& groups);

// For each id, the glyph the index names when its font is monospace; others
// are skipped.
std::vector<const Glyph*> monospace_glyphs_for_ids(const ExtractedDocument& document, const geometry::GlyphIdIndex& index,
                                                   std::span<const std::uint32_t> ids);

// The line boxes of every code group, in group order and line order: the
// group's monospace glyphs top down, a glyph joining the line while within
// 0.8 of the line's LAST glyph's baseline.
std::vector<CodeLineBox> code_line_boxes(std::span<const StructureGroup> groups, const ExtractedDocument& document,
                                         const geometry::GlyphIdIndex& index);

}  // namespace zvk::rewrite
