// The outline a Type 2 charstring draws (Adobe Technical Note #5177), read
// only as far as telling the shape of a glyph needs: moves, lines, curves,
// flex, hints (to step over hint masks) and subroutine calls. Curves are followed
// as short straight pieces marked as such.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "font/cff_program.h"
#include "font/outline_pen.h"

namespace zvk::font {

// The glyph's contours in glyph units; none when the charstring is
// malformed, does not end with a plain endchar, or uses anything else
// (arithmetic and storage, an accented composite, a subroutine it cannot
// reach). None is always the safe answer: the glyph then keeps the
// text its name gives.
std::optional<std::vector<OutlineContour>> read_cff_outline(const CffBytes& program, const CffIndex* global_subrs,
                                                            const CffIndex* local_subrs,
                                                            std::string_view charstring);

}  // namespace zvk::font
