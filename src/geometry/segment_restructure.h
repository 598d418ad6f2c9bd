// Segments around display formulas, repaired once before translation:
// segmentation may split the sentence around a fraction or a stacked
// expression into pieces and leave the formula's small glyphs in tiny
// segments or in none. Each formula is gathered with the segments of its own
// line (those that hold its glyphs, and those with text on its baseline
// beside it), the loose glyphs and the tiny fragments of that line into one
// segment whose text holds the formula as a placeholder; then every segment
// gets placeholders for its inline formulas. The segments above and below a
// formula on a line of its own are paragraphs of their own: they stay apart
// and are set each in its own place. No text is lost, doubled or reordered
// on the way.
#pragma once

#include <span>
#include <vector>

#include "content/records.h"
#include "segment/segmentation.h"

namespace zvk::geometry {

// The segments to translate. A merged segment keeps the id and page of its
// lowest-indexed member and lists its glyph ids ascending; the ids of the
// segments it absorbed are gone. Without any display formula that a segment
// touches, the list comes back exactly as it came.
std::vector<Segment> restructure_segments_for_translation(std::vector<Segment> segments,
                                                          std::span<const Glyph> glyphs);

// The glyphs that stand on the page of the first one, in their order: a
// paragraph continued on the next page is measured on its first page only.
std::vector<const Glyph*> glyphs_on_first_page(std::span<const Glyph* const> glyphs);

}  // namespace zvk::geometry
