// Flowing a text over line slots and over single-line areas.
#include "layout/slots.h"

#include <gtest/gtest.h>

#include "layout/char_classes.h"
#include "layout_font.h"

namespace zvk {
namespace {

using Lines = std::vector<std::string>;
using SlotLines = std::vector<Lines>;

TEST(FlowTextIntoSlots, Table) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<LineSlot> slots;
        float indent;
        std::optional<SlotLines> expected;
    };
    const std::string ten = repeat("甲", 10);
    const std::string five = repeat("甲", 5);
    const Case cases[] = {
        {"three lines over two slots", repeat("甲", 25), {{2, 100}, {2, 100}}, 0, SlotLines{{ten, ten}, {five}}},
        {"five lines do not fit", repeat("甲", 50), {{2, 100}, {2, 100}}, 0, std::nullopt},
        {"zero lines count as one", "甲乙丙丁", {{0, 20}, {0, 20}}, 0, SlotLines{{"甲乙"}, {"丙丁"}}},
        {"slot narrower than an em", "甲乙", {{2, 3}}, 0, SlotLines{{"甲", "乙"}}},
        {"indent on the first line", "甲乙丙丁戊", {{2, 30}}, 10, SlotLines{{"甲乙", "丙丁戊"}}},
        {"indent never below half an em", "甲乙丙丁戊", {{3, 30}}, 100, SlotLines{{"甲", "乙丙丁", "戊"}}},
        {"indent only in the first slot", "甲乙丙丁戊", {{1, 30}, {1, 30}}, 10, SlotLines{{"甲乙"}, {"丙丁戊"}}},
        {"trailing spaces are accepted", "甲乙 ", {{1, 20}}, 0, SlotLines{{"甲乙"}}},
        {"a trailing ideographic space is not", "甲乙\u3000", {{1, 20}}, 0, std::nullopt},
        {"slot after the text gets nothing", "甲乙", {{1, 20}, {1, 20}}, 0, SlotLines{{"甲乙"}, {}}},
        {"a line pushed down after a Latin comma still follows the text", "甲乙, 丙丁 戊", {{2, 40}}, 0,
         SlotLines{{"甲乙,", "丙丁 戊"}}},
        {"blank text", " \u3000 ", {{1, 20}}, 0, std::nullopt},
        {"no slots", "甲", {}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = flow_text_into_slots(c.text, c.slots, layout_font(), 10, c.indent, false, DigitPairWidthMap{});
        EXPECT_EQ(got, c.expected) << c.name;
    }
    EXPECT_FALSE(flow_text_into_slots("甲", {{1, 20}}, layout_font(), 0, 0, false, {}));
    EXPECT_FALSE(flow_text_into_slots("甲", {{1, 20}}, layout_font(), std::numeric_limits<float>::quiet_NaN(), 0,
                                      false, {}));
}

// A text continued over several slots (a paragraph over a page break) shares
// its lines out by the weight of each slot's source text, instead of filling
// the first slot and leaving the later ones empty.
TEST(FlowTextBySlotWeights, Table) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<LineSlot> slots;
        std::vector<std::size_t> weights;
        std::optional<SlotLines> expected;
    };
    const std::string ten = repeat("甲", 10);
    const Case cases[] = {
        {"the continuation takes its share", repeat("甲", 30), {{8, 100}, {2, 100}}, {80, 20},
         SlotLines{{ten, ten}, {ten}}},
        {"equal parts take equal lines", repeat("甲", 40), {{4, 100}, {4, 100}}, {1, 1}, SlotLines{{ten, ten}, {ten, ten}}},
        {"three parts", repeat("甲", 60), {{6, 100}, {6, 100}, {6, 100}}, {1, 1, 1},
         SlotLines{{ten, ten}, {ten, ten}, {ten, ten}}},
        {"a small first part keeps a line", repeat("甲", 30), {{8, 100}, {8, 100}}, {1, 99},
         SlotLines{{ten}, {ten, ten}}},
        {"rounding down leaves the rest to the last part", repeat("甲", 30), {{8, 100}, {8, 100}}, {99, 1},
         SlotLines{{ten, ten}, {ten}}},
        {"the first part grows where the last is full", repeat("甲", 30), {{8, 100}, {1, 100}}, {50, 50},
         SlotLines{{ten, ten}, {ten}}},
        {"too long for the slots", repeat("甲", 50), {{2, 100}, {2, 100}}, {1, 1}, std::nullopt},
        {"weights that do not match fill in order", repeat("甲", 30), {{8, 100}, {2, 100}}, {1},
         SlotLines{{ten, ten, ten}, {}}},
        {"no weight fills in order", repeat("甲", 30), {{8, 100}, {2, 100}}, {0, 0}, SlotLines{{ten, ten, ten}, {}}},
    };
    for (const Case& c : cases) {
        const auto got = flow_text_by_slot_weights(c.text, c.slots, c.weights, layout_font(), 10, 0, false,
                                                   DigitPairWidthMap{});
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Text that belongs to one slot (a note mark of its page) stays in it: a
// slot ends no earlier than its passage's earliest character, takes nothing
// from its latest on, and never ends inside a whole run.
TEST(FlowTextBySlotWeights, BreakRules) {
    struct Case {
        const char* name;
        std::vector<LineSlot> slots;
        std::vector<std::size_t> weights;
        SlotBreakRules rules;
        std::optional<SlotLines> expected;
    };
    const std::string ten = repeat("甲", 10);
    const std::string five = repeat("甲", 5);
    const Case cases[] = {
        {"text of the first slot stays in it", {{8, 100}, {8, 100}}, {1, 99}, {.passages = {{20, SIZE_MAX}}, .whole_runs = {}},
         SlotLines{{ten, ten}, {ten}}},
        {"text of the second slot stays out of the first", {{8, 100}, {8, 100}}, {99, 1}, {.passages = {{0, 5}}, .whole_runs = {}},
         SlotLines{{five}, {ten, ten, five}}},
        {"a latest at the start leaves the first slot empty", {{8, 100}, {8, 100}}, {1, 1}, {.passages = {{0, 0}}, .whole_runs = {}},
         SlotLines{{}, {ten, ten, ten}}},
        {"a share never ends inside a whole run", {{8, 100}, {8, 100}}, {1, 99}, {.passages = {}, .whole_runs = {{8, 12}}},
         SlotLines{{ten, ten}, {ten}}},
        {"what the first slot cannot hold fails", {{1, 100}, {8, 100}}, {1, 1}, {.passages = {{20, SIZE_MAX}}, .whole_runs = {}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = flow_text_by_slot_weights(repeat("甲", 30), c.slots, c.weights, layout_font(), 10, 0, false,
                                                   DigitPairWidthMap{}, &c.rules);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(ConsumedCharCount, Table) {
    const std::u32string text = U"AB CD";
    EXPECT_EQ(consumed_char_count(text, {"AB", "CD"}), 5u);
    EXPECT_EQ(consumed_char_count(text, {"AB", "CE"}), 0u);
    EXPECT_EQ(consumed_char_count(text, {"ABCDE"}), 0u);
    EXPECT_EQ(consumed_char_count(text, {"AB"}), 3u);  // the space after the line
    EXPECT_EQ(consumed_char_count(U"AB\u3000C", {"AB"}), 2u);  // an ideographic space is text
}

TEST(DistributeTextOverAreas, Table) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<LineArea> areas;
        std::optional<Lines> expected;
    };
    const std::vector<LineArea> wide_narrow_wide{{0, 300}, {310, 340}, {350, 650}};
    const Case cases[] = {
        {"empty narrow area takes two characters", "甲乙丙丁", wide_narrow_wide, Lines{"甲乙", "丙丁", ""}},
        {"too few characters to give", "甲乙", wide_narrow_wide, Lines{"甲乙", "", ""}},
        {"latin end gives nothing", "甲乙丙a", wide_narrow_wide, Lines{"甲乙丙a", "", ""}},
        {"one character after latin", "ab甲", wide_narrow_wide, Lines{"ab", "甲", ""}},
        {"no narrow area", "甲乙丙丁", {{0, 300}, {310, 510}}, std::nullopt},
        {"one area", "甲乙丙丁", {{0, 30}}, std::nullopt},
        {"text over all areas", repeat("甲", 33), wide_narrow_wide,
         Lines{repeat("甲", 30), "甲甲甲", ""}},
        // A paragraph's short last line under lines the text left empty: the
        // characters would stand alone, lines away from the rest.
        {"empty areas between the text and the narrow one", "甲乙丙丁",
         {{0, 300}, {0, 300}, {0, 30}, {0, 300}, {0, 30}}, Lines{"甲乙丙丁", "", "", "", ""}},
        // A paragraph's last line is short because its text ends there: it
        // is set as one paragraph, not line by line.
        {"only the last area narrow", "甲乙丙丁", {{0, 300}, {0, 300}, {0, 30}}, std::nullopt},
        {"only the last area narrow, text over two lines", repeat("甲", 33), {{0, 300}, {0, 300}, {0, 30}},
         std::nullopt},
        // Nor does the text end in a last line of one or two characters.
        {"empty narrow last area takes nothing", repeat("甲", 38), {{0, 300}, {310, 340}, {0, 300}, {0, 30}},
         Lines{repeat("甲", 30), "甲甲甲", "甲甲甲甲甲", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(distribute_text_over_areas(c.text, c.areas, layout_font(), 10, 0, DigitPairWidthMap{}), c.expected)
            << c.name;
    }
    // Two characters wider than the narrow area: the last one alone moves.
    const std::vector<LineArea> tight{{0, 300}, {310, 325}, {330, 630}};
    EXPECT_EQ(distribute_text_over_areas("甲乙丙丁", tight, layout_font(), 10, 0, {}), (Lines{"甲乙丙", "丁", ""}));
}

}  // namespace
}  // namespace zvk
