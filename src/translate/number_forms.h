// Numbers written in forms the plain digit run misses: a value with a
// leading decimal point (".97", "p < .05"), a number glued to its unit
// ("2GHz", "75.0km", "5K"), a hyphened range with its unit ("1-1.5GB"), a
// size written as a product ("300Kx300K"), an identifier of hyphened digit
// groups (ISBN "978-1-4503-1952-2/13/04") and a short lower-case name with
// its number ("x86", "x86-64"). Each tells where the span starting at a
// position ends, or nothing; the placeholder scanner keeps such a span whole,
// so its digits and the marks between them come back as written. The unit
// set a space after a formula's value ("Hz") is told here too. Every scan is
// bounded by its own span, so a scanner trying each start stays linear.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zvk {

// ".97", ".05": a point right before digits, where no word, digit or point
// comes before it. A sentence's full stop has a space after it (". 97") and a
// number's own point follows its digits, so neither starts one.
std::optional<std::size_t> leading_point_number_end(std::string_view text, std::size_t at);

// Digits (with one decimal part) glued to a unit symbol, then optionally "x"
// and more of the same: "2GHz", "4GB", "1.5GB", "100cm", "75.0km", "5K",
// "300Kx300K", "1024x768". Ordinals and other letters ("2nd", "3D") are no
// unit. `at` must start a word.
std::optional<std::size_t> unit_number_end(std::string_view text, std::size_t at);

// A range of two numbers joined by a hyphen whose unit is written once,
// after the second: "1-1.5GB", "2-4 Hz", "10-20 ms". The unit makes it a
// measure, not a code; without one ("10-20") the numbers stay apart.
std::optional<std::size_t> unit_range_end(std::string_view text, std::size_t at);

// A unit symbol written a space after its number, at `at`, with the raised
// digits and sign of its power and any further such symbols one space on:
// "Hz", "nA", "y", "km s⁻¹". A symbol that is also a word of the prose ("A",
// "min", "bits") or a letter the prose keeps as one ("x") is none. The end
// of the last symbol, or nothing; a letter glued after a symbol ends none.
std::optional<std::size_t> spaced_unit_end(std::string_view text, std::size_t at);

// Three or more digit groups joined by hyphens, then any groups after
// slashes or hyphens: "978-1-4503-1952-2/13/04", "2013-04-05". Two groups
// ("10-20") are a range, left to the plain numbers.
std::optional<std::size_t> digit_group_identifier_end(std::string_view text, std::size_t at);

// One to four lower-case letters and two or more digits, then any hyphened
// digit groups: "x86", "x86-64", "amd64". A lone digit after letters
// ("rev2", "x1.5") is a name or an index the text keeps.
std::optional<std::size_t> lettered_number_end(std::string_view text, std::size_t at);

// A bracketed list number opening the text, "(1)" or "(12)", then a space
// (the rewriter draws such a label apart; a letter or a Roman numeral it
// leaves to the text, which keeps it as words). Kept whole, the answer gives it back as written where the
// item's text starts, and the rewriter that draws the label apart takes it
// off again; sent as a bracket, a number and a bracket, an answer may put
// words before the number and the label is drawn twice.
std::optional<std::size_t> opening_list_label_end(std::string_view text, std::size_t at);

}  // namespace zvk
