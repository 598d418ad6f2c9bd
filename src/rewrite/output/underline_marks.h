// Underlines that mark words inside a line ("where Figure 3 refers to",
// dashed under "Figure 3"; a link's text in a paragraph): drawn as paths of
// their own, they stay where the source drew them when the words they mark
// are translated away, and then mark whatever translated text is set over
// them. They go with the words.
#pragma once

#include <span>
#include <vector>

#include "content/records.h"
#include "rewrite/output/formula_strokes.h"

namespace zvk::rewrite {

// The paths (by index among `regions`) of each underline under glyphs whose
// drawing is gone (in `blanked`, not in `drawn_anew`), to erase. An
// underline is a level, thin path, or a row of them drawn in pieces (dashes,
// word by word), that lies under the baseline of the glyphs over it by at
// most 0.45 of their size and no wider than they are, with another word of
// their line beside it; no glyph that stays stands over it or right under
// it (the radicand under a radical's overline that stands just under the
// line over the formula). One under a whole line (a title, a heading) is
// left: the line's translation is set over it. Rules of a content stream
// that several pages share stay.
std::vector<StrokeShift> find_blanked_underlines(std::span<const Glyph> glyphs, std::span<const Region> regions,
                                                 const GlyphIdSet& blanked, const GlyphIdSet& drawn_anew);

}  // namespace zvk::rewrite
