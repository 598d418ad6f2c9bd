// The outline a Type 1 charstring draws (Adobe Type 1 Font Format, chapter
// 6), and the glyphs of an embedded Type 1 program read through it, so that
// such a font's glyphs get the ink boxes a bare CFF program's get.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "font/outline_pen.h"
#include "font/program_glyphs.h"
#include "font/type1_program.h"

namespace zvk::font {

// The glyph's contours in glyph units. Flex is drawn as its two curves,
// hint replacement is followed to its subroutine, an accented glyph (seac)
// is its base and accent composed. None when the charstring is malformed,
// does not end with endchar, or asks more work than any real glyph does:
// the glyph then has no outline, never a wrong one.
std::optional<std::vector<OutlineContour>> read_type1_outline(const Type1Program& program,
                                                              std::string_view charstring);

// Every glyph of the program with what it draws (program_glyphs.h), and the
// names its own encoding gives; empty when the program cannot be read.
ProgramGlyphs read_type1_glyphs(std::string_view program);

}  // namespace zvk::font
