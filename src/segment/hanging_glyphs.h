// Glyphs drawn down from their origin: TeX sets a radical, a big delimiter
// or a big operator with its origin at the top of its ink, up to a line above
// the text it belongs to. The reading-order walk goes by origins and puts such
// a glyph into the line above; this pass moves it into the line its ink
// stands on.
#pragma once

#include <vector>

#include "content/records.h"
#include "segment/line_runs.h"

namespace zvk {

namespace hanging_glyphs_thresholds {
// Delimiters and big operators are centred on the math axis, this far above
// the baseline of their line
// (multiples of the glyph's vertical scale, em).
constexpr float kMathAxis = 0.25f;
}  // namespace hanging_glyphs_thresholds

// Whether an upright glyph's box (which follows the ink of a glyph whose
// outline hangs below the baseline) lies mostly under its origin.
bool hangs_below_origin(const Glyph& g);

// The baseline a glyph stands on: for a hanging glyph the one its ink is
// centred on at the math axis (a radical's origin stands a line above its
// radicand), for any other its origin's.
float seated_baseline(const Glyph& g);

// For the glyph lines of one page: each hanging glyph whose ink does not
// reach the baseline of the rest of its line goes into the line whose
// baseline its ink spans and whose glyphs it stands next to (one of them
// starting or ending within half a size of it), the nearest to where its ink
// is centred on the math axis when several are; lines left empty go.
void fold_hanging_glyphs_into_lines(std::vector<GlyphRun>& lines);

}  // namespace zvk
