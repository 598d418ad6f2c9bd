// Where the items of a list start and end inside a block of lines: the label
// that opens an item ("•", "1)", "2.", "(3)", "(ii)", "(b)") and the left
// edge of the item's text after it, where the wrapped lines of a hanging
// item start.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "segment/text_line.h"

namespace zvk {

// The number of characters (Unicode scalar values) of the item label that
// opens the text, after leading white space: a bullet mark; one or two
// digits closed by ')' or '.'; one or two digits, one lower-case letter or a
// lower-case Roman numeral in parentheses. White space and a letter (or an
// opening quote and a letter) follow the label. None for other texts: a bare
// number ("3 weeks"), a section number ("1.2 Data"), an equation number
// ("(3)" alone).
std::optional<std::size_t> item_label_length(std::string_view text);

// What a list item's label may hold in parentheses: one or two digits, one
// lower-case letter, or a lower-case Roman numeral of i, v and x ("3", "12",
// "b", "iv").
bool is_parenthesised_item_label(std::string_view core);

// The text opens an item's text: a letter, or an opening quote and a letter
// (an item that quotes its example: (i) “Pickerington, Ohio”).
bool opens_item_text(std::string_view text);

// The origin x of the first glyph after the item label that opens the line;
// none for a line that opens with no label or holds nothing after it.
std::optional<float> item_text_left(const TextLine& line);

// `line` does not go on with `paragraph` (the lines so far of one paragraph,
// in reading order, same group): it opens the next item at the label indent
// of the item that opens the paragraph, or a label set left of every line of
// the paragraph but its first; or it is the first line after a hanging item
// (every line but the item's first at the item's text), back left of the
// item's text. `column_right`: where the widest line of the column ends, 0
// where the caller has none; a one-line item must end short of it, since a
// full line that opens with "(i)" may be a paragraph that runs on into an
// "(ii)" at the start of its next line.
bool breaks_list_paragraph(std::span<const TextLine> paragraph, const TextLine& line, float column_right);

}  // namespace zvk
