// Tables found from their geometry alone: rows of a page that each hold
// several numbers standing apart as cells, whose columns line up from row to
// row. Captions find most tables; one without a caption, or with one the
// caption rules do not read, would otherwise be read as prose: its labels
// translated and joined, its numbers redrawn in the flow of a translation.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "segment/segmentation.h"
#include "segment/text_line.h"

namespace zvk {

// A piece of a line that stands apart from its neighbours on the baseline
// (a gap of at least 0.6 × size on each side), with its extent and whether
// it reads as a number.
struct GridCell {
    float x0 = 0.0f;
    float x1 = 0.0f;
    // Digits with signs, separators, a percent or a currency sign around
    // them ("0.90", "-1.42", "12,345", "24.91²", "(3.2)").
    bool number = false;
    // Stands where a number would: a dash or an abbreviation of a missing
    // value ("-", "na", "n.s."). Counts as a cell of a column, never as one
    // of the numbers a row needs.
    bool placeholder = false;
    // More letters than a label holds: running text between the numbers.
    bool prose = false;
};

// The cell text reads as a number (see GridCell::number).
bool is_number_cell_text(std::string_view text);
// The cell text stands for a missing value (see GridCell::placeholder).
bool is_placeholder_cell_text(std::string_view text);

// The cells of a line, left to right.
std::vector<GridCell> line_cells(const TextLine& line);

// Runs only with skip_tables. On each page, rows (lines on one baseline) with
// at least two number cells and no running text between them, whose number
// and placeholder cells line up with those of the row before (at least two
// and half of the fewer), at most 3.5 line sizes apart, form a table once
// three rows are linked so. Its glyphs become "table" skips: every line of
// its rows (the labels beside the numbers too), the lines between them
// within its extent, column heads just above it (rows of two or more cells
// within its extent) and the note lines just under it, set no larger than
// the table and smaller than the page's running text, up to a note that
// opens with its own raised mark and says a sentence (note_lines): such
// notes are prose, and their lines give a row no cells. A caption's lines
// (a caption number other than 0 in `caption_lines`) stay translated, and
// glyphs another pass recorded are left to it.
void number_grids(std::vector<TextLine>& lines, bool skip_tables, std::span<const std::uint32_t> caption_lines,
                  std::vector<SkippedGlyph>& skipped);

}  // namespace zvk
