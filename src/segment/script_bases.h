// Scripts that the reading-order walk put into a line they do not belong to.
// The walk goes by baseline: a small exponent set between two lines may join
// the line whose baseline lies within its tolerance (often the line above,
// or a line that carries another column's baseline), although it sits tight
// against the upper right of a glyph of another line, its base. This pass
// gives such a script to its base's line.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "segment/line_runs.h"

namespace zvk {

namespace script_bases_thresholds {
// A lone exponent holds one to this many script glyphs (glyphs): "2", "-1",
// "10"; more make a line of its own, not a mark after a base.
constexpr std::size_t kMaxExponentGlyphs = 3;
}  // namespace script_bases_thresholds

// Every glyph of the cluster is an exponent of the base (a script of a glyph
// of its size at its baseline, is_script_beside, raised over it; of a tall
// glyph, a big delimiter drawn down from its origin whose ink is over 1.15
// of its size high, at most 0.85 of its size with its baseline in the upper
// half of that ink, under its top) and the
// cluster's box starts where the base's box ends: from 0.1 of the base's
// size left of its right edge to 0.2 right of it. A superscript follows its
// base at once; a word space is far wider.
bool is_tight_exponent_of(const Glyph& base, std::span<const Glyph* const> cluster);

// The glyphs, in order by box left, read as one exponent: one to three
// script glyphs (is_script_glyphs), each within half its size of the one
// before, with at most one ASCII letter ("2", "-1", "n"). A list of note
// numbers parted by word spaces, or a small word beside a large initial,
// is none.
bool reads_as_one_exponent(std::span<const Glyph* const> by_left);

// For the glyph lines of one page (reading order): an exponent (one to three
// script glyphs, is_script_glyphs, with at most one letter, each within half
// a size of the one before), alone on its baseline within a line that holds
// other glyphs too, that is
// no script of any glyph of its line it touches (at most 0.85 of that
// glyph's size, 0.12 to 0.9 of it above or 0.08 to 0.6 below, starting or
// ending within half its size), goes to the line of a glyph of another line
// that it is an exponent of (a script of it, raised) and that ends where
// the cluster starts (from 0.1 of that glyph's size left of its right edge
// to 0.2 right of it), the nearest such glyph by that gap. A tall glyph of
// `unmapped` (the page's glyphs that map to no text: a big delimiter, which
// stands in no line) is a base too, for a cluster alone in its line as
// well: the cluster goes to the line of the glyph that seats it, the inked
// glyph beside it (within half its size) on a baseline its ink spans,
// nearest the baseline its ink is centred on. A cluster whose
// base moves with another cluster follows it. Lines left empty go; moved
// glyphs go to the end of their new line, as the walk's lines are no longer
// in any order once scripts return to them.
//
// Returns, for each cluster given to the line of a tall glyph's seat, its
// first glyph and the x range from the seat's right edge to the cluster's
// left: the delimiter stands there, and no cut into runs may fall inside it
// (join_runs_across_filled_holes), or the exponent would be read apart from
// its formula as a run of its own.
struct DelimiterSpan {
    const Glyph* script = nullptr;
    float left = 0.0f;
    float right = 0.0f;
};
std::vector<DelimiterSpan> fold_scripts_onto_their_bases(std::vector<GlyphRun>& lines,
                                                         std::span<const Glyph* const> unmapped = {});

}  // namespace zvk
