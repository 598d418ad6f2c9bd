// The structure pass over the placed runs of a whole document: page by page
// it groups the runs by the source they translate, finds code left in its
// source glyphs, joins labels and section numbers to their blocks, respaces
// the blocks to their source gaps and puts short labels back beside their
// code lines. It edits the runs in place and returns the source glyphs the
// driver must draw again displaced (moved code, large quote marks).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "rewrite/placement/structure_group.h"

namespace zvk::rewrite {

// The baselines, in input order, of the glyphs larger than 0.84 × the
// reference size that are no hat accents.
std::vector<float> large_glyph_baselines(std::span<const Glyph* const> glyphs, float reference);

// The run groups of one page, listed by first run index: runs of the page
// with a non-blank text, keyed by their source id set. A group whose first
// run's source glyphs hold nothing visible on the page is dropped.
std::vector<StructureGroup> build_run_groups(const StructureContext& context);

// The whole pass. `index` covers the document's glyphs; with an empty index
// only code can move. `formula_moves` are the formulas placement moved into
// their slots: a line that holds only formulas has no run, yet the block it
// belongs to reaches down (or up) to it.
std::vector<GlyphShift> analyse_document_structure(std::vector<TextRun>& runs, const ExtractedDocument& document,
                                                   const geometry::GlyphIdIndex& index,
                                                   std::span<const GlyphShift> formula_moves = {});

}  // namespace zvk::rewrite
