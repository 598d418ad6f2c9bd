// The keep-reason table: words that round-trip, and the not-prose set the
// coverage report counts by.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/keep_reasons.h"

namespace zvk {
namespace {

TEST(KeepReasons, EveryRowHasItsOwnWordThatLeadsBackToIt) {
    std::set<std::string_view> words;
    for (std::size_t i = 0; i < kKeepReasonCount; ++i) {
        const auto reason = static_cast<KeepReason>(i);
        const KeepReasonRow& row = keep_row(reason);
        SCOPED_TRACE(std::string(row.word));
        EXPECT_EQ(row.reason, reason);
        EXPECT_FALSE(row.word.empty());
        EXPECT_TRUE(words.insert(row.word).second) << "word used twice";
        EXPECT_EQ(keep_word(reason), row.word);
        EXPECT_EQ(keep_reason_of(row.word), std::optional<KeepReason>(reason));
        EXPECT_TRUE(is_keep_word(row.word, reason));
        EXPECT_EQ(is_not_prose_word(row.word), row.not_prose);
        const std::set<std::string_view> stages = {"extraction", "segmentation", "translation", "placement", "output"};
        EXPECT_TRUE(stages.contains(row.stage)) << row.stage;
    }
    EXPECT_EQ(words.size(), kKeepReasonCount);
}

// The coverage report counts a kept glyph with a letter as English body unless
// its reason is one of these: the set must not move when a row is added.
TEST(KeepReasons, NotProseIsExactlyTheSetCoverageCountsBy) {
    const std::set<std::string_view> expected = {
        "unmapped", "formula",    "vertical",   "clipped", "annotation", "type3",     "margin",
        "ocr",      "toc",        "code",       "figure",  "table",      "references", "math-block",
        "folio",    "url",        "name",       "unchanged", "punctuation", "whitespace"};
    std::set<std::string_view> not_prose;
    for (const KeepReasonRow& row : kKeepReasons) {
        if (row.not_prose) not_prose.insert(row.word);
    }
    EXPECT_EQ(not_prose, expected);
}

// Words that are no keep reason (disposition states, other spellings, other
// uses of a reason's word with different case) are not found, and so never
// count as not prose.
TEST(KeepReasons, OtherWordsAreNoReason) {
    struct Case {
        std::string_view word;
    };
    const Case cases[] = {{""}, {"Figure"}, {"figure "}, {"rewritten"}, {"kept_original"}, {"non_text"}, {"pending"},
                          {"turned page"}, {"no room"}};
    for (const Case& c : cases) {
        EXPECT_EQ(keep_reason_of(c.word), std::nullopt) << c.word;
        EXPECT_FALSE(is_not_prose_word(c.word)) << c.word;
    }
    EXPECT_FALSE(is_keep_word("figure", KeepReason::Table));
    EXPECT_FALSE(is_keep_word("", KeepReason::Unmapped));
}

}  // namespace
}  // namespace zvk
