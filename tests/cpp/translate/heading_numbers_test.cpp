// Section numbers told from heading titles, and the answer put together
// again with the number as the source writes it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "translate/heading_numbers.h"

namespace zvk {
namespace {

struct SplitCase {
    std::string text;
    std::optional<std::string> number;  // none: no split
    std::string title;
};

TEST(HeadingNumbers, SplitsHeadingNumbersOnly) {
    const std::vector<SplitCase> cases = {
        {"3 Results", "3", "Results"},
        {"  2.4.1 Blowfish \n", "2.4.1", "Blowfish"},
        {"6.1.1 Time and space", "6.1.1", "Time and space"},
        {"3.2. Related Work", "3.2.", "Related Work"},
        {"A.1 Proofs of the lemmas", "A.1", "Proofs of the lemmas"},
        {"B.2.3 More results", "B.2.3", "More results"},
        {"IV. Experiments", "IV.", "Experiments"},
        {"3.4 \u201cSlicing\u201d techniques", "3.4", "\u201cSlicing\u201d techniques"},
        {"2.5 The x86-64 architecture", "2.5", "The x86-64 architecture"},
        {"3.1 \u7ed3\u679c", "3.1", "\u7ed3\u679c"},
        // A count or a measure in a sentence, a lone number, a year.
        {"3 hours were needed", std::nullopt, ""},
        {"2.5 \u00b1 0.3", std::nullopt, ""},
        {"3.2", std::nullopt, ""},
        {"2013 Annual Meeting", std::nullopt, ""},
        {"123 Main Street", std::nullopt, ""},
        {"1.2.3.4.5", std::nullopt, ""},
        {"12) Select the best", std::nullopt, ""},
        // Capitals that may be words, an article, initials.
        {"IV Results", std::nullopt, ""},
        {"A Study of Waves", std::nullopt, ""},
        {"A. Smith and B. Jones", std::nullopt, ""},
        {"MIX. Something", std::nullopt, ""},
        {"3 , 4", std::nullopt, ""},
        {"3 (a)", "3", "(a)"},
        {"3 The first of a long run of words that goes on and on like a paragraph would do here", std::nullopt, ""},
    };
    for (const SplitCase& c : cases) {
        const auto split = split_heading_number(c.text);
        ASSERT_EQ(split.has_value(), c.number.has_value()) << c.text;
        if (!split) continue;
        EXPECT_EQ(split->number, *c.number) << c.text;
        EXPECT_EQ(split->title, c.title) << c.text;
    }
}

TEST(HeadingNumbers, JoinPutsTheSourceNumberInFront) {
    struct Case {
        std::string source;
        std::string answer;
        std::string joined;
    };
    const std::vector<Case> cases = {
        {"2.4.1 Blowfish", "\u6696\u9c7c", "2.4.1 \u6696\u9c7c"},
        {"6.1.1 Time and space", " \u65f6\u7a7a \n", "6.1.1 \u65f6\u7a7a"},
        // Unchanged or empty: the source as it was.
        {"4.3 AES", "AES", "4.3 AES"},
        {"4.3 AES", "", "4.3 AES"},
        // An answer that wrote the number keeps it once.
        {"3.2 Results", "3.2 \u7ed3\u679c", "3.2 \u7ed3\u679c"},
        {"3.2 Results", "3.2\u7ed3\u679c", "3.2 \u7ed3\u679c"},
        // Digits that only begin the number are the answer's own.
        {"3 Results", "30\u4e2a\u7ed3\u679c", "3 30\u4e2a\u7ed3\u679c"},
        // The item label that opens the title stays with it.
        {"4.3 [D1] Discover Relevant Citations", "\u53d1\u73b0\u5f15\u7528", "4.3 [D1] \u53d1\u73b0\u5f15\u7528"},
        {"4.3 [D1] Discover Relevant Citations", "[D1] \u53d1\u73b0", "4.3 [D1] \u53d1\u73b0"},
    };
    for (const Case& c : cases) {
        const auto split = split_heading_number(c.source);
        ASSERT_TRUE(split.has_value()) << c.source;
        EXPECT_EQ(join_heading_number(c.source, *split, c.answer), c.joined) << c.source;
    }
}

}  // namespace
}  // namespace zvk
