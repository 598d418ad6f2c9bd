/*
 * Tests the layout of a contents entry: layout_toc_entry_line takes a segment of section number,
 * space and title, its line and a translation, and returns either a number run and a title run
 * placed where the source pieces were, or nothing when the translation or the source line fails a
 * check. TocLine builds a one-page document whose segment is followed by a leader and a page
 * number kept as contents glyphs; each case changes that document before laying it out. Separate
 * tests cover line_has_toc_marker, whose vertical search band scales with the line's size, and
 * font_covers_text, which lets white space pass.
 */
#include "rewrite/placement/toc_entry_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "formula_fixture.h"
#include "layout/size_ladder.h"
#include "placement_fixture.h"

namespace zvk::rewrite {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Size 10 on a ladder of scale 0.9: body text starts at 0.9 × 10, a line
// classed bold or numbered at 1.02 × 10 (the class shows in the size).
const CjkSizeLadder kLadder = make_cjk_size_ladder(0.9f, 1.5f);

// Built once and shared; it holds digits, the full stop, the space and a few ideographs, so the
// translation "设定" fails for lacking 定.
const font::SubsetFont& cjk_font() {
    static const font::SubsetFont font = test::make_font(U"0123456789. 设置方法结果与导论");
    return font;
}

// Returns the glyph so the call can wrap page.add directly.
Glyph& kept_as_toc(Glyph& g) {
    g.disposition = GlyphDisposition::kept_original("toc");
    return g;
}

// "2.1 Setup …… 5" on page 0 at baseline 700: the number from x 72 to 88,
// either as one glyph or as the glyphs 2 . 1 (5.5 apart, 5 wide), a space,
// the title as one glyph from x 100 to 125, a leader and a page number kept
// as contents glyphs. The segment is the number, the space and the title.
struct TocLine {
    ExtractedDocument doc;
    std::size_t segment_end = 0;  // glyphs [0, segment_end) are the segment

    explicit TocLine(bool number_glyph_per_character = false) {
        doc.pages.push_back(PageInfo{});
        zvk::test::PageGlyphs page;
        // Per character, the number becomes the glyphs 2, . and 1, which later cases look up and
        // change one by one.
        if (number_glyph_per_character) {
            page.write("2.1", 72, 700);
        } else {
            page.add("2.1", 72, 700, 10, 16);
        }
        page.add(" ", 88, 700);
        page.add("Setup", 100, 700, 10, 25);
        // Taken before the leader and page number are added, so neither is part of the segment.
        segment_end = page.glyphs.size();
        kept_as_toc(page.add("\u2026\u2026", 140, 700, 10, 20));
        kept_as_toc(page.add("5", 300, 700));
        doc.glyphs = std::move(page.glyphs);
    }

    // Returns the first glyph with that text and throws when none has it, so a mistyped lookup
    // fails the test instead of changing nothing.
    Glyph& glyph(std::string_view text) {
        for (Glyph& g : doc.glyphs) {
            if (g.unicode == text) return g;
        }
        throw std::logic_error("no such glyph");
    }

    // The pointers point into doc.glyphs and hold only while that vector is not resized.
    std::vector<const Glyph*> segment() const {
        std::vector<const Glyph*> out;
        for (std::size_t i = 0; i < segment_end; ++i) out.push_back(&doc.glyphs[i]);
        return out;
    }

    std::optional<std::vector<TextRun>> layout(std::string_view translation) {
        // A fresh context each call, so changes made to doc after construction are seen.
        PageContext context(doc);
        const std::vector<const Glyph*> glyphs = segment();
        // segment_end - 1 is the segment's last glyph.
        geometry::RewriteLine line = zvk::test::line_of(doc.glyphs, 0, segment_end - 1);
        return layout_toc_entry_line(glyphs, line, translation, 0.25f, cjk_font(), context, "ZVK1", kLadder);
    }
};

TEST(TocEntryLine, NumberAndTitleKeepTheirPlaces) {
    TocLine toc(true);
    // Only the title glyph gets this colour, yet both runs below carry it.
    toc.glyph("Setup").fill_color = Color{ColorSpace::DeviceRGB, {0.2f, 0.4f, 0.6f}};
    const auto runs = toc.layout("2.1 设置");
    ASSERT_TRUE(runs.has_value());
    ASSERT_EQ(runs->size(), 2u);
    const TextRun& number = (*runs)[0];
    const TextRun& title = (*runs)[1];
    EXPECT_EQ(number.text, "2.1");
    EXPECT_EQ(title.text, "设置");
    EXPECT_EQ(number.x, 72.0f);
    EXPECT_EQ(title.x, 100.0f);
    for (const TextRun* run : {&number, &title}) {
        EXPECT_EQ(run->baseline, 700.0f);
        EXPECT_FLOAT_EQ(run->font_size, 10.0f);  // a numbered line: the ladder's 1.02, capped at the source's size
        EXPECT_EQ(run->skew, 0.25f);
        EXPECT_EQ(run->font_resource, "ZVK1");
        EXPECT_EQ(run->page_index, 0u);
        EXPECT_EQ(run->fill_color, (Color{ColorSpace::DeviceRGB, {0.2f, 0.4f, 0.6f}}));
    }
    // The blank space glyph belongs to neither run.
    EXPECT_EQ(number.source_glyph_ids, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(title.source_glyph_ids, (std::vector<std::uint32_t>{4}));
    ASSERT_EQ(title.advances.size(), 2u);
    // Two ideographs at size 10 give two advances of 10.
    for (const float advance : title.advances) EXPECT_FLOAT_EQ(advance, 10.0f);
}

TEST(TocEntryLine, TranslationSplitAndTitleChecks) {
    struct Case {
        const char* name;
        std::string translation;
        std::optional<std::pair<std::string, std::string>> texts;  // number, title
    };
    std::string title80;
    for (int i = 0; i < 80; ++i) title80 += "设";
    // The cases show a translation without its own number takes the source's, a different section
    // number or a closing full stop, question mark or dot rejects it, 2025 without a dot stays in
    // the title, and the title may hold 80 characters but not 81.
    const std::vector<Case> cases = {
        {"the same number leads", "2.1 设置", std::pair{"2.1", "设置"}},
        {"no number: the source's", "  设置 ", std::pair{"2.1", "设置"}},
        {"another section number", "3.2 设置", std::nullopt},
        {"a year is part of the title", "2025 设置", std::pair{"2.1", "2025 设置"}},
        {"only the number: it is the title too", "2.1", std::pair{"2.1", "2.1"}},
        {"number glued to the title", "2.1设置", std::pair{"2.1", "设置"}},
        {"80 characters", "2.1 " + title80, std::pair{std::string("2.1"), title80}},
        {"81 characters", title80 + "置", std::nullopt},
        {"ends in a full stop", "设置。", std::nullopt},
        {"ends in a question mark", "设置？", std::nullopt},
        {"ends in a dot", "设置.", std::nullopt},
        {"white space need not be drawable", "设\u3000置", std::pair{"2.1", "设\u3000置"}},
        {"a character the font lacks", "设定", std::nullopt},
    };
    for (const Case& c : cases) {
        TocLine toc;
        // A long title needs the room of a wide page.
        toc.doc.pages[0].media_box = {0, 0, 2000, 800};
        const auto runs = toc.layout(c.translation);
        ASSERT_EQ(runs.has_value(), c.texts.has_value()) << c.name;
        if (!runs) continue;
        ASSERT_EQ(runs->size(), 2u) << c.name;
        EXPECT_EQ((*runs)[0].text, c.texts->first) << c.name;
        EXPECT_EQ((*runs)[1].text, c.texts->second) << c.name;
    }
}

TEST(TocEntryLine, SourceLineTests) {
    struct Case {
        const char* name;
        bool number_glyph_per_character;
        std::function<void(TocLine&)> change;
        bool placed;
    };
    // Moving both marks to page 1 leaves page 0 with no leader or page number.
    const auto remove_marks = [](TocLine& t) {
        t.glyph("\u2026\u2026").page_index = 1;
        t.glyph("5").page_index = 1;
    };
    const std::vector<Case> cases = {
        {"leader and page number", false, [](TocLine&) {}, true},
        {"neither on the page", false, remove_marks, false},
        {"the leader alone", false, [](TocLine& t) { t.glyph("5").page_index = 1; }, true},
        {"the page number alone", false, [](TocLine& t) { t.glyph("\u2026\u2026").page_index = 1; }, true},
        {"a page number not kept for the contents", false,
         [](TocLine& t) {
             t.glyph("\u2026\u2026").page_index = 1;
             // The page number is on the page but no longer kept as contents, so it qualifies
             // nothing.
             t.glyph("5").disposition = GlyphDisposition::pending();
         },
         false},
        {"marks 5.5 above the baseline still count", false,
         [remove_marks](TocLine& t) {
             remove_marks(t);
             t.glyph("5").page_index = 0;
             // matrix[5] is the glyph's vertical position; 705.5 is 5.5 over the baseline, the
             // edge of the band a size-10 line searches.
             t.glyph("5").matrix[5] = 705.5f;
         },
         true},
        {"marks 5.6 above do not", false,
         [remove_marks](TocLine& t) {
             remove_marks(t);
             t.glyph("5").page_index = 0;
             t.glyph("5").matrix[5] = 705.6f;
         },
         false},
        // Any glyph of the page whose text is leader dots qualifies the line,
        // the number's own full stop included.
        {"the number's full stop glyph is a leader by its text", true, remove_marks, true},
        {"2 . 1: the number is 2.1", true, [](TocLine&) {}, true},
        {"a dot before a letter is no number piece: 2 alone", true, [](TocLine& t) { t.glyph("1").unicode = "S"; },
         false},
        {"number glyphs only: no title", true, [](TocLine& t) { t.glyph("Setup").unicode = "4"; }, false},
        {"a number without a dot", true, [](TocLine& t) { t.glyph(".").unicode = "1"; }, false},
        {"title 3.5 after the number", false,
         [](TocLine& t) {
             Glyph& g = t.glyph("Setup");
             // The number ends at 88, so a title at 91.5 is 3.5 after it and one at 91.4 only 3.4;
             // both the position and the box move to keep them alike.
             g.matrix[4] = g.bbox[0] = 91.5f;
         },
         true},
        {"title 3.4 after the number", false,
         [](TocLine& t) {
             Glyph& g = t.glyph("Setup");
             g.matrix[4] = g.bbox[0] = 91.4f;
         },
         false},
    };
    for (const Case& c : cases) {
        TocLine toc(c.number_glyph_per_character);
        c.change(toc);
        EXPECT_EQ(toc.layout("设置").has_value(), c.placed) << c.name;
    }
}

// The width is S times the ideograph count: with no record the room is 482, so 48 × 10 = 480 fits
// and 490 does not; at a right edge of 150 the room is only 20, but the floor 4 × S = 40 still
// lets 3 ideographs (30) through, while 5 (50) are too wide.
TEST(TocEntryLine, RoomToThePageEdge) {
    // S = 10 (the ladder's 1.02 is capped at the source's size) and the
    // title starts at 100: 4 × S = 40.
    struct Case {
        const char* name;
        std::optional<float> page_right;  // none: no page record
        int ideographs;                   // each 10 wide
        bool placed;
    };
    const std::vector<Case> cases = {
        {"no page record: 612, room 482", std::nullopt, 48, true},
        {"no page record: 612, 49 too wide", std::nullopt, 49, false},
        {"a wide page", 2000.0f, 48, true},
        {"narrow room (20) still allows 4 × S", 150.0f, 3, true},
        {"but not more", 150.0f, 5, false},
    };
    for (const Case& c : cases) {
        TocLine toc;
        if (c.page_right) {
            toc.doc.pages[0].media_box[2] = *c.page_right;
        } else {
            // Renumbering the only page record leaves page 0 without one.
            toc.doc.pages[0].index = 7;
        }
        std::string title = "2.1 ";
        for (int i = 0; i < c.ideographs; ++i) title += "设";
        EXPECT_EQ(toc.layout(title).has_value(), c.placed) << c.name;
    }
}

// Each change puts a NaN or infinity into the baseline, an x position or a size, and each must
// make the layout give nothing.
TEST(TocEntryLine, NoRunCarriesANonFiniteNumber) {
    struct Case {
        const char* name;
        std::function<void(TocLine&)> change;
    };
    const std::vector<Case> cases = {
        {"NaN baseline", [](TocLine& t) { t.glyph("2.1").matrix[5] = kNaN; }},
        {"infinite baseline",
         [](TocLine& t) {
             for (Glyph& g : t.doc.glyphs) g.matrix[5] = kInf;
         }},
        {"number at -inf",
         [](TocLine& t) {
             Glyph& g = t.glyph("2.1");
             g.matrix[4] = g.bbox[0] = -kInf;
         }},
        {"title size +inf", [](TocLine& t) { t.glyph("Setup").font_size = kInf; }},
    };
    for (const Case& c : cases) {
        TocLine toc;
        c.change(toc);
        EXPECT_FALSE(toc.layout("设置").has_value()) << c.name;
    }
}

TEST(TocEntryLine, MarkerSearchUsesTheLinesSize) {
    // A 20-point line looks 11 units up and down; a 10-point one 5.5.
    struct Case {
        float size;
        float leader_y;
        bool found;
    };
    // The band is 0.55 × size: at 10 a leader 5.5 up is found and 6 up is not; at 20, 11 is found
    // and 11.5 is not.
    const std::vector<Case> cases = {{10, 705.5f, true}, {10, 706, false}, {20, 711, true}, {20, 711.5f, false}};
    for (const Case& c : cases) {
        ExtractedDocument doc;
        zvk::test::PageGlyphs page;
        page.write("Intro", 72, 700, c.size);
        page.add(".....", 200, c.leader_y, 10, 30);
        doc.glyphs = std::move(page.glyphs);
        PageContext context(doc);
        // The word written glyph by glyph fills indices 0 to 4, and the leader at index 5 stays
        // outside the line.
        const geometry::RewriteLine line = zvk::test::line_of(doc.glyphs, 0, 4);
        EXPECT_EQ(line_has_toc_marker(context, line), c.found) << c.size << " " << c.leader_y;
    }
    ExtractedDocument empty;
    PageContext context(empty);
    // An empty document and an empty line find no marker.
    EXPECT_FALSE(line_has_toc_marker(context, geometry::RewriteLine{}));
}

TEST(FontCoversText, WhiteSpacePasses) {
    const font::SubsetFont ab = test::make_font(U"ab");
    const font::SubsetFont none;
    struct Case {
        std::string text;
        const font::SubsetFont* font;
        bool covered;
    };
    const std::vector<Case> cases = {
        {"a b", &ab, true},       {"a\u3000b\n", &ab, true}, {"abc", &ab, false}, {"", &none, true},
        {" \u3000 ", &none, true}, {"a", &none, false},
    };
    for (const Case& c : cases) EXPECT_EQ(font_covers_text(c.text, *c.font), c.covered) << c.text;
}

}  // namespace
}  // namespace zvk::rewrite
