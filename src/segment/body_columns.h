// The document's running text set in columns: the lines that say sentences
// in the body's face and size, several stacked in a column, with another such
// column beside them across a gutter. That is the page's body wherever it
// stands, and no table's rows or notes reach into it, even on a page whose
// tables hold more text than its body and so pass for its running text.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "segment/text_line.h"

namespace zvk {

// The face and size of the document's running text: over the lines of the
// whole document that are long enough to be running text (is_long_text_line),
// the font family (font_family_key) and size (to a tenth of a unit) with the
// most text bytes. An empty family when no line qualifies.
struct BodyStyle {
    std::string family;
    float size = 0.0f;
};
BodyStyle document_body_style(const std::vector<TextLine>& lines);

// Per position in `page_lines` (the indices of one page's lines): the line is
// the body's running text in a column. It is long, in the body's family and
// size (within 5 %), and belongs to a stack of at least three such lines
// (each under the one above it, overlapping it by half the narrower width,
// at most 1.5 sizes apart), most of which read as sentences
// (reads_as_sentence); and another such stack stands beside it, level with
// it and clear of it on one side: a column gutter between them.
std::vector<char> body_column_lines(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines,
                                    const BodyStyle& body);

}  // namespace zvk
