// Inline formulas taller than their line. The reading-order walk sets the
// raised and lowered pieces of a fraction, a radical or a sum with limits
// apart as glyph lines of their own, and a sign that maps to no text ends the
// line it stands in; the text line is left with a hole, or cut in two, where
// the formula stood. The hole reads as a column gap to the run and gutter
// rules and the pieces as paragraphs of their own, so the sentence around the
// formula would be cut into several segments. This pass puts the pieces back
// into the line before the page is cut into runs.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "content/records.h"
#include "segment/line_runs.h"

namespace zvk {

// The script band: where an exponent or index stands beside the glyph (or
// line) it belongs to, in multiples of that glyph's size ("OverSize"), its
// size a bare ratio. The pieces of inline formulas, note markers, stacked
// scripts and the bases of exponents are all told by this one band, so that
// the passes agree on what a script is.
namespace formula_holes_thresholds {
// A script is set at most this share of its line's (or base glyph's) size;
// larger glyphs are at the line's size (ratio).
constexpr float kMaxScriptSizeRatio = 0.85f;
// A raised script (an exponent, a note marker) stands from this many sizes...
constexpr float kMinRaisedOverSize = 0.12f;
// ...to this many sizes above the baseline.
constexpr float kMaxRaisedOverSize = 0.9f;
// A lowered script (an index) stands from this many sizes...
constexpr float kMinLoweredOverSize = 0.08f;
// ...to this many sizes below the baseline.
constexpr float kMaxLoweredOverSize = 0.6f;
}  // namespace formula_holes_thresholds

// The inked glyph is set as a script of a line (or a glyph) of size e at
// baseline b: at most 0.85 of the size, raised by 0.12 to 0.9 of it or
// lowered by 0.08 to 0.6 of it.
bool is_script_beside(const Glyph& g, float e, float b);

// For the glyph lines of one page (reading order) and the page's glyphs that
// map to no text: a hole is a gap wider than half the line's size between two
// inked glyphs of a line, or the gap between a line and the next one to its
// right on the same baseline and at the same size. Formula pieces fill it
// when the pieces of other lines that lie within it (each glyph at most 0.85
// of the line's size or set in a math or vector font, its baseline from one
// size below to 1.2 sizes above the line's) together with the unmapped glyphs
// on the line leave no open stretch wider than 0.8 sizes, and at least one of
// those pieces holds a math-font or vector-font glyph or reads as a script.
// The gap between two lines needs no filling where the lines abut: a script
// glyph (at most 0.85 of the size, 0.12 to 0.9 of it above the baseline or
// 0.08 to 0.6 below) within 0.15 sizes of a glyph of the line's size across
// the gap, or an unmapped sign over one of the two glyphs beside the gap
// (over half of its width or more) within 0.15 sizes of the other.
// A piece is a cluster of a line of at most 64 glyphs, cut where its glyphs
// stand more than half a size apart. The pieces that fill a hole go into the
// line (and a line to the right whose gap was filled joins it); lines left
// empty go. Pieces stacked over the formula glyphs of a line (a numerator
// over a denominator that stands on the line) go into the line they sit
// nearest to. Lines and holes are visited in order, so the result does not
// depend on anything but the input.
//
// Returns, for each line that is left, the x ranges of its filled holes: a
// formula stands there, and no cut into runs may fall inside one.
using FilledHoles = std::vector<std::pair<float, float>>;
std::vector<FilledHoles> fold_formula_pieces_into_lines(std::vector<GlyphRun>& lines,
                                                        std::span<const Glyph* const> unmapped);

// Joins the runs of one line that reach into one of its filled holes, each
// joined run in box-left order and in the place of the first of them.
void join_runs_across_filled_holes(std::vector<GlyphRun>& runs, const FilledHoles& holes);

}  // namespace zvk
