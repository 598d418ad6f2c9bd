// Lists of contents among the translated segments, as blocks the rewrite
// driver can set again: bulleted lists whose entries end in page numbers, and
// italic entries each followed by a page number. Called twice by the driver:
// before the output font is chosen (the items' characters and the marks
// ■ • ▪ join what the font must cover) and after placement, with the
// segments it excludes (their items are redrawn); when it excludes none,
// the driver keeps the first result instead of calling again.
#pragma once

#include <span>
#include <vector>

#include "content/records.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/structure/bullet_groups.h"
#include "rewrite/structure/segment_block.h"
#include "translate/outcome.h"

namespace zvk::rewrite {

// Bulleted blocks first built from the bullet groups, then the italic
// entries among the records no block took; all aligned by column, and sorted
// by page and top line when the document has any bullet. Without a bullet
// glyph the italic entries come in record order, unsorted. Excluded records
// take part in nothing. `regions` are the document's drawn regions: a
// bullet group whose items a form's tick box parts on a line (options, each
// after its box) makes no block.
std::vector<SegmentBlock> analyse_segment_blocks(std::span<const TranslationRecord> records,
                                                 std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index,
                                                 const RecordIndexSet& excluded, std::span<const Region> regions = {});

}  // namespace zvk::rewrite
