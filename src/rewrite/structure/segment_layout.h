// Italic contents entries followed by a page number, each made a block of one
// item, and the column pass that gives blocks standing in one column of a
// page a common left edge and right end.
#pragma once

#include <span>
#include <vector>

#include "content/records.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/structure/block_pages.h"
#include "rewrite/structure/bullet_groups.h"
#include "rewrite/structure/segment_block.h"
#include "rewrite/structure/segment_predicates.h"
#include "translate/outcome.h"

namespace zvk::rewrite {

// At most one block per record, in record order, for records outside
// `skipped`: mostly italic, not bold, on one page, not a section number or a
// bare numeral, with a short numeral after it on its line (a run of kept page
// numbers, else the nearest segment that is only a numeral) and no dot leader
// just before that numeral.
std::vector<SegmentBlock> analyse_segment_layout(std::span<const TranslationRecord> records,
                                                 std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index,
                                                 const RecordMap& record_map, const RecordIndexSet& skipped);
// The same over page lists the caller built from the same glyphs.
std::vector<SegmentBlock> analyse_segment_layout(std::span<const TranslationRecord> records,
                                                 std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index,
                                                 const RecordMap& record_map, const RecordIndexSet& skipped,
                                                 const BlockPages& pages);

// Blocks of a page whose left edges lie within 2.2 sizes of a column's first
// block share the column: in a column of several, every left edge becomes the
// upper median of theirs; every right end rises to the column's widest, and a
// column without bullets to at least 16 sizes from that median. Edits x_min
// and x_max only; the list keeps its order.
void group_segment_blocks_by_page(std::vector<SegmentBlock>& blocks);

// The upper median (element n / 2 in the total order) of the glyphs' sizes,
// raised to 1 when smaller or NaN; 1 for no glyphs.
float upper_median_font_size(std::span<const Glyph* const> glyphs);

// The glyphs' baselines from the top, each kept when it lies more than 1.6
// below the last one kept.
std::vector<float> distinct_baselines(std::span<const Glyph* const> glyphs);

}  // namespace zvk::rewrite
