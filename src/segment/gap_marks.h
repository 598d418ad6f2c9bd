// Note marks and exponents that the reading-order walk left as lines of
// their own although they sit tight at the upper right of a word of another
// line ("model⁶ [30]"). They join that line only after it is cut into runs,
// so the cut must see that the space after the word starts at the mark.
#pragma once

#include <span>
#include <vector>

#include "segment/line_runs.h"

namespace zvk {

// For the glyph lines of one page (reading order): for each line, the
// lines that hold nothing but one exponent (one to three script glyphs,
// reads_as_one_exponent) set tight after one of its glyphs
// (is_tight_exponent_of), each as its base and its right edge; the nearest
// base by the gap between them, the first in line order of two as near.
std::vector<std::vector<MarkAfter>> find_lone_marks_after_bases(std::span<const GlyphRun> lines);

}  // namespace zvk
