// Two single-line records of one page that read as one unit (a contents
// title and its wrapped second line) set as one block of at most four lines
// from the first line's baseline, in a size taken from the first line.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "layout/size_ladder.h"
#include "rewrite/placement/block_shift.h"
#include "rewrite/placement/operator_map.h"
#include "rewrite/placement/page_context.h"
#include "rewrite/placement/text_run.h"
#include "rewrite/placement/wrapped_toc_entries.h"
#include "translate/outcome.h"

namespace zvk::rewrite {

// Sets the pair's joined text for the head record `head`, whose glyphs left
// for placement are `segment_glyphs` (not empty). True when placed: the runs
// are appended, the head's segment glyphs and the partner's glyphs are marked
// placed, and a shift is recorded when the block does not end on the
// partner's baseline. False leaves every output untouched: the text is blank
// or the font lacks one of its characters, it needs more than four lines, or
// a run would not stand at a finite place and size.
bool place_single_line_pair(const WrappedTocEntry& pair, const TranslationRecord& head,
                            std::span<const Glyph* const> segment_glyphs, const SubsetFont& font,
                            std::string_view font_resource, const CjkSizeLadder& ladder, float skew,
                            PageContext& context, GlyphIdSet& placed_glyph_ids, std::vector<TextRun>& runs,
                            std::vector<BlockShift>& pair_shifts);

}  // namespace zvk::rewrite
