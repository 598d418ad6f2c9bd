// Variables set in a text face's italic: papers written without TeX set
// their math letters in Times-Italic amid Times-Roman prose (|S|, v with a
// lowered i, O(n²)). Such a letter is a formula as much as a math-font letter
// is: sent as a word, a translator translates, drops or moves it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "content/records.h"

namespace zvk::geometry {

// The variables of a text italic among the glyphs (`size` is their
// typical_glyph_size), each as the ids of its glyphs, ascending; by page,
// lines top down, words left to right. A glyph at more than 0.84 × size is
// read with the glyphs of its line that touch it (no more than
// 0.12 × size of white between them) as one word. A word is a variable when
//   - it holds one italic letter (a one-letter glyph of an italic face that
//     is no math font) and no letter touches it ("N/A" holds two), or the
//     word opens with upright letters and a bracket (a
//     function's name: the letters in its brackets may touch, O(kn));
//   - it holds no other letter of an italic face, no italic full stop and no
//     full stop between two letters (i.e., E. coli, vs.);
//   - it is no list label: no closing bracket right after a letter unless an
//     earlier bracket of the line is still open ("(a)", "a)"), and when it
//     starts the glyph list, no full stop, colon or closing bracket after
//     the letter ("A. Results");
//   - its letters are set apart from their neighbours' style: the nearest
//     words of two letters or more on its line, on either side, are upright
//     and of the italic's family (slant words aside), and there is one. Text
//     set wholly in italic (a theorem, an abstract, a book title) and italic
//     emphasis of whole words keep their letters.
// A word is a variable too, whatever its neighbours, when it holds one
// Latin or Greek letter (brackets and the sentence's marks aside) of an
// italic face that is no math font (Adobe's "-It" names count as italic)
// and a lowered script stands tight after that letter: a letter or digit at
// no more than 0.84 × the letter's size, its baseline 0.1 to 0.8 × that
// size under the letter's, its left edge right of the letter's origin and
// no more than 0.12 × that size past the letter's right edge. Math set in
// the text's own font marks its variables so; a raised number after a word
// is its note marker and an upright letter with a lowered digit may be
// chemistry: both stay text.
// The word's glyphs are taken, its small scripts are not (they hang on it as
// on any math letter), nor the sentence's punctuation after it or a bracket
// it does not open or close.
std::vector<std::vector<std::uint32_t>> find_italic_variables(std::span<const Glyph* const> glyphs, float size);

}  // namespace zvk::geometry
