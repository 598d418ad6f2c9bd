// The rules drawn among a formula's glyphs: a fraction bar, the overline of a
// radical. They belong to the formula as its glyphs do, so the slot a formula
// moves into is made wide enough for them and they move with it.
#pragma once

#include <span>
#include <vector>

#include "content/records.h"
#include "rewrite/placement/page_context.h"

namespace zvk::rewrite {

// Whether the path `rule` belongs to the glyphs of one formula: a path whose
// place in the page's content is known (Region::place, so that it can be
// drawn elsewhere), on the glyphs' page, level and thin (at most 0.15 of the
// glyphs' largest size high and at least 0.3 of it long), within the glyphs'
// extent across (0.25 of that size of slack on each side), with a glyph of
// the formula under it: one that shares some of its width, the baseline it
// stands on (seated_baseline: a hanging sign's ink, not its origin) below
// the rule by at most 1.2 sizes (the denominator under a fraction bar,
// the radicand under a radical's overline; an underline, with the glyphs
// over it, is none).
bool is_formula_rule(const Region& rule, std::span<const Glyph* const> formula);

// The room a formula keeps beyond a rule that is its outermost ink: TeX
// sets a fraction off by a null delimiter space (1.2 pt at 10 pt) on each
// side of its bar, so a slot as wide as the bar alone would run the bar into
// the next character, or into the next fraction's bar.
float formula_rule_margin(float size);

// The paths among `paths` that are rules of the formula, in their order.
std::vector<const Region*> find_formula_rules(std::span<const Glyph* const> formula,
                                              std::span<const Region* const> paths);

// The paths with a known place on the pages of the glyphs, page by page in
// the order the glyphs reach them, each page's in document order.
std::vector<const Region*> collect_movable_paths(PageContext& context, std::span<const Glyph* const> glyphs);

}  // namespace zvk::rewrite
