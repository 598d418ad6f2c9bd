// Digits that the source set small and lowered after a letter (H₂O) come out
// of translation as ordinary full-size digits; this pass, the last over a
// segment's placed runs, sets them small and low again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "content/records.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// Learns from the source glyphs which digits were subscripts (small, single
// digit glyphs a little below a line's baseline), then takes each such digit
// that directly follows a single Latin or Greek letter out of its run and
// appends it as a run of its own at 0.62 × the size, 0.24 × the size lower,
// at its old pen position (in slanted text past the letter's lean at the
// height of the digit's top, lean_at_height, which its room takes too); the
// run it left closes up behind it (less 0.22 × the size before
// punctuation). Two digits that the source stacked on one
// letter, a small digit raised over such a subscript at most 0.3 of the body
// size beside it (χ²₄, which the text writes χ42), are both taken out when
// they follow a lone letter and no further digit: each small, the lower one
// lowered as above, the upper one 0.36 × the size higher, both at the first
// one's pen position, and the run closes up by the wider of them. Runs
// appended here are not visited again. Without subscript digits in the
// source, or without a matching digit in the runs, nothing changes.
// A translation may also change the letter an index hangs on (R1 given back
// as an ideograph followed by 1): a digit string of the first `answer_runs`
// runs (those that draw the translation's own text, in reading order) right
// after such a translated letter is re-set the same way, as one run, when it
// stands for a source string of equal digits drawn as an index: the source
// drew those digits only as an index, or the runs give back as many strings
// of those digits as the source drew and the one at its place in order is
// the index. Such a string opening a run, after a run that ends in the
// translated letter, is re-set at the run's start, its text moved on past it.
void restore_subscript_digits(std::vector<TextRun>& runs, std::span<const Glyph* const> glyphs, const SubsetFont& font,
                              std::size_t answer_runs = SIZE_MAX);

}  // namespace zvk::rewrite
