// A glyph line cut into runs that are translated apart: a second row of
// smaller or larger glyphs interleaved with the body (subscripts, a formula
// row, stacked labels), and table cells or columns on one baseline.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "content/records.h"
#include "segment/captions.h"

namespace zvk {

using GlyphRun = std::vector<const Glyph*>;

// A mark of another glyph line (a note mark the walk set apart) standing
// right after `base`, a glyph of this one: where its ink ends.
struct MarkAfter {
    const Glyph* base = nullptr;
    float right = 0.0f;
};

// The line's glyphs in box-left order: the main row, then a second row when
// one is interleaved with it; every run cut at column gaps, and also before
// the first glyph whose box left reaches each of `gutters` (ascending x
// positions of the page's column gutters on this line). A gap after the
// base of one of `marks` is measured from the mark's right edge when the
// mark ends inside it.
std::vector<GlyphRun> split_line_runs(GlyphRun line, std::span<const float> gutters = {},
                                      std::span<const MarkAfter> marks = {});

// The run (in box-left order) cut where a gap is wide for its text, and
// before the first glyph whose box left reaches each gutter position: each
// returned run non-empty, every glyph once, in input order. Gaps measured
// past `marks` as split_line_runs says.
std::vector<GlyphRun> split_line_at_column_gaps(GlyphRun run, std::span<const float> gutters = {},
                                                std::span<const MarkAfter> marks = {});

// Of a line's gaps (gaps[i] between glyphs[i] and glyphs[i + 1], the glyphs
// in x order), the ones wider than `threshold` that are word spaces of a
// justified line stretched far past its natural spacing (a short line of a
// narrow column, a list item's line before a formula): TeX stretches every
// word space of a line alike, so three or more such gaps in a row (no other
// wide gap between them) within 5 % of one another, at most 2.5 × size (four
// or more such gaps below 3 × size), no
// other gap among them between half their width and the threshold, each
// after a letter or a comma and before a lower-case letter (the words go on
// with a sentence). Table cells are centred or aligned in columns and their
// gaps differ with the cells' widths. Also a gap of two word spaces side by
// side (within 5 % of twice the line's median word space, between glyphs
// with text) on a line whose spaces agree: at least three, and two thirds,
// of its gaps above 0.15 × size and up to the threshold within 5 % of their
// median.
std::vector<bool> find_stretched_word_spaces(std::span<const Glyph* const> glyphs, std::span<const float> gaps,
                                             float size, float threshold);

// The median of a line's word spaces: its gaps (as find_stretched_word_spaces
// takes them) wider than 0.15 × size and at most `threshold`; 0 when none.
float median_word_space(std::span<const float> gaps, float size, float threshold);

// A gap of `gap` between `before` (its last non-blank glyph ending a
// sentence: a full stop, question or exclamation mark, colon or semicolon)
// and `after` (starting with a capital) is the space between two sentences
// of a justified line: TeX stretches it three times as much as a word
// space, up to 1.6 × size, or, on a line whose word spaces are stretched
// too, up to six of them (`word_space`, the line's median) and 2 × size.
bool is_sentence_space(std::span<const Glyph* const> before, const Glyph& after, float gap, float size,
                       float word_space);

// The glyphs end, blank ones aside, in a separate number of 1 to 3 digits
// that does not take every glyph (a contents entry and its page number).
bool ends_with_separate_short_number(std::span<const Glyph* const> glyphs);

// The caption kind of the glyphs' text when they are narrower than 12 × size
// and the gap after them is at most max(2 × size, 24): a caption label that
// its title follows at a distance.
std::optional<CaptionKind> short_line_caption_kind(std::span<const Glyph* const> glyphs, float gap, float size);

}  // namespace zvk
