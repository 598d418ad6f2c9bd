// Notes marked by letters (an author's affiliations: Smith with a,b raised
// after the name, a raised before each affiliation): which letters of a
// translation stand for the letters the source raised, so that they are
// drawn raised again rather than as text on the line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/records.h"

namespace zvk::rewrite {

// A run of letter notes as the source drew it: single small letters (a
// comma or dash between them), raised by 0.12 to 0.9 of the size of the
// glyph they hang on, with the Latin word they follow (trailing) or that
// follows them (a note opening its line).
struct LetterNote {
    std::string marker;  // "a,b"
    std::string word;    // "Smith"; empty when the neighbour is no Latin word
    bool trailing = true;
    // The first letter's size and its rise over the glyph it hangs on, both
    // in body sizes.
    float size_ratio = 1.0f;
    float rise = 0.0f;
};

// The letter notes of the source glyphs, in glyph order. `body_size` is the
// segment's body size: the letters are at most 0.85 of it.
std::vector<LetterNote> find_letter_notes(std::span<const Glyph* const> glyphs, float body_size);

// Flags (one per character of the text, set to 1) the characters of the text
// that stand for the notes: each note once, in text order, where its letters
// follow its word (the translation kept the name) or stand between
// ideographs, white space, punctuation or the ends of the text with an
// ideograph directly on one side (the word was translated). Letters inside
// a Latin word never count.
void flag_letter_notes(std::string_view text, std::span<const LetterNote> notes, std::vector<std::uint8_t>& flags);

}  // namespace zvk::rewrite
