// The rows of a form. A form sets each field's label on a row of its own and
// carries the row on to the right: dot leaders, then the field's line number
// ("1a", "12b"), then the field itself. Rows stand one under the other as
// closely as the lines of a paragraph and often in the same face, so read as
// prose a column of labels ran together into one paragraph whose translation
// crossed the rules between the rows. Each row is a paragraph of its own.
#pragma once

#include <string_view>
#include <vector>

#include "segment/text_line.h"

namespace zvk {

// The trimmed text is a form's line number: one or two ASCII digits and one
// lower-case ASCII letter ("1a", "12b").
bool is_line_number_cell(std::string_view text);

// The text is a form's line number, alone or after the leaders that lead to
// it (". . 1f"): a code, which a translation would only replace with words.
bool is_line_number_text(std::string_view text);

// The text runs on into dot leaders at its end ("Add lines 1 through 7 . . .
// . . 8"): more than 3 leader characters in the words that end it, after
// which at most one short word (the line's number) follows.
bool ends_with_leaders(std::string_view text);

// On each page, a line whose row goes on to its right in dot leaders or a
// line number (the nearest line on its baseline, within 0.35 of its size,
// that starts more than 0.3 of its size right of its end is leaders alone,
// a line number, or opens with leaders), or whose own text ends in leaders,
// ends its row: it gets `cell_break_below`. The leader and line-number lines
// themselves stand alone (both flags). A column of notes beside the rows,
// whose baselines come near theirs, goes on as it reads: the row's label
// stands between a note's line and the row's leaders.
void mark_form_rows(std::vector<TextLine>& lines);

}  // namespace zvk
