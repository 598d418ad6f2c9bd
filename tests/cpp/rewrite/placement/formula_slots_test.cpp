#include "rewrite/placement/formula_slots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "rewrite/placement/formula_fixture.h"

namespace zvk::rewrite {
namespace {

using test::FormulaSegment;
using Ids = std::vector<std::uint32_t>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

const font::SubsetFont& full_font() {
    static const font::SubsetFont font = test::make_font(U"0123456789\u3000 xyn2表与和前后甲乙中");
    return font;
}

// A run at x 50 on baseline 500, size 10: ASCII characters 5 points wide,
// the others 10.
TextRun run_of(const std::string& text, const font::SubsetFont& font = full_font()) {
    return build_text_run(0, make_black_color(), text, font, 50, 500, 10, 0, "ZVKF", {});
}

std::vector<std::string> texts_of(const std::vector<TextRun>& runs) {
    std::vector<std::string> out;
    for (const TextRun& r : runs) out.push_back(r.text);
    return out;
}

TEST(FormulaSlots, FixtureFindsOneGroupPerFormula) {
    FormulaSegment seg(3);
    EXPECT_EQ(seg.groups(), (geometry::FormulaGroups{seg.formula(0), seg.formula(1), seg.formula(2)}));
    FormulaSegment bare(1, false);
    EXPECT_EQ(bare.groups(), (geometry::FormulaGroups{bare.formula(0)}));
}

TEST(FormulaSlots, FailuresKeepTheSegment) {
    struct Case {
        const char* name;
        int formulas;
        std::vector<std::string> runs;
    };
    const std::vector<Case> cases = {
        {"no formula group at all", 0, {"甲00\u3000乙"}},
        {"a slot names a group the segment lacks", 1, {"00\u3000甲01\u3000"}},
        {"a group without a slot", 2, {"甲00\u3000乙"}},
        {"digits before an ordinary space are no slot", 1, {"甲00 乙"}},
    };
    for (const Case& c : cases) {
        FormulaSegment seg(c.formulas);
        std::vector<TextRun> runs;
        for (const std::string& t : c.runs) runs.push_back(run_of(t));
        EXPECT_FALSE(place_formula_slots(seg.refs(), runs, full_font())) << c.name;
    }
}

TEST(FormulaSlots, SlotIsCutOutAndItsGroupMovedThere) {
    FormulaSegment seg(8);
    const std::vector<TextRun> runs = {run_of("00\u300001\u300002\u300003\u300004\u300005\u300006\u3000"),
                                       run_of("前07\u3000\u3000\u3000后")};
    const auto placed = place_formula_slots(seg.refs(), runs, full_font());
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->moves.size(), 8u);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(placed->moves[k].glyph_ids, seg.formula(k)) << k;
    // Group 7's leftmost edge is at 196 + 7 × 40; its slot starts after 前.
    const GlyphShift& seven = placed->moves[7];
    EXPECT_FLOAT_EQ(seven.dx, 60.0f - 476.0f);
    EXPECT_FLOAT_EQ(seven.dy, 500.0f - 700.0f);
    EXPECT_FLOAT_EQ(seven.baseline, 500.0f);
    // The run of slots alone leaves nothing; the other is cut around its slot
    // (three ideographic spaces included) and each piece keeps its place.
    ASSERT_EQ(texts_of(placed->runs), (std::vector<std::string>{"前", "后"}));
    EXPECT_FLOAT_EQ(placed->runs[0].x, 50.0f);
    EXPECT_FLOAT_EQ(placed->runs[1].x, 50.0f + 10 + 5 + 5 + 30);
    EXPECT_EQ(placed->runs[1].output_glyph_ids.size(), 1u);
}

TEST(FormulaSlots, RepeatedSlotIsRedrawnAsText) {
    struct Case {
        const char* name;
        std::u32string font_chars;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"font holds the formula's text", U"0123456789\u3000和2n", {"和", "2n"}},
        {"font lacks n: nothing drawn at the second slot", U"0123456789\u3000和2", {"和"}},
    };
    for (const Case& c : cases) {
        FormulaSegment seg(1);
        const font::SubsetFont font = test::make_font(c.font_chars);
        const std::vector<TextRun> runs = {run_of("00\u3000和00\u3000", font)};
        const auto placed = place_formula_slots(seg.refs(), runs, font);
        ASSERT_TRUE(placed) << c.name;
        ASSERT_EQ(placed->moves.size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(placed->moves[0].dx, 50.0f - 196.0f) << c.name;
        ASSERT_EQ(texts_of(placed->runs), c.texts) << c.name;
        if (c.texts.size() < 2) continue;
        const TextRun& redraw = placed->runs[1];
        EXPECT_FLOAT_EQ(redraw.x, 50.0f + 20 + 10) << c.name;  // the second slot
        EXPECT_FLOAT_EQ(redraw.baseline, 500.0f);
        EXPECT_EQ(redraw.output_glyph_ids.size(), 2u);
        EXPECT_TRUE(redraw.source_glyph_ids.empty());
        EXPECT_EQ(redraw.advances, (std::vector<float>{5, 5}));
        EXPECT_EQ(redraw.gap_adjustments, (std::vector<float>{0}));
        EXPECT_EQ(redraw.marker_flags, (std::vector<std::uint8_t>{0, 0}));
    }
}

TEST(FormulaSlots, WhereTheFormulaGoes) {
    // The formula spans 196..203.5 on baseline 704; its letter x stands at 185
    // on 700. Slot x is 50 plus the advances before the slot.
    struct Case {
        const char* name;
        bool with_letters;
        std::string text;
        float dx;
        float dy;
    };
    const std::vector<Case> cases = {
        {"after x and one space: anchored on the source x", true, "x 00\u3000", 50 - 185.0f, -200},
        {"directly after x: anchored", true, "x00\u3000", 50 - 185.0f, -200},
        {"after x and two spaces: at the slot", true, "x  00\u3000", 65 - 196.0f, -200},
        {"after a letter no source glyph holds: at the slot", true, "y 00\u3000", 60 - 196.0f, -200},
        {"after an ideograph: at the slot", true, "中00\u3000", 60 - 196.0f, -200},
        {"no full-size neighbour: its own middle baseline", false, "中00\u3000", 60 - 196.0f, 500 - 704.0f},
    };
    for (const Case& c : cases) {
        FormulaSegment seg(1, c.with_letters);
        const auto placed = place_formula_slots(seg.refs(), std::vector{run_of(c.text)}, full_font());
        ASSERT_TRUE(placed) << c.name;
        ASSERT_EQ(placed->moves.size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(placed->moves[0].dx, c.dx) << c.name;
        EXPECT_FLOAT_EQ(placed->moves[0].dy, c.dy) << c.name;
    }
}

// An exponent set high over the word it hangs on (TeX raises Mpc⁻¹ half an
// em) is out of the window of the text around it: the glyph read right
// before it gives its line when it ends against it. With the glyph before
// it elsewhere (ending well before it, or read after it as the lines below
// are), the exponent is a formula of its own and stands on its own middle
// baseline.
TEST(FormulaSlots, AHighExponentKeepsItsRiseOverItsWord) {
    struct Case {
        const char* name;
        const char* last;  // the glyph before the exponent
        float last_x;      // where it starts; 5 wide
        bool read_after;   // it comes after the exponent in the segment's order
        float dy;
    };
    const std::vector<Case> cases = {
        {"over the c of Mpc", "c", 192, false, 500 - 700.0f},
        {"a word ending well before it", "c", 185, false, 500 - 706.0f},
        {"the glyph before it read after it", "c", 192, true, 500 - 706.0f},
    };
    for (const Case& c : cases) {
        FormulaSegment seg(0);
        seg.add("M", 180, 700, 10, "Times-Roman");
        seg.add("p", 186, 700, 10, "Times-Roman");
        if (!c.read_after) seg.add(c.last, c.last_x, 700, 10, "Times-Roman");
        seg.add("\u2212", 198, 706, 7, "CMSY7");
        seg.add("1", 203, 706, 7, "CMR7");
        if (c.read_after) seg.add(c.last, c.last_x, 700, 10, "Times-Roman");
        ASSERT_EQ(seg.groups().size(), 1u) << c.name;
        const auto placed = place_formula_slots(seg.refs(), std::vector{run_of("中00\u3000")}, full_font());
        ASSERT_TRUE(placed) << c.name;
        ASSERT_EQ(placed->moves.size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(placed->moves[0].dy, c.dy) << c.name;
    }
}

TEST(FormulaSlots, SymbolsTouchingTheFormulaMoveWithIt) {
    // Brackets without text against the formula (196..203.5 on 704, 7 pt)
    // and one well apart. The group keeps its ids and number; the brackets
    // follow its ids in the move, and the slot starts at the left bracket.
    const std::vector<Glyph> symbols = test::brackets_around_formula();
    const std::vector<const Glyph*> refs = zvk::test::refs(symbols);
    struct Case {
        const char* name;
        std::string text;
        float dx;
    };
    const std::vector<Case> cases = {
        {"after an ideograph: the left bracket at the slot", "中00\u3000", 60 - 192.5f},
        {"after x: anchored on the source x all the same", "x00\u3000", 50 - 185.0f},
    };
    for (const Case& c : cases) {
        FormulaSegment seg(1);
        const auto placed = place_formula_slots(seg.refs(), std::vector{run_of(c.text)}, full_font(), refs);
        ASSERT_TRUE(placed) << c.name;
        ASSERT_EQ(placed->moves.size(), 1u) << c.name;
        Ids expected = seg.formula(0);
        expected.insert(expected.end(), {100, 101});
        EXPECT_EQ(placed->moves[0].glyph_ids, expected) << c.name;
        EXPECT_FLOAT_EQ(placed->moves[0].dx, c.dx) << c.name;
        EXPECT_FLOAT_EQ(placed->moves[0].dy, -200) << c.name;
        EXPECT_EQ(texts_of(placed->runs), std::vector<std::string>{c.text.substr(0, c.text.find("00"))}) << c.name;
    }
}

TEST(FormulaSlots, TheSlotStartsAtTheFormulasRule) {
    // An overline over the formula (196..203.5 on 704, 7 pt) from 194.5:
    // the slot, as wide as the rule and a null delimiter space (0.12 of the
    // line's 10 pt) on each side of it, starts that space before the rule.
    const Region overline{0, {194.5f, 709.8f, 205, 710.2f}, "path", PathPlace{ObjectId{4, 0}, 0, 10, {1, 0, 0, 1, 0, 0}}};
    const Region* paths[] = {&overline};
    FormulaSegment seg(1);
    const auto with_rule = place_formula_slots(seg.refs(), std::vector{run_of("中00\u3000")}, full_font(), {}, false,
                                               paths);
    ASSERT_TRUE(with_rule);
    ASSERT_EQ(with_rule->moves.size(), 1u);
    EXPECT_FLOAT_EQ(with_rule->moves[0].dx, 60 - (194.5f - 1.2f));
    const auto without = place_formula_slots(seg.refs(), std::vector{run_of("中00\u3000")}, full_font());
    ASSERT_TRUE(without);
    EXPECT_FLOAT_EQ(without->moves[0].dx, 60 - 196.0f);
}

TEST(FormulaSlots, AMovedFormulaStaysWithinItsSlotsExtent) {
    // The fraction a over d1 of a 10 pt line on 700 moved into a slot of a
    // run on 500: its boxes reach as far above and below that baseline as
    // the reservation measured, which the lines around the slot make room
    // for.
    FormulaSegment seg(0);
    seg.add("x", 185, 700, 10, "Times-Roman");
    seg.add("a", 196, 703.9f, 7, "CMMI7");
    seg.add("d", 194, 696.5f, 7, "CMMI7");
    seg.add("1", 197.6f, 694.5f, 5, "CMR5");
    ASSERT_EQ(seg.groups().size(), 1u);
    const ReservedSlots reserved = reserve_formula_slots("中\u27e60\u27e7", seg.refs());
    ASSERT_EQ(reserved.extents.count(0), 1u);
    const SlotExtent extent = reserved.extents.at(0);
    EXPECT_GT(extent.below, 5.0f);
    const auto placed = place_formula_slots(seg.refs(), std::vector{run_of(reserved.text)}, full_font());
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->moves.size(), 1u);
    const GlyphShift& move = placed->moves[0];
    float top = -1000;
    float bottom = 1000;
    for (const std::uint32_t id : move.glyph_ids) {
        const Glyph& g = seg.glyph(id);
        top = std::fmax(top, g.bbox[3] + move.dy);
        bottom = std::fmin(bottom, g.bbox[1] + move.dy);
    }
    EXPECT_NEAR(top, 500 + extent.above, 1e-3f);
    EXPECT_NEAR(bottom, 500 - extent.below, 1e-3f);
}

TEST(FormulaSlots, AMovedFormulaStaysWithinItsSlotsWidth) {
    // The exponent "2n" (7 pt, from 196 on 704) after an "x", moved into the
    // slot after "中" (from x 60): its boxes, and those of a bracket without
    // text that touches it, lie within the width the reservation gave the
    // slot, also when a box starts left of its glyph's origin (a wide hat
    // of a math extension font), so nothing drawn after the slot lies over
    // them.
    const std::vector<Glyph> symbols = test::brackets_around_formula();
    const std::vector<const Glyph*> refs = zvk::test::refs(symbols);
    struct Case {
        const char* name;
        float companion_overhang;
    } cases[] = {
        {"boxes from their origins", 0},
        {"the bracket's box left of its origin", 1.5f},
    };
    for (const Case& c : cases) {
        FormulaSegment seg(1);
        std::vector<Glyph> touching = symbols;
        for (Glyph& g : touching) g.bbox[0] -= c.companion_overhang;
        const std::vector<const Glyph*> touching_refs = zvk::test::refs(touching);
        const ReservedSlots reserved = reserve_formula_slots("\u4e2d\u27e60\u27e7", seg.refs(), touching_refs);
        ASSERT_EQ(reserved.widths.count(0), 1u) << c.name;
        const float width = reserved.widths.at(0);
        const auto placed = place_formula_slots(seg.refs(), std::vector{run_of(reserved.text)}, full_font(),
                                                touching_refs);
        ASSERT_TRUE(placed) << c.name;
        ASSERT_EQ(placed->moves.size(), 1u) << c.name;
        const GlyphShift& move = placed->moves[0];
        float left = 1000;
        float right = -1000;
        for (const std::uint32_t id : move.glyph_ids) {
            const Glyph& g = id < 100 ? seg.glyph(id) : touching[id - 100];
            left = std::fmin(left, std::fmin(g.bbox[0], g.matrix[4]) + move.dx);
            right = std::fmax(right, std::fmax(g.bbox[2], g.matrix[4]) + move.dx);
        }
        EXPECT_GE(left, 60 - 1e-3f) << c.name;
        EXPECT_LE(right, 60 + width + 1e-3f) << c.name;
    }
}

TEST(FormulaSlots, ASlantedCharacterLeansOverBlankPaperBeforeItsFormula) {
    // Text drawn slanted for an italic source (skew 0.25) leans the top of
    // an ideograph's ink (0.88 of the 10 pt size) 2.2 points past its
    // advance. The formula moved into a slot right after such a character
    // starts clear of that lean and still ends within the slot; after a
    // space, in upright text, or for a script kept on its letter, nothing
    // changes.
    constexpr float kSkew = 0.25f;
    constexpr float kLean = kSkew * 0.88f * 10;
    struct Case {
        const char* name;
        std::string text;   // before reservation
        float skew;
        float gap;          // justification after the first character
        float slot_start;   // where the slot starts in the run
        float left;         // where the formula's left edge lands
        bool wider;         // the slot is wider than the upright one
    };
    const std::vector<Case> cases = {
        {"slanted ideograph right before the slot", "中\u27e60\u27e7", kSkew, 0, 60, 60 + kLean, true},
        {"a justification gap takes part of the lean", "中\u27e60\u27e7", kSkew, 1, 61, 60 + kLean, true},
        {"a gap wider than the lean: at the slot", "中\u27e60\u27e7", kSkew, 3, 63, 63, true},
        {"a space before the slot", "中 \u27e60\u27e7", kSkew, 0, 65, 65, false},
        {"upright text", "中\u27e60\u27e7", 0, 0, 60, 60, false},
    };
    FormulaSegment upright_seg(1, false);
    const float upright_width = reserve_formula_slots("中\u27e60\u27e7", upright_seg.refs()).widths.at(0);
    for (const Case& c : cases) {
        FormulaSegment seg(1, false);
        const ReservedSlots reserved = reserve_formula_slots(c.text, seg.refs(), {}, {}, c.skew);
        ASSERT_EQ(reserved.widths.count(0), 1u) << c.name;
        const float width = reserved.widths.at(0);
        EXPECT_EQ(width > upright_width + 1e-3f, c.wider) << c.name;
        TextRun run = build_text_run(0, make_black_color(), reserved.text, full_font(), 50, 500, 10, c.skew, "ZVKF", {});
        run.gap_adjustments[0] = c.gap;
        const auto placed = place_formula_slots(seg.refs(), std::vector{run}, full_font());
        ASSERT_TRUE(placed) << c.name;
        ASSERT_EQ(placed->moves.size(), 1u) << c.name;
        float left = 1000;
        float right = -1000;
        for (const std::uint32_t id : placed->moves[0].glyph_ids) {
            const Glyph& g = seg.glyph(id);
            left = std::fmin(left, std::fmin(g.bbox[0], g.matrix[4]) + placed->moves[0].dx);
            right = std::fmax(right, std::fmax(g.bbox[2], g.matrix[4]) + placed->moves[0].dx);
        }
        EXPECT_NEAR(left, c.left, 1e-3f) << c.name;
        EXPECT_LE(right, c.slot_start + width + 1e-3f) << c.name;
    }
    // A script after its letter keeps the letter's offset, slanted or not.
    FormulaSegment lettered(1);
    const ReservedSlots script = reserve_formula_slots("x\u27e60\u27e7", lettered.refs(), {}, {}, kSkew);
    TextRun run = build_text_run(0, make_black_color(), script.text, full_font(), 50, 500, 10, kSkew, "ZVKF", {});
    const auto placed = place_formula_slots(lettered.refs(), std::vector{run}, full_font());
    ASSERT_TRUE(placed);
    EXPECT_FLOAT_EQ(placed->moves[0].dx, 50 - 185.0f);
}

TEST(FormulaSlots, NonFiniteMoveFails) {
    struct Case {
        const char* name;
        float run_x;
        float run_baseline;
    };
    const std::vector<Case> cases = {
        {"NaN baseline", 50, kNaN},
        {"infinite baseline", 50, kInf},
        {"infinite x", kInf, 500},
        {"NaN x", kNaN, 500},
    };
    for (const Case& c : cases) {
        FormulaSegment seg(1);
        TextRun run = run_of("中00\u3000");
        run.x = c.run_x;
        run.baseline = c.run_baseline;
        EXPECT_FALSE(place_formula_slots(seg.refs(), std::vector{run}, full_font())) << c.name;
    }
}

TEST(FormulaSlots, RunWithoutMatchingAdvancesKeepsItsX) {
    FormulaSegment seg(1);
    TextRun run = run_of("甲00\u3000乙");
    run.advances.pop_back();
    run.output_glyph_ids.pop_back();
    const auto placed = place_formula_slots(seg.refs(), std::vector{run}, full_font());
    ASSERT_TRUE(placed);
    EXPECT_FLOAT_EQ(placed->moves[0].dx, 50.0f - 196.0f);
    ASSERT_EQ(texts_of(placed->runs), (std::vector<std::string>{"甲", "乙"}));
    for (const TextRun& r : placed->runs) {
        EXPECT_FLOAT_EQ(r.x, 50.0f);
        EXPECT_TRUE(r.output_glyph_ids.empty());
    }
}

TEST(FormulaSlots, TranslationDigitsBeforeIdeographicSpaceStayText) {
    // "表 12", U+3000, "与 ⟦0⟧": the translation's own 12 and U+3000 are no
    // slot; only the placeholder becomes one.
    FormulaSegment seg(1);
    const ReservedSlots reserved = reserve_formula_slots("表 12\u3000与 \u27e60\u27e7", seg.refs());
    EXPECT_EQ(reserved.text, "表 12 与 00\u3000");
    EXPECT_EQ(reserved.widths.size(), 1u);
    const auto placed = place_formula_slots(seg.refs(), std::vector{run_of(reserved.text)}, full_font());
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->moves.size(), 1u);
    EXPECT_EQ(placed->moves[0].glyph_ids, seg.formula(0));
    EXPECT_EQ(texts_of(placed->runs), (std::vector<std::string>{"表 12 与 "}));
    // Left as it was, the 12 would read as a slot of a group the segment lacks.
    EXPECT_FALSE(place_formula_slots(seg.refs(), std::vector{run_of("表 12\u3000与 00\u3000")}, full_font()));
}

TEST(FormulaSlots, ScriptFormulaTest) {
    struct Case {
        const char* name;
        std::vector<zvk::test::GlyphSpec> glyphs;
        bool script;
    };
    const auto g = [](const char* text, float size) {
        return zvk::test::GlyphSpec{.text = text, .x0 = 0, .x1 = 1, .size = size, .baseline = 0};
    };
    const std::vector<Case> cases = {
        {"small glyphs", {g("2", 7), g("n", 7)}, true},
        {"exactly 0.84 of the size is small", {g("2", 8.4f)}, true},
        {"a hat alone is enough", {g("\u02c6", 10)}, true},
        {"full-size punctuation beside a small glyph", {g("(", 10), g("2", 7), g("\u2032", 10), g("\u2217", 10)},
         true},
        {"full-size letter", {g("2", 7), g("x", 10)}, false},
        {"full-size Greek letter", {g("2", 7), g("\u03b1", 10)}, false},
        {"full-size digit", {g("2", 7), g("3", 10)}, false},
        {"punctuation alone", {g("(", 10), g(")", 10)}, false},
        {"blank glyphs are passed over", {g(" ", 10), g("2", 7)}, true},
        {"an index and an exponent close by", {g("i", 7), zvk::test::GlyphSpec{.text = "2", .x0 = 0, .x1 = 1, .size = 7, .baseline = 5}},
         true},
        {"a small numerator over a small denominator",
         {zvk::test::GlyphSpec{.text = "a", .x0 = 0, .x1 = 1, .size = 7, .baseline = 4},
          zvk::test::GlyphSpec{.text = "b", .x0 = 0, .x1 = 1, .size = 7, .baseline = -4}},
         false},
        {"no glyphs", {}, false},
    };
    for (const Case& c : cases) {
        const std::vector<Glyph> glyphs = zvk::test::make_glyphs(c.glyphs);
        EXPECT_EQ(is_script_formula(zvk::test::refs(glyphs), 10), c.script) << c.name;
    }
}

}  // namespace
}  // namespace zvk::rewrite
