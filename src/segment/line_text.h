// The text of a run of glyphs: their texts in the given order, with one space
// where two neighbouring glyphs stand visibly apart. Every line and segment
// text of segmentation is built here, so every later text test sees this
// spacing.
#pragma once

#include <span>
#include <string>

#include "content/records.h"

namespace zvk {

// Whether two neighbours stand apart by a word space of the usual width:
// over 0.18 of the previous glyph's size (and under 24 units).
bool space_between(const Glyph& prev, const Glyph& next);

// The glyphs' texts with a space wherever space_between holds, and, in a run
// with eight or more gaps to measure its letter spacing by (their median),
// wherever a gap is over 0.12 of the size and wider than that spacing by
// as much: a tightly justified line shrinks its word spaces below the usual
// width, but still sets its letters closer. That narrower space never comes
// before closing punctuation nor next to a glyph of a math font.
std::string line_text_from_glyphs(std::span<const Glyph* const> glyphs);

}  // namespace zvk
