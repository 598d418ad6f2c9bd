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

#include "content/records.h"
#include "segment/text_line.h"

namespace zvk {

// For each of one page's regions, whether it is a tick box or drawn inside
// one (its tick, its inner frame). `page_lines` indexes the page's lines in
// `lines`.
std::vector<char> tick_box_regions(std::span<const Region* const> regions, const std::vector<TextLine>& lines,
                                   std::span<const std::size_t> page_lines);

}  // namespace zvk
