// Running heads and feet: the lines a journal prints at the top or the foot
// of every page ("Agyeman-Duah et al. BMC Health Services Research 2014,
// 14:1  Page 7 of 10"). They are the page's furniture, never part of a
// figure, a table or a bibliography that happens to stand next to them, so
// each page treats them alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "segment/segmentation.h"
#include "segment/text_line.h"

namespace zvk {

// Running lines stand within this distance of their page's top or bottom line.
inline constexpr float kRunningLineBand = 30.0f;

// A line of text where it stands: its page and baseline.
struct EdgeLine {
    std::uint32_t page = 0;
    float y = 0.0f;
    std::string_view text;
};

// The text a running line is known by on every page: ASCII lower case,
// white space collapsed to single spaces, no ASCII digits (its page number,
// volume and pages).
std::string running_line_key(std::string_view text);

// Pages a running line's key stands on: a running line stands on most
// pages, while two pages may well start or end alike otherwise (two tables
// at the tops of their pages under the same row of column names, a list run
// on over a page break with the same entries cited twice).
inline constexpr std::size_t kRunningPages = 3;

// Per line: it stands within kRunningLineBand of its page's top line (a
// head) or of its bottom line (a foot), and lines with the same key (of at
// least 4 characters, a letter among them) stand in the same band of `head_pages` pages or more
// for a head, `foot_pages` for a foot. A line whose baseline is unknown
// counts as a head when its key is one.
std::vector<char> find_running_lines(std::span<const EdgeLine> lines, std::size_t head_pages = kRunningPages,
                                     std::size_t foot_pages = kRunningPages);

// The lines of running heads and feet among `lines` lose their "figure"
// and "table" records: an area grown from a caption, or a drawing, at the
// top or the foot of a page reaches them on one page and not on the next.
void protect_running_lines(const std::vector<TextLine>& lines, std::vector<SkippedGlyph>& skipped);

}  // namespace zvk
