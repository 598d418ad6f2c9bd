// A font's weight read from its drawing: the thickness of the upright stems
// of its plain lower-case letters. Some writers embed fonts under key-like
// names ("AdvPECFD36") with no weight in the name or the descriptor, so the
// outlines are the only evidence that a heading's face is a bold cut.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "font/outline_pen.h"

namespace zvk::font {

// Whether a glyph name is one of the lower-case letters whose stems are
// plain uprights (l, i, n, h, m, u, d, b, p, q, r): their narrowest ink run
// across the middle of the glyph is the stem.
bool is_stem_letter_name(std::string_view name);

// The narrowest run of ink (nonzero winding) that a horizontal line through
// the middle of the contours' height crosses, in the contours' units; none
// when the line crosses no ink.
std::optional<double> narrowest_ink_run(const std::vector<OutlineContour>& contours);

// Stems at least this thick (in em) are a bold cut's: regular text faces
// measure from 0.045 (Courier) to about 0.095 em (Univers, Frutiger), bold
// ones from about 0.12 em (Times Bold 0.139, Helvetica Bold 0.14).
inline constexpr double kBoldStemEm = 0.11;

// Whether the median of the measured stems (in em) is a bold cut's; false
// without measurements.
bool stems_read_bold(std::vector<double> stems);

}  // namespace zvk::font
