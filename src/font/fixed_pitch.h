// Whether a font is a monospace (fixed-pitch) face by its own metrics, not
// by its name: code listings are set in faces with names no list of
// typewriter names knows ("BookMasterGothic", "PreussenNormal", "t1xtt").
#pragma once

#include "font/font.h"

namespace zvk::font {

// Letters whose widths tell a fixed-pitch face apart from a proportional
// one: at least this many distinct ASCII letters must have an explicit
// width before equal widths count (a short word such as "bound" has equal
// widths in Times).
inline constexpr std::size_t kFixedPitchMinLetters = 5;
// Two widths are equal within this share of the larger one (widths are
// written with at most a few decimals; a monospace face has one advance).
inline constexpr float kFixedPitchWidthTolerance = 0.005f;
// Of all the font's explicit widths, at least this share must be the
// letters' width: a symbol font's unused codes may all carry one filler
// width and read as letters through a guessed encoding, while its drawn
// glyphs have widths of their own; a monospace face has one advance for
// nearly everything.
inline constexpr float kFixedPitchWidthShare = 0.97f;
// CIDs of a Type0 font's /W ranges looked at; a range as long as a whole
// CJK block needs no more to show its widths.
inline constexpr std::size_t kFixedPitchMaxCids = 65536;

// The FontDescriptor's FixedPitch flag (bit 1 of /Flags) as `flagged`; the
// explicit widths (/Widths, /W) of the codes whose text is one ASCII
// letter. Fixed pitch when those letters' widths are all equal and they are
// at least kFixedPitchMinLetters letters among which a narrow one (i, l, j,
// f, t, r, I, J) or a wide one (m, w, M, W) stands beside a letter of
// another kind (no proportional face gives 'i' the width of 'n'); or when
// the flag is set and no two letters' widths differ (a flag the widths
// contradict is a producer's mistake). Without the flag, nearly all the
// font's explicit widths (kFixedPitchWidthShare) must be the letters' one. A Type0 font's widths are read only
// under an Identity encoding, where the code is the CID.
bool reads_fixed_pitch(const PdfFont& font, bool flagged);

}  // namespace zvk::font
