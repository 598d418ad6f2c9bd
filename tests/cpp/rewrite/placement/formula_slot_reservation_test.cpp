#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "rewrite/placement/formula_fixture.h"
#include "rewrite/placement/formula_slots.h"

namespace zvk::rewrite {
namespace {

using test::FormulaSegment;

std::set<std::uint64_t> keys_of(const DigitPairWidthMap& map) {
    std::set<std::uint64_t> keys;
    for (const auto& [k, w] : map) keys.insert(k);
    return keys;
}

TEST(FormulaSlotReservation, PlaceholdersBecomeSlots) {
    struct Case {
        int formulas;
        std::string text;
        std::string expected;
        std::set<std::uint64_t> keys;
    };
    const std::string o = "\u27e6";  // ⟦
    const std::string c = "\u27e7";  // ⟧
    const std::string sp = "\u3000";
    const std::vector<Case> cases = {
        {4, "甲" + o + "3" + c + "乙", "甲03" + sp + "乙", {3}},
        {3, "甲" + o + "3" + c + "乙", "甲" + o + "3" + c + "乙", {}},
        {0, o + "0" + c, o + "0" + c, {}},
        {8, o + "+7" + c, "07" + sp, {7}},
        {8, o + "007" + c, "07" + sp, {7}},
        {8, o + " 7" + c, o + " 7" + c, {}},
        {8, o + "-7" + c, o + "-7" + c, {}},
        {8, o + c, o + c, {}},
        {8, o + "+" + c, o + "+" + c, {}},
        {8, o + "7a" + c, o + "7a" + c, {}},
        {8, o + "100" + c, o + "100" + c, {}},
        {8, o + "99999999999999999999999" + c, o + "99999999999999999999999" + c, {}},
        {1, "甲" + o + "0", "甲" + o + "0", {}},
        {1, o + o + "0" + c, o + "00" + sp, {0}},
        {2, o + "0" + c + o + "1" + c, "00" + sp + "01" + sp, {0, 1}},
        {2, o + "1" + c + "和" + o + "1" + c, "01" + sp + "和01" + sp, {1}},
        {1, "a1" + o + "0" + c, "a100" + sp, {0}},
        // The translation's own ideographic spaces stay text where they would
        // read as (part of) a slot, and only there.
        {1, "表 12" + sp + "与 " + o + "0" + c, "表 12 与 00" + sp, {0}},
        {1, o + "0" + c + sp + "后", "00" + sp + " 后", {0}},
        {1, "12" + sp + sp + "后", "12 " + sp + "后", {}},
        {1, "中" + sp + "文1" + sp, "中" + sp + "文1" + sp, {}},
    };
    for (const Case& t : cases) {
        FormulaSegment seg(t.formulas);
        const ReservedSlots r = reserve_formula_slots(t.text, seg.refs());
        EXPECT_EQ(r.text, t.expected) << t.text;
        EXPECT_EQ(keys_of(r.widths), t.keys) << t.text;
    }
}

TEST(FormulaSlotReservation, SlotWidth) {
    // The formula's glyphs: 2 at 196 (box to 199.5) and n at 200 (box to
    // 203.5); its letter x at 185, box to 190.
    struct Case {
        const char* name;
        bool with_letters;
        std::string text;
        float n_advance;
        float width;
        float two_advance = 0;
        float two_box_right = 199.5f;
    };
    const std::string slot = "\u27e60\u27e7";
    const std::vector<Case> cases = {
        {"after an ideograph: the whole formula", true, "中" + slot, 0, 7.5f},
        {"after x: from the right edge of x", true, "x" + slot, 0, 203.5f - 190},
        {"after x and a space", true, "x " + slot, 0, 203.5f - 190},
        {"after a letter no candidate holds", true, "y" + slot, 0, 7.5f},
        {"letters compare by case", true, "X" + slot, 0, 7.5f},
        {"no letter glyph near the formula", false, "x" + slot, 0, 7.5f},
        // Nothing of the formula is drawn after its last glyph: the box of
        // that glyph is ink the text after the slot must clear, whatever
        // its advance.
        {"the last glyph's box past its advance", true, "中" + slot, 2, 7.5f},
        {"after x, the last glyph's box past its advance", true, "x" + slot, 2, 203.5f - 190},
        // A glyph the formula draws on after reaches no further than its
        // advance: the 2's box padded to 206 widens nothing.
        {"an inner glyph's box past its advance", true, "中" + slot, 0, 7.5f, 2, 206},
    };
    for (const Case& c : cases) {
        FormulaSegment seg(1, c.with_letters);
        const std::uint32_t n = seg.formula(0)[1];
        seg.glyph(n).advance = {c.n_advance, 0};
        const std::uint32_t two = seg.formula(0)[0];
        seg.glyph(two).advance = {c.two_advance, 0};
        seg.glyph(two).bbox[2] = c.two_box_right;
        const ReservedSlots r = reserve_formula_slots(c.text, seg.refs());
        ASSERT_EQ(r.widths.count(0), 1u) << c.name;
        EXPECT_FLOAT_EQ(r.widths.at(0), c.width) << c.name;
    }
}

TEST(FormulaSlotReservation, SymbolsTouchingTheFormulaWidenItsSlot) {
    // Brackets without text against the 2 (from 196) and the n (box to
    // 203.5), on the formula's baseline and at its size; a third stands well
    // apart and is no part of it.
    const std::vector<Glyph> symbols = test::brackets_around_formula();
    const std::vector<const Glyph*> refs = zvk::test::refs(symbols);
    struct Case {
        const char* name;
        std::string text;
        float width;
    };
    const std::string slot = "\u27e60\u27e7";
    const std::vector<Case> cases = {
        {"after an ideograph: from the left bracket to the right one", "中" + slot, 207 - 192.5f},
        {"after x: from the right edge of x to the right bracket", "x" + slot, 207 - 190.0f},
    };
    for (const Case& c : cases) {
        FormulaSegment seg(1);
        const ReservedSlots r = reserve_formula_slots(c.text, seg.refs(), refs);
        ASSERT_EQ(r.widths.count(0), 1u) << c.name;
        EXPECT_FLOAT_EQ(r.widths.at(0), c.width) << c.name;
    }
}

TEST(FormulaSlotReservation, TheFormulasRulesWidenItsSlot) {
    // A rule over the 2n (glyphs from 196, boxes to 203.5, baseline 704)
    // reaching past it on both sides: the formula's overline, which moves
    // with it. A rule of the page under the line and one running far past
    // the formula are none of its rules. Beyond the rule the slot keeps a
    // null delimiter space (0.12 of the line's 10 pt) on each side, so the
    // rule meets neither the next character nor the next formula's rule.
    const auto place = PathPlace{ObjectId{4, 0}, 0, 10, {1, 0, 0, 1, 0, 0}};
    struct Case {
        const char* name;
        Region rule;
        float width;
    };
    const std::string slot = "\u27e60\u27e7";
    const std::vector<Case> cases = {
        {"an overline reaching past both ends", Region{0, {194.5f, 709.8f, 205, 710.2f}, "path", place},
         205 - 194.5f + 2 * 1.2f},
        {"a rule under the line", Region{0, {194.5f, 690, 205, 690.4f}, "path", place}, 7.5f},
        {"a rule running far past the formula", Region{0, {150, 709.8f, 260, 710.2f}, "path", place}, 7.5f},
        {"an overline with no place in the page's content", Region{0, {194.5f, 709.8f, 205, 710.2f}, "path"},
         7.5f},
    };
    for (const Case& c : cases) {
        FormulaSegment seg(1);
        const Region* paths[] = {&c.rule};
        const ReservedSlots r = reserve_formula_slots("中" + slot, seg.refs(), {}, paths);
        ASSERT_EQ(r.widths.count(0), 1u) << c.name;
        EXPECT_NEAR(r.widths.at(0), c.width, 1e-4f) << c.name;
    }
}

// An inline fraction a over d1 beside an x of the 10 pt line on 700: "a"
// 3.9 above the baseline and "d" 3.5 below it in 7 pt, its index "1" 5.5
// below in 5 pt; the fixture's boxes run from each baseline up one size.
void add_fraction(FormulaSegment& seg) {
    seg.add("x", 185, 700, 10, "Times-Roman");
    seg.add("a", 196, 703.9f, 7, "CMMI7");
    seg.add("d", 194, 696.5f, 7, "CMMI7");
    seg.add("1", 197.6f, 694.5f, 5, "CMR5");
}

TEST(FormulaSlotReservation, SlotsRecordHowFarTheirFormulasReach) {
    // From the baseline of the line the formula stands on (700), up to the
    // top of its highest box and down to the foot of its lowest.
    const auto place = PathPlace{ObjectId{4, 0}, 0, 10, {1, 0, 0, 1, 0, 0}};
    const Region overline{0, {194.5f, 711.8f, 205, 712.2f}, "path", place};
    struct Case {
        const char* name;
        bool fraction;
        std::vector<const Region*> paths;
        SlotExtent extent;
    };
    const std::vector<Case> cases = {
        {"an exponent: above the line only", false, {}, {11, 0}},
        {"an exponent under an overline: up to the rule", false, {&overline}, {12.2f, 0}},
        {"a fraction: above and below", true, {}, {10.9f, 5.5f}},
    };
    for (const Case& c : cases) {
        FormulaSegment seg(c.fraction ? 0 : 1);
        if (c.fraction) add_fraction(seg);
        ASSERT_EQ(seg.groups().size(), 1u) << c.name;
        const ReservedSlots r = reserve_formula_slots("中\u27e60\u27e7", seg.refs(), {}, c.paths);
        ASSERT_EQ(r.extents.count(0), 1u) << c.name;
        EXPECT_NEAR(r.extents.at(0).above, c.extent.above, 1e-3f) << c.name;
        EXPECT_NEAR(r.extents.at(0).below, c.extent.below, 1e-3f) << c.name;
    }
}

TEST(FormulaSlotReservation, LaterEqualPlaceholderReplacesWidth) {
    // Group 0 is measured anew each time; both slots take the same width, and
    // the second measurement (after x) is the one kept.
    FormulaSegment seg(1);
    const ReservedSlots r = reserve_formula_slots("中\u27e60\u27e7 x\u27e60\u27e7", seg.refs());
    EXPECT_EQ(r.text, "中00\u3000 x00\u3000");
    EXPECT_FLOAT_EQ(r.widths.at(0), 203.5f - 190);
}

}  // namespace
}  // namespace zvk::rewrite
