#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "structure_fixture.h"

namespace zvk::rewrite {
namespace {

using test::StructurePageFixture;

// Two left-aligned paragraphs of size 10, the source 14 apart from P's last
// line to C's first; P placed on its source lines and C at `c_placed`; a third
// paragraph D 14 below C, placed 16 low like C would be after a hole.
struct GapCase {
    const char* name;
    float c_placed;
    float d_placed;
    float c_expected;
    float d_expected;
};

TEST(Respacing, GapBetweenBlocksReturnsToTheSourceGapAndCarriesOn) {
    const GapCase cases[] = {
        // A hole of 30 where the source had 14: C moves up 16, and D, placed
        // 16 low as well, inherits the 16.
        {"hole", 656, 642, 672, 658},
        // 14.5 is not above 14 + 1: no correction; D, 14 below C, stays too.
        {"within a point", 671.5f, 657.5f, 671.5f, 657.5f},
    };
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686}, {700, 686});
        const auto cr = page.block({672}, {c.c_placed});
        const auto dr = page.block({658}, {c.d_placed});
        const std::vector<GlyphShift> shifts = page.pass();
        EXPECT_TRUE(shifts.empty());
        EXPECT_FLOAT_EQ(page.runs[cr[0]].baseline, c.c_expected);
        EXPECT_FLOAT_EQ(page.runs[dr[0]].baseline, c.d_expected);
    }
}

// P's translation ends a line higher than its source (700 against 686). A
// block C of size 9 inside P's width whose first line stands `c_line`: one
// a line below P's last moves up to keep the source gap; one 2 below it, a
// note in a smaller size beside P's last line, stays on that line rather
// than go up onto P's first.
TEST(Respacing, ABlockBesideTheLastLineStaysOnIt) {
    const struct {
        const char* name;
        float c_line;
        float c_expected;
    } cases[] = {
        {"a line below P's last: up by the hole of 14", 672, 686},
        {"2 below P's last baseline, beside it: stays", 684, 684},
        {"6 below, past half a size of 10: a line of its own, up by 14", 680, 694},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686}, {700}, 72, 10, 300);        // x 72..372
        const auto note = page.block({c.c_line}, {c.c_line}, 250, 9, 75);  // x 250..325
        page.pass();
        EXPECT_FLOAT_EQ(page.runs[note[0]].baseline, c.c_expected);
    }
}

TEST(Respacing, OverlapGuardPushesABlockBelowATranslationThatEndsLow) {
    // P's translation ends 3 lower than its source (683 against 686); C's first
    // run is only 5 below it: C goes down by 5 - max(14, 10.5) = -9.
    StructurePageFixture page;
    page.block({700, 686}, {700, 683});
    const auto c = page.block({672}, {678});
    page.pass();
    EXPECT_FLOAT_EQ(page.runs[c[0]].baseline, 669);
}

// Two columns: P at the foot of the right column ends 12 low, and the
// next group in baseline order stands in the left column, just under P's
// translation in height but nowhere under it: it stays where it was placed.
TEST(Respacing, OverlapGuardLeavesABlockOfTheOtherColumnAlone) {
    StructurePageFixture page;
    page.block({224, 212}, {224, 200}, 315, 10, 225);  // x 315..540
    const auto left = page.block({193, 179}, {193, 179}, 72, 10, 225);  // x 72..297
    page.pass();
    EXPECT_FLOAT_EQ(page.runs[left[0]].baseline, 193);
    EXPECT_FLOAT_EQ(page.runs[left[1]].baseline, 179);
}

// Two columns, each with a block whose translation ends two lines above its
// source's end, and under it in its own column a block placed on its
// source line. Walked by height, the two columns' blocks alternate, so the
// group walked just before each lower block is the other column's. Each
// lower block still goes up to the source gap under the translation above
// it in its own column, and the block under it follows by the same move.
TEST(Respacing, EachColumnClosesTheHoleAboveItsOwnBlocks) {
    StructurePageFixture page;
    page.block({700, 686, 672, 658}, {700, 686}, 315, 10, 225);        // right, x 315..540
    page.block({693, 679, 665, 651}, {693, 679}, 72, 10, 225);         // left, x 72..297
    const auto right = page.block({644, 630}, {644, 630}, 315, 10, 225);
    const auto left = page.block({637}, {637}, 72, 10, 225);
    const auto under_right = page.block({616}, {616}, 315, 10, 225);
    page.pass();
    EXPECT_FLOAT_EQ(page.runs[right[0]].baseline, 672);
    EXPECT_FLOAT_EQ(page.runs[right[1]].baseline, 658);
    EXPECT_FLOAT_EQ(page.runs[left[0]].baseline, 665);
    EXPECT_FLOAT_EQ(page.runs[under_right[0]].baseline, 644);
}

// Two columns. In the right one (x 315..540) an item whose translation
// ends a line above its source (700 against 686), the next item (672), which
// goes up 14 into that room, and the item after it (658). The left column's
// paragraph starts `left_top`, beside the last item. Three points above its
// line (a third of the size), the paragraph's first line is no neighbour of
// the item's: the item goes on in its own column's flow with the items
// above it. On the item's own baseline the two stand side by side, and the
// item keeps its place.
TEST(Respacing, AnItemStaysInItsColumnsFlowBesideTheOtherColumnsLine) {
    const struct {
        const char* name;
        float left_top;
        float expected;  // the last item's baseline after the pass
    } cases[] = {
        {"other column's line 3 above: up 14 with the item above", 661, 672},
        {"other column's line on its baseline: stays", 658, 658},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686}, {700}, 315, 10, 225);
        const auto second = page.block({672}, {672}, 315, 10, 225);
        page.block({c.left_top, c.left_top - 14, c.left_top - 28}, {c.left_top, c.left_top - 14, c.left_top - 28},
                   72, 10, 225);
        const auto last = page.block({658}, {658}, 315, 10, 225);
        page.pass();
        EXPECT_FLOAT_EQ(page.runs[second[0]].baseline, 686);
        EXPECT_FLOAT_EQ(page.runs[last[0]].baseline, c.expected);
    }
}

// Two columns. In the right one (x 315..540) a paragraph whose translation
// ends two lines above its source (700 against 672), and under it a
// paragraph C (658, 644). The left column's block starts on C's first
// baseline and is walked just before it. A block of several lines there is
// the other column's paragraph: C goes on in its own column's flow and
// closes the hole of 28. A single line (a label beside C's first line) is
// C's neighbour, and C keeps its place.
TEST(Respacing, TwoColumnsParagraphsOnOneBaselineEachFollowTheirOwnColumn) {
    const struct {
        const char* name;
        std::vector<float> left_lines;
        float expected;  // C's first baseline after the pass; its second stays 14 under it
    } cases[] = {
        {"the other column's paragraph of two lines: C goes up 28", {658, 644}, 686},
        {"a single line beside C's first: C stays", {658}, 658},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686, 672}, {700}, 315, 10, 225);
        page.block(c.left_lines, c.left_lines, 72, 10, 225);
        const auto cr = page.block({658, 644}, {658, 644}, 315, 10, 225);
        page.pass();
        EXPECT_FLOAT_EQ(page.runs[cr[0]].baseline, c.expected);
        EXPECT_FLOAT_EQ(page.runs[cr[1]].baseline, c.expected - 14);
    }
}

// A paragraph whose translation ends a line above its source (700 against
// 686), and under it an item of two source lines (672, 658) whose
// translation starts at x 100 on its first line, with glyphs kept where the
// source drew them. What opens the item left of its first line (a bullet, a
// label, a bullet and then a label, a label with the item's second line
// hanging under it) goes up 14 with it into the hole,
// redrawn 14 higher. The item goes only as far as its glyphs may: to 1
// under kept text above its bullet; and not at all when its label stands on
// the line of a block in the margin as well, right after its text (two
// lines at x 50..71.5, translated at x 20..60), or when what stands there is
// a turned glyph (a margin's notice). A formula that the translation was set
// around, kept on the item's second line, goes up with it too, and with its
// bullet; not when it goes on past the item's lines (an index 6 under its
// last line) or more of the item is kept on the line under it (12 under),
// where the item keeps its place with them. With nothing kept,
// or kept text a line under it, the item goes up alone.
TEST(Respacing, AnItemMovesWithTheMarkKeptBeforeItsFirstLine) {
    struct Kept {
        const char* text;  // written in Times-Bold at (x, y); "" a bullet without text
        float x;
        float y;
    };
    const struct {
        const char* name;
        std::vector<Kept> own;     // the item's own kept glyphs
        std::vector<Kept> others;  // kept glyphs that are not the item's
        bool margin_block;         // a block on the item's first line, left of it
        float expected;
        bool hanging = false;      // the item's second source line starts at x 82, under its label
        bool turned = false;       // the own glyphs are set turned a quarter
    } cases[] = {
        {"a bullet drawn without text", {{"", 88, 672}}, {}, false, 686},
        {"a bullet kept as text", {{"\u2022", 88, 672}}, {}, false, 686},
        {"a bold label kept as text", {{"PR:", 82, 672}}, {}, false, 686},
        {"a bullet, then a bold label", {{"\u2022", 60, 672}, {"PR:", 75, 672}}, {}, false, 686},
        {"a label with the second line hanging under it", {{"PR:", 82, 672}}, {}, false, 686, true},
        {"a formula kept on the second line", {{"f(x)", 101, 658}}, {}, false, 686},
        {"a bullet, and a formula kept on the second line", {{"\u2022", 88, 672}, {"f(x)", 101, 658}}, {}, false,
         686},
        {"a formula whose index goes on under the last line", {{"f(x)", 101, 658}, {"i", 121, 652}}, {}, false,
         672},
        {"a formula, and kept text on the line under the item", {{"f(x)", 101, 658}, {"etc.", 101, 646}}, {}, false,
         672},
        {"kept text 12 above the bullet", {{"\u2022", 60, 672}, {"PR:", 75, 672}}, {{"x", 60, 684}}, false,
         673},
        {"a label on the line of a margin block", {{"PR:", 75, 672}}, {}, true, 672},
        {"a turned glyph where a mark would be", {{"c", 88, 672}}, {}, false, 672, false, true},
        {"nothing kept", {}, {}, false, 686},
        {"kept text a line under the item", {}, {{"f(x)", 101, 644}}, false, 686},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686}, {700}, 72, 10, 225);
        std::vector<std::uint32_t> item_ids = page.lines({672}, 100);
        const std::vector<std::uint32_t> second = page.lines({658}, c.hanging ? 82.0f : 100.0f);
        item_ids.insert(item_ids.end(), second.begin(), second.end());
        const std::vector<std::size_t> item = {page.run("translated text", item_ids, 100, 672, 10, 200)};
        if (c.margin_block) {
            std::vector<std::uint32_t> ids = page.text("note", 50, 672);
            const std::vector<std::uint32_t> second = page.text("more", 50, 660);
            ids.insert(ids.end(), second.begin(), second.end());
            page.run("note", ids, 20, 672, 10, 40);
            page.run("more", ids, 20, 660, 10, 40);
        }
        std::vector<std::uint32_t> own;
        for (const Kept& k : c.own) {
            const auto ids = page.text(k.text[0] != '\0' ? k.text : "x", k.x, k.y, 10, "Times-Bold");
            if (c.turned) page.source.glyphs[ids.front()].matrix = {0, 10, -10, 0, k.x, k.y};
            if (k.text[0] == '\0') {
                Glyph& g = page.source.glyphs[ids.front()];
                g.unicode.clear();
                g.unmapped = true;
            }
            own.insert(own.end(), ids.begin(), ids.end());
        }
        for (const Kept& k : c.others) page.text(k.text, k.x, k.y, 10, "Times-Bold");
        const std::vector<GlyphShift> shifts = page.pass();
        EXPECT_FLOAT_EQ(page.runs[item[0]].baseline, c.expected);
        // Each own glyph is redrawn by the item's move, and nothing else is.
        const float move = c.expected - 672;
        std::vector<std::uint32_t> shifted;
        for (const GlyphShift& s : shifts) {
            EXPECT_FLOAT_EQ(s.dy, move);
            EXPECT_FLOAT_EQ(s.dx, 0);
            shifted.insert(shifted.end(), s.glyph_ids.begin(), s.glyph_ids.end());
        }
        std::sort(shifted.begin(), shifted.end());
        if (move == 0.0f) own.clear();
        EXPECT_EQ(shifted, own);
    }
}

// A paragraph whose translation ends a line above its source (700 against
// 686), and under it an item of three source lines (672, 658, 644) set in
// four runs: its first line split by a formula's slot (100..200, then
// 230..300), a full second line (100..300), a short last one (100..140).
// The part after the slot starts right of where the last line ends, but the
// full line under it runs across its start: one column, and the item goes
// up 14 into the hole. A part that stands clear of every run left of it, at
// the head of the next column (x 330, baseline 612), is the paragraph run
// on there: the item stays. Where the lines under the part all end left of
// its start (an item's second line ending at 220), the part still goes on
// its own line when the source's glyphs stand between it and the run
// before it there (the item's formula of the slot, "f(x)" at 205): the item goes
// up. With nothing there, it is taken for the next column's head.
TEST(Respacing, AnItemWithAFormulaSlotGoesUpInItsColumn) {
    const struct {
        const char* name;
        float part_x;
        float part_y;
        float expected;  // the first run's baseline after the pass
        float full_width = 200;
        bool slot_formula = false;
    } cases[] = {
        {"the part after a slot, over a full line", 230, 672, 686},
        {"a part at the head of the next column", 330, 612, 672},
        {"the part after a slot holding a formula, over shorter lines", 230, 672, 686, 120, true},
        {"a part after an empty stretch of its line, over shorter lines", 230, 672, 672, 120, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686}, {700}, 72, 10, 225);
        std::vector<std::uint32_t> ids = page.lines({672, 658, 644}, 100);
        if (c.slot_formula) {
            const std::vector<std::uint32_t> formula = page.text("f(x)", 205, 672, 10, "CMMI10");
            ids.insert(ids.end(), formula.begin(), formula.end());
        }
        const std::size_t first = page.run("translated text", ids, 100, 672, 10, 100);
        const std::size_t part = page.run("translated text", ids, c.part_x, c.part_y, 10, 70);
        const std::size_t full = page.run("translated text", ids, 100, 658, 10, c.full_width);
        const std::size_t last = page.run("translated text", ids, 100, 644, 10, 40);
        page.pass();
        const float move = c.expected - 672;
        EXPECT_FLOAT_EQ(page.runs[first].baseline, c.expected);
        EXPECT_FLOAT_EQ(page.runs[part].baseline, c.part_y + move);
        EXPECT_FLOAT_EQ(page.runs[full].baseline, 658 + move);
        EXPECT_FLOAT_EQ(page.runs[last].baseline, 644 + move);
    }
}

// Under a paragraph whose translation ends a line above its source, a list
// of three one-line items, each opened by a bullet kept at x 88. Each item
// goes up 14 with its bullet: the bullet of the item above has gone up too
// and no longer stands where the item's own would go.
TEST(Respacing, AListGoesUpWithItsBullets) {
    StructurePageFixture page;
    page.block({700, 686}, {700}, 72, 10, 225);
    std::vector<std::size_t> items;
    std::vector<std::uint32_t> bullets;
    for (const float y : {672.0f, 660.0f, 648.0f}) {
        items.push_back(page.block({y}, {y}, 100, 10, 200).front());
        bullets.push_back(page.text("\u2022", 88, y, 10).front());
    }
    const std::vector<GlyphShift> shifts = page.pass();
    std::vector<std::uint32_t> shifted;
    for (const GlyphShift& s : shifts) {
        EXPECT_FLOAT_EQ(s.dy, 14);
        shifted.insert(shifted.end(), s.glyph_ids.begin(), s.glyph_ids.end());
    }
    std::sort(shifted.begin(), shifted.end());
    EXPECT_EQ(shifted, bullets);
    EXPECT_FLOAT_EQ(page.runs[items[0]].baseline, 686);
    EXPECT_FLOAT_EQ(page.runs[items[1]].baseline, 674);
    EXPECT_FLOAT_EQ(page.runs[items[2]].baseline, 662);
}

// Two columns. In the right one (x 330..540) a paragraph whose translation
// ends a line above its source (700 against 686), and under it a list of
// three items, each translated as one block: a bullet's run at x 318, the
// bold label's run (330..370) and the text's runs after it. The second
// item's text takes two lines (658, 646), its last one short; the left
// column's heading stands between the second and third item by height. The
// items move together, each up 14 with the first, whether the second
// item's last line wraps back under its label or hangs under its text.
TEST(Respacing, TheItemsOfAListMoveTogether) {
    const struct {
        const char* name;
        float last_line_x;  // where the second item's short last line starts
    } cases[] = {
        {"the last line wraps back under the label", 330},
        {"the last line hangs under the text", 372},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686}, {700}, 330, 10, 210);
        auto item = [&](std::vector<float> lines, float last_x) {
            const std::vector<std::uint32_t> ids = page.lines(lines, 330);
            std::vector<std::size_t> runs;
            runs.push_back(page.run("\u2022", ids, 318, lines[0], 10, 6));
            runs.push_back(page.run("label", ids, 330, lines[0], 10, 40));
            runs.push_back(page.run("translated text", ids, 372, lines[0], 10, 168));
            if (lines.size() > 1) runs.push_back(page.run("end", ids, last_x, lines[1], 10, 20));
            return runs;
        };
        const auto first = item({672}, 0);
        const auto second = item({658, 646}, c.last_line_x);
        page.block({650}, {650}, 72, 10, 120);  // the left column's heading
        const auto third = item({632}, 0);
        page.pass();
        for (const std::size_t r : first) EXPECT_FLOAT_EQ(page.runs[r].baseline, 686);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(page.runs[second[k]].baseline, 672);
        EXPECT_FLOAT_EQ(page.runs[second[3]].baseline, 660);
        for (const std::size_t r : third) EXPECT_FLOAT_EQ(page.runs[r].baseline, 646);
    }
}

// A paragraph P (source 700..672, x 72..297) whose translation takes one
// line, leaving a hole of 28, and 26 under P's last line a caption C (646)
// translated in one run. Under C, lines kept in their source text: a
// table's rows across both columns, 12 under C, which C heads and stays
// over. Rows as far under C as P's last line is above it, or rows under
// another block in C's column, belong to no caption: C closes the hole. So
// does C when the line under it is the next paragraph's first, a word kept
// in it: that line moves with its paragraph.
TEST(Respacing, ACaptionStaysOverTheKeptContentItHeads) {
    enum class Under { TableRows, FarRows, Nothing, ParagraphWithKeptWord };
    const struct {
        const char* name;
        Under under;
        float expected;  // C's baseline after the pass
    } cases[] = {
        {"a table's rows 12 under the caption: it stays over them", Under::TableRows, 646},
        {"rows 26 under the caption, as far as P above it: it closes the hole", Under::FarRows, 674},
        {"nothing under the caption: it closes the hole", Under::Nothing, 674},
        {"the next paragraph's first line with a word kept: it closes the hole", Under::ParagraphWithKeptWord, 674},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686, 672}, {700}, 72, 10, 225);
        // Body text enough for the page's body size to be 10, of the rows' 8.
        page.text("the body text of the page, where the rows are set smaller", 320, 400);
        const std::size_t caption = page.run("caption", page.text("Table 1 Summary", 72, 646), 72, 646, 10, 100);
        if (c.under == Under::TableRows || c.under == Under::FarRows) {
            const float top = c.under == Under::TableRows ? 634 : 620;
            for (const float y : {top, top - 10, top - 20}) {
                page.text("Choe 1999", 72, y, 8);
                page.text("Korea 13", 250, y, 8);
                page.text("Sequential", 480, y, 8);
            }
        }
        if (c.under == Under::ParagraphWithKeptWord) {
            page.block({634, 620}, {634, 620}, 72, 10, 225);
            page.text("http://a.org", 90, 634);
        }
        page.pass();
        EXPECT_FLOAT_EQ(page.runs[caption].baseline, c.expected);
    }
}

// The guard would push C 9 down, but its last line stands 4 above the
// page's foot: it stays where placement put it rather than leave the page.
TEST(Respacing, NoMoveTakesARunOffItsPage) {
    StructurePageFixture page;
    PageInfo letter;
    letter.media_box = {0, 0, 612, 792};
    page.pages = {letter};
    page.block({40, 26}, {40, 23});
    const auto c = page.block({12, 4}, {18, 4});
    page.pass();
    EXPECT_FLOAT_EQ(page.runs[c[0]].baseline, 18);
    EXPECT_FLOAT_EQ(page.runs[c[1]].baseline, 4);
}

// A note in the cell of a kept table's row: P, the cell above, is set a
// line shorter than its source (700 against 700, 686), which closes up the
// blocks under it. C, the next row's cell (source and placement 672), stays
// on its row when text kept as the table's stands beside it on its first
// line (the row's figure, left of it); text kept as a figure's, kept text
// on another line, or none, leave it a block of the flow that moves up.
TEST(Respacing, ACellOfAKeptTablesRowKeepsItsPlace) {
    struct Case {
        const char* name;
        const char* reason;  // keep word of the glyphs beside C; none: no glyphs
        float beside_y;
        float c_expected;
    };
    const Case cases[] = {
        {"the row's figure kept as the table's", "table", 672, 672},
        {"kept as a figure's", "figure", 672, 686},
        {"kept as the table's, a line under C", "table", 660, 686},
        {"nothing kept beside it", nullptr, 672, 686},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686}, {700}, 150, 10, 200);
        const auto cell = page.block({672}, {672}, 150, 10, 200);
        if (c.reason != nullptr) {
            for (const std::uint32_t id : page.text("3,400", 72, c.beside_y)) {
                page.source.glyphs[id].disposition = GlyphDisposition::kept_original(c.reason);
            }
        }
        page.pass();
        EXPECT_FLOAT_EQ(page.runs[cell[0]].baseline, c.c_expected);
    }
}

// P's translation has a run far below its source line (a segment that
// joined a line of the page's head with the last line of its column), so
// the guard above pushes C down to below that run, a long way. Where that
// lands C on text under it that keeps its place (a block whose own push was
// refused as off the page, or the footer), C stays where placement put it;
// a push that lands clear of the footer is still made.
TEST(Respacing, NoMoveLandsOnTextThatKeepsItsPlace) {
    struct Case {
        const char* name;
        std::vector<float> p_placed;  // P's source line is 500
        bool block_between;           // a paragraph at 300..276, under C's source
        float c_expected;             // C's source line and placement: 486
    };
    const Case cases[] = {
        // C would go to 106, past the paragraph (refused at -80) to the
        // foot of the column.
        {"past a block", {500, 120}, true, 486},
        // C would go to 46, onto the footer at 40 (refused at -400).
        {"onto the footer", {500, 60}, false, 486},
        // C goes to 106, 57 clear of the footer's line.
        {"clear of the footer", {500, 120}, false, 106},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        PageInfo letter;
        letter.media_box = {0, 0, 612, 792};
        page.pages = {letter};
        page.block({500}, c.p_placed);
        const auto moved = page.block({486}, {486});
        const std::vector<float> between_lines = {300, 288, 276};
        std::vector<std::size_t> between;
        if (c.block_between) between = page.block(between_lines, between_lines);
        const auto footer = page.block({40}, {40});
        page.pass();
        EXPECT_FLOAT_EQ(page.runs[moved[0]].baseline, c.c_expected);
        for (std::size_t k = 0; k < between.size(); ++k) {
            EXPECT_FLOAT_EQ(page.runs[between[k]].baseline, between_lines[k]);
        }
        EXPECT_FLOAT_EQ(page.runs[footer[0]].baseline, 40);
    }
}

TEST(Respacing, UnrelatedBlockStartsANewFlowAndContinuingLineMovesWithItsLine) {
    // G0 leaves a hole above P, so P moves up 16 and carries 16.
    StructurePageFixture page;
    page.block({730}, {730}, 72, 10, 75);
    const auto p = page.block({716, 702}, {700, 686}, 72, 10, 75);  // x 72..147
    // 60 right of P, overlapping it by 15 (not above 1.5 × 10): a new flow.
    const auto unrelated = page.block({688}, {672}, 132, 10, 100);
    page.pass();
    EXPECT_FLOAT_EQ(page.runs[p[0]].baseline, 716);
    EXPECT_FLOAT_EQ(page.runs[unrelated[0]].baseline, 672);

    // A one-line block on P's first source line, 50 right of P's start and
    // 20 right of its end: it continues P's line and moves with P.
    StructurePageFixture line;
    line.block({730}, {730}, 72, 10, 30);
    const auto first = line.block({716}, {700}, 72, 10, 30);  // x 72..102
    const auto beside = line.block({716}, {700}, 122, 10, 30);
    line.pass();
    EXPECT_FLOAT_EQ(line.runs[first[0]].baseline, 716);
    EXPECT_FLOAT_EQ(line.runs[beside[0]].baseline, 716);
}

// A section heading, its paragraph P (source 700, 686; its translation takes
// one line, leaving a hole of 14), the next heading at 672, and that
// section's paragraphs C (658, 644) and D (630). The second heading is kept
// in its source drawing, drawn by a translation that moves with the flow, or
// kept but in the other column. A kept heading stays where it is, so the
// flow must not carry C over it: C would be drawn on the heading and D
// pulled up under it, leaving a hole below.
TEST(Respacing, TextKeptBetweenTwoBlocksStopsTheFlow) {
    enum class Heading { Kept, Translated, KeptInOtherColumn };
    const struct {
        const char* name;
        Heading heading;
        float c_expected;  // C's first line; its second stays 14 below it
        float d_expected;
    } cases[] = {
        {"kept heading: C and D stay under it", Heading::Kept, 658, 630},
        {"translated heading: moves up 14, C and D with it", Heading::Translated, 672, 644},
        {"kept text beside the column: C and D close the hole", Heading::KeptInOtherColumn, 672, 644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.text("1 Introduction", 72, 714, 12);
        page.block({700, 686}, {700});  // x 72..272
        std::size_t heading_run = 0;
        if (c.heading == Heading::Translated) {
            heading_run = page.block({672}, {672})[0];
        } else {
            page.text("Methods", c.heading == Heading::Kept ? 72 : 320, 672, 12);
        }
        const auto cr = page.block({658, 644}, {658, 644});
        const auto dr = page.block({630}, {630});
        page.pass();
        EXPECT_FLOAT_EQ(page.runs[cr[0]].baseline, c.c_expected);
        EXPECT_FLOAT_EQ(page.runs[cr[1]].baseline, c.c_expected - 14);
        EXPECT_FLOAT_EQ(page.runs[dr[0]].baseline, c.d_expected);
        if (c.heading == Heading::Translated) {
            EXPECT_FLOAT_EQ(page.runs[heading_run].baseline, 686);
        }
    }
}

// A paragraph P (source 700, 686, x 72..272; its translation takes one line,
// leaving a hole of 14) whose last source line ends in a piece no run
// carries (a web address or names kept as they stand, x 220..), then C (672,
// 658) and D (644). The piece stays on P's last line: C goes up no further
// than to just under it (its ideographs reach 0.9 of the size over the
// baseline, the piece's letters 0.2 under theirs), and D follows; up by the
// whole hole, C would be drawn over the piece. A piece in the other column
// stands in nobody's way.
TEST(Respacing, TextKeptOnTheLastLineAboveHoldsItsRoom) {
    const struct {
        const char* name;
        float piece_x;
        float c_expected;  // C's first line; its second stays 14 below it
        float d_expected;
    } cases[] = {
        {"a piece at the end of P's last line: C stops under it", 220, 675, 647},
        {"a piece in the other column: C and D close the hole", 320, 686, 658},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686}, {700});
        page.text("http://a.org", c.piece_x, 686);
        const auto cr = page.block({672, 658}, {672, 658});
        const auto dr = page.block({644}, {644});
        page.pass();
        EXPECT_FLOAT_EQ(page.runs[cr[0]].baseline, c.c_expected);
        EXPECT_FLOAT_EQ(page.runs[cr[1]].baseline, c.c_expected - 14);
        EXPECT_FLOAT_EQ(page.runs[dr[0]].baseline, c.d_expected);
    }
}

// A paragraph P (source 700, 686, x 72..372; its translation takes one line,
// leaving a hole of 14), a display formula kept in its source drawing under it (a
// fraction on the line at 660, left of the number), its equation number C at
// the right (660) and the paragraph D after them (630, reaching under C).
// The formula stands under P but not under C, and under D but not over C:
// closing the hole would draw C beside P's last line, off its formula, and
// D up over the formula's denominator. A flat formula (nothing of it above
// or below its line) leaves the flow to the equation number's own rule.
TEST(Respacing, AFormulaKeptBetweenAParagraphAndItsNumberStopsTheFlow) {
    const struct {
        const char* name;
        bool stacked;
        float c_expected;
        float d_expected;
    } cases[] = {
        {"a fraction: C and D stay by their formula", true, 660, 630},
        {"a flat formula far left of C: the flow closes the hole", false, 674, 644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686}, {700}, 72, 10, 300);
        page.text("x=", 120, 660, 10, "CMMI10");
        if (c.stacked) {
            page.text("a", 150, 668, 10, "CMMI10");
            page.text("b", 150, 652, 10, "CMMI10");
        }
        const auto cr = page.block({660}, {660}, 330, 10, 30);
        const auto dr = page.block({630, 616}, {630, 616}, 72, 10, 300);
        page.pass();
        EXPECT_FLOAT_EQ(page.runs[cr[0]].baseline, c.c_expected);
        EXPECT_FLOAT_EQ(page.runs[dr[0]].baseline, c.d_expected);
        EXPECT_FLOAT_EQ(page.runs[dr[1]].baseline, c.d_expected - 14);
    }
}

TEST(Respacing, FoliosAndLeaderRowsNeitherMoveNorBreakTheFlow) {
    StructurePageFixture page;
    page.block({700, 686}, {700, 686});
    // A page number "12" whose glyphs are digits, and a row of leader dots,
    // between P and C: skipped, so C is still measured from P.
    const auto folio_ids = page.text("12", 300, 679);
    const std::size_t folio = page.run("12", folio_ids, 300, 650);
    const auto dots = page.text("....", 72, 678);
    const std::size_t leader = page.run("....", dots, 72, 660);
    const auto c = page.block({672}, {656});
    page.pass();
    EXPECT_FLOAT_EQ(page.runs[folio].baseline, 650);
    EXPECT_FLOAT_EQ(page.runs[leader].baseline, 660);
    EXPECT_FLOAT_EQ(page.runs[c[0]].baseline, 672);
}

TEST(Respacing, ContentsPageAnchorsItsBlockAndRestartsTheFlow) {
    StructurePageFixture page;
    page.block({730}, {730});
    // A page label kept as contents text on the anchor's source line.
    Glyph& label = page.source.add("7", 500, 716);
    label.disposition = GlyphDisposition::kept_original("toc");
    const auto anchor = page.block({716}, {700});  // a hole of 30: would move 16
    // Placed on its source gap below the anchor: with the anchor's 16 carried
    // it would move to 702; the anchor restarts the flow, so it stays.
    const auto below = page.block({702}, {686});
    page.pass();
    EXPECT_FLOAT_EQ(page.runs[anchor[0]].baseline, 700);
    EXPECT_FLOAT_EQ(page.runs[below[0]].baseline, 686);
}

// A short group (width 30) whose source line holds four math glyphs just
// left of it, in a gap of 19 where the source had 14: it would move up by 5.
// A parenthesised label there is the formula's number and stays; words of
// a sentence that a wide space set apart from a formula on the same line
// go up with the flow. Either way the block under it inherits the 5.
TEST(Respacing, EquationNumberStaysButTheFlowStillCarriesItsShift) {
    const struct {
        const char* source;
        float expected;
    } cases[] = {
        {"(3)", 681},
        {"(A.2)", 681},
        {"(3a)", 681},
        {"in a compressed", 686},
        {"etc.", 686},
        {"(see)", 686},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        StructurePageFixture page;
        page.block({700}, {700}, 400, 10, 30);
        const std::size_t number = page.run("translated text", page.text(c.source, 400, 686), 400, 681, 10, 30);
        for (int i = 0; i < 4; ++i) {
            Glyph& g = page.source.add("x", 300 + 20.0f * static_cast<float>(i), 686);
            g.font_name = "CMMI10";
        }
        const auto next = page.block({672}, {666}, 400, 10, 30);
        page.pass();
        EXPECT_FLOAT_EQ(page.runs[number].baseline, c.expected);
        // Inherits 5, and its own gap after that is the source gap.
        EXPECT_FLOAT_EQ(page.runs[next[0]].baseline, 671);
    }
}

// A listing keeps the place the source drew it at, whatever the flow over
// it does: a paragraph translated shorter than its source above it (under
// one column, or under two whose right one fills its source), or shifts
// that nearly cancel. It is never redrawn elsewhere (a listing carried with
// its column landed on the other column's lines, on formulas kept beside it,
// and showed as code translated where it had stood). The label beside its
// first line is put back on that line; the paragraph under it keeps its
// source gap to it, where it stands.
TEST(Respacing, AListingKeepsItsPlaceWhateverTheFlowAboveIt) {
    const std::string listing = "SELECT name, id, owner, created, changed FROM x WHERE id = 1 AND owner = 2;";
    enum class Above { ShortParagraph, TwoColumns, ShiftsThatNearlyCancel };
    const struct {
        const char* name;
        Above above;
    } cases[] = {
        {"under a paragraph translated two lines short", Above::ShortParagraph},
        {"under two columns, the right one full", Above::TwoColumns},
        {"under a block placed low whose follower stood high", Above::ShiftsThatNearlyCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        switch (c.above) {
        case Above::ShortParagraph:
            page.block({700, 686, 672, 658}, {700, 686}, 72, 10, 468);
            break;
        case Above::TwoColumns:
            page.block({700, 686, 672, 658}, {700, 686, 672, 658}, 315, 10, 225);
            page.block({700, 686, 672, 658}, {700, 686}, 72, 10, 225);
            break;
        case Above::ShiftsThatNearlyCancel:
            page.block({700, 686}, {700, 683});
            page.block({672, 658}, {678, 667.3f});
            break;
        }
        page.text(listing, 72, 630, 10, "Courier");
        page.text("x = 1;", 72, 618, 10, "Courier");
        const auto label = page.text("ok", 530, 630);
        const std::size_t label_run = page.run("ok", label, 200, 600, 10, 20);
        // The paragraph under the listing, 14 under its last line, placed
        // there: it stays, neither carried up with the flow nor down.
        const auto below = page.block({604, 590}, {604, 590}, 72, 10, 468);
        const std::vector<GlyphShift> shifts = page.pass();
        EXPECT_TRUE(shifts.empty());
        EXPECT_FLOAT_EQ(page.runs[label_run].x, 530);
        EXPECT_FLOAT_EQ(page.runs[label_run].baseline, 630);
        EXPECT_FLOAT_EQ(page.runs[below[0]].baseline, 604);
        EXPECT_FLOAT_EQ(page.runs[below[1]].baseline, 590);
    }
}

TEST(Respacing, LargeQuoteBesideAMovedBlockIsRedrawnOnce) {
    StructurePageFixture page;
    page.block({700}, {700});
    page.block({686}, {680});  // moves up 6
    Glyph& quote = page.source.add("\u201C", 60, 686, 20);
    const std::uint32_t quote_id = quote.id;
    page.block({680}, {674});  // would reach the quote too, also moved
    const std::vector<GlyphShift> shifts = page.pass();
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0].glyph_ids, std::vector<std::uint32_t>{quote_id});
    EXPECT_FLOAT_EQ(shifts[0].dy, 6);
}

// A paragraph P of three lines (700 to 672) whose translation takes one line
// leaves a hole of 28; under it a note C of size 8 (654, 645), set in text or
// kept as a Courier line. A rule wholly between the two, over the width both
// share, is the note's separator: the flow stops at it. A rule elsewhere, or
// P's own underline, does not stop it; a rule as close under P's last line
// that runs on past it is a cell's edge, and stops it. A Courier line keeps
// its place either way, as every listing does.
TEST(Respacing, ARuleBetweenTwoBlocksStopsTheFlow) {
    enum class Note { Text, Code };
    const struct {
        const char* name;
        bool rule;
        float x0, x1, y;
        float expected_move;
    } rules[] = {
        {"no rule: the note closes the hole", false, 0, 0, 0, 28},
        {"a separator over the note: it stays under it", true, 72, 140, 664, 0},
        {"a rule of the other column: the note closes the hole", true, 320, 400, 664, 28},
        {"P's last line's underline: the note closes the hole", true, 72, 272, 670.5f, 28},
        {"a cell's edge as close under P's last line, running past it: the note stays", true, 40, 300, 670.5f, 0},
        {"the same edge running past P's last line on the left only: the note stays", true, 40, 272, 670.5f, 0},
    };
    for (const Note note : {Note::Text, Note::Code}) {
        for (const auto& c : rules) {
            SCOPED_TRACE(std::string(c.name) + (note == Note::Code ? " (code)" : " (text)"));
            StructurePageFixture page;
            page.block({700, 686, 672}, {700});
            // Body text further down the column: the note is no text of the
            // page's foot, which keeps its place with or without a rule.
            page.lines({560, 546});
            if (c.rule) page.rule(c.x0, c.x1, c.y);
            if (note == Note::Text) {
                const auto runs = page.block({654, 645}, {654, 645}, 72, 8);
                EXPECT_TRUE(page.pass().empty());
                EXPECT_FLOAT_EQ(page.runs[runs[0]].baseline, 654 + c.expected_move);
                EXPECT_FLOAT_EQ(page.runs[runs[1]].baseline, 645 + c.expected_move);
            } else {
                // A listing keeps its place with or without the rule.
                page.text("x = 1", 72, 654, 8, "Courier");
                EXPECT_TRUE(page.pass().empty());
            }
        }
    }
}

// P's translation leaves a hole of 28 (as above); under it a note N in a
// smaller size (654, 645). With nothing of the body's size under it in its
// width, N is text of the page's foot (a footnote, the journal's foot line)
// and stays there, and so does a foot line F under it; with a paragraph of
// the body under it, N is a smaller block of the flow and closes the hole.
TEST(Respacing, TextOfThePageFootKeepsItsPlace) {
    enum class Under { Nothing, FootLine, Folio, BodyText, BodyTextInTheOtherColumn };
    const struct {
        const char* name;
        Under under;
        float note_move;
    } cases[] = {
        {"nothing under the note", Under::Nothing, 0},
        {"a foot line under the note: both stay", Under::FootLine, 0},
        {"a page number of the body's size under it", Under::Folio, 0},
        {"a paragraph of the body under it: the note closes the hole", Under::BodyText, 28},
        {"body text only in the other column", Under::BodyTextInTheOtherColumn, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686, 672}, {700});
        const auto note = page.block({654, 645}, {654, 645}, 72, 8);
        std::size_t foot = 0;
        if (c.under == Under::FootLine) foot = page.block({620}, {620}, 72, 8)[0];
        if (c.under == Under::Folio) page.text("12", 250, 600, 10);
        if (c.under == Under::BodyText) page.lines({600, 586});
        if (c.under == Under::BodyTextInTheOtherColumn) page.lines({600, 586}, 320);
        page.pass();
        EXPECT_FLOAT_EQ(page.runs[note[0]].baseline, 654 + c.note_move);
        EXPECT_FLOAT_EQ(page.runs[note[1]].baseline, 645 + c.note_move);
        if (c.under == Under::FootLine) {
            EXPECT_FLOAT_EQ(page.runs[foot].baseline, 620);
        }
    }
}

// P's translation leaves a hole of 28 (as above); under it a one-line block H
// at 648 and H's paragraph C (632, 618). A section heading (bold, or larger
// than the page's body text) goes up only as far as its source line, and its
// section stays under it; a line that reads as no heading goes up with the
// flow.
TEST(Respacing, ASectionHeadingGoesNoHigherThanItsSourceLine) {
    const struct {
        const char* name;
        const char* text;
        const char* font;
        float size;
        float placed;    // H's placed baseline; C is placed as far below its source
        float expected;  // H's baseline after the pass; C stays 16 and 30 under it
    } cases[] = {
        {"bold heading on its source line: stays", "Results", "Times-Bold", 10, 648, 648},
        {"bold heading placed 6 low: back up to its source line", "Results", "Times-Bold", 10, 642, 648},
        {"larger heading: stays", "Results", "Times-Roman", 12, 648, 648},
        {"numbered bold heading: stays", "4 Results", "Times-Bold", 10, 648, 648},
        {"heading in a medium face (URW's bold): stays", "4.1 Results", "NimbusRomNo9L-Medi", 10, 648, 648},
        {"line in the regular face of that family: up with the flow", "Results", "NimbusRomNo9L-Regu", 10, 648, 676},
        {"body line: up with the flow", "Results", "Times-Roman", 10, 648, 676},
        {"bold run-in label with a stop: up with the flow", "Proof.", "Times-Bold", 10, 648, 676},
        {"bold line in lower case: up with the flow", "results", "Times-Bold", 10, 648, 676},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686, 672}, {700});
        // Body text enough for the page's body size to be 10.
        page.text("the body text of the page", 320, 600);
        const std::size_t heading =
            page.run("heading", page.text(c.text, 72, 648, c.size, c.font), 72, c.placed, c.size, 60);
        const float low = 648 - c.placed;
        const auto body = page.block({632, 618}, {632 - low, 618 - low});
        page.pass();
        EXPECT_FLOAT_EQ(page.runs[heading].baseline, c.expected);
        EXPECT_FLOAT_EQ(page.runs[body[0]].baseline, c.expected - 16);
        EXPECT_FLOAT_EQ(page.runs[body[1]].baseline, c.expected - 30);
    }
}

// P's translation leaves a hole of 28 (as above); under it a bold section
// heading H, placed 6 under its source line 648, and H's paragraph C (632,
// 618), placed as low. H may go up to its source line, and C with it when C
// moves (a mark kept before its first line going up with it); where C keeps
// its place (its text runs on into the next column), H stays with it rather than go
// up alone and leave a hole between them, whether the walk meets H first or
// C's part at the head of the next column. So does a heading in a face whose
// coded name hides its weight but whose stems read bold, which the flow
// takes up with it where C moves too.
TEST(Respacing, ASectionHeadingMovesNoFurtherUpThanItsParagraph) {
    const struct {
        const char* name;
        const char* font;
        bool heavy;        // the face's outlines draw a bold cut's stems
        float runs_on;     // C's last run stands in the next column on this baseline (0: not)
        bool kept_mark;    // a bullet no run carries opens C's first line
        float expected;    // H's baseline after the pass
        float c_expected;  // C's first baseline after the pass
    } cases[] = {
        {"paragraph that moves: both go up 6", "Times-Bold", false, 0, false, 648, 632},
        {"paragraph running on into the next column: both stay", "Times-Bold", false, 612, false, 642, 626},
        {"paragraph running on to the next column's head, walked first: both stay", "Times-Bold", false, 710, false,
         642, 626},
        {"paragraph whose kept mark goes up with it: both go up 6", "Times-Bold", false, 0, true, 648, 632},
        {"coded bold face, paragraph that moves: both go up 34", "AdvPECFD36", true, 0, false, 676, 660},
        {"coded bold face, paragraph running on: both stay", "AdvPECFD36", true, 612, false, 642, 626},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686, 672}, {700}, 72, 10, 225);
        page.text("the body text of the page", 320, 400);
        const std::vector<std::uint32_t> heading_ids = page.text("Results", 72, 648, 10, c.font);
        for (Glyph& g : page.source.glyphs) {
            if (std::find(heading_ids.begin(), heading_ids.end(), g.id) != heading_ids.end()) g.heavy_font = c.heavy;
        }
        const std::size_t heading = page.run("heading", heading_ids, 72, 642, 10, 60);
        const auto body = page.block({632, 618}, {626, 612}, 90, 10, 200);
        if (c.runs_on != 0) {
            page.runs[body[1]].x = 330;
            page.runs[body[1]].baseline = c.runs_on;
        }
        if (c.kept_mark) page.text("\u2022", 80, 632, 10, "Times-Roman");
        page.pass();
        EXPECT_FLOAT_EQ(page.runs[heading].baseline, c.expected);
        EXPECT_FLOAT_EQ(page.runs[body[0]].baseline, c.c_expected);
    }
}

}  // namespace
}  // namespace zvk::rewrite

namespace zvk::rewrite {
namespace {

// P's translation leaves a hole of 28 (source 700, 686, 672; placed at 700);
// under it a line H at 648, its lead-in C (632, 618) ending in a colon, then
// what the source draws under C (from 596 down, at x 150) and a paragraph D
// (560). H is a heading in a face whose coded name hides its weight (its
// stems read bold, so the flow takes it up), an item's short label in the
// body's face, or a one-line paragraph as wide as C. A display formula kept
// where it stands right under C holds C on its lines, and the heading or
// label over it: gone up into the hole, they would leave the equations they
// introduce far below. A one-line paragraph is no label and still closes the
// hole above it. A display carried by a run, kept plain text (a figure's
// label) or a display with another block between it and C leave them free
// to go up 28. A label stays over C too where C keeps its place for another
// reason (its text runs on into the next column, at x 330, under it or at
// the column's head).
TEST(Respacing, ALeadInStaysWithTheDisplayKeptUnderIt) {
    enum class Under { KeptDisplay, TranslatedDisplay, KeptLabel, BlockThenDisplay, Nothing, RunsOn, RunsOnHigher };
    enum class Over { CodedBoldHeading, Label, WideLine };
    const struct {
        const char* name;
        Over over;
        Under under;
        float h_expected;  // H's baseline after the pass
        float c_expected;  // C's first baseline after the pass; its second stays 14 under it
    } cases[] = {
        {"heading, display kept in place: both stay", Over::CodedBoldHeading, Under::KeptDisplay, 648, 632},
        {"label, display kept in place: both stay", Over::Label, Under::KeptDisplay, 648, 632},
        {"one-line paragraph, display kept in place: it goes up alone", Over::WideLine, Under::KeptDisplay, 676,
         632},
        {"heading, display set by a run: both go up", Over::CodedBoldHeading, Under::TranslatedDisplay, 676, 660},
        {"heading, a figure's label kept in place: both go up", Over::CodedBoldHeading, Under::KeptLabel, 676,
         660},
        {"heading, a block between the lead-in and the display: both go up", Over::CodedBoldHeading,
         Under::BlockThenDisplay, 676, 660},
        {"label, nothing under the lead-in: both go up", Over::Label, Under::Nothing, 676, 660},
        {"label, lead-in running on into the next column: both stay", Over::Label, Under::RunsOn, 648, 632},
        {"label, lead-in running on to the next column's head, walked first: both stay", Over::Label,
         Under::RunsOnHigher, 648, 632},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686, 672}, {700}, 72, 10, 225);
        page.text("the body text of the page", 320, 400);
        std::vector<std::uint32_t> heading_ids;
        float heading_width = 60;
        if (c.over == Over::CodedBoldHeading) {
            heading_ids = page.text("Results", 72, 648, 10, "AdvPECFD36");
            for (Glyph& g : page.source.glyphs) {
                if (std::find(heading_ids.begin(), heading_ids.end(), g.id) != heading_ids.end()) g.heavy_font = true;
            }
        } else if (c.over == Over::Label) {
            heading_ids = page.text("(ii) Model 5", 72, 648);
        } else {
            heading_ids = page.text("The models of this paper rest on the same three", 72, 648);
            heading_width = 225;
        }
        const std::size_t heading = page.run("heading", heading_ids, 72, 648, 10, heading_width);
        std::vector<std::uint32_t> lead_ids = page.text("the equations of the models read:", 72, 632);
        const std::vector<std::uint32_t> second = page.text("as follows:", 72, 618);
        lead_ids.insert(lead_ids.end(), second.begin(), second.end());
        const std::size_t lead0 = page.run("lead-in", lead_ids, 72, 632, 10, 225);
        const std::size_t lead1 = page.run("lead-in", lead_ids, 72, 618, 10, 225);
        const bool on = c.under == Under::RunsOn || c.under == Under::RunsOnHigher;
        const float on_baseline = c.under == Under::RunsOn ? 612 : 710;
        const std::size_t runs_on = on ? page.run("lead-in", lead_ids, 330, on_baseline, 10, 100) : 0;
        std::size_t between = 0;
        if (c.under == Under::BlockThenDisplay) {
            between = page.block({604}, {604}, 72, 10, 225)[0];
        }
        if (c.under == Under::KeptDisplay || c.under == Under::TranslatedDisplay ||
            c.under == Under::BlockThenDisplay) {
            const float top = c.under == Under::BlockThenDisplay ? 584 : 596;
            const std::vector<std::uint32_t> display = page.text("a=b+c", 150, top, 10, "CMMI10");
            if (c.under == Under::TranslatedDisplay) page.run("a=b+c", display, 150, top, 10, 40);
        }
        if (c.under == Under::KeptLabel) page.text("Figure", 150, 596, 10, "Helvetica");
        const auto after = page.block({560}, {560}, 72, 10, 225);
        page.pass();
        EXPECT_FLOAT_EQ(page.runs[heading].baseline, c.h_expected);
        EXPECT_FLOAT_EQ(page.runs[lead0].baseline, c.c_expected);
        EXPECT_FLOAT_EQ(page.runs[lead1].baseline, c.c_expected - 14);
        if (c.under == Under::BlockThenDisplay) {
            EXPECT_FLOAT_EQ(page.runs[between].baseline, 604 + 28);
        }
        if (c.under == Under::KeptDisplay) {
            EXPECT_FLOAT_EQ(page.runs[after[0]].baseline, 560);
        }
        if (on) {
            EXPECT_FLOAT_EQ(page.runs[runs_on].baseline, on_baseline);
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite

namespace zvk::rewrite {
namespace {

// A paragraph P (700, 686) set on its source lines; under it a line H at
// 664 and its lead-in C, three source lines (648, 634, 620) ending in a
// colon, whose translation takes two (placed at 648 and 634); then what
// the source draws under C (from 596 down, at x 150) and a paragraph D
// (560). A display formula kept where it stands holds C over it: C ends
// where its source ended, a line lower, so that the line its shorter
// translation frees lies above it and not between the sentence and its
// equations; the label or heading over it comes down with it, also from
// the room a shorter P left when the display stands nearer C than the
// heading does (C then heads the display as a caption heads its table). A
// display's top line may be a script in the text face over its symbols.
// C keeps its
// lines where it cannot take along what it leaves (a mark kept before its
// first line), where its text runs on from another page (the room would
// open a hole at the page's head, mid-sentence), where its last line ends a
// sentence (it leads into nothing: a mark closing a proof may stand there), and where nothing kept
// stands under it (a display set by a run, or nothing at all).
TEST(Respacing, ALeadInOverAKeptDisplayEndsWhereItsSourceEnded) {
    enum class Over { Paragraph, Label, CodedBoldHeading };
    enum class Lead { Plain, KeptMark, FromOtherPage, EndsASentence };
    enum class Under { KeptDisplay, KeptDisplayUnderAScript, KeptDisplayClose, TranslatedDisplay, ListItems, Nothing };
    const struct {
        const char* name;
        Over over;
        Lead lead;
        Under under;
        bool hole_above;   // P's translation takes one line
        float h_expected;  // H's baseline after the pass
        float c_expected;  // C's first baseline; its second stays 14 under it
    } cases[] = {
        {"a one-line paragraph over C, display kept: C sits low, H stays", Over::Paragraph, Lead::Plain,
         Under::KeptDisplay, false, 664, 634},
        {"a label over C, display kept: both come down a line", Over::Label, Lead::Plain, Under::KeptDisplay, false,
         650, 634},
        {"a heading over C, display kept: both come down a line", Over::CodedBoldHeading, Lead::Plain,
         Under::KeptDisplay, false, 650, 634},
        {"display kept, its top a script in the text face: both come down a line", Over::Label, Lead::Plain,
         Under::KeptDisplayUnderAScript, false, 650, 634},
        {"display set by a run: C stays on its first lines", Over::Label, Lead::Plain, Under::TranslatedDisplay, false,
         664, 648},
        {"nothing under C: it stays on its first lines", Over::Label, Lead::Plain, Under::Nothing, false, 664, 648},
        {"list items under C, their bullets kept in a symbol face: no display, C stays on its first lines",
         Over::Label, Lead::Plain, Under::ListItems, false, 664, 648},
        {"a mark kept before C's first line: C stays with it", Over::Paragraph, Lead::KeptMark,
         Under::KeptDisplay, false, 664, 648},
        {"C's text starts on another page: it stays at the head", Over::Paragraph, Lead::FromOtherPage,
         Under::KeptDisplay, false, 664, 648},
        {"C's last line ends a sentence: no lead-in, it stays", Over::Label, Lead::EndsASentence,
         Under::KeptDisplay, false, 664, 648},
        {"a heading over C, P shorter, the display nearer C than the heading: both come down a line",
         Over::CodedBoldHeading, Lead::Plain, Under::KeptDisplayClose, true, 650, 634},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686}, c.hole_above ? std::vector<float>{700} : std::vector<float>{700, 686}, 72, 10, 225);
        page.text("the body text of the page", 320, 400);
        std::vector<std::uint32_t> heading_ids;
        float heading_width = 60;
        if (c.over == Over::CodedBoldHeading) {
            heading_ids = page.text("Results", 72, 664, 10, "AdvPECFD36");
            for (Glyph& g : page.source.glyphs) {
                if (std::find(heading_ids.begin(), heading_ids.end(), g.id) != heading_ids.end()) g.heavy_font = true;
            }
        } else if (c.over == Over::Label) {
            heading_ids = page.text("(iii) Model 5a", 72, 664);
        } else {
            heading_ids = page.text("The models of this paper rest on the same three", 72, 664);
            heading_width = 225;
        }
        const std::size_t heading = page.run("heading", heading_ids, 72, 664, 10, heading_width);
        std::vector<std::uint32_t> lead_ids;
        if (c.lead == Lead::FromOtherPage) lead_ids = page.text("the text before the page ends", 72, 90, 10,
                                                                 "Times-Roman", 1);
        const char* last_line = c.lead == Lead::EndsASentence ? "which end here." : "which read as follows:";
        for (const auto& [line, y] : {std::pair{"the models are given by the density", 648.0f},
                                      std::pair{"distributions and their profiles", 634.0f},
                                      std::pair{last_line, 620.0f}}) {
            const std::vector<std::uint32_t> ids = page.text(line, 82, y);
            lead_ids.insert(lead_ids.end(), ids.begin(), ids.end());
        }
        if (c.lead == Lead::KeptMark) page.text("\u2022", 72, 648);
        const std::size_t lead0 = page.run("lead-in", lead_ids, 82, 648, 10, 215);
        const std::size_t lead1 = page.run("lead-in", lead_ids, 82, 634, 10, 120);
        if (c.under == Under::KeptDisplayUnderAScript) page.text("2", 200, 602, 7, "CMR8");
        if (c.under == Under::ListItems) {
            page.text("\u2022", 82, 596, 10, "Symbol");
            page.run("item", page.text("WN+LM: a word net with a trigram model", 92, 596), 92, 596, 10, 200);
        } else if (c.under != Under::Nothing) {
            const float top = c.under == Under::KeptDisplayClose ? 610 : 596;
            const std::vector<std::uint32_t> display = page.text("a=b+c", 150, top, 10, "CMMI10");
            if (c.under == Under::TranslatedDisplay) page.run("a=b+c", display, 150, top, 10, 40);
        }
        const auto after = page.block({560}, {560}, 72, 10, 225);
        page.pass();
        EXPECT_FLOAT_EQ(page.runs[heading].baseline, c.h_expected);
        EXPECT_FLOAT_EQ(page.runs[lead0].baseline, c.c_expected);
        EXPECT_FLOAT_EQ(page.runs[lead1].baseline, c.c_expected - 14);
        EXPECT_FLOAT_EQ(page.runs[after[0]].baseline, 560);
    }
}

// A narrow block P (x 72..250) whose translation ends two lines above its
// source's end, a second narrow block Q 14 under it, and a block C over the
// whole width (x 72..540) 14 under Q. Beside Q's lines, the caption K of a
// figure (x 270..540, size 9) whose top stands just over Q's. Q goes up by
// the 28 of room P left; C follows it only as far as K's translation allows
// (its first line's top, 0.9 of its size over the baseline, stays under the
// descenders of K's last line, 0.2 of a size under it): drawn higher, its
// lines would cross K's. Without K, C follows Q all the way.
TEST(Respacing, AWideBlockGoesUpNoFurtherThanTheTranslationBesideTheRoomAbove) {
    const struct {
        const char* name;
        std::vector<float> caption_placed;  // none: no caption
        float c_expected;                   // C's first baseline after the pass
    } cases[] = {
        {"caption's last line at 635: up to 635 - 1.8 - 9", {646, 635}, 624.2f},
        {"caption's one line at 646: up to 646 - 1.8 - 9", {646}, 635.2f},
        {"no caption: up by all 28", {}, 644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.block({700, 686, 672, 658}, {700, 686}, 72, 10, 178);
        if (!c.caption_placed.empty()) page.block({646, 635, 624}, c.caption_placed, 270, 9, 270);
        const auto q = page.block({644, 630}, {644, 630}, 72, 10, 178);
        const auto wide = page.block({616, 602}, {616, 602}, 72, 10, 468);
        page.pass();
        EXPECT_FLOAT_EQ(page.runs[q[0]].baseline, 672);
        EXPECT_NEAR(page.runs[wide[0]].baseline, c.c_expected, 0.01f);
        EXPECT_NEAR(page.runs[wide[1]].baseline, c.c_expected - 14, 0.01f);
    }
}

// A narrow block P (x 72..250) of 11 source lines from 700, 12 apart, whose
// translation takes 4; a narrow block C of 2 lines from 556 under it; a
// drawing on the right (x 270..540) from `foot` up to 700; a block W of one
// line at 520, its source written across `w_right`. C moves up into the 84
// of room P left unless a figure stands beside it in its own column: a
// drawing at least two sizes each way whose foot is over C's first line,
// with a source line at or under C running on from C's width into the
// drawing's (W over the whole width). Then C's top (0.9 of its size over
// its baseline) goes up no further than the drawing's foot. A narrower W
// (another column's text), a smaller drawing (a sign) or one a translated
// block stands on (a background the text is set over) stops nothing.
TEST(Respacing, ABlockUnderAFigureBesideItInItsColumnRisesNoFurtherThanTheFigureFoot) {
    const struct {
        const char* name;
        float foot;         // the drawing's foot
        float top;          // the drawing's top
        float w_right;      // where W's source line ends
        float c_expected;   // C's first baseline after the pass
        bool text_on_it = false;  // a translated block stands on the drawing
    } cases[] = {
        {"figure beside, W runs on under it: up to 568 - 9", 568, 700, 540, 559},
        {"figure beside, ending lower: C keeps its place", 560, 700, 540, 556},
        {"W stops short of the figure: up by all 84", 568, 700, 250, 640},
        {"a drawing less than two sizes tall: up by all 84", 568, 585, 540, 640},
        {"translated text on the drawing: up by all 84", 568, 700, 540, 640, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.regions.push_back(Region{.page_index = 0, .bbox = {270, c.foot, 540, c.top}, .kind = "path"});
        if (c.text_on_it) page.block({650}, {650}, 300, 10, 100);
        std::vector<float> p_lines;
        for (int k = 0; k < 11; ++k) p_lines.push_back(700.0f - 12.0f * static_cast<float>(k));
        page.block(p_lines, {700, 688, 676, 664}, 72, 10, 178);
        const auto narrow = page.block({556, 544}, {556, 544}, 72, 10, 178);
        std::vector<std::uint32_t> w_ids;
        for (float x = 72; x < c.w_right; x += 5) w_ids.push_back(page.source.add("w", x, 520).id);
        page.run("translated text", w_ids, 72, 520, 10, c.w_right - 72);
        page.pass();
        EXPECT_NEAR(page.runs[narrow[0]].baseline, c.c_expected, 0.01f);
        EXPECT_NEAR(page.runs[narrow[1]].baseline, c.c_expected - 12, 0.01f);
    }
}

}  // namespace
}  // namespace zvk::rewrite
