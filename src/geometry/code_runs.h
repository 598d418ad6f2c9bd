// Words set in a code (monospace) face inside running prose: each run of
// them is one formula group, so the translator gets it as a token and it
// comes back exactly as written, redrawn in its own face.
#pragma once

#include <span>

#include "content/records.h"
#include "geometry/glyph_runs.h"

namespace zvk::geometry {

// Within one line, a run of monospace glyphs (blank glyphs between them
// included, no glyph of another face with text) becomes a group when the
// line holds ASCII letters of a proportional text face too, or the
// segment's proportional letters outnumber its monospace ones (a wrapped
// address whose rest fills a line of its own). A segment set wholly or
// mostly in a monospace face is typewriter prose and gets none. A web
// address whole on its line is a run like any other; one broken over lines
// (the code-face word of a run goes on on another line in reading order)
// is left to the text's address rule, which keeps it whole. A run joins
// the groups it touches on its line (within 0.2 × `size`, a thin space of
// math: the brackets and comma of ⟨key, value⟩) and the groups that hold
// one of its glyphs. `size` is the body size.
void join_code_runs(std::span<const Glyph* const> glyphs, float size, FormulaGroups& groups);

// A glyph of a monospace face with text, not set vertically.
bool is_code_face_glyph(const Glyph& glyph);

}  // namespace zvk::geometry
