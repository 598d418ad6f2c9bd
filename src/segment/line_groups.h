// The last preparation before paragraphs: skipped glyphs leave the lines, and
// the lines gather in groups (columns, continued hyphenations, centred
// author blocks, titles) that paragraphs are assembled within.
#pragma once

#include <vector>

#include "segment/segmentation.h"
#include "segment/text_line.h"

namespace zvk {

// The line step: how far the baseline of a line stands below that of the
// line before it in running text, in multiples of the pair's glyph size.
// Grouping lines and bridging a gap that cut a line in two both look for the
// next line of a paragraph by it.
namespace line_groups_thresholds {
// One line below another stands from this many sizes...
constexpr float kMinLineStepOverSize = 0.7f;
// ...to this many sizes under it.
constexpr float kMaxLineStepOverSize = 1.6f;
}  // namespace line_groups_thresholds

// Takes every skipped glyph out of the lines: a line left empty goes, the
// others get their text and, while a glyph that is not white space remains,
// their extents anew. Font name, page and flags stay.
void prune_skipped_glyphs(std::vector<TextLine>& lines, const std::vector<SkippedGlyph>& skipped);

// Puts each line, in line order, at the end of the first group whose last line
// it continues after a hyphen, forms a centred pair with, shares the column of
// (nearest median left edge on its page), sits just below, or is a large
// right-aligned title with; otherwise it opens a group.
std::vector<LineGroup> group_lines(std::vector<TextLine> lines);

}  // namespace zvk
