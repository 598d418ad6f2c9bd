#include "rewrite/placement/centred_boxes.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "rewrite/placement/placement_fixture.h"

namespace zvk::rewrite {
namespace {

using test::PageGlyphs;

// A block of two lines at size 10 (baselines 700 and 688, x 72 to 187) on a
// page 792 high, and the room under its last line. Where some other text
// stands lower on the page, the page's text ends there; where none does,
// it ends at a bottom margin as deep as the top margin over the page's
// highest line (its baseline + 0.8 of its size), never within 36 of the
// page's foot. What stands under the block in its column stops it first.
TEST(RoomBelowBlock, EndsAtTheLowestTextOrAtABottomMarginLikeTheTopOne) {
    struct Case {
        const char* name;
        std::vector<std::string_view> other;  // "heading", "header", "foot", "beside", "under"
        float room;
    };
    const Case cases[] = {
        {"no other text", {}, 0},
        // 730 + 9.6 = 739.6: a margin of 52.4
        {"a heading above", {"heading"}, 688 - 52.4f},
        {"a heading above, the other column ending beside", {"heading", "beside"}, 688 - 52.4f},
        // 785 + 8 = 793: the page's 36 holds
        {"a running header near the top", {"header"}, 688 - 36},
        {"a heading above, text at the foot", {"heading", "foot"}, 688 - 100},
        // 650 + 0.8 × 10 + 0.2 × 10 + 2 = 662
        {"a heading above, a line under the block", {"heading", "under"}, 688 - 662},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageGlyphs glyphs;
        glyphs.write("abcdefghij abcdefghij", 72, 700);
        glyphs.write("abcdefghij abcdefghij", 72, 688);
        const std::size_t block = glyphs.glyphs.size();
        for (const std::string_view other : c.other) {
            if (other == "heading") glyphs.write("Methods", 72, 730, 12);
            if (other == "header") glyphs.write("Journal", 72, 785);
            if (other == "foot") glyphs.write("foot", 300, 100);
            if (other == "beside") glyphs.write("abcdefghij", 300, 688);
            if (other == "under") glyphs.write("abcdefghij", 72, 650);
        }
        std::vector<const Glyph*> page;
        for (const Glyph& g : glyphs.glyphs) page.push_back(&g);
        const std::span<const Glyph* const> own(page.data(), block);
        EXPECT_NEAR(room_below_block(page, {}, own, 72, 187, 688, 10, 0, 792), c.room, 1e-3f);
    }
}

}  // namespace
}  // namespace zvk::rewrite
