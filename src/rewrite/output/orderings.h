// The fixed orders of the rewrite stage's own lists: candidate runs in
// reading order and monospace glyphs by baseline. Translation records in
// reading order are in rewrite/placement/record_order.h; glyphs by origin x
// and by position use the shared orders of segment/glyph_order.h. Every sort
// is stable and compares float keys by the IEEE total order, so a NaN has a
// fixed place and -0 sorts before +0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "content/records.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// Indices into `runs`: page ascending, baseline descending, x ascending.
void sort_run_indices_reading_order(std::vector<std::size_t>& indices, std::span<const TextRun> runs);

// Origin y descending and nothing else: glyphs on one baseline keep their order.
void sort_glyphs_by_baseline(std::vector<const Glyph*>& glyphs);

}  // namespace zvk::rewrite
