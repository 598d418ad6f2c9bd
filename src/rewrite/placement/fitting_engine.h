// The fitting engine: one translated segment put in the place of its source
// glyphs with one output font. It prepares the text (substitutes, note
// markers, CJK-Latin spacing, formula slots), reads the source lines and the
// page around them, picks the layout case (paragraph over pages, contents
// line, label-and-value line, list item, run-in or callout label, plain
// block), fits a size, sets the baselines and assembles the runs. Every way
// of not fitting is an empty result; the caller keeps the source.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "layout/size_ladder.h"
#include "rewrite/placement/page_context.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// The runs that draw `text` where `glyphs` (one segment, in segment order)
// stand, or none. Reads only the segment's page through `context`. In
// overlay mode the translation goes between the source lines, which stay
// drawn; when the gaps between them cannot take the translation at a
// readable size (interlinear_sizes) the result is none and
// `*no_room_between_lines`, when given, is set. A result whose runs hold a
// non-finite x, baseline, size, advance or gap adjustment is never returned.
std::optional<std::vector<TextRun>> fit_translated_segment(std::span<const Glyph* const> glyphs,
                                                           std::string_view text, const SubsetFont& font,
                                                           float skew, PageContext& context, bool overlay,
                                                           std::string_view font_resource,
                                                           const CjkSizeLadder& ladder,
                                                           bool* no_room_between_lines = nullptr);

}  // namespace zvk::rewrite
