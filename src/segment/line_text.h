// The text of a run of glyphs: their texts in the given order, with one space
// where two neighbouring glyphs stand visibly apart. Every line and segment
// text of segmentation is built here, so every later text test sees this
// spacing.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "content/records.h"

namespace zvk {

// Whether two neighbours stand apart by a word space of the usual width:
// over 0.18 of the previous glyph's size (and under 24 units).
bool space_between(const Glyph& prev, const Glyph& next);

// Raised numbers in a run of glyphs read in order: a note number or an
// exponent set small and raised right after a number, punctuation or a
// letter is written in superscript digits, since as plain digits it would
// read as part of the text (750 with note 1 as 7501, 10 with exponent 9 as
// 109, 2019. with note 4 as 2019.4, an author's affiliation 2 as Smith2).
class RaisedNumbers {
public:
    // The text `glyph`, which follows `prev` (null at the start or after
    // something that is no glyph), is written with when it is such a raised
    // number (its superscript digits) or the comma or dash between two of
    // them; none when it is written as usual, with the spacing of its line.
    std::optional<std::string> take(const Glyph* prev, const Glyph& glyph);

private:
    const Glyph* number_ = nullptr;  // the full-size glyph the raised digits hang on
    bool prev_raised_ = false;
};

// The combining mark a spacing accent stands for when typesetting draws it
// over a letter as a glyph of its own (TeX's \"a), or 0.
char32_t combining_mark_of(char32_t accent);

// Whether `accent`, a spacing accent (combining_mark_of), stands over the
// inked glyph `base` of its page: its middle within the glyph's box, its
// baseline at most 0.1 of the glyph's size below the glyph's and 0.6 above
// (over a capital it is raised). Over a letter with a precomposed form it
// makes an accented_pair; over a formula's letter it need not have one.
bool accent_stands_over(const Glyph& accent, const Glyph& base);

// Two glyphs side by side in reading order that stand for one accented
// letter: a spacing accent drawn as a glyph of its own over the letter
// before or after it (TeX's \"a), as the character with its precomposed form
// ("a" and "¨" as "ä"; a dotless i or j takes the accent as i or j does).
struct AccentedLetter {
    char32_t composed = 0;
    const Glyph* letter = nullptr;  // the one of the two that is no accent
};
std::optional<AccentedLetter> accented_pair(const Glyph& prev, const Glyph& next);

// The letter spacing of a run of glyphs in order: the median gap between
// neighbours that may part, once there are eight gaps at least to tell
// letters from words; none with fewer.
std::optional<float> letter_spacing(std::span<const Glyph* const> glyphs);

// Whether a word space parts two neighbours of a line whose letter spacing
// is `spacing`: space_between, or, in a tightly set line, a gap over 0.12 of
// the size and wider than the spacing by as much, unless closing punctuation
// follows or either glyph is of a math font. Every text built from glyphs
// spaces its words by this rule.
bool word_space_between(const Glyph& prev, const Glyph& next, std::optional<float> spacing);

// The glyphs' texts with a space wherever space_between holds, and, in a run
// with eight or more gaps to measure its letter spacing by (their median),
// wherever a gap is over 0.12 of the size and wider than that spacing by
// as much: a tightly justified line shrinks its word spaces below the usual
// width, but still sets its letters closer. That narrower space never comes
// before closing punctuation nor next to a glyph of a math font. Raised
// numbers are written as RaisedNumbers says, an accented_pair as its one
// letter, and an underscore rule of the
// thread's UnderscoreRulesScope between two glyphs as "_". A glyph drawn
// again over the one before it (the same text and size, its origin within
// a tenth of the size: fake bold, a shadow, text shown twice) is read once.
std::string line_text_from_glyphs(std::span<const Glyph* const> glyphs);

// How many glyphs open the run as a note's own mark: one or two glyphs, each
// a digit or a note sign (is_note_mark_text), set small and raised over the
// first glyph with text after them ("1The method ...", the 1 raised); 0 for
// none.
std::size_t opening_raised_note_mark(std::span<const Glyph* const> glyphs);

// A glyph drawn again over itself (fake bold, a shadow, a page that shows
// the same text twice) stands within this share of its size of the first
// drawing. Two glyphs of one character set side by side stand at least an
// advance apart, a quarter of the size even for "ll" or "..".
inline constexpr float kOverprintOffsetOverSize = 0.1f;

// Whether `again` draws the glyph `first` again over itself, as a reader sees
// one character: the same text (not blank) and size on the same page, its
// origin within kOverprintOffsetOverSize of the first's in both directions.
bool draws_glyph_again(const Glyph& first, const Glyph& again);

// The text of a line (line_text_from_glyphs of `glyphs`) with a word space
// put after the note's own mark that opens it: one or two digits set small
// and raised, tight against the note's first word ("5Institute of ...", the
// 5 raised, as "5 Institute of ..."). Read as one word with it, a
// translation drops the number or draws it glued to its word on the
// baseline; apart, it travels as a number, which the fit draws raised
// again at the note's start. Any other text is returned as it is.
std::string with_note_mark_apart(std::span<const Glyph* const> glyphs, std::string_view text);

}  // namespace zvk
