// After a segment's translation is placed, its source glyphs that no placed
// text covers would vanish from the page with the rest of the source: this
// pass draws them again in the output font, chunk by chunk, in place.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// Cuts the glyphs into chunks (neighbours on one baseline and page, at most
// 24 apart, in position order) and appends one run for each chunk that lies
// clear of every run of its page, the appended ones included: a chunk at most
// 24 wide with its own characters (or the font's substitutes for them); a
// wider one is words the translation carries and is not drawn. Chunks made
// only of excluded or formula glyphs, chunks without drawable text and chunks
// whose place or size is not a finite number are left alone. A chunk of
// note markers (small letters, digits or note symbols raised over a line
// they touch) goes with that line: it is left alone when the line's glyphs
// are all excluded, or when runs cover the line and their text holds the
// marker's characters, each such character claimed once. The markers of a
// covered line that the runs' text does not hold are drawn small and raised
// after the end of the placed line over it, in source order, where that
// stays within the source line's right end and off the runs of other lines;
// otherwise in place like any chunk. Runs already in the list are never
// changed.
void redraw_uncovered_glyph_chunks(std::vector<TextRun>& runs, std::span<const Glyph* const> glyphs,
                                   const SubsetFont& font, std::string_view font_resource, float skew,
                                   const Color& fill_color, std::span<const std::uint32_t> source_glyph_ids,
                                   std::span<const std::uint32_t> excluded_glyph_ids);

}  // namespace zvk::rewrite
