// Source code, shell sessions and other listings set in a monospace face, and
// algorithm boxes set in a text face, stay as they are: their lines become
// "code" skips. Typewriter-style prose (three or more aligned monospace lines
// that read as sentences) and contents pages are translated.
#pragma once

#include <span>
#include <vector>

#include "content/records.h"
#include "segment/segmentation.h"
#include "segment/text_line.h"

namespace zvk {

// Over the glyphs with a non-blank text: no ASCII letter in a proportional
// font, and either more than one monospace letter or, without any, at least
// one monospace glyph (digits and punctuation of a numbered listing). A lone
// monospace letter is a variable in running text, not code.
bool is_monospace_line(std::span<const Glyph* const> glyphs);

// A monospace line whose text has at least 25 ASCII letters, at least 5 words
// and at least four letters per code symbol (# $ % & ( ) / ; < = > [ \ ] _ {
// | } `), no column gap (a blank of more than two and a half character cells
// between glyphs: a table of commands and what they do), and reads as
// sentences: at least half its words in lower case, at most one in five a
// program word (a dotted or underscored name, a call, letters mixed with
// digits), no comment mark in front (// /* -- # ; %). Lines of capitals
// (SQL) and of dotted names are statements however many words they have.
bool is_prose_monospace_line(const TextLine& line);

// Records every glyph of each code line, in line and glyph order, as a "code"
// skip. Code lines: monospace lines, except the lines of prose runs (three or
// more prose-like monospace lines in a row on one page, each within 2.4 sizes
// below the last and starting within 3 sizes of it, and the short line that
// ends the paragraph right below them); wholly monospace lines too short to
// tell (a lone letter, "i++;"), lines with at least four monospace letters
// to each in another face (a keyword in a bold text face) and monospace
// lines the contents pass trimmed ("6 goto 2") right above or below a
// monospace code line, and lines with at least as many monospace letters as
// others between two, as far as such lines go on; a name in the text face
// that labels a listing line (alone before one on its baseline, or heading
// monospace names next to one); numbered listing lines; and the lines of
// algorithm blocks in a text face, with the header that opens such a box and
// its body (see is_algorithm_header) and the indented lines under a loop
// that opens a body. Nothing on a contents page (mostly lines the contents
// pass trimmed) is code, whatever its face, nor a trimmed contents line
// outside a listing.
void code_lines(const std::vector<TextLine>& lines, std::vector<SkippedGlyph>& skipped);

}  // namespace zvk
