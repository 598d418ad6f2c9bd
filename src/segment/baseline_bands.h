// Glyphs sorted by baseline, then x, put in x order where their baselines
// differ by less than any line does: the walks that cut lines read them as
// one line, left to right.
#pragma once

#include <vector>

#include "content/records.h"

namespace zvk {

// Baselines closer than this are one baseline: far below a script's offset,
// and invisible on the page.
inline constexpr float kSameBaseline = 0.05f;

// After a sort by baseline (higher first) and then x, each band of glyphs of
// one page whose baselines lie within kSameBaseline of the band's first (a
// band ends at the first glyph farther off) is put in origin-x order, stably
// in the total order. A producer that draws a link's text in a text object
// of its own may place it a few ten-thousandths of a point off its line's
// baseline; sorted on the exact value, the words from the link on come
// before the line's words in front of it, and a walk reads a carriage return
// there.
void order_close_baselines_by_x(std::vector<const Glyph*>& glyphs);

}  // namespace zvk
