// The colours of a bulleted paragraph (its bullet often drawn in another
// colour than its text) and the cutting of its placed runs into pieces: the
// bullet in the bullet's colour, an italic lead-in phrase up to its em dash
// slanted, the rest in the body colour.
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
// glyph is a bullet; the body colour the fill of the first other non-blank
// glyph of the first line, else of the first non-blank glyph of the later
// lines in their stored order. A colour not found is black.
std::optional<BulletColors> bullet_and_body_colors(std::span<const geometry::RewriteLine> lines);

// The runs of a bulleted block with each run cut into pieces of one class: a
// leading bullet mark (bullet colour, upright), lead-in characters (body
// colour, skew 0.25) while the lead-in lasts, the rest (body colour, upright).
// The lead-in starts in the first run when the first line's lettered glyphs
// before its em dash are at least as often italic as upright, and ends at the
// first em dash or horizontal bar, which may lie in a later run. The runs come
// back unchanged for a block without a bullet, or with one colour and no
// lead-in.
std::vector<TextRun> split_bullet_lead_runs(std::vector<TextRun> runs, std::span<const geometry::RewriteLine> lines,
                                            const SubsetFont& font);

}  // namespace zvk::rewrite
