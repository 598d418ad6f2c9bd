// Where a link's text stands in the translated lines of the segment that
// held it: the same characters, else the numbers or the leading name they
// carry, else the same share of the placed text; matched by their rank among
// equal texts of the segment, so a citation that occurs twice finds its own.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

using LinkBox = std::array<float, 4>;

// A text without its white space, and for each character kept its index
// among all characters of the text.
struct CompactText {
    std::u32string text;
    std::vector<std::size_t> positions;
};
CompactText compact_text_with_positions(std::string_view text);

// A run with its text compacted.
struct CompactRun {
    const TextRun* run;
    CompactText compact;
};

// The box over characters p to q (inclusive) of the run's text, with room
// for a link's border (1 wide, drawn inside the box) outside their ink:
// from 0.12 of the size below the baseline less 1 to 0.88 above it plus 1
// (where ideographs end), and from the x where p begins to where q ends,
// 1 further out beside white space or a line's end, 0.5 between two
// characters beyond ASCII (ideographs, whose ink stands back from their
// edges) and not at all beside an ASCII one. For raised note markers, of
// their own size and baseline.
LinkBox run_span_box(const TextRun& run, std::size_t p, std::size_t q);

// The boxes (one per placed line it touches) over the place of a link's
// text in the runs that draw its segment, given in reading order.
// `glyphs` is the document's glyph list (a glyph's id is its index),
// `covered` the ids of the replaced glyphs under the link, sorted. Empty
// when the segment's source text under the link cannot be told.
std::vector<LinkBox> place_link_in_segment(std::span<const CompactRun> segment_runs, std::span<const Glyph> glyphs,
                                           std::span<const std::uint32_t> covered, const std::u32string& link_text);

}  // namespace zvk::rewrite
