// The author block of a title page: the names, affiliations and places set
// in columns over or under a line of mail addresses. Its short lines look
// like the labels of a figure drawn beside the block; they are the page's
// own text.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "segment/text_line.h"

namespace zvk {

// For each of a page's lines (`page_lines`, indices into `lines`), whether
// it belongs to the page's author block: a column of short lines, each at
// most 1.5 sizes from the next and of a like size, that holds a line of mail
// addresses; and the columns of the lines that stand on a row with such a
// column's lines (a column whose author gave no address). Long lines and
// heading-sized lines (a title, a paragraph) end a column. All false on a
// page without a line of mail addresses.
std::vector<char> author_block_lines(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines);

}  // namespace zvk
