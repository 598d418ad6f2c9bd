// The colours of a bulleted paragraph (its bullet often drawn in another
// colour than its text) and the cutting of its placed runs into pieces: the
// bullet in the bullet's colour, a lead-in phrase up to its em dash or colon
// in its own colour and slant, the rest in the body colour.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "content/records.h"
#include "geometry/rewrite_lines.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

struct BulletColors {
    Color bullet_color;
    Color body_color;
};

// Nothing unless the first line (its glyphs left to right) starts with a
// bullet. The bullet colour is the fill of the first non-blank glyph when that
// glyph is a bullet; the body colour the one most of the other glyphs'
// letters are drawn in (a coloured lead-in or citation that opens the item
// is not its text's colour), else the fill of the first other non-blank
// glyph of the first line, else of the first non-blank glyph of the later
// lines in their stored order. A colour not found is black.
std::optional<BulletColors> bullet_and_body_colors(std::span<const geometry::RewriteLine> lines);

// The runs of a bulleted block with each run cut into pieces of one class: a
// leading bullet mark (bullet colour, upright), lead-in characters while the
// lead-in lasts, the rest (body colour, the run's own slant). The source's
// lead-in is the first line's phrase after its bullet up to its first em
// dash, horizontal bar or colon, set apart by its slant (its lettered glyphs
// at least as often italic as upright) or by a colour of its own (that of
// most of its letters, other than the body's); its pieces take that colour,
// and skew 0.25 when italic. In the runs it starts in the first run and ends
// at the first mark of the same kind (a full-width colon closes as a colon
// does), which may lie in a later run; runs without such a mark carry no
// lead-in. The runs come back unchanged for a block without a bullet, or
// with one colour and no lead-in.
std::vector<TextRun> split_bullet_lead_runs(std::vector<TextRun> runs, std::span<const geometry::RewriteLine> lines,
                                            const SubsetFont& font);

}  // namespace zvk::rewrite
