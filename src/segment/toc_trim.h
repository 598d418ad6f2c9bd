// Tables of contents: the dot leaders and page numbers of contents entries
// stay as they are while their titles are translated. The pass takes them out
// of their lines as "toc" skips and rebuilds each line it trims, flagged so
// that the area and continuation passes leave the titles alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "segment/segmentation.h"
#include "segment/text_line.h"

namespace zvk {

// A group of neighbouring glyphs of one line: their ids, their texts joined
// without separator, the smallest outer left `a` and the largest outer right
// `b`.
struct TocItem {
    std::vector<std::uint32_t> ids;
    std::string text;
    float a = 0.0f;
    float b = 0.0f;
    bool raised = false;  // every glyph a note marker: small and raised over the line
};

// More than 3 leader characters ('.', U+00B7, U+2022, U+2024, U+2026,
// U+2027, U+22C5) and nothing but leader characters and White_Space.
bool has_dot_leaders(std::string_view text);
// The number of leader characters when the text is made only of them, 0
// when it holds anything else (white space too).
std::size_t leader_only_count(std::string_view text);

// A leader item joins the leader item before it when it starts less than 14
// units after that one ends: a leader run that the item gaps broke in two is
// one leader again.
std::vector<TocItem> join_leader_items(std::vector<TocItem> items);

// The trimmed text is 1 to 3 ASCII digits, or a Roman numeral of at least two
// characters ("iv", not "v": a lone letter is more often a word).
bool is_page_number_like(std::string_view text);

// Line by line, records the leaders and page numbers of contents entries as
// "toc" skips (appended to `skipped` as each line is done) and rebuilds the
// line from its remaining glyphs in left-edge order with toc_trimmed set; a
// line with nothing left goes. A number whose glyphs are all set small and
// raised over the line (note markers: at most 0.85 of its size, 0.12 to 0.9
// of it higher) is never taken as an entry's page number.
void trim_table_of_contents(std::vector<TextLine>& lines, std::vector<SkippedGlyph>& skipped);

}  // namespace zvk
