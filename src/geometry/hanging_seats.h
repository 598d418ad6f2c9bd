// Formulas are read off glyph baselines, but TeX sets a radical, an integral
// or a big delimiter with its origin at the top of its ink, up to a line above
// the one it belongs to. Read by its origin, the √ of √−h joins the words of
// the line above and leaves its radicand behind, so the formula analysis and
// the text written around formulas read such a glyph on the line its ink
// stands on, as segmentation does.
#pragma once

#include <deque>
#include <span>
#include <vector>

#include "content/records.h"

namespace zvk::geometry {

struct SeatedGlyphs {
    // The input in its order, each hanging glyph that was seated replaced by
    // its copy in `copies` (same id, origin y moved to its line's baseline).
    std::vector<const Glyph*> glyphs;
    std::deque<Glyph> copies;
};

// `size` is the body size of the glyphs. A glyph that hangs below its origin
// (hangs_below_origin) and is a bracket is seated on the text baseline
// nearest its origin (cluster_baselines of its page) when its ink spans that
// baseline; one whose ink does not span that baseline is seated on
// the baseline its ink spans, the nearest to where its ink is centred on the
// math axis, when a glyph of that line stands within half a size of it; any
// other glyph is passed through as it is.
SeatedGlyphs seat_hanging_glyphs(std::span<const Glyph* const> glyphs, float size);

}  // namespace zvk::geometry
