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
#include "segment/segmentation.h"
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

// Gives a display formula back the pieces the line grouping cut off it: the
// limits over and under an integral or a sum, a numerator over a fraction
// bar, the comma or full stop after a closing script. They hold no letter of
// running text, so they are never translated, but standing apart they are
// paragraphs of their own, and text placed around the display may be set
// over them or the display moved without them.
//
// A piece is a line of at most 12 glyphs with no letter outside the math
// fonts (one, such as the roman "d" of "dz", where a math glyph stands with
// it), an index or exponent of a math glyph aside (the roman "LS" of ρ_LS,
// set small, off its baseline, right after it), and no word of the sentence,
// not an equation number in brackets ("(r/r_s)(1 + r/r_s)" is none); up to
// 32 glyphs where it stands against a bar of the display line (a fraction's
// numerator or denominator, as below). It joins a display line of its
// page, which holds a math glyph and no word of the sentence (as
// join_formula_line_tails reads one) and is at least the piece's size, when
// its baseline lies 1.3 sizes below to 1.4 sizes above the display line's,
// and the stretch between them is filled, leaving no opening wider than 0.8
// of the display line's size, by lines of the band that hold no such word,
// by glyphs of `unmapped` that reach within a size of the display line's
// baseline (the integral or sum sign, a radical) and by bars of `regions` a
// little over that baseline (fraction bars and radical overlines; a table's
// rules stand between its rows). A line of running text whose baseline
// lies between the two keeps them apart; so does running text on the
// baseline of either, within 1.5 sizes beside it (a formula cut from its
// sentence). A piece off the display line's baseline (by more than a
// quarter size) stands within half a size of a bar, an unmapped sign or a
// glyph 1.2 sizes tall of the band. Of the display lines set larger than the
// piece, or as large and on the display's axis where the piece is not (a
// bar starts within 0.8 sizes of its extent at the height above), or as
// large, both or neither on the axis, and starting left of it, the nearest
// by baseline takes it, the earlier on a tie; a display line that is itself a piece passes
// its pieces on to the line it joins, and the line that stays keeps its
// baseline.
void join_display_pieces(std::vector<TextLine>& lines, std::span<const Glyph* const> unmapped,
                         std::span<const Region> regions);

// A display with words inside ("Prob(first digit = d) = log(1 + 1/d)") reads
// as running text, and its fraction, set at the display's own size, is cut
// apart by the line grouping: the numerator stands as a line of its own
// over the bar, while its denominator went into the worded line. Translated,
// the worded line's formula would move with the words and leave the
// numerator and the bar behind. Such a line and its piece stay as they are:
// their glyphs are recorded in `skipped` as "formula" and the lines go.
// A piece (as join_display_pieces reads one, of at most 12 glyphs, no word
// of the sentence) belongs to a line of its page that holds a word of the
// sentence and a math glyph, at most 1.15 × the piece's size, when it lies
// within the line's extent, 0.5 to 1.4 of the line's size off its
// baseline, stacked over (under) a glyph of the line that stands as far
// under (over) the baseline and shares at least half of the narrower one's
// width, or over or under a bar of `regions` inside the line's extent at
// its axis (-0.1 to 0.6 sizes over its baseline, within half a size of the
// piece, at most 8 sizes long).
void keep_worded_display_fractions(std::vector<TextLine>& lines, std::span<const Region> regions,
                                   std::vector<SkippedGlyph>& skipped);

}  // namespace zvk
