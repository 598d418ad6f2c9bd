// Vertical respacing of a page's blocks: walked top down, each block moves so
// that its gap to the block before it returns to the source gap, and the move
// carries on to the blocks that follow in the same flow. Code blocks,
// contents pages, folios, leader rows and the cells of a kept table's rows
// keep their places.
#pragma once

#include <vector>

#include "rewrite/placement/structure_group.h"

namespace zvk::rewrite {

// A group's runs all read as folios, and every source glyph of them is blank,
// a folio, or one digit or Roman-numeral letter.
bool is_folio_group(const StructureGroup& group, const StructureContext& context);

// Walks the groups (sorted here by their top run baseline, highest first)
// and moves each by the room the blocks above it freed or took.
// Reads: the groups' source and run bounds, the context's runs (text,
// source glyph ids, font size, baseline, x), the document's glyphs and
// media boxes, the page's lists (its glyphs, contents text, math glyphs,
// large quote marks, level rules), the glyphs claimed by runs or held by
// code groups, and the code line boxes.
// Writes: `groups` (reordered, top first); the baselines of the context's
// runs; `shifts`, appended with a redraw request for the large quote marks
// and kept item marks that go with a moved text group; the context's
// `quote_ids` (the quote marks so requested) and `moves` (every code line
// box, unmoved, for the labels beside code).
void respace_page_groups(std::vector<StructureGroup>& groups, StructureContext& context,
                         std::vector<GlyphShift>& shifts);

}  // namespace zvk::rewrite
