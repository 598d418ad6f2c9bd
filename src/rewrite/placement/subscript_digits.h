// Digits that the source set small and lowered after a letter (H₂O) come out
// of translation as ordinary full-size digits; this pass, the last over a
// segment's placed runs, sets them small and low again.
#pragma once

#include <span>
#include <vector>

#include "content/records.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// Learns from the source glyphs which digits were subscripts (small, single
// digit glyphs a little below a line's baseline), then takes each such digit
// that directly follows a single Latin or Greek letter out of its run and
// appends it as a run of its own at 0.62 × the size, 0.24 × the size lower,
// at its old pen position; the run it left closes up behind it (less 0.22 ×
// the size before punctuation). Two digits that the source stacked on one
// letter, a small digit raised over such a subscript at most 0.3 of the body
// size beside it (χ²₄, which the text writes χ42), are both taken out when
// they follow a lone letter and no further digit: each small, the lower one
// lowered as above, the upper one 0.36 × the size higher, both at the first
// one's pen position, and the run closes up by the wider of them. Runs
// appended here are not visited again. Without subscript digits in the
// source, or without a matching digit in the runs, nothing changes.
void restore_subscript_digits(std::vector<TextRun>& runs, std::span<const Glyph* const> glyphs,
                              const SubsetFont& font);

}  // namespace zvk::rewrite
