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

// A line that heads an algorithm box: the word "Algorithm" and a number
// ("Algorithm 1: MIRA", "Algorithm 2.1 Search"), not followed by a word in
// lower case as a sentence's verb would be ("Algorithm 1 shows"); a word of the box's contract
// before a colon ("Input:", "Output:", "Require:", "Ensure:", their plurals);
// or a procedure's signature alone on its line ("Realm(Extractions E)": a
// name of two or more letters, no pseudo-code keyword, right before its
// parenthesis, and nothing after the closing one). The words alone do not make a box: code_lines asks
// that lines of pseudo-code follow it.
bool is_algorithm_header(std::string_view text);

// A loop over the members of a set: opens with "∀" or with "for all",
// "forall", "for each" or "foreach", and ends with "do" ("∀ h-morpheme ∈
// head-feature-set do"). A statement whatever words name the set; a sentence
// that opens with "for each" ends otherwise. A trailing comment is not read.
bool is_quantifier_line(std::string_view text);

// A statement that opens a nested body, whose lines come below it, indented:
// a quantifier line, or a pseudo-code statement ending with do, then, else,
// begin or repeat.
bool opens_nested_body(std::string_view text);

// A statement written out in words, as boxes hold them ("return a ranking
// of E with the elements of S at the top"): the first word is a statement
// keyword (see classify_pseudo_code_line) or for, if or let.
bool opens_with_statement_word(std::string_view text);

// The number of a numbered listing line: 1 to 3 ASCII digits at the start of
// the trimmed text, then ':' not followed by a digit ("12:30" is a time).
std::optional<unsigned> listing_line_number(std::string_view text);

}  // namespace zvk
