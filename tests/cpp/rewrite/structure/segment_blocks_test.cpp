/*
 * Checks analyse_segment_blocks on hand-built pages and the two block sorts on hand-made values.
 * ListPage lays out rows of bullet, entry and kept page number on a Doc, together with excluded
 * records and path regions, and blocks() runs the analysis on them. Shape reduces each block to
 * its page and its items' text and run, so each Lists case is checked by one comparison.
 * BlockFields checks every field of one block holding a wrapped entry. Orders checks
 * order_blocks_by_page_and_top and order_block_items_by_position on ties, signed zeros and NaNs.
 */
#include "rewrite/structure/segment_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "rewrite/record_fixture.h"

namespace zvk::rewrite {
namespace {

using test::Doc;

// A page of contents whose lines hold entries side by side, each after its
// bullet and followed by its page number (glyphs kept as contents), size 10.
struct Entry {
    // What the entry reads before translation.
    std::string source;
    // Its translation; when empty, the item text falls back to the source.
    std::string translated;
    std::string number;  // empty: none
};

// A page under construction; the helpers append to doc and place glyphs relative to the last one
// added, so the order of calls matters.
struct ListPage {
    Doc doc;
    RecordIndexSet excluded;
    std::vector<Region> regions;

    // Adds one record at size 10 starting at x on the given baseline.
    std::size_t entry(std::string source, std::string translated, float baseline, float x = 72,
                      std::uint32_t page = 0, std::string font = "Times-Roman") {
        return doc.add(std::move(source), std::move(translated), baseline, x, std::move(font), 10, page);
    }
    // Bullet, entry and number after one another from x = 62; returns the
    // first entry's record index.
    std::size_t row(float baseline, const std::vector<Entry>& entries, std::uint32_t page = 0) {
        // Index the first entry's record will take.
        const std::size_t first = doc.records.size();
        float x = 62;
        for (const Entry& e : entries) {
            bullet(baseline, page, x);
            entry(e.source, e.translated, baseline, x + 10, page);
            if (!e.number.empty()) number(e.number, baseline, page);
            // The next bullet starts 15 units after the number, or after the entry when it has
            // none.
            x = doc.glyphs.back().bbox[2] + 15;
        }
        return first;
    }
    void bullet(float baseline, std::uint32_t page = 0, float x = 62) {
        // A 4-unit-wide bullet on the baseline.
        doc.add_glyph({.text = "\u2022", .x0 = x, .x1 = x + 4, .baseline = baseline}, page);
    }
    // The digits 5 units after the last glyph added.
    void number(const std::string& digits, float baseline, std::uint32_t page = 0) {
        // Each digit is its own 5-unit glyph marked as kept contents text.
        float x = doc.glyphs.back().bbox[2] + 5;
        for (const char d : digits) {
            const std::uint32_t id =
                doc.add_glyph({.text = std::string(1, d), .x0 = x, .x1 = x + 5, .baseline = baseline}, page);
            doc.glyphs[id].disposition = GlyphDisposition::kept_original("toc");
            x += 5;
        }
    }
    // A square path of `side` ending a unit before the record's first
    // glyph, its bottom `rise` over the baseline: a form's tick box before
    // an option when it is as tall as the letters beside it.
    void box_before(std::size_t record, float side = 8, float rise = -1) {
        // With the defaults the box spans from 9 to 1 units before the glyph and from 1 below the
        // baseline to 7 above it.
        const Glyph& g = doc.glyph_of(record, 0);
        const float x1 = g.bbox[0] - 1;
        const float y0 = g.matrix[5] + rise;
        regions.push_back(Region{.page_index = g.page_index, .bbox = {x1 - side, y0, x1, y0 + side}, .kind = "path"});
    }
    // The regions are passed on so that the tick-box cases can part a list.
    std::vector<SegmentBlock> blocks() const {
        const geometry::GlyphIdIndex index(doc.glyphs);
        return analyse_segment_blocks(doc.records, doc.glyphs, index, excluded, regions);
    }
};

// What a test reads of a block: its page, and per item the text and number.
struct Shape {
    std::uint32_t page = 0;
    std::vector<std::pair<std::string, std::string>> items;
    bool operator==(const Shape&) const = default;
};

std::vector<Shape> shapes(const std::vector<SegmentBlock>& blocks) {
    std::vector<Shape> out;
    for (const SegmentBlock& b : blocks) {
        Shape s{b.page_index, {}};
        for (const BlockItem& item : b.items) s.items.emplace_back(item.text, item.run_text);
        out.push_back(s);
    }
    return out;
}

// gtest's printer finds this, so a failing case prints pages and items rather than raw bytes.
void PrintTo(const Shape& s, std::ostream* os) {
    *os << "page " << s.page << ":";
    for (const auto& [text, run] : s.items) *os << " [" << text << "|" << run << "]";
}

TEST(SegmentBlocks, Lists) {
    struct Case {
        const char* name;
        std::function<void(ListPage&)> build;
        std::vector<Shape> blocks;
    };
    // Each case builds a fresh page and lists the expected blocks; an empty list means no block at
    // all.
    const std::vector<Case> cases = {
        {"entries side by side on a line",
         [](ListPage& p) { p.row(700, {{"alpha", "\u7532", "3"}, {"beta", "\u4E59", "7"}, {"gamma", "\u4E19", "12"}}); },
         {{0, {{"\u7532", "3"}, {"\u4E59", "7"}, {"\u4E19", "12"}}}}},
        {"entries one per line with their own bullets stay apart",
         [](ListPage& p) {
             // Each row holds one entry and the two stay in separate groups; a group of one makes
             // no block.
             p.row(700, {{"alpha", "\u7532", "3"}});
             p.row(688, {{"beta", "\u4E59", "7"}});
         },
         {}},
        {"entries without page numbers",
         [](ListPage& p) { p.row(700, {{"alpha", "\u7532", ""}, {"beta", "\u4E59", ""}}); },
         {}},
        {"a wrapped entry becomes one item",
         [](ListPage& p) {
             p.row(700, {{"the first", "\u7B2C\u4E00", ""}, {"other", "\u53E6", "9"}});
             // The continuation starts at 72 like the first entry, 12 units lower, and carries the
             // number, so the first item takes its text and number.
             p.entry("continued", "\u7EED", 688);
             p.number("5", 688);
         },
         {{0, {{"\u7B2C\u4E00\u7EED", "5"}, {"\u53E6", "9"}}}}},
        {"Latin pieces join with a space",
         [](ListPage& p) {
             p.row(700, {{"the first", "first part", ""}, {"other", "\u53E6", "9"}});
             p.entry("continued", "second part", 688);
             p.number("5", 688);
         },
         {{0, {{"first part second part", "5"}, {"\u53E6", "9"}}}}},
        {"a continuation 9 units right of the entry is not merged",
         [](ListPage& p) {
             p.row(700, {{"the first", "\u7B2C\u4E00", ""}, {"other", "\u53E6", "9"}});
             // At x 81 the continuation is 9 units right of 72, past the 8-unit limit, so it stays
             // an item of its own and the first item keeps no number.
             p.entry("continued", "\u7EED", 688, 81);
             p.number("5", 688);
         },
         {{0, {{"\u7B2C\u4E00", ""}, {"\u53E6", "9"}, {"\u7EED", "5"}}}}},
        {"a continuation 8 units right of it is",
         [](ListPage& p) {
             p.row(700, {{"the first", "\u7B2C\u4E00", ""}, {"other", "\u53E6", "9"}});
             // At 80 the limit is met exactly.
             p.entry("continued", "\u7EED", 688, 80);
             p.number("5", 688);
         },
         {{0, {{"\u7B2C\u4E00\u7EED", "5"}, {"\u53E6", "9"}}}}},
        {"a large chapter number beside one entry is no second member",
         [](ListPage& p) {
             p.row(700, {{"alpha", "\u7532", "3"}});
             // A bold 4 of size 18 on the entry's line is no second member, leaving one.
             p.doc.add("4", "4", 700, 200, "Times-Bold", 18);
         },
         {}},
        {"two members, one over two pages",
         [](ListPage& p) {
             p.row(700, {{"alpha", "\u7532", "3"}, {"beta gamma", "\u4E59", "7"}});
             // Record 1's second glyph moves to page 1, so that record spans pages and cannot
             // join; alpha alone makes no block.
             p.doc.glyph_of(1, 1).page_index = 1;
         },
         {}},
        {"an excluded entry is no item",
         [](ListPage& p) {
             p.row(700, {{"alpha", "\u7532", "3"}, {"beta", "\u4E59", "7"}, {"gamma", "\u4E19", "12"}});
             // Record 1 is excluded; the other two still make the block.
             p.excluded = {1};
         },
         {{0, {{"\u7532", "3"}, {"\u4E19", "12"}}}}},
        {"bullets more than 4 units from every baseline",
         [](ListPage& p) {
             p.row(700, {{"alpha", "\u7532", "3"}, {"beta", "\u4E59", "7"}});
             for (Glyph& g : p.doc.glyphs) {
                 // 4.5 units above the baseline, just past the 4-unit tolerance.
                 if (g.unicode == "\u2022") g.matrix[5] = 704.5f;
             }
         },
         {}},
        {"an empty translation draws the source; a lone bullet draws nothing",
         [](ListPage& p) {
             // The second entry's translation is a bullet alone and drops out.
             p.row(700, {{"alpha", "", "3"}, {"\u2022 beta", "\u2022", "7"}, {"gamma", "\u4E19", "12"}});
         },
         {{0, {{"alpha", "3"}, {"\u4E19", "12"}}}}},
        {"blocks by page, each page's from the top",
         [](ListPage& p) {
             // Page 1 is built first and page 0's low row before its high one; the result runs by
             // page, then from the top.
             p.row(700, {{"one", "\u4E00", "1"}, {"two", "\u4E8C", "2"}}, 1);
             p.row(300, {{"low", "\u4F4E", "3"}, {"lower", "\u66F4", "4"}});
             p.row(700, {{"high", "\u9AD8", "5"}, {"higher", "\u66F4\u9AD8", "6"}});
         },
         {{0, {{"\u9AD8", "5"}, {"\u66F4\u9AD8", "6"}}},
          {0, {{"\u4F4E", "3"}, {"\u66F4", "4"}}},
          {1, {{"\u4E00", "1"}, {"\u4E8C", "2"}}}}},
        {"italic entries of a document with bullets are sorted with the blocks",
         [](ListPage& p) {
             p.entry("low entry", "\u4F4E", 400, 72, 0, "Times-Italic");
             p.number("8", 400);
             p.entry("high entry", "\u9AD8", 600, 72, 0, "Times-Italic");
             p.number("2", 600);
             // A bullet on a line without entries makes no group, yet its presence sorts the entry
             // blocks from the top.
             p.bullet(100, 4);
         },
         {{0, {{"\u9AD8", "2"}}}, {0, {{"\u4F4E", "8"}}}}},
        {"without any bullet the italic entries stay in record order",
         [](ListPage& p) {
             // The same entries with no bullet keep record order.
             p.entry("low entry", "\u4F4E", 400, 72, 0, "Times-Italic");
             p.number("8", 400);
             p.entry("high entry", "\u9AD8", 600, 72, 0, "Times-Italic");
             p.number("2", 600);
         },
         {{0, {{"\u4F4E", "8"}}}, {0, {{"\u9AD8", "2"}}}}},
        {"an excluded italic entry gives no block",
         [](ListPage& p) {
             p.entry("low entry", "\u4F4E", 400, 72, 0, "Times-Italic");
             p.number("8", 400);
             // Excluding the only entry's record leaves nothing.
             p.excluded = {0};
         },
         {}},
        // A form's options, each after its tick box, whose ticks read as
        // bullets and option numbers as page numbers: flowed as one block,
        // their translation would run across the boxes.
        {"entries a tick box parts make no block",
         [](ListPage& p) {
             p.row(700, {{"alpha", "\u7532", "3"}, {"beta", "\u4E59", "7"}, {"gamma", "\u4E19", "12"}});
             // An 8-unit box from 1 below the baseline to 7 above it, just before the second
             // entry.
             p.box_before(1);
         },
         {}},
        {"a square above the line parts nothing",
         [](ListPage& p) {
             p.row(700, {{"alpha", "\u7532", "3"}, {"beta", "\u4E59", "7"}});
             // Its bottom is 12 above the baseline, so the box sits over the line.
             p.box_before(1, 8, 12);
         },
         {{0, {{"\u7532", "3"}, {"\u4E59", "7"}}}}},
        {"a square twice the line's size parts nothing",
         [](ListPage& p) {
             p.row(700, {{"alpha", "\u7532", "3"}, {"beta", "\u4E59", "7"}});
             // A 20-unit side, twice the font size.
             p.box_before(1, 20, -6);
         },
         {{0, {{"\u7532", "3"}, {"\u4E59", "7"}}}}},
        {"a tick box before the first entry parts nothing",
         [](ListPage& p) {
             p.row(700, {{"alpha", "\u7532", "3"}, {"beta", "\u4E59", "7"}});
             // The box before the first entry.
             p.box_before(0);
         },
         {{0, {{"\u7532", "3"}, {"\u4E59", "7"}}}}},
        {"a bulleted row without numbers leaves its italic entries to the entry analysis",
         [](ListPage& p) {
             p.row(700, {{"alpha one", "\u7532", ""}, {"beta two", "\u4E59", ""}});
             // All glyphs italic and no numbers, so the row gives no bulleted block; the 4 record
             // placed 5 units after the second entry becomes that entry's trailer, while the first
             // entry has no short numeral close enough.
             for (Glyph& g : p.doc.glyphs) g.font_name = "Times-Italic";
             p.doc.add("4", "4", 700, p.doc.glyphs.back().bbox[2] + 5);
         },
         {{0, {{"\u4E59", "4"}}}}},
    };
    // A fresh page per case keeps the cases independent.
    for (const Case& c : cases) {
        ListPage page;
        c.build(page);
        EXPECT_EQ(shapes(page.blocks()), c.blocks) << c.name;
    }
}

TEST(SegmentBlocks, BlockFields) {
    ListPage p;
    p.row(700, {{"the first", "\u7B2C\u4E00", ""}, {"other", "\u53E6", "9"}});
    p.entry("continued", "\u7EED", 688);
    p.number("15", 688);
    // The first bullet is blue, which becomes the block's bullet colour.
    p.doc.glyphs[0].fill_color = make_rgb_color(0, 0, 1);
    // The first item opens with a blue word (a link), the second is red.
    p.doc.glyphs[1].fill_color = make_rgb_color(0, 0, 1);
    p.doc.glyphs[4].fill_color = make_rgb_color(1, 0, 0);
    // Glyphs: bullet 0, "the" 1, "first" 2 (ends at 115), bullet 3 at 130,
    // "other" 4 (140 to 165), "9" 5 (170 to 175), "continued" 6 (72 to 117),
    // "1" 7 and "5" 8 (122 to 132).
    const std::vector<SegmentBlock> blocks = p.blocks();
    ASSERT_EQ(blocks.size(), 1u);
    const SegmentBlock& b = blocks[0];
    // Baselines come out from the top down.
    EXPECT_EQ(b.baselines, (std::vector<float>{700, 688}));
    EXPECT_EQ(b.bullet_glyph_ids, (std::vector<std::uint32_t>{0, 3}));
    EXPECT_EQ(b.bullet_color, make_rgb_color(0, 0, 1));
    EXPECT_EQ(b.x_min, 72.0f);
    // 175 is the right edge of the 9, beyond the 15 that ends at 132.
    EXPECT_EQ(b.x_max, 175.0f);
    EXPECT_EQ(b.font_size, 10.0f);
    ASSERT_EQ(b.items.size(), 2u);
    const BlockItem& merged = b.items[0];
    // The merged item lists its own glyphs, then the continuation's, and takes the continuation's
    // digits as its run.
    EXPECT_EQ(merged.glyph_ids, (std::vector<std::uint32_t>{1, 2, 6}));
    EXPECT_EQ(merged.run_glyph_ids, (std::vector<std::uint32_t>{7, 8}));
    EXPECT_EQ(merged.run_text, "15");
    EXPECT_EQ(merged.top_y, 700.0f);
    EXPECT_EQ(merged.left_x, 72.0f);
    EXPECT_FALSE(merged.italic);
    // Of glyphs 1, 2 and 6 only 1 is blue, so the majority is black.
    EXPECT_EQ(merged.color, make_black_color()) << "the colour of most of its words";
    EXPECT_EQ(b.items[1].left_x, 140.0f);
    // Its one glyph, 4, is red.
    EXPECT_EQ(b.items[1].color, make_rgb_color(1, 0, 0));
}

TEST(SegmentBlocks, Orders) {
    const auto block = [](std::uint32_t page, std::vector<float> baselines, float x) {
        SegmentBlock b;
        b.page_index = page;
        b.baselines = std::move(baselines);
        b.x_min = x;
        return b;
    };
    // Expected: page 2 before page 3 and higher tops first; the tops tied at 500, and those at 0
    // and -0, come out in the order given.
    std::vector<SegmentBlock> blocks = {block(3, {100}, 1), block(2, {50}, 2), block(2, {500, 10}, 3),
                                        block(2, {500, 400}, 4), block(2, {0.0f}, 5), block(2, {-0.0f}, 6)};
    order_blocks_by_page_and_top(blocks);
    std::vector<float> order;
    for (const SegmentBlock& b : blocks) order.push_back(b.x_min);
    EXPECT_EQ(order, (std::vector<float>{3, 4, 2, 5, 6, 1}));

    const auto item = [](float top, float left) {
        BlockItem i;
        i.top_y = top;
        i.left_x = left;
        return i;
    };
    // Negating kNaN gives a NaN with its sign bit set.
    std::vector<BlockItem> items = {item(700, 90), item(700, 80), item(700.01f, 200), item(test::kNaN, 0),
                                    item(-test::kNaN, 0), item(688, -0.0f), item(688, 0.0f)};
    // Marks the +0 item, since EXPECT_EQ cannot tell 0 from -0.
    items[6].text = "+0";
    order_block_items_by_position(items);
    std::vector<float> lefts;
    for (const BlockItem& i : items) lefts.push_back(i.left_x);
    // Expected: the positive NaN top first, then tops from 700.01 down with the smaller left first
    // on a tie, -0 before +0, and the negative NaN last.
    EXPECT_TRUE(std::isnan(items[0].top_y) && !std::signbit(items[0].top_y)) << "a positive NaN comes first";
    EXPECT_EQ(items[1].left_x, 200.0f);
    EXPECT_EQ(items[2].left_x, 80.0f);
    EXPECT_EQ(items[3].left_x, 90.0f);
    EXPECT_TRUE(std::signbit(items[4].left_x)) << "-0 before +0";
    EXPECT_EQ(items[5].text, "+0");
    EXPECT_TRUE(std::isnan(items[6].top_y) && std::signbit(items[6].top_y)) << "a negative NaN comes last";
}

}  // namespace
}  // namespace zvk::rewrite
