// Two tests on placed runs and short texts that the contents pass and the
// label and leader redraw share: whether a run draws only leader dots, and
// whether a text reads as a page number (folio).
#pragma once

#include <string_view>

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

}  // namespace zvk::rewrite
