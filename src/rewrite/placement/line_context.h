// Questions about one source line and the text and drawings around it on its
// page: does it belong to a right-aligned block, does its paragraph reach
// further right, does it start at its column's left edge, does it hold a
// column gap, and does a tall narrow drawing stand to the right of the text.
// The page forms read a PageContext; the forms over the whole glyph list
// build the page's boxes on every call and give the same answers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "content/records.h"
#include "geometry/rewrite_lines.h"
#include "rewrite/placement/page_context.h"

namespace zvk::rewrite {

// The line's x1 when at least three boxes of its page (the line's own
// included) end within 2.5 of it, are at least 0.8 size wide and hold text,
// their left edges spread over more than 4 × s, and at most half of them
// start within 3 of the leftmost; else none.
std::optional<float> right_aligned_block_edge(std::span<const GlyphLineBox> page_boxes, const geometry::RewriteLine& line);
std::optional<float> right_aligned_block_edge(PageContext& context, const geometry::RewriteLine& line);
std::optional<float> right_aligned_block_edge(std::span<const Glyph> glyphs, const geometry::RewriteLine& line);

// The right edge a block's source lines were set flush right at, for text
// of size `size`. One line: it does not start at its column's left edge nor
// stand in a flush-left stack (line_flush_left_in_stack), and
// right_aligned_block_edge gives its x1. Two lines or more: all end within
// 2 of the rightmost, their left edges spread over more than 8 (3 from size
// 16 on). Below size 14 the first line must also stand in a block of the
// page whose lines end at its right edge while no left edge is shared by
// more than a third of them: small running text shares its right edge when
// justified too (a justified column, or a list wrapped flush left beside
// one, has an edge most of its lines start at).
std::optional<float> flush_right_lines_edge(PageContext& context, std::span<const geometry::RewriteLine> lines,
                                            float size);

// The line's x1 when the line stands alone flush right: at least two other
// boxes of its page with text, each at least 0.8 × its size wide and on
// another baseline, end within max(2.5, 0.5 × s) of it; its left edge lies
// more than 4 × s right of the least left edge of those boxes (the column
// whose right edge it keeps, a running head over a justified page). Where
// its page shows no such edge, a line with text on the page two before or
// after (then one before or after) on its baseline (within 0.5 × s) and
// ending as near it, that has one there, gives it. No other text ends on
// its baseline within 3 × s before it (a run-in label, a formula before the
// rest of a line), none starts on it within 3 × s after it (the paragraph a
// run-in label runs into), and no line next to it in its block starts where it
// starts (a cell of a flush-left column, an item of a flush-left stack).
std::optional<float> single_line_flush_right_edge(PageContext& context, std::span<const Glyph* const> segment,
                                                  const geometry::RewriteLine& line);

// The right edge of the run of at least three stacked boxes (same left edge
// within 1.5, same size within 20 %, at most 16 × s wide, baselines stepping
// down by at most 1.8 × s) around the line, when it lies more than 0.4 × s
// right of the line's x1.
std::optional<float> paragraph_extends_right_of_line(std::span<const GlyphLineBox> page_boxes,
                                                     const geometry::RewriteLine& line);

// The right edge of the text a one-line heading opens, or of the list a
// one-line item leads: the widest of the
// boxes starting at the line's left edge (within 1.5) whose baselines lie
// below it within 3 × s, kept a size short of any box further right on the
// heading's own line; when it lies more than 0.4 × s right of the line's x1.
std::optional<float> heading_line_column_right(std::span<const GlyphLineBox> page_boxes,
                                               const geometry::RewriteLine& line);
std::optional<float> paragraph_extends_right_of_line(PageContext& context, const geometry::RewriteLine& line);
std::optional<float> paragraph_extends_right_of_line(std::span<const Glyph> glyphs, const geometry::RewriteLine& line);

// The line starts within 3 of the least left edge of the page's wide boxes
// (at least 12 × s) that do not end where the line ends.
bool line_starts_at_column_left_edge(std::span<const GlyphLineBox> page_boxes, const geometry::RewriteLine& line);
bool line_starts_at_column_left_edge(PageContext& context, const geometry::RewriteLine& line);
bool line_starts_at_column_left_edge(std::span<const Glyph> glyphs, const geometry::RewriteLine& line);

// The line stands centred in its column: the nearest wide boxes (at least
// 12 × s) above and below it that reach more than s past both its ends give
// the column's edges, and the line's centre lies within max(0.5 × s, 1.5) of
// the middle between them. A heading centred over one column of a two-column
// page is as centred as one over the whole page.
bool line_centred_in_column(std::span<const GlyphLineBox> page_boxes, const geometry::RewriteLine& line);
bool line_centred_in_column(PageContext& context, const geometry::RewriteLine& line);

// The line (at least 12 × s wide) fills its column: the nearest wide boxes
// (at least 12 × s) above and below it, within 4 × s, that hold its middle
// part (all but a size at each end) start and end within s of its own ends;
// at least one is there. Such a line reads as flush left and as centred alike.
bool line_fills_column(std::span<const GlyphLineBox> page_boxes, const geometry::RewriteLine& line);
bool line_fills_column(PageContext& context, const geometry::RewriteLine& line);

// The line opens a paragraph with a first-line indent: the nearest line
// below it (within 1.8 × s, overlapping it, at least 12 × s wide) ends
// where it ends, within max(0.5 × s, 1.5), and starts left of it by more
// than half a size and at most 4 × s. Near the page's middle such a line
// may look centred; it is not.
bool line_opens_indented_paragraph(std::span<const GlyphLineBox> page_boxes, const geometry::RewriteLine& line);
bool line_opens_indented_paragraph(PageContext& context, const geometry::RewriteLine& line);

// The line is one of a stack of centred lines of other widths (an author's
// name, address and affiliation): the nearest box above and the nearest
// below it, each within 1.8 × s and overlapping it, that are there share its
// centre within max(0.2 × s, 1) but start more than max(0.1 × s, 1) apart
// from it; at least one is there.
bool line_centred_in_stack(std::span<const GlyphLineBox> page_boxes, const geometry::RewriteLine& line);
bool line_centred_in_stack(PageContext& context, const geometry::RewriteLine& line);

// The line is one of a stack of lines set flush left (an affiliation among
// others, each its own segment): the nearest box above or the nearest below
// it, within 1.8 × s and overlapping it, starts within max(0.1 × s, 1) of
// it and ends more than max(0.5 × s, 1.5) from it. Such a line may stand
// around the page's middle; it is not centred.
bool line_flush_left_in_stack(std::span<const GlyphLineBox> page_boxes, const geometry::RewriteLine& line);
bool line_flush_left_in_stack(PageContext& context, const geometry::RewriteLine& line);

// The line (four glyphs or more) holds a gap between neighbours in x wider
// than min(max(1.25 × s, 3.5 × median gap), max(2 × s, 24)) that is not a
// short page number's gap, a caption label's gap, a gap with one of the
// segment's glyphs (`around`) standing in it on a nearby baseline, or a gap
// with one of `symbols` (the page's symbols without text outside the
// segment) standing in it on the line's baseline or a nearby one.
bool find_column_gap(std::span<const Glyph* const> line_glyphs, std::span<const Glyph* const> around, float size,
                     std::span<const Glyph* const> symbols = {});

// Where other text on the line's baseline (within 0.5 × s) begins right of
// the line: the least box left of the page's glyphs with visible text that
// are not among `segment` and start at or right of the line's x1 (less 0.5)
// and left of `right`; none when there is no such glyph. A paragraph's last
// line can share its baseline with the start of the next block (a sentence
// cut at a wide justified space, a heading run in after the paragraph).
std::optional<float> find_text_after_line(PageContext& context, std::uint32_t page,
                                          std::span<const Glyph* const> segment, const geometry::RewriteLine& line,
                                          float size, float right);

// Other text on the line's baseline (within 0.5 × s) before the line: a glyph
// of the page with visible text, not among `segment`, whose box lies between
// `left` and the line's x0 (both less 0.5). A paragraph's first line can
// share its baseline with the end of the block before it.
bool has_text_before_line(PageContext& context, std::uint32_t page, std::span<const Glyph* const> segment,
                          const geometry::RewriteLine& line, float size, float left);
// As has_text_before_line, and a glyph drawn without text counts too (a
// formula in a font that maps none of its signs): a translation set over it
// would cover its ink all the same.
bool has_ink_before_line(PageContext& context, std::uint32_t page, std::span<const Glyph* const> segment,
                         const geometry::RewriteLine& line, float size, float left);

// The least left x of the page's path regions right of 0.55 of the media box
// (from its left edge; 330 without a page record), 40 to 140 wide, at least
// 100 and 1.2 × their width tall, reaching from 2.2 × s below the baseline to
// s above it; none when no region qualifies.
std::optional<float> find_side_figure_left_edge(const ExtractedDocument& document, std::uint32_t page,
                                                float baseline, float size);
std::optional<float> find_side_figure_left_edge(const PageContext& context, std::uint32_t page, float baseline,
                                                float size);

// The distinct page indices of the glyphs, ascending.
std::vector<std::uint32_t> collect_distinct_page_indices(std::span<const Glyph* const> glyphs);

}  // namespace zvk::rewrite
