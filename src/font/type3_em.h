// The em of a Type3 font in its text space. Other fonts draw in thousandths
// of an em, so one unit of text space for size 1 is their em; a Type3 font's
// glyph space is whatever its FontMatrix says, and bitmap fonts written by
// dvips use [1 0 0 -1 0 0] with glyphs measured in printer pixels, so their
// em is some forty units of text space, not one.
#pragma once

#include <optional>
#include <string_view>

#include "font/font.h"

namespace zvk::font {

namespace type3_em_thresholds {
// A text face's letters and digits are about as wide, in em, as
// Times-Roman's own: the median of their ratios to its widths is the em
// (Computer Modern comes out a few per cent wide, a bold face more).
// At least this many letters and digits must have a width to trust it.
inline constexpr std::size_t kMinReferenceGlyphs = 3;
// Without letters or digits (a font of signs), a glyph is taken to be this
// wide in em: the median of a text face's advances.
inline constexpr float kTypicalAdvance = 0.5f;
// An em read within this factor of one text-space unit is the font
// matrix's own em (a PK font of pdfTeX scaled to its size, a TrueType face
// turned Type3 at 1/2048): the estimate is rougher than the matrix, so the
// matrix holds. Far outside it, as dvips's pixel ems of forty units or a
// 1000-unit em under a matrix of a hundredth, the matrix says nothing about
// the em and the estimate is taken.
inline constexpr float kMatrixEmFactor = 3.0f;
}  // namespace type3_em_thresholds

// Where the ink of a glyph procedure lies, read from the box of its d1
// operator ("wx wy llx lly urx ury d1" opening the procedure): the middle of
// the box's height in glyph space; nothing for a d0 procedure or one that
// does not open so.
std::optional<float> procedure_ink_middle(std::string_view procedure);

// The height of an em in text space for size 1, signed: positive when the
// font's glyphs stand on the +y side of their baseline in text space.
// 1 for every font but a Type3 font. A Type3 font's em is its matrix's one
// unit of text space unless the glyph widths put it far from that
// (kMatrixEmFactor); its sign is where the procedures draw their ink (the
// d1 boxes, or the FontBBox where they tell nothing) seen through the
// matrix's d: dvips mirrors the matrix and draws
// over the origin, other bitmap fonts mirror it and draw below the origin.
float type3_em_height(const PdfFont& font);

}  // namespace zvk::font
