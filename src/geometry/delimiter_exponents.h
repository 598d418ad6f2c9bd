// Exponents of big delimiters. A delimiter grown around a fraction maps to no
// text and is too tall to be carried into a segment, so its exponent (the 2
// of (a/b)², the 1/3 of a bracketed quotient) reaches formula gathering
// without its base: TeX raised it with the delimiter to the height of what
// the delimiter encloses, where no glyph of the segment seats it. Sent as
// text, it would come back on the line as a word of the sentence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "content/records.h"
#include "geometry/glyph_runs.h"

namespace zvk::geometry {

// The small glyphs of a segment (with text, at most 0.84 × `size`, at a
// finite place) in clusters that may read as one exponent: by page, then by
// baseline from the top, each cluster the glyphs on one baseline (within
// kSameBaseline of the one before) each within half its size of the one
// before, by box left.
std::vector<std::vector<const Glyph*>> small_glyph_clusters(std::span<const Glyph* const> glyphs, float size);

// Whether a cluster's glyphs are all free, or make up one formula whole: the
// formula `group_of` gives them all, of `group_size[k]` glyphs, none of them
// outside the cluster. That formula, if any, in `own`. A cluster split
// between formulas, or part of a larger one, is neither.
bool free_or_whole_formula(std::span<const Glyph* const> cluster,
                           const std::unordered_map<std::uint32_t, std::size_t>& group_of,
                           std::span<const std::size_t> group_size, std::optional<std::size_t>& own);

// An exponent (one to three script glyphs read as one, reads_as_one_exponent,
// at most 0.84 × `size`, its glyphs in no formula or making one of their own
// whole) that is no tight exponent of any glyph of the segment joins the
// formula it follows across an empty gap: the group whose glyphs left of it
// end from 0.1 × `size` right of its left edge to 1.5 × `size` left of it,
// stack lines (baselines at least 0.5 × `size` apart) and stand under it
// (its baseline above theirs, within one size of the highest), no glyph of
// the segment with text standing between them across the group's height.
// Of two such groups the nearer (then the first) takes it. `size` is the
// body size.
void join_delimiter_exponents(std::span<const Glyph* const> glyphs, float size, FormulaGroups& groups);

}  // namespace zvk::geometry
