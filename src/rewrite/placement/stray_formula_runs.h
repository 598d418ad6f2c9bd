// Formula pieces a paragraph took in from beside its lines: the line numbers
// of a listing in the gutter next to it, a mark in the margin. Standing past
// the paragraph's right edge on the height of its lines, they read as the
// paragraph going on in the next column, and a paragraph so read is set
// back into its source lines or keeps its English; they are no part of its
// text and stay where they are.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/records.h"

namespace zvk::rewrite {

struct StrayFormulas {
    std::vector<const Glyph*> kept;  // the pieces' glyphs, left where they stand
    std::vector<const Glyph*> rest;  // the paragraph without them, in segment order
    std::string text;                // the translation without their tokens, the others renumbered
};

// The column runs of the segment (split_segment_into_column_runs) after the
// first that are made only of whole formula groups and stand on the page of
// the run before them, each baseline within the height of that run's lines
// (from its lowest baseline to its highest, give or take 0.3 of the text's
// size): no column the paragraph goes on in; and the formula groups of the
// first page whose glyphs all start half a size or more right of every
// glyph with text of that page, within the height of its text lines (two
// baselines or more) as closely. None when there is
// no such piece, when the rest would be set over more breaks, or when the
// rest's formula groups are not the other groups as they were (their tokens
// could not be renumbered). The tokens "⟦n⟧" of
// the pieces' groups leave the text with a space before them; the others
// are numbered as the rest's groups.
std::optional<StrayFormulas> set_apart_stray_formula_runs(std::span<const Glyph* const> glyphs,
                                                          std::string_view text);

}  // namespace zvk::rewrite
