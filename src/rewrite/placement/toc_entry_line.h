// A numbered contents line ("2.1 Setup ...... 5") set again: the section
// number stays at its own x and the translated title starts where the source
// title did, one size for both, on the line's baseline. Also the small
// tests the fitting engine shares with it: whether a line carries a dot
// leader or a kept page number, whether it reads as a contents entry, and
// whether the output font can draw a text.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "layout/size_ladder.h"
#include "geometry/rewrite_lines.h"
#include "rewrite/placement/page_context.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// Two runs, the number then the title, or none when the line is no numbered
// contents entry or the translation does not fit it. Reads only the line's
// page of the context.
std::optional<std::vector<TextRun>> layout_toc_entry_line(std::span<const Glyph* const> segment_glyphs,
                                                          const geometry::RewriteLine& line, std::string_view text,
                                                          float skew, const SubsetFont& font, PageContext& context,
                                                          std::string_view font_resource,
                                                          const CjkSizeLadder& ladder);

// A glyph of the line's page, with its origin y within 0.55 × the line's
// representative size (at least 1) of the line's baseline, is a dot leader
// or a page number kept as a contents glyph. False for a line without glyphs.
bool line_has_toc_marker(PageContext& context, const geometry::RewriteLine& line);

// The line reads as a contents entry on the same baseline band: a page
// number kept as a contents glyph stands there, or a dot leader of at least
// four dots in a row (glyphs that are only dots, taken left to right, no
// other visible glyph between them). A sentence's full stop, an ellipsis
// or the dots of "e.g." lead to no page number.
bool line_shows_contents_entry(PageContext& context, const geometry::RewriteLine& line);

// Every character that is not White_Space is in the font's map: white space
// passes even where the font lacks it, so an empty or blank text is covered.
bool font_covers_text(std::string_view text, const SubsetFont& font);

}  // namespace zvk::rewrite
