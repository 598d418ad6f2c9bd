// Setting a translated paragraph that runs over a page break back into its
// own lines: each page's share of the source lines becomes one line slot, one
// size is searched at which the whole translation flows through the slots in
// page order, and every output line stands on a source baseline of its page.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "layout/measure.h"
#include "layout/size_ladder.h"
#include "geometry/rewrite_lines.h"
#include "rewrite/placement/larger_fits.h"
#include "rewrite/placement/page_context.h"
#include "rewrite/placement/tall_slot_lines.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// The lines of one page cut into columns, left to right: a column ends where
// every line so far ends (its box, or its advances when the box is too
// narrow to believe) left of the next line's start. Each column keeps its
// lines in their order. One column when nothing separates them, or when
// the only line of the last column is the topmost one and stands less than
// three sizes over the others (a first line set after a label, over the
// short lines it goes on in): the text climbs into a next column.
std::vector<std::vector<geometry::RewriteLine>> split_lines_into_columns(std::vector<geometry::RewriteLine> lines, float size);

// A segment's glyphs cut into the runs it is set in: page by page (in the
// order pages first appear), each page's glyphs in segment order, cut where
// the text goes on in the next column of the page, that is at a glyph whose
// baseline stands more than three sizes above the baseline of the glyph
// before it and whose box starts right of every box of the run so far that
// is not blank (White_Space only). A paragraph continued in the
// next column shares its baselines with the column beside it, so its lines
// are grouped run by run, never across the gutter.
std::vector<std::vector<const Glyph*>> split_segment_into_column_runs(std::span<const Glyph* const> glyphs);

// The runs of a segment whose glyphs lie on two or more pages or in two or
// more columns of a page, or none when the translation cannot be set in the
// source's lines (a column gap in a line, fewer than two blocks with lines, no size that lets it flow, a line
// off its page, a number that is not finite), so that the segment keeps its
// source text. `symbols` are the page's symbols without text outside the
// segment: one standing in a gap of a line makes it no column gap. Reads
// only y0 and y1 of the pages' media boxes. With
// `interlinear` (overlay output, where the source stays drawn) each line goes
// in the gap above one source line of its block instead of on it. With
// `context` (its page's other text), a first line that starts right of its
// block after other text on that line (the end of the block before it)
// starts where the source's did instead of taking the first-line indent
// over that text, and a paragraph that would go below 0.8 of its source
// size runs on under each of its parts, at the part's pitch, where the page
// has room there (room_below_block): a part ending its column above free
// room takes it as the last part does. Set on the source lines, a note mark,
// URL or number stays on the part its source stood on, and none is parted
// between two parts (part_break_rules), as far as the translation's order
// lets every part keep text of its own. `marker_flags`, one per character of
// the text, are the note markers the caller found (mark_source_note_markers); without them
// they are found in the text here. Between the lines the least readable size
// follows the document's body size (`context`; without one, the segment's);
// when no readable size lets the text flow, `*no_room_between_lines`, when
// given, is set. Set on its source lines, a block's line next to a slot of
// `slot_extents` that passes the text's height moves down for it with the
// lines after it (open_lines_for_tall_slots) where the block's source lines
// leave that room. Running on under a part is a larger fit: it is tried
// only while `larger` (none counts as allowed) allows it, and a part that
// takes it sets `larger->taken`.
std::optional<std::vector<TextRun>> typeset_segment_lines(std::span<const Glyph* const> glyphs, std::string_view text,
                                                          const SubsetFont& font, float skew,
                                                          std::span<const PageInfo> pages,
                                                          std::string_view font_resource, const CjkSizeLadder& ladder,
                                                          const DigitPairWidthMap& digit_widths,
                                                          bool interlinear = false,
                                                          std::span<const Glyph* const> symbols = {},
                                                          PageContext* context = nullptr,
                                                          std::span<const std::uint8_t> marker_flags = {},
                                                          bool* no_room_between_lines = nullptr,
                                                          const SlotExtents& slot_extents = {},
                                                          LargerFitChoice* larger = nullptr);

}  // namespace zvk::rewrite
