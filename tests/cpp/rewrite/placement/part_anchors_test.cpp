// Which part of a paragraph set over a break each kept piece of its
// translation belongs to, and the passages and whole runs that follow.
#include "rewrite/placement/part_anchors.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "placement_fixture.h"

namespace zvk::rewrite {
namespace {

// Marks a passage with no latest bound: the break may fall anywhere after earliest.
constexpr std::size_t kAnywhere = std::numeric_limits<std::size_t>::max();

// Each part's source written as glyphs on a page of its own.
std::vector<std::vector<const Glyph*>> parts_of(test::PageGlyphs& page, const std::vector<std::string>& sources) {
    // The page index doubles as the part index, so glyphs can be sorted back into parts below.
    for (std::size_t p = 0; p < sources.size(); ++p) {
        page.write(sources[p], 72, 700, 10, static_cast<std::uint32_t>(p));
    }
    std::vector<std::vector<const Glyph*>> parts(sources.size());
    // The pointers go into page.glyphs, so the caller's page must outlive the parts and gain no
    // glyphs afterwards.
    for (const Glyph& g : page.glyphs) parts[g.page_index].push_back(&g);
    return parts;
}

TEST(PartBreakRules, Table) {
    struct Case {
        const char* name;
        std::vector<std::string> sources;
        std::string text;
        std::vector<std::uint8_t> marks;  // one per character, or empty
        // Per passage (earliest, latest); none: no passage at all.
        std::optional<std::vector<std::pair<std::size_t, std::size_t>>> passages;
        // Per formula group, the part that drew it (a slot is "NN" + U+3000).
        std::vector<std::size_t> slot_parts = {};
    };
    // Passage bounds are character positions in text. In the first case the two ideographs and the
    // space take 0..2 and the 21-character URL takes 3..23, so the break comes no earlier than 24.
    // In the three-2019 case the second 2019 ends at 10 and the third starts at 12, giving {10,
    // 12}.
    const Case cases[] = {
        {"a URL of the first part ends it no earlier than the URL's end",
         {"on the web at https://example.org/a for all", "to see and use"},
         "甲乙 https://example.org/a 丙丁",
         {},
         std::vector<std::pair<std::size_t, std::size_t>>{{24, kAnywhere}}},
        {"a note mark of the second part keeps the ideograph it follows",
         {"the first part", "as in Gamma3 where"},
         "甲乙丙丁³戊己",
         {0, 0, 0, 0, 1, 0, 0},
         std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}}},
        {"a mark after a Latin word keeps the word",
         {"the first part", "as in Gamma3 where"},
         "甲乙 Gamma³戊",
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
         std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}}},
        {"a number in both parts belongs to neither",
         {"tools 1 and 2", "and 1 more"},
         "甲1乙2丙",
         {},
         std::vector<std::pair<std::size_t, std::size_t>>{{4, kAnywhere}}},
        {"a number in both parts goes to the part of its place among its kind",
         {"we ran it for 48 hours and", "stopped it after 48 hours"},
         "甲48乙丙48丁",
         {},
         std::vector<std::pair<std::size_t, std::size_t>>{{3, 5}}},
        {"three of one number over two parts: the first two to the first part",
         {"in 2019 and 2019 we", "and in 2019 here"},
         "甲2019乙2019丙 2019丁",
         {},
         std::vector<std::pair<std::size_t, std::size_t>>{{10, 12}}},
        {"a number inside a longer piece counts among its kind",
         {"such as Yi-1.5-34B and", "Qwen1.5-32B here"},
         "甲1.5-34B乙1.5丙32B丁",
         {},
         std::vector<std::pair<std::size_t, std::size_t>>{{8, 9}}},
        {"more of one number than the sources hold tells no part",
         {"for 48 hours and", "after 48 hours"},
         "甲48乙48丙48丁",
         {},
         std::nullopt},
        {"a number is not read inside a longer one",
         {"in 2017 we", "saw note 7 here"},
         "甲7乙",
         {},
         std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}}},
        {"pieces in crossed order give no passage",
         {"first 12 here", "second 34 here"},
         "甲34乙12丙",
         {},
         std::nullopt},
        {"a formula's slot belongs to the part that drew the formula",
         {"the first part ends with a formula", "and the second goes on"},
         "甲乙01\u3000丙丁戊",
         {},
         std::vector<std::pair<std::size_t, std::size_t>>{{5, kAnywhere}},
         {kNoPart, 0}},
        {"a slot of the second part starts it no later than its word",
         {"the first part", "a formula opens the second"},
         "甲乙 00\u3000丙",
         {},
         std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}},
         {1}},
        {"a slot whose formula has no part belongs to none",
         {"first part", "second part"},
         "甲00\u3000乙",
         {},
         std::nullopt,
         {kNoPart}},
        {"a piece no part holds belongs to none",
         {"first part", "second part"},
         "甲 https://example.org/x 乙",
         {},
         std::nullopt},
    };
    for (const Case& c : cases) {
        test::PageGlyphs page;
        const std::vector<std::vector<const Glyph*>> parts = parts_of(page, c.sources);
        // A slot's NN indexes slot_parts. In the first slot case 01 reads slot_parts[1], part 0,
        // so the break comes after the slot's end at 5. In the next case 00 reads part 1, so the
        // break comes by its word at 3.
        const SlotBreakRules rules = part_break_rules(parts, c.text, c.marks, c.slot_parts);
        // For these cases no passage at all may be returned.
        if (!c.passages) {
            EXPECT_TRUE(rules.passages.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(rules.passages.size(), c.passages->size()) << c.name;
        for (std::size_t j = 0; j < rules.passages.size(); ++j) {
            EXPECT_EQ(rules.passages[j].earliest, (*c.passages)[j].first) << c.name;
            EXPECT_EQ(rules.passages[j].latest, (*c.passages)[j].second) << c.name;
        }
    }
}

// A URL or a number of the translation is a whole run however many parts
// there are; a single digit is not.
TEST(PartBreakRules, WholeRuns) {
    test::PageGlyphs page;
    const std::vector<std::vector<const Glyph*>> parts = parts_of(page, {"a b", "c d"});
    // The URL covers 2..22 and 2017 covers 26..29, each end one past the last character. The lone
    // 3 at 33 is not a whole run. Marks are empty and slot_parts left out.
    const SlotBreakRules rules = part_break_rules(parts, "甲 https://example.org/x 乙 2017 丙 3", {});
    ASSERT_EQ(rules.whole_runs.size(), 2u);
    EXPECT_EQ(rules.whole_runs[0].start, 2u);
    EXPECT_EQ(rules.whole_runs[0].end, 23u);
    EXPECT_EQ(rules.whole_runs[1].start, 26u);
    EXPECT_EQ(rules.whole_runs[1].end, 30u);
}

}  // namespace
}  // namespace zvk::rewrite
