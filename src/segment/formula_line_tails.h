// Gives a line of running text back the tail of itself that the line
// grouping cut off at a tall inline formula: a fraction under a large
// radical stands on three baselines (numerator, denominator and the line's
// own), and the walk by baseline starts a new line at its denominator that
// carries everything after it on the line, words included. Left apart, that
// piece reads as garbled letters ("d1d2d2) + 4α, then"), is kept in English
// where it stands, and its line's sentence loses its end.
#pragma once

#include <span>
#include <vector>

#include "content/records.h"
#include "segment/text_line.h"

namespace zvk {

// A line B of a page joins a line A of the same page when B starts right of
// A's end, within 6 of A's size, holds a glyph of A's size (within 0.15 of
// it) on A's baseline (within 0.05 of that size) and a word of the sentence
// in a text font (an English function word, or four lower-case letters or
// more: no operator name of a display formula), B's own baseline lies
// within 0.9 of A's size of A's, and the gap between A's end and B's start
// is filled, leaving no stretch wider than 0.8 of A's size open, by glyphs of
// `unmapped` whose boxes reach within a size of A's baseline (a large
// radical) and by lines within 0.9 of A's size of A's baseline that are set
// small (every glyph at most 0.85 of A's size) or lie wholly in the gap: the
// formula's parts. The gap must show a fraction: a part set small that
// holds a math glyph; a sign alone, or an index after it, on the baseline is
// left to attach_script_lines and rejoin_across_unmapped. The parts join A
// too; A keeps its baseline and the joined lines go. A gap that nothing
// fills (a column gutter, the space between table cells) joins nothing.
void join_formula_line_tails(std::vector<TextLine>& lines, std::span<const Glyph* const> unmapped);

}  // namespace zvk
