#include "rewrite/placement/centred_boxes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "rewrite/placement/fitting_fixture.h"
#include "rewrite/placement/placement_fixture.h"

namespace zvk::rewrite {
namespace {

using test::PageGlyphs;

// A block of two lines at size 10 (baselines 700 and 688, x 72 to 187) and
// the room under its last line. Where some other text stands lower on the
// page, the page's text ends there; where none does, it ends at the text
// area's bottom given (here 80), never within 36 of the page's foot. What
// stands under the block in its column stops it first.
TEST(RoomBelowBlock, EndsAtTheLowestTextOrWhereTheTextAreaEnds) {
    struct Case {
        const char* name;
        std::vector<std::string_view> other;  // "heading", "foot", "beside", "under"
        float area_bottom;
        float room;
    };
    const Case cases[] = {
        {"no other text", {}, 80, 0},
        {"a heading above", {"heading"}, 80, 688 - 80},
        {"a heading above, the other column ending beside", {"heading", "beside"}, 80, 688 - 80},
        {"a heading above, an area ending at the block", {"heading"}, 688, 0},
        {"a heading above, an area ending at the page's foot", {"heading"}, 0, 688 - 36},
        {"a heading above, text at the foot", {"heading", "foot"}, 80, 688 - 60},
        // 650 + 0.8 × 10 + 0.2 × 10 + 2 = 662
        {"a heading above, a line under the block", {"heading", "under"}, 80, 688 - 662},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageGlyphs glyphs;
        glyphs.write("abcdefghij abcdefghij", 72, 700);
        glyphs.write("abcdefghij abcdefghij", 72, 688);
        const std::size_t block = glyphs.glyphs.size();
        for (const std::string_view other : c.other) {
            if (other == "heading") glyphs.write("Methods", 72, 730, 12);
            if (other == "foot") glyphs.write("foot", 300, 60);
            if (other == "beside") glyphs.write("abcdefghij", 300, 688);
            if (other == "under") glyphs.write("abcdefghij", 72, 650);
        }
        std::vector<const Glyph*> page;
        for (const Glyph& g : glyphs.glyphs) page.push_back(&g);
        const std::span<const Glyph* const> own(page.data(), block);
        EXPECT_NEAR(room_below_block(page, {}, own, 72, 187, 688, 10, 0, c.area_bottom), c.room, 1e-3f);
    }
}

// Where page 0's text area ends when nothing on it shows that: as high over
// its bottom as the other pages' text ends (the upper median of their lowest
// visible baselines over their bottoms); on a page alone with text, as far
// over its bottom as its highest line's top (baseline + 0.8 of its size)
// stands under its top.
TEST(TextAreaBottom, IsWhereTheOtherPagesTextEndsOrAMarginLikeTheTopOne) {
    struct Case {
        const char* name;
        std::vector<float> other_feet;  // the lowest baseline of each other page
        float top_line;                 // page 0's highest baseline (size 12)
        float bottom;
    };
    const Case cases[] = {
        {"alone, a heading at 730", {}, 730, 792 - 739.6f},
        {"alone, a running header near the top", {}, 785, 792 - 794.6f},
        {"one other page", {90}, 730, 90},
        {"the median of three", {300, 72, 80}, 730, 80},
        {"the upper median of two", {72, 80}, 730, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageGlyphs glyphs;
        glyphs.write("Methods", 72, c.top_line, 12);
        glyphs.write("abcdefghij", 72, 688);
        // An invisible line (an OCR layer) at the foot of page 0 is no text
        // a reader sees: page 0's own foot is left out in any case.
        glyphs.add("h", 72, 20).invisible = true;
        for (std::size_t p = 0; p < c.other_feet.size(); ++p) {
            const auto on = static_cast<std::uint32_t>(p + 1);
            glyphs.write("abcdefghij", 72, 700, 10, on);
            glyphs.write("abcdefghij", 72, c.other_feet[p], 10, on);
            glyphs.add("h", 72, 10, 10, -1, on).invisible = true;
        }
        ExtractedDocument document = test::one_page_document(glyphs.glyphs);
        for (std::size_t p = 0; p < c.other_feet.size(); ++p) {
            document.pages.push_back(document.pages.front());
            document.pages.back().index = static_cast<std::uint32_t>(p + 1);
        }
        PageContext context(document);
        EXPECT_NEAR(text_area_bottom(context, 0, 0, 792), c.bottom, 1e-3f);
    }
}

}  // namespace
}  // namespace zvk::rewrite
