// The geometric steps of the fitting engine that need nothing but the source
// lines and a few numbers: the page box, the big decorative quotes taken out
// of the lines, the body size, the line spans, the overlay baselines, the page
// limits, and the note-marker flags kept in step with a shortened text.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "layout/slots.h"
#include "geometry/rewrite_lines.h"
#include "rewrite/placement/page_context.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

struct FittingPage {
    std::array<float, 4> box{0, 0, 612, 792};  // x0 y0 x1 y1 of the media box
    bool known = false;                         // a page record was found
};

// The media box of the first page record with that index, else 0 0 612 792.
FittingPage fitting_page_box(const PageContext& context, std::uint32_t page);

struct QuotelessLines {
    std::vector<geometry::RewriteLine> lines;        // re-measured, lines left empty dropped
    std::vector<const Glyph*> big_quotes;  // in line order, then glyph order
};

// Quote glyphs of at least 14 points and 1.7 × the lines' upper-median size
// are taken out of their lines; every line is then measured again from the
// glyphs it keeps (edges of the visible glyphs, upper-median baseline). With
// no size of at least 1 the lines stay as they are.
QuotelessLines take_out_big_quotes(std::vector<geometry::RewriteLine> lines);

// The segment's body size, at least 1: the upper median of all sizes, or on a
// single line the larger of two size groups when it is a minority 18 % to
// 35 % above the other (a run of larger words in a line of body text).
float segment_body_size(std::span<const geometry::RewriteLine> lines);

struct LineSpans {
    std::vector<LineArea> spans;  // one per line
    float left = 0;               // the least start
    float right = 0;              // the greatest end
};

// Each line's extent along x; a line narrower than a quarter of the size
// takes the sum of its advances, or half a size per glyph (at least one size).
LineSpans measure_line_spans(std::span<const geometry::RewriteLine> lines, float size);

// Two of the lines share no stretch of x: the segment runs on in another
// column. Lines laid out over the block's whole width would then cross the
// gutter and overprint the other column's text.
bool spans_stand_in_separate_columns(std::span<const LineArea> spans);

// n baselines starting 1.2 × F above B0 (below it when the first line would
// reach above the page top), one pitch apart.
std::vector<float> overlay_baselines(float first_source_baseline, float font_size, float pitch, std::size_t n,
                                     float page_top);

// The first baseline is at most the page top, no baseline lies below the page
// bottom less 0.5, and all of them are finite.
bool baselines_within_page(std::span<const float> baselines, float first, float page_bottom, float page_top);

// The flags of the characters of `text` that remain in `kept`, a tail of
// `text` (a trimmed start, a stripped label); all zero when `kept` is not one.
std::vector<std::uint8_t> flags_of_tail(std::string_view text, std::span<const std::uint8_t> flags,
                                        std::string_view kept);

// The flags of a text after its formula placeholders became slots: each slot
// gets 0, every other character keeps its own flag.
std::vector<std::uint8_t> flags_after_slots(std::string_view text, std::span<const std::uint8_t> flags,
                                            std::string_view slotted);

}  // namespace zvk::rewrite
