// A list item's mark drawn with its own source glyph where the item now
// stands. Our CJK faces draw a bullet as a dot a third as wide as a text
// face's (a fraction of its em), so a mark set in them looks shrunken beside
// the source's; the source glyph keeps its font, size and colour.
#pragma once

#include "content/records.h"
#include "pdf/document.h"
#include "rewrite/driver/rewrite_document.h"

namespace zvk::rewrite {

// Each run that draws one list mark alone (list_mark_source_glyph) on the
// page of its upright source glyph gives way to that glyph, planned to be
// drawn again with its origin at the run's x and baseline; a run whose
// glyph cannot be planned (no font the page can name, already carried)
// stays. Run once the runs stop moving, before blanking.
// Reads glyph_index. Writes page_runs (the marks' runs dropped),
// shifted_redraw, replaced_glyph_ids, keep_reasons.
void redraw_list_marks_from_source(const pdf::Document& document, const ExtractedDocument& extraction,
                                   RewriteState& state);

}  // namespace zvk::rewrite
