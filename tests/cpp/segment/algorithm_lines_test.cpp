// How a line of text reads as pseudo-code, and the numbers of numbered lines.
#include <gtest/gtest.h>

#include <optional>

#include "segment/algorithm_lines.h"

namespace zvk {
namespace {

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
    for (const Case& c : cases) EXPECT_EQ(classify_pseudo_code_line(c.text), c.kind) << c.text;
}

TEST(AlgorithmLines, ListingLineNumbers) {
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
    for (const Case& c : cases) EXPECT_EQ(listing_line_number(c.text), c.number) << c.text;
}

}  // namespace
}  // namespace zvk
