// Vertical respacing of a page's blocks: walked top down, each block moves so
// that its gap to the block before it returns to the source gap, and the move
// carries on to the blocks that follow in the same flow. Code blocks move by
// redraw requests; contents pages, folios and leader rows keep their places.
#pragma once

#include <vector>

#include "rewrite/placement/structure_group.h"

namespace zvk::rewrite {

// A group's runs all read as folios, and every source glyph of them is blank,
// a folio, or one digit or Roman-numeral letter.
bool is_folio_group(const StructureGroup& group, const StructureContext& context);

// Walks the groups (sorted here by their top run baseline, highest first),
// moves run baselines, appends redraw requests to `shifts` and records every
// code line box move in the context for the labels beside code.
void respace_page_groups(std::vector<StructureGroup>& groups, StructureContext& context,
                         std::vector<GlyphShift>& shifts);

}  // namespace zvk::rewrite
