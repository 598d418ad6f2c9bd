// Tick boxes of a form: a small square drawn right before a line of words,
// as tall as the line's letters, is the box a reader ticks to choose that
// line (an option, a yes or a no), or a list's mark drawn as a shape (a
// slide's numbered ball), not a piece of a drawing. Printed forms draw
// these on the page itself, often under the fields of an interactive form;
// stacked in a column between the form's rules they would otherwise join
// the rules into one figure and keep every option untranslated.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/geometry.h"
#include "content/records.h"
#include "segment/text_line.h"

namespace zvk {

// Whether a drawn box has a tick box's shape and place beside the letters
// of a line of `size` set on `baseline`: square, its side from the height
// of the line's small letters to a little over its size, its middle beside
// the letters rather than above or below the line. A box opening a line of
// options and one standing inside a form's row (see cell_edges.h) are the
// same box.
bool tick_box_beside_letters(const Box& box, float size, float baseline);

// For each of one page's regions, whether it is a tick box or drawn inside
// one (its tick, its inner frame). `page_lines` indexes the page's lines in
// `lines`.
std::vector<char> tick_box_regions(std::span<const Region* const> regions, const std::vector<TextLine>& lines,
                                   std::span<const std::size_t> page_lines);

}  // namespace zvk
