// Symbols without text go with the glyphs they touch: which symbols may go,
// what touching is, and the shifts of the structure pass taking them along.
#include "base/keep_reasons.h"
#include "rewrite/placement/touching_symbols.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "geometry/glyph_classes.h"
#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

using zvk::test::make_glyph;

// A glyph of a 10 pt formula on baseline 700 whose box runs from 100 to 106.
Glyph formula_glyph(std::uint32_t id = 1) {
    return make_glyph({.text = "x", .x0 = 100, .x1 = 106, .size = 10, .baseline = 700, .font = "CMMI10"}, id);
}

// A symbol without text (a CMSY10 angle bracket) with its box from x0 to x1.
Glyph symbol_at(float x0, float x1, float baseline = 700, float size = 10, std::uint32_t id = 9) {
    Glyph g = make_glyph({.text = "", .x0 = x0, .x1 = x1, .size = size, .baseline = baseline, .font = "CMSY10"}, id);
    g.unmapped = true;
    return g;
}

TEST(TouchingSymbols, WhichGlyphsMayGo) {
    struct Case {
        const char* name;
        void (*change)(Glyph&);
        bool symbol;
    };
    const std::vector<Case> cases = {
        {"a drawn symbol without text", [](Glyph&) {}, true},
        {"a glyph with text", [](Glyph& g) { g.unicode = "x", g.unmapped = false; }, false},
        {"invisible", [](Glyph& g) { g.invisible = true; }, false},
        {"clipped away", [](Glyph& g) { g.clipped = true; }, false},
        {"turned a quarter", [](Glyph& g) { g.matrix = {0, 10, -10, 0, 94, 700}; }, false},
        {"at no finite place", [](Glyph& g) { g.matrix[4] = std::numeric_limits<float>::infinity(); }, false},
        {"a box without finite corners", [](Glyph& g) { g.bbox[2] = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"no size", [](Glyph& g) { g.font_size = 0; }, false},
        {"already settled", [](Glyph& g) { g.disposition = GlyphDisposition::kept_original("unmapped"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Glyph g = symbol_at(94, 100);
        c.change(g);
        EXPECT_EQ(is_unmapped_symbol(g), c.symbol);
    }
}

TEST(TouchingSymbols, ASymbolTouchesAGlyphSetAgainstItOnItsLine) {
    struct Case {
        const char* name;
        Glyph symbol;
        bool touches;
    };
    const std::vector<Case> cases = {
        {"against its left edge", symbol_at(96.2f, 100), true},
        {"against its right edge", symbol_at(106, 109.8f), true},
        {"over it (no room of its own)", symbol_at(103, 103), true},
        {"0.08 of the size apart", symbol_at(106.8f, 110.6f), true},
        {"a thin space apart", symbol_at(107.7f, 111.5f), false},
        {"a word space apart", symbol_at(109, 112.8f), false},
        {"a little off the baseline", symbol_at(106, 109.8f, 701), true},
        {"raised as a script", symbol_at(106, 109, 703.5f, 10), false},
        {"a script size beside it", symbol_at(106, 109, 700, 7), false},
        {"another page", [] {
             Glyph g = symbol_at(106, 109.8f);
             g.page_index = 1;
             return g;
         }(),
         false},
    };
    const Glyph x = formula_glyph();
    const std::vector<std::vector<const Glyph*>> groups = {{&x}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<const Glyph*> symbols = {&c.symbol};
        const auto touching = find_touching_symbols(groups, symbols);
        ASSERT_EQ(touching.size(), 1u);
        EXPECT_EQ(touching[0].size(), c.touches ? 1u : 0u);
    }
}

TEST(TouchingSymbols, ASymbolBetweenTwoGroupsGoesToTheNearer) {
    const Glyph left = formula_glyph(1);  // 100 to 106
    const Glyph right =
        make_glyph({.text = "y", .x0 = 110.5f, .x1 = 116, .size = 10, .baseline = 700, .font = "CMMI10"}, 2);
    const Glyph nearer_right = symbol_at(106.5f, 110.5f, 700, 10, 9);  // 0.5 from the left group, 0 from the right
    const Glyph midway = symbol_at(106.25f, 110.25f, 700, 10, 10);    // 0.25 from each
    const std::vector<std::vector<const Glyph*>> groups = {{&left}, {&right}};
    const std::vector<const Glyph*> symbols = {&nearer_right, &midway};
    const auto touching = find_touching_symbols(groups, symbols);
    ASSERT_EQ(touching.size(), 2u);
    EXPECT_EQ(touching[0], (std::vector<const Glyph*>{&midway}));  // a tie: the earlier group
    EXPECT_EQ(touching[1], (std::vector<const Glyph*>{&nearer_right}));
}

TEST(TouchingSymbols, FormulaCompanionsFollowTheGroupNumbers) {
    std::vector<Glyph> glyphs = {formula_glyph(0), make_glyph({.text = "y", .x0 = 200, .x1 = 206, .size = 10,
                                                               .baseline = 700, .font = "CMMI10"},
                                                              1)};
    const Glyph after_y = symbol_at(206, 209.8f, 700, 10, 7);
    const Glyph before_x = symbol_at(96.2f, 100, 700, 10, 8);
    const Glyph alone = symbol_at(150, 153.8f, 700, 10, 9);
    const std::vector<const Glyph*> segment = {&glyphs[0], &glyphs[1]};
    const std::vector<const Glyph*> symbols = {&after_y, &before_x, &alone};
    // Group 0 is the y, group 1 the x; an id the segment lacks is passed over.
    const geometry::FormulaGroups groups = {{1, 42}, {0}};
    const auto companions = find_formula_companions(groups, segment, symbols);
    ASSERT_EQ(companions.size(), 2u);
    EXPECT_EQ(companions[0], (std::vector<const Glyph*>{&after_y}));
    EXPECT_EQ(companions[1], (std::vector<const Glyph*>{&before_x}));
    // Without symbols every group has none.
    EXPECT_EQ(find_formula_companions(groups, segment, {}), (std::vector<std::vector<const Glyph*>>(2)));
}

// Two shifts of a page (a formula line and a line far below it) and the
// symbols around them.
TEST(TouchingSymbols, ShiftsTakeTheSymbolsSetAgainstTheirGlyphs) {
    std::vector<Glyph> glyphs = {
        formula_glyph(0),                                                                           // 100..106 at 700
        make_glyph({.text = "y", .x0 = 100, .x1 = 106, .size = 10, .baseline = 600, .font = "CMMI10"}, 1),
        symbol_at(96.2f, 100, 700, 10, 2),   // before the x
        symbol_at(106, 109.8f, 700, 10, 3),  // after the x, kept for a reason of its own
        symbol_at(106, 109.8f, 600, 10, 4),  // after the y, already replaced
        symbol_at(96.2f, 100, 600, 10, 5),   // before the y, already named by a shift
        symbol_at(300, 303.8f, 700, 10, 6),  // far along the line
    };
    const geometry::GlyphIdIndex index(glyphs);
    std::vector<GlyphShift> shifts = {
        GlyphShift{{0}, 0, 0.0f, -12.0f, std::numeric_limits<float>::quiet_NaN()},
        GlyphShift{{1, 5}, 0, 0.0f, -12.0f, std::numeric_limits<float>::quiet_NaN()},
    };
    const GlyphIdSet replaced = {4};
    const GlyphReasons reasons = {{2, std::string(keep_word(KeepReason::Unmapped))},
                                  {3, std::string(keep_word(KeepReason::Formula))}};
    carry_touching_symbols(shifts, glyphs, index, replaced, reasons);
    EXPECT_EQ(shifts[0].glyph_ids, (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(shifts[1].glyph_ids, (std::vector<std::uint32_t>{1, 5}));
}

}  // namespace
}  // namespace zvk::rewrite
