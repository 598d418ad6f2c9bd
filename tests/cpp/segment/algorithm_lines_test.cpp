// How a line of text reads as pseudo-code, and the numbers of numbered lines.
#include <gtest/gtest.h>

#include <optional>

#include "segment/algorithm_lines.h"

namespace zvk {
namespace {

// Rows with an opening keyword and notation such as "then", "do" or an arrow expect statement,
// calls and assignments with "=" or ":=" expect shape, and prose, a trailing period, a URL or a
// line with no letter expect no.
TEST(AlgorithmLines, PseudoCodeKinds) {
    using enum PseudoCode;
    struct Case {
        const char* text;
        PseudoCode kind;
    } cases[] = {
        {"end for", statement},
        {"return v", statement},
        {"for each v in V do", statement},
        {"if d[v] > k then", statement},
        {"dist[v] \u2190 \u221e", statement},
        {"Relax(u, v)", shape},
        {"for x = 1 to X", shape},
        {"v = v + wi+1", shape},
        {"\u03b1 = \u03b2", shape},  // Greek names are names
        {"KΘ := λd2 r + λ", shape},  // ":=" defines symbols in formulas too
        {"\u03c4 = {Sx, Tx}X // The set of training data consists", shape},
        {"x \u2190 0 \u25b7 start with the empty set", statement},
        {"// of sentences and the corresponding trees", no},
        {"see http://example.org/end/for", no},  // a URL is no comment
        {"return v.", no},           // the end of a sentence
        {"for each vertex v in V do", no},
        {"and then the", no},
        {"(3)", no},  // no letter
        {"", no},
    };
    // Each row is checked on its own, and the failing text is printed with the mismatch.
    for (const Case& c : cases) EXPECT_EQ(classify_pseudo_code_line(c.text), c.kind) << c.text;
}

// Which lines head a box, loop over a set, open a nested body or state a
// step in words: one row per line, one column per predicate.
TEST(AlgorithmLines, BoxLineKinds) {
    // The four columns are not exclusive: "for all edges (u, v) of the graph do" is true for
    // quantifier, body opening and worded statement at once.
    struct Case {
        const char* text;
        bool header, quantifier, opens_body, worded_statement;
    } cases[] = {
        {"Algorithm 1: MIRA", true, false, false, false},
        {"Algorithm 2.1 Greedy search", true, false, false, false},
        {"Algorithm 3", true, false, false, false},
        {"ALGORITHM 4. Decoding", true, false, false, false},
        {"Algorithm 1 shows how the weights are trained", false, false, false, false},
        {"Algorithm A: search", false, false, false, false},  // no number
        {"The algorithm 1: search", false, false, false, false},
        {"Input: a set of extractions E", true, false, false, false},
        {"Outputs : the ranking", true, false, false, false},
        {"Require: n > 0", true, false, false, false},
        {"ENSURE: y = x", true, false, false, false},
        {"Inputs and outputs: see below", false, false, false, false},
        {"Realm(Extractions E = {e1, ..., em})", true, false, false, false},
        {"Train_2(D, T)", true, false, false, false},
        {"f(x) = g(x)", false, false, false, false},  // a one-letter name: a formula
        {"Realm(E) computes the ranking", false, false, false, false},
        {"\u2200 h-morpheme \u2208 head-morphologic-feature-set do", false, true, true, false},
        {"\u2200d \u2208 D do // each dependent", false, true, true, false},
        {"for all edges (u, v) of the graph do", false, true, true, true},
        {"forall v \u2208 V do", false, true, true, true},
        {"For each sentence x of the training set do", false, true, true, true},
        {"for each field configuration at 1, 8 and 30 Hz.", false, false, false, true},
        {"for all types of feedback, and the no feedback", false, false, false, true},
        {"\u2200 x \u2208 S : f(x) > 0", false, false, false, false},
        {"if d[v] > k then", false, false, true, true},
        {"while i < n do", false, false, true, true},
        {"else", false, false, true, true},
        {"if the distance grows then", false, false, false, true},  // words: no pseudo-code shape
        {"end for", false, false, false, true},
        {"return a ranking of E with the elements of S at the", false, false, false, true},
        {"Return the ranking.", false, false, false, true},
        {"returns the ranking", false, false, false, false},
        {"if(x)", false, false, false, false},
        {"", false, false, false, false},
    };
    // All four predicates run on every row, so each row also fixes the answers for the predicates
    // it is not about.
    for (const Case& c : cases) {
        EXPECT_EQ(is_algorithm_header(c.text), c.header) << c.text;
        EXPECT_EQ(is_quantifier_line(c.text), c.quantifier) << c.text;
        EXPECT_EQ(opens_nested_body(c.text), c.opens_body) << c.text;
        EXPECT_EQ(opens_with_statement_word(c.text), c.worded_statement) << c.text;
    }
}

// The rows accept one to three leading digits followed by a colon, with leading spaces and no
// space after the colon allowed; four digits, a digit after the colon, a period, a word before the
// number or a missing colon give nullopt.
TEST(AlgorithmLines, ListingLineNumbers) {
    // nullopt means the line is not read as a numbered listing line.
    struct Case {
        const char* text;
        std::optional<unsigned> number;
    } cases[] = {
        {"1: for i = 1 to n", 1u},
        {"  12:x \u2190 0", 12u},
        {"123: end", 123u},
        {"1234: end", std::nullopt},
        {"12:30 in the morning", std::nullopt},
        {"1. Introduction", std::nullopt},
        {"Step 1: start", std::nullopt},
        {"7", std::nullopt},
    };
    // The optional return is compared whole, so a wrong number and a missing number both fail.
    for (const Case& c : cases) EXPECT_EQ(listing_line_number(c.text), c.number) << c.text;
}

}  // namespace
}  // namespace zvk
