// Two tests on placed runs and short texts that the contents pass and the
// label and leader redraw share: whether a run draws only leader dots, and
// whether a text reads as a page number (folio).
#pragma once

#include <span>
#include <string_view>

#include "content/records.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// The run's trimmed text is not empty and made only of the leader
// characters . · • ․ … ‧ ⋅ (is_dot_leader_text).
bool is_dot_leader_run(const TextRun& run);

// The trimmed text has 1 to 3 ASCII digits and nothing else, or 2 to 6
// characters that are all Roman-numeral letters c d i l m v x in either case
// (A-Z folded, no other case mapping). A single Roman letter is no folio:
// is_single_numeral_char asks about that.
bool is_folio_text(std::string_view text);

// A run that draws only a page number: its text is a folio, it has source
// glyphs, and every one of them is found through the index and is blank, a
// folio, or one digit or Roman-numeral letter. An id the index does not hold
// makes it false.
bool is_folio_only_run(const TextRun& run, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index);

}  // namespace zvk::rewrite
