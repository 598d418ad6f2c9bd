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

// A fit's result: the runs, or none when the segment keeps its source, and
// whether a fit tried on the way took room below its source (larger_fits.h;
// a caller that turns the runs down fits again without larger fits).
struct TranslatedFit {
    std::optional<std::vector<TextRun>> runs;
    bool larger_fit = false;
};

// The runs that draw `text` where `glyphs` (one segment, in segment order)
// stand, or none. Reads only the segment's page through `context`. In
// overlay mode the translation goes between the source lines, which stay
// drawn; when the gaps between them cannot take the translation at a
// readable size (interlinear_sizes) the result is none and
// `*no_room_between_lines`, when given, is set. A result whose runs hold a
// non-finite x, baseline, size, advance or gap adjustment is never returned.
// Without `larger_fits_allowed` no fit takes room beyond its source.
//
// The fit goes through stages over one state, each reading what the ones
// before it set: (1) the text prepared (substitutes, note-marker flags);
// (2) the page and source lines read, formula slots put in the text, the
// lines measured; (3) the layout cases tried in order (a paragraph over a
// page or column break, a contents line, a line split by a column gap, which
// keeps its source, label-and-value lines), any of which may end the fit;
// (4) the block's box, its class and labels, the first line's shape (a
// numbered item or heading label, a bullet, a run-in or callout label) and
// indent, centring; (5) the size and lines, between the source lines in
// overlay mode, running on below the source, a heading wrapped, a centred
// box; (6) each line's text and baseline; (7) the runs.
TranslatedFit fit_translated_segment(std::span<const Glyph* const> glyphs, std::string_view text,
                                     const SubsetFont& font, float skew, PageContext& context, bool overlay,
                                     std::string_view font_resource, const CjkSizeLadder& ladder,
                                     bool* no_room_between_lines = nullptr, bool larger_fits_allowed = true);

}  // namespace zvk::rewrite
