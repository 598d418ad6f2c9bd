// Figure and table areas found from their captions: a caption collects its
// continuation lines, and the area it labels grows from it upwards and
// downwards, row by row of nearest lines, until text that belongs to the page
// rather than to the figure or table stops it. The caption stays translated;
// the area's glyphs become "figure" or "table" skips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "segment/segmentation.h"
#include "segment/text_line.h"

namespace zvk {

// The area grown from a caption group (line indices, its first line first)
// on the page whose lines are `page_lines` (indices in line order), from the
// baseline `start` in direction `dir` (+1 up, -1 down). `caption_line` flags
// the lines of every caption group so far (by line index). A table's area
// widens as it grows and takes every cell of the rows it reaches, with the
// lines of its wider range back to the caption (cells set smaller than the
// running text may read like prose or a numbered heading; lines of a text
// column the table does not reach into stay out); a figure's stays within
// the caption's first line. A table's row whose cells ran together into one
// line of small prose counts only when a row of cells side by side follows
// it; a row "label  157" that the contents pass trimmed without leaders is a
// row, not an entry; and a line more than twice the widest step between the
// rows so far away ends the area (a running head over the table). A note
// (note_lines: its own mark raised, then a sentence) is no cell: the area
// passes over the notes between the caption and its first row and ends at
// a note after its rows. The body's running text in its columns
// (`body_column`, by position among the page's lines; body_column_lines)
// ends a table's area wherever it is met.
std::vector<std::size_t> grow_caption_area(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines,
                                           std::span<const std::size_t> group, float start, int dir,
                                           std::string_view body, const std::vector<char>& caption_line,
                                           bool is_table, std::span<const char> body_column);

// Runs only when skip_figures or skip_tables: every caption of an enabled
// kind (in line reading order) gets its larger area, whose lines not yet
// taken become skips of the caption's kind; the records are appended to
// `skipped` when the pass ends. A caption whose larger area another
// caption facing it takes too, while that one has no other side, gets its
// other side instead (a table's caption below it, the next table and its
// caption below). A contents entry by its trailing number alone that a
// table's area takes is a row of the table: it loses its contents flag.
// Returns per line (by index) the number of the caption it belongs to (1,
// 2, ... in the order the captions were found; 0 for none): a caption stays
// translated whatever covers it.
std::vector<std::uint32_t> caption_areas(std::vector<TextLine>& lines, bool skip_figures, bool skip_tables,
                                         std::vector<SkippedGlyph>& skipped);

// A contents line that survived trimming is a title: its glyphs lose every
// "figure" and "table" record; other reasons stay.
void protect_toc_trimmed(const std::vector<TextLine>& lines, std::vector<SkippedGlyph>& skipped);

}  // namespace zvk
