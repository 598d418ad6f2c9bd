// The numbers a reader finds in a segment, in its source text, in its final
// text and in the runs that draw it: a translation that loses, splits, joins
// or reorders one of them misstates the document, and the segment keeps its
// source instead.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/records.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// The digit strings of a text in order, as a reader picks them out: ASCII
// digits (full-width ones read as ASCII) with a point between two digits
// kept inside; a comma, any other character and a placeholder token "⟦N⟧"
// end one. Raised and lowered digits (¹, ₂) are digits of their own
// strings, parted from the digits beside them in the line.
std::vector<std::string> digit_strings(std::string_view text);

// The same, with raised and lowered digits left out (each ends a string):
// the numbers of the text line itself. An answer may run note numbers
// together, which placement sets apart again as the source had them.
std::vector<std::string> baseline_digit_strings(std::string_view text);

// The digit strings the runs draw, read line by line (the lines in the
// order of their first runs, a raised or lowered digit's run on the line it
// stands by, each line's characters from left to right wherever their runs
// draw them): a character that starts within a quarter of its size of
// where the one before it ends reads on from it; the digits of a raised
// note marker are a string of their own.
std::vector<std::string> drawn_digit_strings(std::span<const TextRun> runs);

// A segment's source digit strings by the page that draws them, pages
// ascending: the source's digits (outside placeholder tokens) matched one
// for one, in order, to the digits of its glyphs in text order outside its
// formulas (whose digits the tokens stand for). None when they do not match
// so, and so no page can be told for them.
std::optional<std::vector<std::pair<std::uint32_t, std::vector<std::string>>>> source_digit_strings_by_page(
    std::string_view source, std::span<const Glyph* const> glyphs);

// Every page of a segment that runs on over a page break draws the digit
// strings its own source part holds, in their order: a number set in the
// other part of the translation stands a page away from the notes, figures
// or text it names. True for a segment on one page, and where the source's
// digits cannot be told to pages.
bool numbers_keep_to_their_pages(std::string_view source, std::span<const Glyph* const> glyphs,
                                 std::span<const TextRun> runs);

}  // namespace zvk::rewrite
