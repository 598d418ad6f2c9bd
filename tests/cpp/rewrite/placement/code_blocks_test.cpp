#include "rewrite/placement/code_blocks.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "structure_fixture.h"

namespace zvk::rewrite {
namespace {

using test::StructurePageFixture;
using test::StructureStep;

std::vector<std::uint32_t> ids_of(const std::vector<const Glyph*>& glyphs) {
    std::vector<std::uint32_t> out;
    for (const Glyph* g : glyphs) out.push_back(g->id);
    return out;
}

TEST(CodeBlocks, LinesAreCutAgainstTheirFirstGlyph) {
    // 700.0, 699.5, 699.3 are each within 0.8 of 700.0; 699.0 is not, and
    // neither is 699.1 although it is only 0.2 below 699.3.
    for (const float last : {699.0f, 699.1f}) {
        StructurePageFixture page;
        const auto ids = page.lines({700.0f, 699.5f, 699.3f, last}, 72, 10, "Courier");
        StructureStep step(page);
        const auto lines = cut_code_lines(collect_unclaimed_monospace_glyphs(step.glyphs, 0, step.context.claimed));
        ASSERT_EQ(lines.size(), 2u) << last;
        EXPECT_EQ(ids_of(lines[0]), (std::vector<std::uint32_t>{ids[0], ids[1], ids[2]}));
        EXPECT_EQ(ids_of(lines[1]), (std::vector<std::uint32_t>{ids[3]}));
    }
}

TEST(CodeBlocks, EveryGlyphBelongsToOneCodeLineOnly) {
    // Cut against the first glyph, 699.3 stays with 700.0 and 699.1 opens a
    // line; the first line's pull-in, measured from 700.0 as well, cannot
    // reach 699.1, and the second line's cannot take 699.3 again.
    StructurePageFixture page;
    const auto ids = page.lines({700.0f, 699.3f, 699.1f}, 72, 10, "Courier");
    StructureStep step(page);
    const std::vector<StructureGroup> groups = code_line_groups(step.context);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].glyph_ids, (std::vector<std::uint32_t>{ids[0], ids[1]}));
    EXPECT_EQ(groups[1].glyph_ids, (std::vector<std::uint32_t>{ids[2]}));
    EXPECT_FLOAT_EQ(groups[1].glyph_y_max, 699.1f);
}

TEST(CodeBlocks, ClaimedInvisibleTurnedAndUnnamedGlyphsStartNoLine) {
    StructurePageFixture page;
    const auto claimed = page.lines({700}, 72, 10, "Courier");
    page.run("   ", claimed, 72, 700);  // a blank run still claims its glyphs
    page.lines({680}, 72, 10, "Courier");
    page.source.glyphs.back().invisible = true;
    page.lines({660}, 72, 10, "Courier");
    page.source.glyphs.back().matrix = {0, 10, -10, 0, 72, 660};
    page.lines({640}, 72, 10, "");
    const auto kept = page.lines({620}, 72, 10, "Courier");
    StructureStep step(page);
    const auto groups = code_line_groups(step.context);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].glyph_ids, kept);
}

TEST(CodeBlocks, PullInTakesStrayGlyphsNearTheLineWithoutWideningIt) {
    // A line from x 200 to 260 (size 10) on baseline 100 (where 100.8 - 100
    // is not below 0.8 in f32, as it would be at 700): glyphs with x in [80, 270] and
    // within 0.8 of its baseline join it, whatever their font.
    struct Case {
        const char* name;
        float x;
        float y;
        const char* text;
        bool pulled;
    };
    const Case cases[] = {
        {"left limit", 80, 100, ";", true},         {"right limit", 270, 100, ";", true},
        {"left of it", 79.9f, 100, ";", false},     {"right of it", 270.1f, 100, ";", false},
        {"0.79 off", 230, 100.79f, ";", true},      {"0.8 off", 230, 100.8f, ";", false},
        {"a space is a text", 230, 100, " ", true}, {"an empty text is not", 230, 100, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StructurePageFixture page;
        page.source.add("a", 200, 100, 10, 5).font_name = "Courier";
        page.source.add("b", 255, 100, 10, 5).font_name = "Courier";
        const std::uint32_t stray = page.source.add(c.text, c.x, c.y).id;
        StructureStep step(page);
        const auto groups = code_line_groups(step.context);
        ASSERT_EQ(groups.size(), 1u);
        const bool pulled = std::ranges::find(groups[0].glyph_ids, stray) != groups[0].glyph_ids.end();
        EXPECT_EQ(pulled, c.pulled);
        EXPECT_FLOAT_EQ(groups[0].x_min, 200);
        EXPECT_FLOAT_EQ(groups[0].x_max, 260);
        EXPECT_EQ(step.context.code_ids.contains(stray), c.pulled);
    }
}

TEST(CodeBlocks, LineOfNegativeAdvancesEndsAtItsLastOrigin) {
    StructurePageFixture page;
    for (const float x : {200.0f, 230.0f}) {
        Glyph& g = page.source.add("a", x, 700);
        g.font_name = "Courier";
        g.advance = {-3, 0};
    }
    StructureStep step(page);
    const auto groups = code_line_groups(step.context);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_FLOAT_EQ(groups[0].x_max, 230);
}

TEST(CodeBlocks, ConsecutiveLinesMergeIntoBlocksAndBlocksCutBackIntoLineBoxes) {
    StructurePageFixture page;
    page.text("int a;", 72, 700, 10, "Courier");
    page.text("int b;", 72, 688, 10, "Courier");
    page.text("int c;", 72, 676, 10, "Courier");
    const auto comma = page.text(",", 110, 676);  // text font: in the group, not the boxes
    page.text("int d;", 72, 640, 10, "Courier");  // 36 below: a new block
    page.text("int e;", 242, 628, 10, "Courier");  // 170 to the right: a new block
    StructureStep step(page);
    std::vector<StructureGroup> groups = code_line_groups(step.context);
    ASSERT_EQ(groups.size(), 5u);
    merge_code_blocks(groups);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_FLOAT_EQ(groups[0].glyph_y_max, 700);
    EXPECT_FLOAT_EQ(groups[0].glyph_y_min, 676);
    EXPECT_EQ(groups[0].glyph_ids.size(), 19u);
    EXPECT_EQ(groups[0].glyph_ids.back(), comma[0]);
    EXPECT_FLOAT_EQ(groups[1].glyph_y_max, 640);
    EXPECT_FLOAT_EQ(groups[2].x_min, 242);

    const std::vector<CodeLineBox> boxes = code_line_boxes(groups, step.document, step.index);
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_FLOAT_EQ(boxes[0].y, 700);
    EXPECT_FLOAT_EQ(boxes[1].y, 688);
    EXPECT_FLOAT_EQ(boxes[2].y, 676);
    // The comma at x 110 does not stretch the third line's box.
    EXPECT_FLOAT_EQ(boxes[2].x_max, 72 + 5 * 5.5f + 5);
    EXPECT_FLOAT_EQ(boxes[2].size, 10);
}

}  // namespace
}  // namespace zvk::rewrite
