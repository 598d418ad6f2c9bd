/*
 * Checks the reflow that sets a bullet-separated block of items again, with one black square
 * between items, over the lines the block had on the page. Items and blocks come from item, block
 * and items_of. Reflow holds the runs, the keep reasons, the replaced ids and the toc ids that
 * reflow_bullet_blocks rewrites through BulletReflowState, and the tests read those fields after
 * run returns. The cases cover line pieces, x positions, when a block is set again, the size
 * ladder with its one retry, the recorded shift, glyph bookkeeping, which old runs go, and font
 * choice.
 */
#include "rewrite/placement/bullet_reflow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "layout/layout_font.h"

namespace zvk::rewrite {
namespace {

// The layout font (ideographs one em, ASCII half an em) with or without the
// black square.
font::SubsetFont square_font(bool square = true) {
    font::SubsetFont f = make_layout_font();
    // The square is one em wide, with id 9000. Without it, a block whose items need a separator,
    // or that has a bullet, is left as it is.
    if (square) f.glyphs[0x25A0] = {9000, 1000};
    return f;
}

// Consecutive code points starting at `from`, each one em wide in the layout font, so
// ideographs(5) is 45 wide at size 9.
std::string ideographs(std::size_t count, char32_t from = 0x4E00) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) append_utf8(out, from + static_cast<char32_t>(i));
    return out;
}

// text and run_text become the item's Prefix and ItemText pieces, each in the item's colour and
// slant. An empty run_text gives no ItemText piece.
BlockItem item(std::string text, std::string run_text, std::vector<std::uint32_t> ids,
               std::vector<std::uint32_t> run_ids = {}, bool italic = false, Color color = make_black_color()) {
    BlockItem i;
    i.text = std::move(text);
    i.run_text = std::move(run_text);
    i.glyph_ids = std::move(ids);
    i.run_glyph_ids = std::move(run_ids);
    i.italic = italic;
    i.color = color;
    return i;
}

// x_min is always 72, so the default x_max of 171 gives a width of 99. The baselines are the lines
// the block had.
SegmentBlock block(std::vector<BlockItem> items, std::vector<float> baselines, float x_max = 171, float size = 10) {
    SegmentBlock b;
    b.items = std::move(items);
    b.baselines = std::move(baselines);
    b.x_min = 72;
    b.x_max = x_max;
    b.font_size = size;
    return b;
}

// Items of the given ideograph counts, glyph ids 10 × position on.
std::vector<BlockItem> items_of(const std::vector<std::size_t>& counts) {
    std::vector<BlockItem> out;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Item i starts 16 code points after item i - 1, so items of up to 16 ideographs share no
        // character. It has the single source glyph id 10 × i, which lets the shift test count one
        // id per item.
        out.push_back(item(ideographs(counts[i], 0x4E00 + static_cast<char32_t>(16 * i)), "",
                           {static_cast<std::uint32_t>(10 * i)}));
    }
    return out;
}

struct Reflow {
    std::vector<TextRun> runs;
    GlyphReasons keep;
    GlyphIdSet replaced;
    GlyphIdSet toc;
    // By default there is one font, and it has the square, so blocks can be reflowed.
    std::vector<FontEntry> fonts = {{"ZVK0", square_font()}};
    OutputFontStyles styles;

    std::vector<BlockShift> run(const std::vector<SegmentBlock>& blocks, float base = 0.9f) {
        // The state is built from the fixture's fields on each call. The tests check those fields
        // afterwards for what reflow_bullet_blocks removed, added or marked.
        BulletReflowState state{runs, keep, replaced, toc};
        return reflow_bullet_blocks(blocks, fonts, styles, base, state);
    }
    // The lines' baselines, the raised squares left out.
    std::vector<float> baselines() const {
        // Descending order puts the top line (largest y) first, and the set merges the runs of one
        // line. Squares sit 1.2 above their line, so counting them would add a baseline.
        std::set<float, std::greater<>> ys;
        for (const TextRun& r : runs) {
            if (r.text != "\u25A0") ys.insert(r.baseline);
        }
        return {ys.begin(), ys.end()};
    }
};

TEST(BulletReflow, AdapterKeepsItemColoursStylesAndKinds) {
    const Color red = make_rgb_color(1, 0, 0);
    const Color green = make_rgb_color(0, 1, 0);
    SegmentBlock b = block({item("\u7532", "12", {1}, {2}, true, red), item("\u4E59\u4E59", "", {3}, {}, false, green)},
                           {700}, 472);
    b.bullet_color = make_rgb_color(0, 0, 1);
    // The block is 400 wide (72 to 472), so both items share one line. The separator takes the
    // block's bullet_color upright, the second item's empty run_text adds nothing, and a block
    // with no items flows to nothing.
    const auto lines = flow_bullet_separated_items(b, square_font(), 400, 10);
    ASSERT_TRUE(lines);
    const std::vector<BulletLine> expected = {{
        {"\u7532", red, true, BulletLinePieceKind::Prefix},
        {"12", red, true, BulletLinePieceKind::ItemText},
        {"\u25A0", make_rgb_color(0, 0, 1), false, BulletLinePieceKind::Separator},
        {"\u4E59\u4E59", green, false, BulletLinePieceKind::Prefix},
    }};
    EXPECT_EQ(*lines, expected);
    EXPECT_FALSE(flow_bullet_separated_items(block({}, {700}), square_font(), 400, 10));
}

TEST(BulletReflow, PiecesAreSetAlongTheLineWithTheirGaps) {
    Reflow r;
    // Base 1.0 keeps size 10. Tracing x: the italic prefix at 72 is 10 wide, and its number starts
    // 7 later at 89 and runs to 99. The square starts 4.5 on at 103.5 and is 4.2 wide. The next
    // prefix starts 4.5 past it at 112.2 and ends at 122.2, and its number starts 5 on, at 127.2.
    r.run({block({item("\u7532", "12", {1}, {2}, true), item("\u4E59", "3", {3}, {4})}, {700}, 472)}, 1.0f);
    struct Expect {
        std::string text;
        float x;
        float baseline;
        float size;
        float skew;
    };
    // Italic prefix slanted, its page number 0.7 sizes on; a square 4.2 wide
    // raised 1.2 with 4.5 on either side; an upright prefix's number 0.5 on.
    const std::vector<Expect> expected = {
        {"\u7532", 72, 700, 10, 0.25f},   {"12", 89, 700, 10, 0},      {"\u25A0", 103.5f, 701.2f, 4.2f, 0},
        {"\u4E59", 112.2f, 700, 10, 0},   {"3", 127.2f, 700, 10, 0},
    };
    ASSERT_EQ(r.runs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const TextRun& run = r.runs[i];
        EXPECT_EQ(run.text, expected[i].text);
        EXPECT_FLOAT_EQ(run.x, expected[i].x);
        EXPECT_FLOAT_EQ(run.baseline, expected[i].baseline);
        EXPECT_FLOAT_EQ(run.font_size, expected[i].size);
        EXPECT_EQ(run.skew, expected[i].skew);
        // Every run names all four source ids of the block, not only its own.
        EXPECT_EQ(run.source_glyph_ids, (std::vector<std::uint32_t>{1, 2, 3, 4}));
        EXPECT_EQ(run.advances.size(), count_scalar_values(run.text));
        // One zero gap per pair of neighbouring characters; a one-character run has none.
        EXPECT_EQ(run.gap_adjustments, std::vector<float>(count_scalar_values(run.text) - 1, 0.0f));
        EXPECT_EQ(run.font_resource, "ZVK0");
    }
}

TEST(BulletReflow, WidthAndSquareDecideWhetherABlockIsSetAgain) {
    struct Case {
        const char* name;
        SegmentBlock block;
        bool square_in_font;
        bool reflowed;
    };
    SegmentBlock with_bullet = block({item("\u7532", "", {1})}, {700});
    with_bullet.bullet_glyph_ids = {5};
    // Widths of 100 and 112 at size 14 land on either side of the width test. Without the square,
    // only a single item with no bullet is set. A character no font maps, or a NaN right edge,
    // stops the reflow.
    const std::vector<Case> cases = {
        {"100 wide at size 14", block({item("\u7532", "", {1})}, {700}, 172, 14), true, false},
        {"112 wide at size 14", block({item("\u7532", "", {1})}, {700}, 184, 14), true, true},
        {"one item needs no square", block({item("\u7532", "", {1})}, {700}), false, true},
        {"two items need the square", block({item("\u7532", "", {1}), item("\u4E59", "", {2})}, {700}), false, false},
        {"a bullet needs the square", with_bullet, false, false},
        {"a character no font maps", block({item("\u7532~", "", {1})}, {700}), true, false},
        {"a right edge that is no number", block({item("\u7532", "", {1})}, {700}, std::nanf("")), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reflow r;
        r.fonts = {{"ZVK0", square_font(c.square_in_font)}};
        // Glyph 1 is both kept with a reason and drawn by an old run, so a reflow shows in three
        // places: its reason goes, it joins replaced, and the old run leaves the front of runs.
        r.keep = {{1, "toc"}};
        r.runs.push_back(build_text_run(0, make_black_color(), "old", square_font(), 72, 700, 10, 0, "ZVK0", {1}));
        r.run({c.block});
        EXPECT_EQ(r.keep.empty(), c.reflowed);
        EXPECT_EQ(r.replaced.contains(1), c.reflowed);
        ASSERT_FALSE(r.runs.empty());
        EXPECT_EQ(r.runs.front().text == "old", !c.reflowed);
    }
}

// The size is base × the block's size, with 0.85 as the lowest base. When the first try needs more
// lines than the block had, one retry runs at 0.85 and is taken only if it fits those lines. Five
// 5-ideograph items need 3 lines at 8.5, so the retry is taken; 5, 5, 7, 5, 7 still need 4, so the
// 5 lines at 9 stay. Added lines follow the last old step, 14, or 1.2 × 10 = 12 when that step is
// under 0.5.
TEST(BulletReflow, SizeLadderAndOneRetryAtASmallerSize) {
    struct Case {
        const char* name;
        std::vector<std::size_t> items;
        std::vector<float> old_baselines;
        float base;
        float size;
        std::vector<float> baselines;
    };
    // Width 99 at size 10: at 9 no two items of 5 ideographs share a row;
    // at 8.5 two do, but a 7-ideograph item stays alone (5 rows, or 4).
    const std::vector<Case> cases = {
        {"fits at 0.9", {5}, {700}, 0.9f, 9.0f, {700}},
        {"base under 0.85 uses 0.85", {5}, {700}, 0.7f, 8.5f, {700}},
        {"retry of 4 lines is more than 3: first try", {5, 5, 7, 5, 7}, {700, 686, 672}, 0.9f, 9.0f,
         {700, 686, 672, 658, 644}},
        {"retry of 3 lines", {5, 5, 5, 5, 5}, {700, 686, 672}, 0.9f, 8.5f, {700, 686, 672}},
        {"old steps under 0.5: pitch 1.2 sizes", {5, 5, 7, 5, 7}, {700, 699.8f}, 0.9f, 9.0f,
         {700, 699.8f, 687.8f, 675.8f, 663.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reflow r;
        r.run({block(items_of(c.items), c.old_baselines)}, c.base);
        ASSERT_FALSE(r.runs.empty());
        for (const TextRun& run : r.runs) {
            // The square is 0.42 of the text size but never under 2.5: 3.78 at size 9 and 3.57 at
            // 8.5.
            EXPECT_FLOAT_EQ(run.font_size, run.text == "\u25A0" ? std::max(0.42f * c.size, 2.5f) : c.size);
        }
        const std::vector<float> got = r.baselines();
        ASSERT_EQ(got.size(), c.baselines.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], c.baselines[i]) << i;
    }
}

TEST(BulletReflow, ShiftRecordedWhenTheLastLineMovesOverHalfAPoint) {
    struct Case {
        const char* name;
        std::vector<std::size_t> items;
        std::vector<float> old_baselines;
        std::optional<float> shift;
    };
    // The shift is the old last baseline minus the new one. Five lines over three old ones move
    // the last line from 672 to 644, giving 28. One line over three moves it from 672 to 700,
    // giving −28. A move of 0.3 records nothing.
    const std::vector<Case> cases = {
        {"two lines more", {5, 5, 7, 5, 7}, {700, 686, 672}, 28.0f},
        {"two lines fewer", {5}, {700, 686, 672}, -28.0f},
        {"0.3 higher", {5}, {700, 699.7f}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reflow r;
        SegmentBlock b = block(items_of(c.items), c.old_baselines);
        b.page_index = 3;
        const std::vector<BlockShift> shifts = r.run({b});
        ASSERT_FALSE(r.runs.empty());
        if (!c.shift) {
            EXPECT_TRUE(shifts.empty());
            continue;
        }
        ASSERT_EQ(shifts.size(), 1u);
        EXPECT_EQ(shifts[0].page_index, 3u);
        // y is the old last baseline, and glyph_ids holds the block's source ids, one per item
        // from items_of.
        EXPECT_EQ(shifts[0].y, c.old_baselines.back());
        EXPECT_FLOAT_EQ(shifts[0].shift, *c.shift);
        EXPECT_EQ(shifts[0].glyph_ids.size(), c.items.size());
    }
}

TEST(BulletReflow, TakesOverTheBlockGlyphs) {
    Reflow r;
    // The block's glyphs are 1 and 2 (the item and its number) and 5 (the bullet). Their keep
    // reasons go whatever they say, all three join replaced, and 2 leaves toc. 900 and 901 lie
    // outside the block and stay.
    r.keep = {{1, "toc"}, {2, "toc"}, {5, "kept"}, {900, "code"}};
    r.toc = {2, 901};
    SegmentBlock b = block({item("\u7532", "12", {1}, {2})}, {700});
    b.bullet_glyph_ids = {5};
    const std::vector<BlockShift> shifts = r.run({b});
    EXPECT_EQ(r.keep, (GlyphReasons{{900, "code"}}));
    EXPECT_EQ(r.replaced, (GlyphIdSet{1, 2, 5}));
    EXPECT_EQ(r.toc, (GlyphIdSet{901}));
    // One line at the old baseline 700, so nothing moved.
    EXPECT_TRUE(shifts.empty());
}

// Earlier runs of the block's glyphs go; a run that also draws other
// glyphs stays. A run without source glyphs goes only with its line: when
// runs with glyphs share its page and baseline and all of them go.
TEST(BulletReflow, RemovesOnlyTheRunsOfTheBlock) {
    Reflow r;
    const auto add = [&](std::string text, std::vector<std::uint32_t> ids, float baseline, std::uint32_t page = 0) {
        r.runs.push_back(build_text_run(page, make_black_color(), text, square_font(), 72, baseline, 10, 0, "ZVK0",
                                        std::move(ids)));
    };
    add("inside", {1, 2}, 700);
    add("partly outside", {1, 500}, 650);
    // 700.5 counts as the block's 700 line here. The only run with glyphs on that line goes, so
    // this bare run goes with it.
    add("bare on the block's line", {}, 700.5f);
    add("bare on another page", {}, 700, 1);
    add("bare beside a staying run", {}, 600);
    add("staying", {777}, 600);
    add("bare on a line of its own", {}, 550);
    r.run({block({item("\u7532", "12", {1}, {2})}, {700})});
    std::vector<std::string> texts;
    for (const TextRun& run : r.runs) texts.push_back(run.text);
    const std::vector<std::string> expected = {"partly outside", "bare on another page",
                                               "bare beside a staying run", "staying",
                                               "bare on a line of its own", "\u7532", "12"};
    EXPECT_EQ(texts, expected);
}

TEST(BulletReflow, FontsChosenByStyleForTheBlockAndEachPiece) {
    Reflow r;
    r.fonts = {{"ZVK0", square_font()}, {"ZVK1", square_font()}, {"ZVK2", square_font()}};
    r.styles = {{"ZVK1", kFontStyleItalic | kFontStyleSerif}, {"ZVK2", kFontStyleBold | kFontStyleSerif}};
    // Only the italic prefix asks for a style that ZVK1 declares; ZVK2, which is bold, is never
    // picked.
    r.run({block({item("\u7532", "12", {1}, {2}, true), item("\u4E59", "", {3})}, {700}, 472)});
    std::vector<std::string> resources;
    for (const TextRun& run : r.runs) resources.push_back(run.font_resource);
    // The italic prefix in the italic font; the rest upright, regular, serif.
    EXPECT_EQ(resources, (std::vector<std::string>{"ZVK1", "ZVK0", "ZVK0", "ZVK0"}));
}

TEST(BulletReflow, NothingWithoutFonts) {
    Reflow r;
    r.fonts.clear();
    r.keep = {{1, "toc"}};
    // With no font nothing is set: no shift is returned, the keep reason stays and no run is
    // added.
    EXPECT_TRUE(r.run({block({item("\u7532", "", {1})}, {700})}).empty());
    EXPECT_EQ(r.keep.size(), 1u);
    EXPECT_TRUE(r.runs.empty());
}

}  // namespace
}  // namespace zvk::rewrite
