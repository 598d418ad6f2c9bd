// Whether a block heads content kept where the source drew it right under it
// (a table or figure kept in its source text, a line kept whole): such a
// block belongs to what it stands over, not to the flow above it.
#pragma once

#include <cmath>

#include "rewrite/placement/structure_group.h"

namespace zvk::rewrite {

// A stretch along one axis of the page; NaN ends when nothing was measured.
struct Band {
    float low = NAN;
    float high = NAN;
};

// The left and right edges of the group's visible source glyphs on its page
// (NaN for a group without any, a code line group among them).
Band source_x_extent(const StructureGroup& c, const StructureContext& context);

// The nearest source line under C's last one, over C's source width, is
// kept whole (its glyphs visible text that no run carries and no code
// group holds) and stands nearer C than P's last source line does (P the
// block above C in its flow; `s` the size the walk measures the two by).
// C is then that content's caption or head: moved up into the room a
// shorter translation above left, it would part from the content, which
// keeps its place.
bool heads_kept_lines(const StructureGroup& p, const StructureGroup& c, float s, const StructureContext& context);

}  // namespace zvk::rewrite
