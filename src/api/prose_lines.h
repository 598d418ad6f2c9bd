// Which kept glyphs stand in lines that read as running prose: sentences of
// lower-case words at the body's size and face, in a paragraph of such lines,
// not under a references heading, not a formula's or a listing's lines. The
// coverage warning counts them whatever region a stage took them for, so a
// body paragraph misread as a figure, a table, code or references is never
// kept in English without a word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/records.h"

namespace zvk {

// What one line of glyphs tells about itself, as the prose test reads it.
struct ProseLineFacts {
    std::uint32_t page = 0;
    float y = 0.0f;   // baseline
    float x0 = 0.0f;  // left and right edges
    float x1 = 0.0f;
    float size = 0.0f;      // representative font size
    std::size_t words = 0;  // white-space separated tokens
    // Tokens that are words of lower-case ASCII letters (two or more, inner
    // hyphens and apostrophes allowed) once the punctuation around them is
    // taken off.
    std::size_t lower_words = 0;
    bool sentence_end = false;  // a full stop, '?' or '!' after a lower-case letter, ending a word
    std::size_t letters = 0;            // glyphs holding an ASCII letter
    std::size_t body_face_letters = 0;  // of those, in the body's font family
    std::size_t fixed_pitch_letters = 0;
    std::size_t math_letters = 0;
    std::size_t kept_letters = 0;  // of those, kept in their source drawing
    bool references_heading = false;  // the line reads "References", "Bibliography", ...
};

// The document's body: the font family and size (to 0.1 pt) that most
// visible letters are set in.
struct BodyFace {
    std::string family;
    float size = 0.0f;
};

BodyFace find_body_face(const std::vector<Glyph>& glyphs);

// Whether the line, alone, reads as a line of running prose of the body:
// its size 0.7 to 1.15 times the body's (notes and boxed text are set a
// little smaller), half of its letters or more in the body's family, fewer
// than half in a fixed-pitch face and fewer than a quarter in a formula's,
// at least four words of which at least three and half are lower-case words.
bool reads_as_prose_line(const ProseLineFacts& line, const BodyFace& body);

// The keep reasons that leave text in English on purpose or that no reader
// sees: never counted however the line reads.
bool kept_on_purpose(std::string_view reason);

// Per glyph (by its place in `extraction.glyphs`): it is kept in its source
// drawing for a reason the table calls not prose, but it holds a letter of a
// line that reads as running prose and whose letters are mostly kept, in a
// paragraph of two such prose lines at least (kept or translated) with ten
// lower-case words, where a kept line ends a sentence, and not under a
// references heading.
std::vector<bool> kept_glyphs_in_running_prose(const ExtractedDocument& extraction);

}  // namespace zvk
