// Column gutters narrower than the fixed column gap. Two columns of small
// type may stand only a little more than one em apart (a gutter of 11 points
// between columns of 8- or 9-point text); a line of each column on the same
// baseline then forms one glyph line whose gap at the gutter is too narrow
// for the per-line thresholds of split_line_at_column_gaps to cut reliably.
// What tells such a gap from a word space is that it recurs: the same empty
// x range lies between the ink of line after line of the page, while the
// wide word spaces of justified text fall at different places on every line.
#pragma once

#include <span>
#include <vector>

#include "segment/line_runs.h"

namespace zvk {

// For each glyph line of one page (in reading order), the ascending x
// positions where it is cut at a gutter: the box left of the inked glyph that
// closes the gap. A gutter is a gap between the line's inked glyphs at least
// as wide as the line's font size, with text reaching four sizes from it on
// both sides before the next such gap, whose x range overlaps, by at least half
// that size, a like gap of two or more further lines near it; the common
// range narrows as the chain grows. Lines that lie wholly on one side of the
// range are passed over; a line with ink inside it ends the chain. Blank
// glyphs are no ink (a trailing space does not narrow the gap), but blanks
// that cover half a gap or more make it no gutter.
// A gap after a column's text (four sizes of it before the gap, whatever
// follows) is a gutter too when such gaps on three or more lines near one
// another start at one x (within half a size) and overlap as above: the
// justified right edge of a column beside a list of symbols whose meanings
// stand apart from them on the same baselines.
// A narrower gap (half a size up to a size, such as the few points between
// two figure captions set side by side) is a gutter only when it is 1.5
// times the word spaces on both sides of it, the text after it starts at one
// x (within half a point) on three or more lines near one another, and the
// second word after it does not: two blocks each broken into words at their
// own places, not rows of a table.
// Last, a line left whole by all of these is cut at a gap of half a size or
// more, clear of blanks and with a column's text on one side, where the
// lines near it (three sizes of baseline) leave a clear strip: none has ink
// in the gap's middle or a gap narrower than its size there that the rules
// above did not cut (a wider one left uncut, as the rows of a list or a table
// repeat it, tells nothing), and two or more on each side end and begin
// their ink level with the gap's edges, parts of lines cut there counted.
// A loosely spaced line among columns a narrow gutter apart, or a column's
// line that meets a table's short cell on one baseline, is cut so; a list
// item's label, with the item's lines level on one side only, is not.
// When the text on one side is short (an equation number at the left
// column's edge, a table's row number after it), the column's side may be
// level on lines whose wide uncut gap holds the strip, and the short side's
// edges may stand farther, on lines up and down the page up to the first
// that crosses the strip or a break in the page's lines.
std::vector<std::vector<float>> find_page_gutters(std::span<const GlyphRun> lines);

}  // namespace zvk
