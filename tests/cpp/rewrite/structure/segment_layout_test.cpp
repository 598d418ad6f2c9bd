/*
 * Tests how analyse_segment_layout turns an italic contents entry followed by a page number into a
 * SegmentBlock, and how group_segment_blocks_by_page sets column edges, plus the
 * distinct_baselines and upper_median_font_size helpers. Each case builds a small Doc of records
 * and glyphs, indexes the glyphs with GlyphIdIndex, and hands records, glyphs, index, record map
 * and skipped set to the analyser. The table cases pin each limit with a pair of inputs just
 * inside and just outside it, measured in the entry's font size of 10.
 */
#include "rewrite/structure/segment_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "rewrite/record_fixture.h"

namespace zvk::rewrite {
namespace {

using test::Doc;

// An italic entry "Entry title" on baseline 700 from x = 72 to 125 (size 10),
// translated; each case adds its page number or changes the entry.
struct EntryPage {
    // Records and glyphs of the page; the entry is added first, so it is record 0 and later
    // additions get higher ids.
    Doc doc;
    // Record indexes the analyser passes over; setting it to {0} removes the entry itself.
    RecordIndexSet skipped;

    EntryPage() { doc.add("Entry title", "\u6761\u76EE", 700, 72, "Times-Italic"); }
    // Adds the number as its own translated upright record, so it is a separate segment next to
    // the entry, and returns that record's index.
    std::size_t numeral(std::string text, float x, float baseline = 700) {
        return doc.add(std::move(text), "x", baseline, x);
    }
    // Adds a bare 5-unit glyph with no record, kept in its original form under "toc", the other
    // kind of trailing number the cases offer.
    void toc_number(std::string digit, float x, float baseline = 700) {
        const std::uint32_t id = doc.add_glyph({.text = std::move(digit), .x0 = x, .x1 = x + 5, .baseline = baseline});
        doc.glyphs[id].disposition = GlyphDisposition::kept_original("toc");
    }
    // The index and record map are rebuilt on each call, so any edit a case made to glyphs,
    // records or skipped beforehand is seen.
    std::vector<SegmentBlock> blocks() const {
        const geometry::GlyphIdIndex index(doc.glyphs);
        return analyse_segment_layout(doc.records, doc.glyphs, index, build_record_map(doc.records), skipped);
    }
};

TEST(SegmentLayout, NumberedEntries) {
    struct Case {
        const char* name;
        std::function<void(EntryPage&)> build;
        std::string trailing;  // empty: no block
    };
    // A number is taken when it starts from 0.5 left of the entry's end up to two sizes (20) right
    // of it and within 2 units of its baseline; the nearer one wins, and at equal gaps the earlier
    // record.
    const std::vector<Case> cases = {
        {"a kept page number after the entry", [](EntryPage& p) { p.toc_number("7", 130); }, "7"},
        {"a numeral segment after it", [](EntryPage& p) { p.numeral("12", 130); }, "12"},
        {"a numeral segment exactly 2 sizes right", [](EntryPage& p) { p.numeral("iv", 145); }, "iv"},
        {"a numeral segment beyond 2 sizes", [](EntryPage& p) { p.numeral("iv", 145.5f); }, ""},
        {"a numeral starting 0.5 left of the entry's end", [](EntryPage& p) { p.numeral("3", 124.5f); }, "3"},
        {"a numeral starting 0.6 left of it", [](EntryPage& p) { p.numeral("3", 124.4f); }, ""},
        {"a numeral 2 units higher", [](EntryPage& p) { p.numeral("3", 130, 702); }, "3"},
        {"a numeral 2.5 units higher", [](EntryPage& p) { p.numeral("3", 130, 702.5f); }, ""},
        {"two numerals at one gap: the earlier record",
         [](EntryPage& p) {
             p.numeral("5", 130);
             p.numeral("6", 130, 701);
         },
         "5"},
        {"the nearer numeral wins",
         [](EntryPage& p) {
             p.numeral("5", 135);
             p.numeral("6", 130, 701);
         },
         "6"},
        {"a numeral on another page",
         [](EntryPage& p) { p.doc.add("5", "5", 700, 130, "Times-Roman", 10, 1); }, ""},
        {"no number at all", [](EntryPage&) {}, ""},
        {"a dot leader ending 0.8 sizes before the number",
         [](EntryPage& p) {
             p.numeral("9", 140);
             // The leader ends at 132, 8 units (0.8 sizes) short of the number at 140, and the
             // number is still taken; ending at 132.1 in the next case leaves no block.
             p.doc.add_glyph({.text = ".....", .x0 = 127, .x1 = 132, .baseline = 700});
         },
         "9"},
        {"a dot leader ending 0.79 sizes before it",
         [](EntryPage& p) {
             p.numeral("9", 140);
             p.doc.add_glyph({.text = ".....", .x0 = 127, .x1 = 132.1f, .baseline = 700});
         },
         ""},
        {"a dot leader before a kept page number",
         [](EntryPage& p) {
             p.toc_number("9", 140);
             // A leader in front of a kept contents number, here an ellipsis from 127 to 135
             // before 140, leaves the entry without a block.
             p.doc.add_glyph({.text = "\u2026", .x0 = 127, .x1 = 135, .baseline = 700});
         },
         ""},
        {"the entry is skipped", [](EntryPage& p) {
             p.numeral("9", 130);
             p.skipped = {0};
         },
         ""},
        {"exactly half italic qualifies",
         [](EntryPage& p) {
             p.numeral("9", 130);
             // One glyph italic and one upright still counts as an italic entry.
             p.doc.glyph_of(0, 1).font_name = "Times-Roman";
         },
         "9"},
        {"exactly half bold does not",
         [](EntryPage& p) {
             p.numeral("9", 130);
             // Unlike the upright case above, a bold italic second glyph leaves the entry without
             // a block.
             p.doc.glyph_of(0, 1).font_name = "Times-BoldItalic";
         },
         ""},
        {"one usable glyph (the other a bullet)",
         [](EntryPage& p) {
             p.numeral("9", 130);
             // Turning one glyph into a bullet leaves a single usable glyph, and the entry gives
             // no block.
             p.doc.glyph_of(0, 0).unicode = "\u2022";
         },
         ""},
        {"glyphs on two pages",
         [](EntryPage& p) {
             p.numeral("9", 130);
             // Moving the first glyph to page 1 makes the entry span two pages, which rules it
             // out.
             p.doc.glyph_of(0, 0).page_index = 1;
         },
         ""},
    };
    // Each case starts from a fresh page, so no edit carries over to the next case.
    for (const Case& c : cases) {
        EntryPage page;
        c.build(page);
        const std::vector<SegmentBlock> blocks = page.blocks();
        if (c.trailing.empty()) {
            EXPECT_TRUE(blocks.empty()) << c.name;
            continue;
        }
        // A found number gives exactly one block holding one item, whose run text is the number
        // and whose run glyph ids are filled in.
        ASSERT_EQ(blocks.size(), 1u) << c.name;
        ASSERT_EQ(blocks[0].items.size(), 1u) << c.name;
        EXPECT_EQ(blocks[0].items[0].run_text, c.trailing) << c.name;
        EXPECT_FALSE(blocks[0].items[0].run_glyph_ids.empty()) << c.name;
    }
}

TEST(SegmentLayout, EntryTextsThatGiveNoBlock) {
    struct Case {
        const char* source;
        const char* translated;
        bool block;
    };
    // The source is checked against a dotted section number or a numeral of its own, and the
    // finalised translation against a lone bullet.
    const std::vector<Case> cases = {
        {"2.1 Methods", "\u65B9\u6CD5", false},  // a dotted section number
        {"3. Methods", "\u65B9\u6CD5", true},    // "3." is no section number
        {"the entry title", "\u2022", false},   // finalises to a bullet alone
        {"xiv", "xiv", false},                   // the entry's own text is a numeral
    };
    for (const Case& c : cases) {
        Doc doc;
        doc.add(c.source, c.translated, 700, 72, "Times-Italic");
        // The number starts 5 units past the right edge (bbox[2]) of the entry's last glyph,
        // inside the two-size reach, so only the entry text decides the outcome.
        doc.add("9", "9", 700, doc.glyphs.back().bbox[2] + 5);
        const geometry::GlyphIdIndex index(doc.glyphs);
        const auto blocks = analyse_segment_layout(doc.records, doc.glyphs, index, build_record_map(doc.records), {});
        EXPECT_EQ(!blocks.empty(), c.block) << c.source;
    }
}

TEST(SegmentLayout, BlockOfAnEntry) {
    EntryPage page;
    page.doc.add("continued", "x", 688, 72, "Times-Italic");
    // Moving the first glyph of the "continued" record into the entry and dropping that record
    // gives the entry a second line on baseline 688.
    page.doc.records[0].glyph_ids.push_back(page.doc.records[1].glyph_ids[0]);  // a second line
    page.doc.records.pop_back();
    // Red on the entry's first glyph comes out as bullet_color even though the block has no bullet
    // glyphs.
    page.doc.glyphs[0].fill_color = make_rgb_color(1, 0, 0);
    page.numeral("7", 130);
    const std::vector<SegmentBlock> blocks = page.blocks();
    ASSERT_EQ(blocks.size(), 1u);
    const SegmentBlock& b = blocks[0];
    // Baselines come out from the top down: 700, then 688.
    EXPECT_EQ(b.baselines, (std::vector<float>{700, 688}));
    EXPECT_TRUE(b.bullet_glyph_ids.empty());
    EXPECT_EQ(b.bullet_color, make_rgb_color(1, 0, 0));
    EXPECT_EQ(b.x_min, 72.0f);
    EXPECT_EQ(b.x_max, 135.0f);  // the numeral's right edge
    EXPECT_EQ(b.font_size, 10.0f);
    const BlockItem& item = b.items[0];
    EXPECT_EQ(item.text, "\u6761\u76EE");
    // The item holds the entry's glyphs, including the one moved from the second line, while the
    // number's glyph 3 is kept apart in run_glyph_ids.
    EXPECT_EQ(item.glyph_ids, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(item.run_glyph_ids, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(item.top_y, 700.0f);
    EXPECT_EQ(item.left_x, 72.0f);
    EXPECT_TRUE(item.italic);
}

TEST(SegmentLayout, DistinctBaselines) {
    struct Case {
        std::vector<float> ys;
        std::vector<float> kept;
    };
    // Baselines come out from the top down with near duplicates merged: 9 falls into 10, 8.5 is
    // dropped while 8.3 is kept, and -0.0 and 0.0 count as one value.
    const std::vector<Case> cases = {
        {{9, 10, 8.5f}, {10}},
        {{10, 9, 8.3f}, {10, 8.3f}},
        {{-0.0f, 0.0f, 5}, {5, 0.0f}},
    };
    for (const Case& c : cases) {
        std::vector<Glyph> glyphs;
        for (float y : c.ys) glyphs.push_back(test::make_glyph({.text = "a", .baseline = y}));
        EXPECT_EQ(distinct_baselines(test::refs(glyphs)), c.kept);
    }
}

TEST(SegmentLayout, UpperMedianSize) {
    const auto sized = [](std::vector<float> sizes) {
        std::vector<Glyph> glyphs;
        for (float s : sizes) glyphs.push_back(test::sized(s));
        return upper_median_font_size(test::refs(glyphs));
    };
    // Sorted as 8, 9, 10, 12, the upper of the two middle values is 10.
    EXPECT_EQ(sized({8, 12, 10, 9}), 10.0f);
    // The result is raised to at least 1, so sizes 0.5 and 0.2 give 1.
    EXPECT_EQ(sized({0.5f, 0.2f}), 1.0f);
    EXPECT_EQ(sized({test::kNaN, 3}), 1.0f) << "a NaN upper median is raised to 1";
    EXPECT_EQ(sized({}), 1.0f);
}

// Builds a one-line block from x_min to x_max at the given size and page; with bullets set it
// carries one bullet glyph id, which stops the widening below.
SegmentBlock block_at(float x_min, float x_max, float size, std::uint32_t page = 0, bool bullets = false) {
    SegmentBlock b;
    b.baselines = {700};
    b.x_min = x_min;
    b.x_max = x_max;
    b.font_size = size;
    b.page_index = page;
    if (bullets) b.bullet_glyph_ids = {1};
    return b;
}

TEST(SegmentLayout, Columns) {
    struct Case {
        const char* name;
        std::vector<SegmentBlock> blocks;
        std::vector<std::pair<float, float>> edges;
    };
    // A lone block without bullets narrower than 16 sizes widens to x_min + 16 sizes (100 + 160 =
    // 260), and joined blocks share both edges; in these cases the shared left edge is the upper
    // middle of the members' left edges (121 of 100 and 121; 105 of 100, 105 and 110). At size 14
    // the joining block reaches 30 units, giving 130 + 16 × 14 = 354.
    const std::vector<Case> cases = {
        {"a lone entry widens to 16 sizes", {block_at(100, 180, 10)}, {{100, 260}}},
        {"a lone block with bullets keeps its width", {block_at(100, 180, 10, 0, true)}, {{100, 180}}},
        {"a lone wide block keeps its width", {block_at(100, 300, 10)}, {{100, 300}}},
        {"21 apart share a column",
         {block_at(100, 180, 10), block_at(121, 200, 10)},
         {{121, 281}, {121, 281}}},
        {"23 apart do not", {block_at(100, 180, 10), block_at(123, 200, 10)}, {{100, 260}, {123, 283}}},
        {"a block with bullets holds its column to the widest",
         {block_at(100, 180, 10, 0, true), block_at(110, 200, 10), block_at(105, 150, 10)},
         {{105, 200}, {105, 200}, {105, 200}}},
        {"pages are apart", {block_at(100, 180, 10, 0), block_at(101, 200, 10, 1)}, {{100, 260}, {101, 261}}},
        {"the joining size is the block's own",
         {block_at(100, 180, 10), block_at(130, 200, 14)},
         {{130, 354}, {130, 354}}},
        {"a NaN left edge opens a column", {block_at(100, 180, 10), block_at(test::kNaN, 150, 10)}, {{100, 260}, {test::kNaN, 150}}},
    };
    for (const Case& c : cases) {
        std::vector<SegmentBlock> blocks = c.blocks;
        // Edges are rewritten in place, with the blocks kept in their input order.
        group_segment_blocks_by_page(blocks);
        ASSERT_EQ(blocks.size(), c.edges.size()) << c.name;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // A NaN never equals itself, so an expected NaN edge is checked with isnan.
            if (std::isnan(c.edges[i].first)) {
                EXPECT_TRUE(std::isnan(blocks[i].x_min)) << c.name;
            } else {
                EXPECT_EQ(blocks[i].x_min, c.edges[i].first) << c.name << " block " << i;
            }
            EXPECT_EQ(blocks[i].x_max, c.edges[i].second) << c.name << " block " << i;
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite
