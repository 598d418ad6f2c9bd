// Algorithm boxes: pseudo-code set in the text face, whose lines are made of
// keywords, symbols and one-letter names ("end for", "return v", "x ← 0"), or
// carry the line numbers of a numbered listing ("1: ...", "2: ...").
#pragma once

#include <optional>
#include <string_view>

namespace zvk {

enum class PseudoCode {
    no,         // a word that is no keyword nor a program name
    shape,      // keywords, names and symbols only ("i = i + 1", "for x = 1 to X")
    statement,  // such a line with a statement keyword or an assignment arrow
};

// How a line reads as pseudo-code. A shape: every run of two or more ASCII
// letters is a pseudo-code keyword (for, each, in, do, end, if, then, return,
// while, ...) or stands in a token that holds code punctuation (a bracket, a
// brace, a parenthesis, an underscore, an operator (= + * ^), the arrow or an inner dot:
// "dist[v]", "Relax(u,v)", "u.d"), there is at least one letter, and the text
// does not end with a full stop as the last line of a sentence would. A
// statement besides holds a statement keyword (do, then, end, return, while,
// repeat, until, else, ...) or the arrow "←". (":=" alone is not enough: it
// defines symbols in displayed formulas as often.)
// A trailing comment ("// the set of ...", "▷ ...") is not read.
PseudoCode classify_pseudo_code_line(std::string_view text);

// The number of a numbered listing line: 1 to 3 ASCII digits at the start of
// the trimmed text, then ':' not followed by a digit ("12:30" is a time).
std::optional<unsigned> listing_line_number(std::string_view text);

}  // namespace zvk
