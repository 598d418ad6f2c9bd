// Notes set in small blocks of their own, under a table or at a column's
// foot: a line that opens with the note's own mark, set small and raised,
// and goes on as a sentence, with the lines that carry that sentence on.
// They are prose to translate wherever they stand: neither the cells of a
// table nor the labels of a figure read so.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "segment/text_line.h"

namespace zvk {

// The text reads as a sentence: at least four lower-case words, and no
// fewer than half of its words. Labels, names and rows of figures do not.
bool reads_as_sentence(std::string_view text);

// The line opens a note: its first glyphs are a raised note mark
// (opening_raised_note_mark) and its words read as a sentence.
bool opens_note(const TextLine& line);

// Per position in `page_lines` (the indices of one page's lines): the line
// opens a note or carries on the sentence of the note line above it (the
// nearest line under that one that overlaps it, joined as a paragraph's
// lines are and opening no note of its own).
std::vector<char> note_lines(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines);

}  // namespace zvk
