// What placement reads of a segment's source lines (top line first): a line's
// text left to right, the hanging indent of a bulleted paragraph, and a
// baseline for each output line spread over the source baselines.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "content/records.h"
#include "geometry/rewrite_lines.h"

namespace zvk::rewrite {

// The glyphs' texts joined in origin-x order (stable, total order), nothing
// between them.
std::string line_text_by_x(std::span<const Glyph* const> glyphs);

struct HangingIndent {
    bool hanging = false;
    float indent = 0;  // how far the later lines start right of the first; meant only when hanging
};

// A bulleted first line whose later lines all start between 0.45 and 2.8 ×
// size right of it.
HangingIndent detect_bullet_hanging_indent(std::span<const geometry::RewriteLine> lines, float size);

// n baselines from the lines' baselines: the first n when there are enough;
// otherwise the extra ones go, one at a time, into the widest gap between
// neighbouring lines (the later gap on a tie), spread evenly within it. A
// single line cannot be spread: it gives its one baseline only, so a caller
// that asked for more gets fewer than n and must not place the extra lines.
std::vector<float> distribute_line_baselines(std::span<const geometry::RewriteLine> lines, std::size_t n);

// The lines a translation may be set on, top line first: the lines without
// the rows that are no text line of their own. A row of formula pieces
// (is_marker_or_math_glyph_group: a radical sign's row) over the first
// text line or under the last, less than a size from it, goes; of rows closer
// than 0.75 x size to each other (an index row that did not fold into its
// line) only the one with the most glyphs stays (the first on a tie); a
// short row (12 glyphs at most) below 0.75 of the size of the line above it
// and less than that size under it goes too. A translated line set on such
// a row would overprint the lines on either side of it.
std::vector<geometry::RewriteLine> lines_to_set_text_on(std::span<const geometry::RewriteLine> lines);

// The baselines of n output lines at a font size, chosen over
// `lines_to_set_text_on` (over all the lines when that leaves one and n is
// more): `distribute_line_baselines`, unless extra lines
// would then stand closer than 1.05 x size to a neighbour (a line split in
// two 13 pt apart at size 10 overprints): then all n lines are spread evenly
// from the first of those baselines to the last.
std::vector<float> spread_line_baselines(std::span<const geometry::RewriteLine> lines, std::size_t n, float font_size);

}  // namespace zvk::rewrite
