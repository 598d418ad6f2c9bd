// Short translated texts beside code lines (a comment, a result): found to
// the right of a code line box, kept out of respacing, and at the end of a
// page put back on their line wherever the line moved.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "rewrite/placement/structure_group.h"

namespace zvk::rewrite {

// For each id in order, the glyph the index names, when its trimmed text is
// not empty.
std::vector<const Glyph*> nonblank_glyphs_for_ids(const ExtractedDocument& document, const geometry::GlyphIdIndex& index,
                                                  std::span<const std::uint32_t> ids);

// Where a short text stands: the mean baseline and the smallest x of its
// non-blank glyphs. None when it is no short text beside code: no non-blank
// glyph, a glyph in a monospace font (the text is code itself), more than 48
// characters or more than 6 words once joined and trimmed.
struct ShortTextPlace {
    float mean_baseline = 0;
    float left = 0;
};
std::optional<ShortTextPlace> short_text_place(std::span<const std::uint32_t> ids, const ExtractedDocument& document,
                                               const geometry::GlyphIdIndex& index);

// The first box whose line the text stands on (mean baseline within 1.2 of
// the box's) and to whose right it starts (more than 0.3 × the box's size past
// its right end).
std::optional<std::size_t> first_box_left_of(const ShortTextPlace& place, std::span<const CodeLineBox> boxes);

// The first box whose line the text of `ids` stands on (mean baseline within
// 1.2 of the box's) and to whose right it starts (more than 0.3 × the box's
// size past its right end): only for a short text (at most 48 characters and
// 6 words) with no glyph in a monospace font, which would be code itself.
std::optional<std::size_t> find_box_left_of_short_text(std::span<const std::uint32_t> ids,
                                                       std::span<const CodeLineBox> boxes,
                                                       const ExtractedDocument& document,
                                                       const geometry::GlyphIdIndex& index);

// Puts every run of the page that stands beside a moved code line box back on
// that line: at its source glyphs' left x, on the box's baseline plus the
// move, at the source size when the typeset size differs by more than 2%
// (advances and spacing scaled alike). A label set in several runs (one
// source, several lines) keeps its shape: every run moves by the x and
// baseline change and the size ratio of its first run.
void relocate_code_side_labels(const StructureContext& context);

}  // namespace zvk::rewrite
