// Underlines that mark words inside a line ("where Figure 3 refers to",
// dashed under "Figure 3"; a link's text in a paragraph), and bars over a
// symbol among words (x̄): drawn as paths of their own, they stay where the
// source drew them when the words or the symbol they mark are translated
// away, and then mark whatever translated text is set there. They go with
// what they marked.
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

// The paths (by index among `regions`) of each bar over a symbol whose
// drawing is gone, to erase. A symbol drawn anew in its slot of the
// translation takes its bar along (find_formula_strokes); one that went to
// the translator as a word of its sentence (all of the sentence in italic,
// so that nothing set the letter apart) leaves nothing for the bar to stand
// over. A bar is one level, thin path (at most 0.15 of the size thick, at
// least 0.2 of it long) over
// glyphs of one baseline, at least 0.4 and at most 1.2 of their size under
// it (over the letters' ink, not through them), that stand as one word (no
// gap of a space between them) and that it passes by no more than
// half a size, with another word of their line beside it. A rule with a
// glyph that stays over or under it (a display's fraction bar, a radical's
// overline), text that stays standing on it within 1.2 of its size (a
// form's value over its field's rule), words over it (their underline; a script of the line above
// that hangs down to it is no such word), a glyph of another line (no
// script; one drawn anew elsewhere too) whose baseline lies within a quarter of its size of the rule, on it or a size
// beside it (an underscore drawn between the letters of the line above), over a whole line (a
// heading's overline) or over words apart (a table's rule over a cell)
// stays. Rules of a content stream that several pages share stay.
std::vector<StrokeShift> find_blanked_symbol_bars(std::span<const Glyph> glyphs, std::span<const Region> regions,
                                                  const GlyphIdSet& blanked, const GlyphIdSet& drawn_anew);

}  // namespace zvk::rewrite
