#include "rewrite/placement/fitting_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "rewrite/placement/fit_page_fixture.h"
#include "rewrite/placement/larger_fits.h"

namespace zvk::rewrite {
namespace {

using test::PageGlyphs;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

const std::string kThree = "\u4E00\u4E8C\u4E09";

using Page = test::FitPage;
using test::ideographs;
using test::run_end;

// A line of 21 source glyphs at size 10 from x 72 to 187.
// A line of a paragraph that opens a sentence.
void write_line(Page& page, float baseline, std::uint32_t on_page = 0) {
    page.glyphs.write("Abcdefghij abcdefghij", 72, baseline, 10, on_page);
}

TEST(FitTranslatedSegment, OverlaySetsTheLineBetweenTheSourceLines) {
    struct Case {
        float b0;
        bool overlay;
        float expected;
    };
    const Case cases[] = {
        {700, true, 712},   // 1.2 × 10 above the source line
        {775, true, 763},   // 775 + 22 > 792: below it instead
        {700, false, 700},  // replacing the source: on its baseline
    };
    for (const Case& c : cases) {
        Page page;
        page.glyphs.write("abcdefgh", 72, c.b0);
        const auto runs = page.fit(kThree, c.overlay);
        ASSERT_TRUE(runs) << c.b0;
        ASSERT_EQ(runs->size(), 1u);
        const TextRun& run = runs->front();
        EXPECT_EQ(run.baseline, c.expected);
        EXPECT_EQ(run.font_size, 10);
        EXPECT_EQ(run.x, 72);
        EXPECT_EQ(run.text, kThree);
        EXPECT_EQ(run.source_glyph_ids, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(run.font_resource, "ZVK0");
    }
}

// Overlay keeps the source drawn: a paragraph's translation goes between its
// lines, one line in the gap above each source line, the ideographs (0.12 F
// below to 0.88 F above the baseline) centred between the source line's
// lower-case top (B + 5) and the foot of the line above (its baseline − 2.2;
// a line one pitch up over the first), at the largest size from half the
// pitch down to 0.3 of it that lets the text go over the lines, never below
// the 6 points a page of 10-point text reads at: at 10-point leading, where
// half the pitch is 5, the paragraph keeps its source alone. Setting the
// lines one step above the first, one pitch apart, put every line after the
// first onto a source line.
TEST(FitTranslatedSegment, OverlaySetsAParagraphInTheGapsAboveItsLines) {
    struct Case {
        const char* name;
        int lines;
        float leading;
        float top;  // B0
        std::size_t chars;
        std::optional<float> size;
        std::vector<float> baselines;
    };
    const std::vector<Case> cases = {
        // 12 pt leading: F = 6, each baseline B + 9 − 0.38 × 6.
        {"two lines at 12 pt", 2, 12, 700, 30, 6, {706.72f, 694.72f}},
        {"five lines at 12 pt", 5, 12, 700, 80, 6, {706.72f, 694.72f, 682.72f, 670.72f, 658.72f}},
        // 10 pt leading: 5 points at most, too small to read.
        {"two lines at 10 pt", 2, 10, 700, 30, std::nullopt, {}},
        {"five lines at 10 pt", 5, 10, 700, 60, std::nullopt, {}},
        // 16 pt leading: F = 8, each baseline B + 11 − 0.38 × 8.
        {"five lines at 16 pt", 5, 16, 700, 60, 8, {707.96f, 691.96f, 675.96f, 659.96f, 643.96f}},
        // Two lines at the 6-point floor take 17 + 19 ideographs.
        {"too long for the floor", 2, 12, 700, 37, std::nullopt, {}},
        // 30 ideographs: 13 + 15 at 7.25, 14 + 16 at 7 (B + 11 − 0.38 × 7).
        {"shrunk to fit", 2, 16, 700, 30, 7, {708.34f, 692.34f}},
        // The gap over the first line reaches past the page top at 792: the
        // line stays on the page, 0.88 F below its top.
        {"near the page top", 2, 12, 780, 30, 6, {786.72f, 774.72f}},
        {"at the page top", 2, 12, 786, 30, 6, {786.72f, 780.72f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        for (int i = 0; i < c.lines; ++i) write_line(page, c.top - static_cast<float>(i) * c.leading);
        const auto runs = page.fit(ideographs(c.chars), true);
        EXPECT_EQ(runs.has_value(), c.size.has_value());
        if (!runs || !c.size) continue;
        EXPECT_EQ(runs->size(), c.baselines.size());
        if (runs->size() != c.baselines.size()) continue;
        std::string set;
        for (std::size_t i = 0; i < runs->size(); ++i) {
            const TextRun& run = (*runs)[i];
            EXPECT_NEAR(run.baseline, c.baselines[i], 1e-3f) << i;
            EXPECT_FLOAT_EQ(run.font_size, *c.size) << i;
            EXPECT_LE(run.baseline + 0.88f * run.font_size, 792.0f) << i;
            EXPECT_LE(run_end(run), 187.5f) << i;  // over its source line
            set += run.text;
        }
        EXPECT_EQ(set, ideographs(c.chars));
    }
}

// A single line with another right above it: a step of 1.2 sizes up would
// reach that line, so the translation goes in the gap between the two as a
// paragraph's line does (the pitch being their distance). With the line
// above far enough, or beside it, the step stays.
TEST(FitTranslatedSegment, OverlaySetsALineUnderAnotherInTheGapBetween) {
    struct Case {
        const char* name;
        float above_x;
        float above_y;
        float baseline;
        float size;
    };
    const Case cases[] = {
        {"a line 12 above", 72, 712, 706.72f, 6},
        {"a line 30 above: its foot at 727.8 is clear of 712 + 8.8", 72, 730, 712, 10},
        {"a line 12 above, beside it", 300, 712, 712, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.glyphs.write("abcdefgh", 72, 700);
        page.segment_count = page.glyphs.glyphs.size();
        page.glyphs.write("abcdefghij abcdefghij", c.above_x, c.above_y);
        const auto runs = page.fit(kThree, true);
        EXPECT_TRUE(runs);
        if (!runs) continue;
        EXPECT_EQ(runs->size(), 1u);
        EXPECT_NEAR(runs->front().baseline, c.baseline, 1e-3f);
        EXPECT_FLOAT_EQ(runs->front().font_size, c.size);
        EXPECT_EQ(runs->front().text, kThree);
    }
}

// A formula carried into a translation set between the lines would be drawn
// at its source size over them: in overlay the paragraph keeps its source,
// as when its formula cannot be placed. Replacing the source it is placed.
TEST(FitTranslatedSegment, OverlayLeavesAParagraphCarryingAFormulaInItsSource) {
    struct Case {
        const char* name;
        std::string text;
        bool overlay;
        bool fits;
    };
    const Case cases[] = {
        {"formula, overlay", ideographs(4) + "⟦" "0" "⟧", true, false},
        {"no formula, overlay", ideographs(4), true, true},
        {"formula, replacing", ideographs(4) + "⟦" "0" "⟧", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        // Body text with an exponent 2n (a 7-point math font, raised 4) after
        // its x: formula group 0.
        page.glyphs.write("abcdefghij ", 72, 700);
        page.glyphs.add("x", 135, 700);
        page.glyphs.add("2", 146, 704, 7).font_name = "CMMI7";
        page.glyphs.add("n", 150, 704, 7).font_name = "CMMI7";
        page.glyphs.write(" abcdefgh", 160, 700);
        write_line(page, 688);
        EXPECT_EQ(page.fit(c.text, c.overlay).has_value(), c.fits);
    }
}

// Sizes 10, 10, 12.5, 10, 12.5, 10: on one line the larger words are a
// minority 25 % above the rest and set the size; over two lines the median.
TEST(FitTranslatedSegment, BodySizeOfOneLineAndOfTwo) {
    const float sizes[] = {10, 10, 12.5f, 10, 12.5f, 10};
    for (const bool two_lines : {false, true}) {
        Page page;
        float x = 72;
        for (std::size_t i = 0; i < 6; ++i) {
            const bool second = two_lines && i >= 3;
            if (two_lines && i == 3) x = 72;
            page.glyphs.add("a", x, second ? 684 : 700, sizes[i]);
            x += 12;
        }
        const auto runs = page.fit(kThree);
        ASSERT_TRUE(runs) << two_lines;
        ASSERT_FALSE(runs->empty());
        for (const TextRun& run : *runs) EXPECT_EQ(run.font_size, two_lines ? 10.0f : 12.5f) << two_lines;
    }
}

// A 20-point heading from x 100: five black glyphs to 150, then four red
// ones to 198. The red words are a short second-colour run, so the text
// block ends at max(150, 100 + 4 × 20) = 180; in one colour it may use the
// line's width.
TEST(FitTranslatedSegment, ALargeLineWithASecondColourRunEndsAtFourSizesAtLeast) {
    for (const bool two_colours : {true, false}) {
        SCOPED_TRACE(two_colours);
        Page page;
        page.font = test::fitting_font(500);  // CJK characters half an em wide: 10 at size 20
        for (int i = 0; i < 5; ++i) page.glyphs.add("h", 100 + 10 * i, 700, 20, 10);
        for (int i = 0; i < 4; ++i) {
            Glyph& g = page.glyphs.add("r", 150 + 12 * i, 700, 20, 12);
            if (two_colours) g.fill_color = make_rgb_color(1, 0, 0);
        }
        const std::string text =
            "\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341\u4E00\u4E8C";
        const auto runs = page.fit(text);
        ASSERT_TRUE(runs);
        float end = 0;
        for (const TextRun& run : *runs) end = std::max(end, run_end(run));
        if (two_colours) {
            EXPECT_LE(end, 180.01f);
            EXPECT_GT(end, 170.0f);
        } else {
            EXPECT_GT(end, 181.0f);
            EXPECT_LE(end, 198.01f);
        }
    }
}

// A one-line 16-point heading broken into two lines, with or without a
// 9-point line below the source. The two lines of the translation stand at
// least an em apart and their second keeps clear of the line below:
// 0.8 × 9 + 0.2 × F + 2 above its baseline. When that leaves less than an em,
// the text shrinks in steps of 0.94 down to the fit's floor (0.8 × 16); when
// even the floor does not leave an em, there are no runs and the source
// stays.
TEST(FitTranslatedSegment, TheLinesOfAOneLineSourceStandAnEmApartAndClearOfTheLineBelow) {
    struct Case {
        const char* name;
        float below;  // the line below's distance under the source, 0 for none
        bool fits;
        float size;
        float step;
    };
    const Case cases[] = {
        {"free below: the fit's pitch 1.05 × 16", 0, true, 16, 16.8f},
        {"room for the fit's pitch", 40, true, 16, 16.8f},
        // 29 − (7.2 + 3.2 + 2) = 16.6: more than an em
        {"the step lowered to the room", 29, true, 16, 16.6f},
        // 27 − (9.2 + 0.2 × F) is short of F at 16 and at 16 × 0.94, not at
        // 16 × 0.94²; the step is then min(1.05 × F, that room)
        {"room forcing a smaller size", 27, true, 16 * 0.94f * 0.94f, 1.05f * 16 * 0.94f * 0.94f},
        // 20 − (9.2 + 0.2 × 12.8) = 8.24 at the floor
        {"no room at any size", 20, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.glyphs.write("abcdefgh", 72, 700, 16);
        page.segment_count = page.glyphs.glyphs.size();
        if (c.below > 0) page.glyphs.write("belowline", 72, 700 - c.below, 9);
        const auto runs = page.fit("\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B");
        ASSERT_EQ(runs.has_value(), c.fits);
        if (!c.fits) continue;
        ASSERT_EQ(runs->size(), 2u);
        const TextRun& first = (*runs)[0];
        const TextRun& second = (*runs)[1];
        EXPECT_EQ(first.baseline, 700);
        EXPECT_NEAR(first.font_size, c.size, 1e-3);
        EXPECT_NEAR(second.font_size, c.size, 1e-3);
        EXPECT_NEAR(first.baseline - second.baseline, c.step, 1e-3);
        EXPECT_GE(first.baseline - second.baseline, first.font_size);
        if (c.below > 0) {
            EXPECT_GE(second.baseline - (700 - c.below), 0.8f * 9 + 0.2f * second.font_size + 2 - 1e-3f);
        }
        // Every character of the text is drawn, in order.
        EXPECT_EQ(first.text + second.text, "\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B");
    }
}

// Centred source lines (a title of two lines, an author's name on its own
// around the page's middle) keep their translation centred on the same
// middle, with no first-line indent; a paragraph and a line at the
// column's left edge stay flush left. Body lines at x 72 below make the
// column (the letters are 5.5 apart at size 10).
TEST(FitTranslatedSegment, CentredLinesStayCentred) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, float>> lines;  // text and x, from baseline 700 down by 12
        bool centred;
    };
    const std::string thirty = "abcdefghijabcdefghijabcdefghij";
    const std::string twenty = "abcdefghijabcdefghij";
    const Case cases[] = {
        {"a title of two lines", {{thirty, 306 - 82.5f}, {twenty, 306 - 55}}, true},
        {"an author's name", {{"abcdefghij", 306 - 27.5f}}, true},
        {"a paragraph: shared left edge", {{thirty, 72}, {twenty, 72}}, false},
        {"a paragraph with an indent: shared right edge", {{twenty + "ab", 72 + 11}, {twenty + "abcd", 72}}, false},
        {"a line at the column's left edge", {{"abcdefghij", 72}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        float y = 700;
        for (const auto& [text, x] : c.lines) {
            page.glyphs.write(text, x, y);
            y -= 12;
        }
        page.segment_count = page.glyphs.glyphs.size();
        for (float b = 600; b > 500; b -= 12) page.glyphs.write(thirty + thirty, 72, b);
        const auto runs = page.fit(kThree);
        ASSERT_TRUE(runs.has_value());
        ASSERT_FALSE(runs->empty());
        for (const TextRun& run : *runs) {
            const float middle = (run.x + run_end(run)) * 0.5f;
            if (c.centred) {
                EXPECT_NEAR(middle, 306, 1.0f);
            } else {  // at the left edge, or a paragraph's indent of two ems in
                EXPECT_GE(run.x, 72);
                EXPECT_LE(run.x, 92);
            }
        }
    }
}

// A paragraph of two lines at size 10 (baselines 700 and 688, x 72 to 187)
// whose translation takes two lines only at 8 points (0.8 of the source)
// and three at the source size. With text at the foot of the page (baseline 100),
// the paragraph runs on below its last line at (about) the source size while what stands
// below it in its column leaves room for a third line (12 below: 676, above
// the obstacle's top + 0.2 × 10 + 2); it shrinks as before when nothing does.
// Under a heading (12 points at 730) on a page with no text lower than the
// paragraph, the page's empty lower part is room as well, down to a bottom
// margin as deep as the top one (792 − 739.6): before, the paragraph itself
// was taken for the end of the page's text and shrank to 0.75.
TEST(FitTranslatedSegment, AParagraphRunsOnIntoTheRoomBelowRatherThanShrink) {
    struct Case {
        const char* name;
        const char* below;  // a line of size 10 at x 72 (or the other column at x 300), or a path
        float y;
        float size;   // of the three lines; 0: two lines at 0.8 of the source or below, as before
        float limit;  // the lowest a baseline may go
        const char* other = "foot";  // the page's other text: "foot" at 300, 100, or "heading" at 72, 730
    };
    // The fixture's ladder sets body text at the source size, 10, with
    // leading 1.5 and at least 1.4: three lines at 10 take a span of 26.4.
    const Case cases[] = {
        {"nothing below but the foot", "", 0, 10, 100},
        {"a line well below", "line", 650, 10, 662},
        {"a line just leaving room", "line", 660, 10, 672},
        {"a line in the next line's place", "line", 676, 0, 688},
        {"a line beside, in the other column", "other column", 676, 10, 100},
        // a span of 25 takes three lines one step down, at 9.4
        {"a rule below", "rule", 670, 9.4f, 675},
        {"a box ending under the last line", "box", 684, 0, 688},
        {"a heading above, nothing below", "", 0, 10, 52.4f, "heading"},
        {"a heading above, the other column ending beside", "other column", 688, 10, 52.4f, "heading"},
        {"a heading above, a line just leaving room", "line", 660, 10, 672, "heading"},
        {"a heading above, a box ending under the last line", "box", 684, 0, 688, "heading"},
    };
    const std::string text = ideographs(28);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        write_line(page, 700);
        write_line(page, 688);
        page.segment_count = page.glyphs.glyphs.size();
        if (std::string_view(c.other) == "foot") page.glyphs.write("foot", 300, 100);
        if (std::string_view(c.other) == "heading") page.glyphs.write("Methods", 72, 730, 12);
        const std::string_view below = c.below;
        if (below == "line") page.glyphs.write("abcdefghij", 72, c.y);
        if (below == "other column") page.glyphs.write("abcdefghij", 300, c.y);
        if (below == "rule") page.regions.push_back({0, {60, c.y, 200, c.y + 1}, "path"});
        if (below == "box") page.regions.push_back({0, {60, c.y, 200, 720}, "path"});
        const auto runs = page.fit(text);
        ASSERT_TRUE(runs.has_value());
        std::string drawn;
        float lowest = 1000;
        for (const TextRun& run : *runs) {
            drawn += run.text;
            lowest = std::min(lowest, run.baseline);
            if (c.size > 0) {
                EXPECT_NEAR(run.font_size, c.size, 1e-3);
            } else {
                EXPECT_LE(run.font_size, 8.0f);
            }
        }
        EXPECT_EQ(drawn, text);
        EXPECT_EQ(runs->size(), c.size > 0 ? 3u : 2u);
        EXPECT_EQ(runs->front().baseline, 700);
        EXPECT_GE(lowest, c.limit - 1e-3f);
        if (c.size > 0) {
            EXPECT_NEAR(lowest, 676, 1e-3);  // the source's own line pitch
        }
    }
}

// A paragraph of one line at size 10 (x 72 to 264.5, baseline 700) whose
// translation takes that line only at about 6.2 points and two lines at
// the source size. Under other text (a heading at 730) with the page free
// under it down to its foot, it runs on onto a second line at its size, a
// pitch of 1.5 sizes under the first. It keeps the smaller single line
// where a line under it takes the second line's place, where it stands in
// a drawn area reaching under it (a figure), where it is the page's top
// line (a running head), and while larger fits are refused (the fit a
// segment falls back to when a later step turns its larger one down).
TEST(FitTranslatedSegment, AOneLineParagraphRunsOnOntoASecondLineWhereTheRoomUnderItIsFree) {
    struct Case {
        const char* name;
        const char* setting;
        bool runs_on;
    };
    const Case cases[] = {
        {"free room under it", "", true},
        {"a line in the second line's place", "line", false},
        {"in a figure", "figure", false},
        {"the page's top line", "top", false},
        {"larger fits refused", "refused", false},
    };
    const std::string text = ideographs(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string_view setting = c.setting;
        Page page;
        page.glyphs.write("Abcdefghij abcdefghij abcdefghij abc", 72, 700, 10);
        page.segment_count = page.glyphs.glyphs.size();
        page.glyphs.write("foot", 300, 100);
        if (setting != "top") page.glyphs.write("Methods", 72, 730, 12);
        if (setting == "line") page.glyphs.write("abcdefghij", 72, 688);
        if (setting == "figure") page.regions.push_back({0, {60, 600, 300, 720}, "image"});
        if (setting == "refused") page.larger_fits_allowed = false;
        const auto runs = page.fit(text);
        // Running on is a larger fit, and the fit says so: a caller that
        // turns the runs down knows to fit again without it.
        EXPECT_EQ(page.larger_fit_taken, c.runs_on);
        ASSERT_TRUE(runs.has_value());
        std::string drawn;
        for (const TextRun& run : *runs) drawn += run.text;
        EXPECT_EQ(drawn, text);
        if (c.runs_on) {
            ASSERT_EQ(runs->size(), 2u);
            EXPECT_EQ((*runs)[0].baseline, 700);
            EXPECT_NEAR((*runs)[0].baseline - (*runs)[1].baseline, 15, 1e-3);
            for (const TextRun& run : *runs) EXPECT_NEAR(run.font_size, 10, 1e-3);
        } else {
            ASSERT_EQ(runs->size(), 1u);
            EXPECT_LT(runs->front().font_size, 8.0f);
        }
    }
}

// A line narrower than 16 sizes (a caption under a figure) whose
// translation takes that line at 0.8 of its size, the floor of a single
// line, stays there with the page free under it: the floor is no step
// below which a paragraph runs on.
TEST(FitTranslatedSegment, ANarrowLineAtItsSingleLineFloorStaysOnItsLine) {
    Page page;
    page.glyphs.write("Abcdefghij abcdefghij ab", 72, 700, 10);
    page.segment_count = page.glyphs.glyphs.size();
    page.glyphs.write("foot", 300, 100);
    page.glyphs.write("Methods", 72, 730, 12);
    const std::string text = ideographs(16);
    const auto runs = page.fit(text);
    ASSERT_TRUE(runs.has_value());
    ASSERT_EQ(runs->size(), 1u);
    EXPECT_EQ(runs->front().text, text);
    EXPECT_EQ(runs->front().baseline, 700);
    EXPECT_NEAR(runs->front().font_size, 8.0f, 1e-3);
}

// A paragraph of three lines at size 10, 215 wide from x 72, shares a line
// with the block before or after it (cut from it at a wide space), in the
// cases that say so:
// - its short last line ends at 122 and the next block follows from 140:
//   the translation's last line ends before that text, the text getting
//   smaller until it does; without that text the size stays;
// - its first line starts at 140 after the block before it, 72 to 122: the
//   translation's first line starts where the source's did; without that
//   text it takes the usual indent from the paragraph's left edge.
TEST(FitTranslatedSegment, TextSharingAParagraphsFirstOrLastLineIsLeftAlone) {
    const std::string full = "abcdefghij abcdefghij abcdefghij abcdefghij";
    for (const bool last_line : {true, false}) {
        for (const bool other_text : {false, true}) {
            SCOPED_TRACE(std::string(last_line ? "last line" : "first line") + (other_text ? ", text beside" : ""));
            Page page;
            page.glyphs.write(last_line ? full : "abcdefghij abcdefghij abcdefghij", last_line ? 72 : 140, 700, 10);
            page.glyphs.write(full, 72, 686, 10);
            page.glyphs.write(last_line ? "abcdefghij" : full, 72, 672, 10);
            page.segment_count = page.glyphs.glyphs.size();
            if (other_text) page.glyphs.write("abcdefghij", last_line ? 140 : 72, last_line ? 672 : 700, 10);
            const std::string text = ideographs(last_line ? 54 : 40);
            const auto runs = page.fit(text);
            ASSERT_TRUE(runs);
            ASSERT_FALSE(runs->empty());
            std::string drawn;
            for (const TextRun& run : *runs) drawn += run.text;
            EXPECT_EQ(drawn, text);
            if (last_line) {
                const TextRun& last = runs->back();
                EXPECT_NEAR(last.baseline, 672, 5);
                for (const TextRun& run : *runs) {
                    if (other_text && std::fabs(run.baseline - 672) <= 5) {
                        EXPECT_LE(run_end(run), 140.0f);
                    }
                }
                if (other_text) {
                    EXPECT_LT(last.font_size, 10.0f);
                } else {
                    EXPECT_EQ(last.font_size, 10.0f);
                    EXPECT_GT(run_end(last), 140.0f);  // the case needs the shrink
                }
            } else {
                const TextRun& first = runs->front();
                EXPECT_EQ(first.baseline, 700.0f);
                if (other_text) {
                    EXPECT_GE(first.x, 139.5f);
                } else {
                    EXPECT_LT(first.x, 122.0f);
                }
            }
        }
    }
}

// A first line that starts further right than the others may stand after an
// environment label ("Theorem") outside the segment: the first line keeps
// that room free instead of taking the usual two-em indent. So it does after
// any other text there, which the indent would overprint; with nothing
// before it, the indent holds.
TEST(FitTranslatedSegment, RoomForAnEnvironmentLabelBeforeTheFirstLine) {
    struct Case {
        const char* name;
        float first_offset;  // the first line's start right of the second's
        const char* before;  // text left of the first line, outside the segment
        float first_x;
    };
    const Case cases[] = {
        {"a label 30 wide", 30, "Theorem", 102},
        {"other text: its room kept free too", 30, "Banana", 102},
        {"nothing before it: the two-em indent", 30, "", 92},
        {"0.6 × Q or less further right: no label test, flush as in the source", 6, "", 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.glyphs.write("Abcdefghij", 72 + c.first_offset, 700);
        page.glyphs.write("abcdefghijklmnopqrst", 72, 686);
        page.segment_count = page.glyphs.glyphs.size();
        float x = 72;
        for (const char ch : std::string_view(c.before)) {
            page.glyphs.add(std::string(1, ch), x, 700, 10, 3);
            x += 3.5f;
        }
        const auto runs = page.fit("\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D");
        ASSERT_TRUE(runs);
        ASSERT_FALSE(runs->empty());
        EXPECT_FLOAT_EQ(runs->front().x, c.first_x);
    }
}

// A heading centred over one column of a two-column page keeps to that
// column's axis when its translation is shorter; the columns stand 12
// apart, so a body line of each reads as one line of the page. A line that
// starts at the column's edge is set from there.
TEST(FitTranslatedSegment, ALineCentredOverItsColumnStaysOnTheColumnAxis) {
    // Body lines of 43 glyphs: the left column 60 to 296, the right 308 to 544.
    constexpr float kAxis = 178.0f;
    struct Case {
        const char* name;
        std::vector<std::string_view> lines;  // the segment's, 14 apart from 700 down
        bool centred;
    };
    const Case cases[] = {
        {"one line", {"abcdefghij"}, true},
        {"two lines of their own widths", {"abcdefghij", "abcdefghijklmnop"}, true},
        {"one line from the column's edge", {"abcdefghijklmnopqrstuvwxyz"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        float baseline = 700;
        for (const std::string_view text : c.lines) {
            const float width = 0.55f * 10 * static_cast<float>(text.size()) - 0.5f;
            page.glyphs.write(text, c.centred ? kAxis - 0.5f * width : 60.0f, baseline);
            baseline -= 14;
        }
        page.segment_count = page.glyphs.glyphs.size();
        const std::string body = "abcdefghij abcdefghij abcdefghij abcdefghij";
        for (const float y : {728.0f, 714.0f, baseline, baseline - 14}) {
            page.glyphs.write(body, 60, y);
            page.glyphs.write(body, 308, y);
        }
        const auto runs = page.fit(kThree);
        ASSERT_TRUE(runs);
        ASSERT_FALSE(runs->empty());
        for (const TextRun& run : *runs) {
            if (c.centred) {
                EXPECT_NEAR((run.x + run_end(run)) * 0.5f, kAxis, 0.5f);
            } else {
                EXPECT_FLOAT_EQ(run.x, 60.0f);
            }
        }
    }
}

// A line of a stack of centred lines of other widths (an author's e-mail,
// institute and city, each its own segment) keeps the stack's axis; a line
// between lines of its own width (a paragraph's) is set from its start.
TEST(FitTranslatedSegment, ALineOfACentredStackStaysOnTheStackAxis) {
    constexpr float kAxis = 142.0f;
    struct Case {
        const char* name;
        std::vector<std::string_view> above_and_below;
        bool centred;
    };
    const Case cases[] = {
        {"between a shorter and a longer line", {"abcdefgh", "abcdefghijklmnopqrst"}, true},
        {"the last of the stack", {"abcdefgh", ""}, true},
        {"between lines of its own width", {"abcdefghijklmn", "abcdefghijklmn"}, false},
    };
    const auto x_of = [&](std::string_view text) { return kAxis - 0.5f * (5.5f * static_cast<float>(text.size()) - 0.5f); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        const std::string_view line = "abcdefghijklmn";
        page.glyphs.write(line, x_of(line), 700);
        page.segment_count = page.glyphs.glyphs.size();
        if (!c.above_and_below[0].empty()) page.glyphs.write(c.above_and_below[0], x_of(c.above_and_below[0]), 712);
        if (!c.above_and_below[1].empty()) page.glyphs.write(c.above_and_below[1], x_of(c.above_and_below[1]), 688);
        const auto runs = page.fit(kThree);
        ASSERT_TRUE(runs);
        ASSERT_EQ(runs->size(), 1u);
        const TextRun& run = runs->front();
        if (c.centred) {
            EXPECT_NEAR((run.x + run_end(run)) * 0.5f, kAxis, 0.5f);
        } else {
            EXPECT_FLOAT_EQ(run.x, x_of(line));
        }
    }
}

// A line of a flush-left stack (an affiliation among others, each its own
// segment, indented from the page's text) whose middle happens to fall on
// the page's axis stays flush left when a line next to it starts where it
// starts and ends elsewhere; between centred lines, or lines starting
// elsewhere, it still reads as centred. The line runs from 150 to 457.5 (its
// middle 303.75, the page's 306); body lines from 72 make the column.
TEST(FitTranslatedSegment, ALineOfAFlushLeftStackNearThePageAxisStaysFlushLeft) {
    constexpr float kX = 150.0f;
    struct Case {
        const char* name;
        // Lengths and x of the lines 12 above and 12 below (0: none).
        std::size_t above;
        float above_x;
        std::size_t below;
        float below_x;
        bool flush;
    };
    const auto centred_x = [](std::size_t n) { return 306.0f - 0.5f * (5.5f * static_cast<float>(n) - 0.5f); };
    const Case cases[] = {
        {"between a shorter and a longer line from its start", 40, kX, 60, kX, true},
        {"over a shorter line from its start", 0, 0, 12, kX, true},
        {"under a longer line from its start", 62, kX, 0, 0, true},
        {"between centred lines", 40, centred_x(40), 30, centred_x(30), false},
        {"over a line starting elsewhere", 0, 0, 40, kX + 20, false},
        {"alone", 0, 0, 0, 0, false},
    };
    const std::string line(56, 'a');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.glyphs.write(line, kX, 700);
        page.segment_count = page.glyphs.glyphs.size();
        if (c.above > 0) page.glyphs.write(std::string(c.above, 'b'), c.above_x, 712);
        if (c.below > 0) page.glyphs.write(std::string(c.below, 'c'), c.below_x, 688);
        for (float b = 600; b > 500; b -= 12) page.glyphs.write(std::string(70, 'w'), 72, b);
        const auto runs = page.fit(kThree);
        ASSERT_TRUE(runs);
        ASSERT_EQ(runs->size(), 1u);
        const TextRun& run = runs->front();
        if (c.flush) {
            EXPECT_FLOAT_EQ(run.x, kX);
        } else {
            EXPECT_NEAR((run.x + run_end(run)) * 0.5f, 303.75f, 0.5f);
        }
    }
}

// A title set large over more lines than a display heading has (a paper's
// title of four or five lines) takes no first-line indent; a paragraph
// does, at any size, and so does a large block that ends a sentence. Each
// source indents its first line by 1.5 sizes (a flush one stays flush).
TEST(FitTranslatedSegment, ALongTitleTakesNoFirstLineIndent) {
    struct Case {
        const char* name;
        float size;
        const char* end;  // the translation's last character
        bool indented;
    };
    const Case cases[] = {
        {"a title of five lines at 16", 16, "", false},
        {"a block of five lines at 16 ending a sentence", 16, "\u3002", true},
        {"a paragraph of five lines at 10", 10, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.font.glyphs[0x3002] = {100, 1000};
        for (int i = 0; i < 5; ++i) {
            page.glyphs.write("Abcdefghij abcdefghij abcdefghij", i == 0 ? 72 + 1.5f * c.size : 72,
                              700 - 1.25f * c.size * i, c.size);
        }
        const auto runs = page.fit(ideographs(60) + c.end);
        ASSERT_TRUE(runs);
        ASSERT_GE(runs->size(), 2u);
        EXPECT_EQ(runs->front().x > (*runs)[1].x + 1.0f, c.indented) << runs->front().x << " " << (*runs)[1].x;
    }
}

// A paragraph over a page break goes whole to line typesetting, which sets
// it on the source baselines of both pages. In overlay mode the source stays
// drawn there and the translation goes between the lines of each page; with
// one line on each there is no line step to size it by, and on one page two
// lines 600 apart are no paragraph's leading: no runs.
TEST(FitTranslatedSegment, ASegmentOnTwoPagesIsTypesetUnlessOverlay) {
    struct Case {
        bool two_pages;
        bool overlay;
        bool fits;
    };
    const Case cases[] = {{true, false, true}, {true, true, false}, {false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.two_pages << c.overlay);
        Page page;
        page.glyphs.write("abcdefghij klmnopqrst", 72, 100, 10, 0);
        page.glyphs.write("abcdefghij klmnopqrst", 72, 700, 10, c.two_pages ? 1 : 0);
        page.pages = 2;
        const std::string ten = "\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341";
        const auto runs = page.fit(ten + ten, c.overlay);  // 200 wide: more than the 115 of one line
        ASSERT_EQ(runs.has_value(), c.fits);
        if (!runs || c.overlay) continue;
        // On the source baselines: the foot of page 0, the head of page 1.
        ASSERT_EQ(runs->size(), 2u);
        EXPECT_EQ((*runs)[0].page_index, 0u);
        EXPECT_EQ((*runs)[0].baseline, 100);
        EXPECT_EQ((*runs)[1].page_index, 1u);
        EXPECT_EQ((*runs)[1].baseline, 700);
    }
}

// A paragraph over a page break takes the two-em indent where its part on
// the first page opens indented; flush there (the rest of a paragraph cut
// off before it, or a paragraph the source sets flush) it stays flush.
TEST(FitTranslatedSegment, ASegmentOnTwoPagesThatCarriesOnASentenceStaysFlush) {
    struct Case {
        const char* first;  // the first line's text
        float first_x;
        bool indented;
    };
    const Case cases[] = {{"Abcdefghij klmnopqrst", 87, true},
                          {"Abcdefghij klmnopqrst", 72, false},
                          {"abcdefghij klmnopqrst", 72, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " at " << c.first_x);
        Page page;
        page.glyphs.write(c.first, c.first_x, 112, 10, 0);
        page.glyphs.write("abcdefghij klmnopqrst", 72, 100, 10, 0);
        page.glyphs.write("abcdefghij klmnopqrst", 72, 700, 10, 1);
        page.pages = 2;
        const auto runs = page.fit(ideographs(30));
        ASSERT_TRUE(runs);
        ASSERT_GE(runs->size(), 2u);
        EXPECT_EQ((*runs)[0].page_index, 0u);
        EXPECT_EQ((*runs)[0].x > (*runs)[1].x + 1.0f, c.indented) << (*runs)[0].x << " " << (*runs)[1].x;
    }
}

// Overlay over a page break: each line of the translation in the gap above
// a source line, on that line's page (12 pt leading: F = 6, baselines
// B + 5.12).
TEST(FitTranslatedSegment, OverlaySetsAParagraphOverAPageBreakBetweenTheLinesOfEachPage) {
    Page page;
    write_line(page, 100, 0);
    write_line(page, 88, 0);
    write_line(page, 700, 1);
    write_line(page, 688, 1);
    page.pages = 2;
    const auto runs = page.fit(ideographs(60), true);
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 4u);
    const std::uint32_t pages[] = {0, 0, 1, 1};
    const float baselines[] = {106.72f, 94.72f, 706.72f, 694.72f};
    std::string set;
    for (std::size_t i = 0; i < 4; ++i) {
        const TextRun& run = (*runs)[i];
        EXPECT_EQ(run.page_index, pages[i]) << i;
        EXPECT_NEAR(run.baseline, baselines[i], 1e-3f) << i;
        EXPECT_FLOAT_EQ(run.font_size, 6) << i;
        EXPECT_LE(run_end(run), 187.5f) << i;
        set += run.text;
    }
    EXPECT_EQ(set, ideographs(60));
}

// The foot of the left column and the head of the right one, one page: set
// in both columns' lines (before, such a paragraph kept its English).
TEST(FitTranslatedSegment, AParagraphGoingOnInTheNextColumnIsSetInBoth) {
    Page page;
    page.glyphs.write("abcdefghij klmnopqrst", 72, 100, 10, 0);
    page.glyphs.write("abcdefghij klmnopqrst", 72, 88, 10, 0);
    page.glyphs.write("abcdefghij klmnopqrst", 320, 700, 10, 0);
    page.glyphs.write("abcdefghij klmnopqrst", 320, 688, 10, 0);
    const std::string ten = "\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341";
    const std::string text = ten + ten + ten + ten;
    const auto runs = page.fit(text);
    ASSERT_TRUE(runs.has_value());
    std::string set;
    for (const TextRun& run : *runs) {
        set += run.text;
        EXPECT_EQ(run.page_index, 0u);
        const bool left = run.baseline == 100 || run.baseline == 88;
        const bool right = run.baseline == 700 || run.baseline == 688;
        EXPECT_TRUE(left || right) << run.baseline;
        EXPECT_LT(run_end(run), left ? 300.0f : 560.0f) << run.baseline;  // inside its own column
    }
    EXPECT_EQ(set, text);
}

// A paragraph that fills the left column and goes on at the head of the
// right one: the two columns' lines stand on the same baselines, and lines
// grouped by baseline alone would cross the gutter (before, such a
// paragraph kept its English as "overflow"). Each column's part is set in
// its own lines.
TEST(FitTranslatedSegment, AParagraphGoingOnBesideItselfIsSetColumnByColumn) {
    Page page;
    for (int i = 0; i < 5; ++i) page.glyphs.write("abcdefghij klmnopqrst", 72, 700.0f - 12.0f * static_cast<float>(i));
    page.glyphs.write("abcdefghij klmnopqrst", 320, 700);
    page.glyphs.write("abcdefghij", 320, 688);
    const auto runs = page.fit(ideographs(60));
    ASSERT_TRUE(runs.has_value());
    std::string set;
    std::size_t left_runs = 0;
    std::size_t right_runs = 0;
    for (const TextRun& run : *runs) {
        set += run.text;
        const bool left = run.x < 300;
        (left ? left_runs : right_runs) += 1;
        EXPECT_LT(run_end(run), left ? 190.0f : 440.0f) << run.baseline;  // inside its own column
    }
    EXPECT_EQ(set, ideographs(60));
    EXPECT_EQ(left_runs, 5u);
    EXPECT_GE(right_runs, 1u);
}

// A paragraph whose two upper lines stand beside a figure panel (lines x
// 72..187, the panel's paths from 230 right, down to just above the third
// line) and whose three lower lines run under it (72..275), with more text
// than its lines take at its size. Its block over the whole width would be
// set over the panel: it is set in its own lines, the upper ones ending left
// of the panel. With no panel, or with glyphs of other text beside the upper
// lines (a formula kept in its source goes on from its line), the block over
// the whole width stays.
TEST(FitTranslatedSegment, AParagraphBesideAFigurePanelStaysOffThePanel) {
    enum class Beside { Panel, Nothing, Glyphs };
    for (const Beside beside : {Beside::Panel, Beside::Nothing, Beside::Glyphs}) {
        SCOPED_TRACE(static_cast<int>(beside));
        Page page;
        page.glyphs.write("abcdefghij abcdefghij", 72, 700);
        page.glyphs.write("abcdefghij abcdefghij", 72, 688);
        for (int i = 2; i < 5; ++i) {
            page.glyphs.write("abcdefghij klmnopqrstabcdefghij klmno", 72, 700.0f - 12.0f * static_cast<float>(i));
        }
        page.segment_count = page.glyphs.glyphs.size();
        if (beside == Beside::Panel) page.regions.push_back(Region{0, {230, 684, 300, 760}, "path"});
        if (beside == Beside::Glyphs) {
            page.glyphs.write("0.8 0.4", 230, 700);
            page.glyphs.write("0.0 0.4", 230, 688);
        }
        const auto runs = page.fit(ideographs(100));
        ASSERT_TRUE(runs.has_value());
        std::string set;
        float upper_end = 0;
        for (const TextRun& run : *runs) {
            set += run.text;
            if (run.baseline > 682) upper_end = std::max(upper_end, run_end(run));
        }
        EXPECT_EQ(set, ideographs(100));
        if (beside == Beside::Panel) {
            EXPECT_LT(upper_end, 200.0f);
        } else {
            EXPECT_GT(upper_end, 230.0f);
        }
    }
}

// A paragraph after a run-in label: its first line starts right of where its
// short last line ends, yet all its lines stand in one column. Its text is
// set in the paragraph's place (before, it was taken for two columns that
// could not be set, and kept its English).
TEST(FitTranslatedSegment, AShortLastLineLeftOfARunInFirstLineIsOneColumn) {
    Page page;
    page.glyphs.write("abcdefghij klm", 160, 700);
    page.glyphs.write("abcdefghij klmnopqrstabcdefghij klmno", 72, 688);
    page.glyphs.write("abcdefghij klmnopqrstabcdefghij klmno", 72, 676);
    page.glyphs.write("abcdefghij", 72, 664);
    const auto runs = page.fit(ideographs(38));
    ASSERT_TRUE(runs.has_value());
    std::string set;
    for (const TextRun& run : *runs) {
        set += run.text;
        EXPECT_GE(run.x, 72.0f);
        EXPECT_LT(run_end(run), 280.0f);
    }
    EXPECT_EQ(set, ideographs(38));
}

// The same paragraph with a last line short enough that its text is spread
// line by line over the source lines: the first line, which starts after
// the label, takes as much as its own room holds, not one character with
// the label's width taken off that room a second time.
TEST(FitTranslatedSegment, ARunInFirstLineSetLineByLineFillsItsOwnRoom) {
    Page page;
    page.glyphs.write("abcdefghij klmnopqr", 160, 700);  // to 255
    page.glyphs.write("abcdefghij klmnopqrstabcdefghij klmno", 72, 688);
    page.glyphs.write("abcdefghij klmnopqrstabcdefghij klmno", 72, 676);
    page.glyphs.write("abcd", 72, 664);
    const auto runs = page.fit(ideographs(40));
    ASSERT_TRUE(runs.has_value());
    std::string set;
    float right = 0.0f;  // where the full lines below end
    for (const TextRun& run : *runs) {
        set += run.text;
        if (run.baseline < 699.5f) right = std::max(right, run_end(run));
    }
    std::size_t first_lines = 0;
    for (const TextRun& run : *runs) {
        if (std::fabs(run.baseline - 700.0f) > 0.5f) continue;
        ++first_lines;
        // Within the lines' right end, and more than half of the room from
        // where it starts to there filled.
        EXPECT_LE(run_end(run), right + 0.5f);
        EXPECT_GE(run_end(run) - run.x, 0.5f * (right - run.x)) << run.x << " " << run_end(run) << " " << right;
    }
    EXPECT_EQ(first_lines, 1u);
    EXPECT_EQ(set, ideographs(40));
}

// The same in overlay: each column's part between its own lines, in the
// gap above each (B + 6.72 at F = 6) and inside that column.
TEST(FitTranslatedSegment, OverlaySetsAParagraphGoingOnInTheNextColumnBetweenTheLinesOfEach) {
    Page page;
    page.glyphs.write("abcdefghij klmnopqrst", 72, 100, 10, 0);
    page.glyphs.write("abcdefghij klmnopqrst", 72, 88, 10, 0);
    page.glyphs.write("abcdefghij klmnopqrst", 320, 700, 10, 0);
    page.glyphs.write("abcdefghij klmnopqrst", 320, 688, 10, 0);
    const auto runs = page.fit(ideographs(60), true);
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 4u);
    const float baselines[] = {106.72f, 94.72f, 706.72f, 694.72f};
    std::string set;
    for (std::size_t i = 0; i < 4; ++i) {
        const TextRun& run = (*runs)[i];
        const bool left = i < 2;
        EXPECT_NEAR(run.baseline, baselines[i], 1e-3f) << i;
        EXPECT_GE(run.x, left ? 72.0f : 320.0f) << i;
        EXPECT_LE(run_end(run), left ? 187.5f : 435.5f) << i;
        set += run.text;
    }
    EXPECT_EQ(set, ideographs(60));
}

// A relation sign drawn without text (an unmapped glyph, so in no segment)
// between a symbol and a number: the gap it leaves in the segment's line is
// wider than a column gap's threshold, yet the sign stands in it, so the
// paragraph is set (before, it kept its English as "overflow"). An empty gap
// of that width is a column gap, and the fit gives up.
TEST(FitTranslatedSegment, ASignWithoutTextFillsTheGapItLeaves) {
    for (const bool sign : {true, false}) {
        Page page;
        const float end = page.glyphs.write("abcdefghij klmn", 72, 700);
        page.glyphs.write("0.07.", end + 15, 700);
        // 14 below: too far for its glyphs to bridge the gap above.
        page.glyphs.write("abcdefghij klmnopqrst", 72, 686);
        page.segment_count = page.glyphs.glyphs.size();
        if (sign) {
            Glyph& g = page.glyphs.add("", end + 4, 700, 10, 7);
            g.unmapped = true;
        }
        EXPECT_EQ(page.fit(ideographs(16)).has_value(), sign) << (sign ? "with the sign" : "an empty gap");
    }
}

TEST(FitTranslatedSegment, NonFiniteSourceGeometryGivesNoRuns) {
    struct Case {
        const char* name;
        std::function<void(Glyph&)> spoil;
    };
    const Case cases[] = {
        {"NaN baselines", [](Glyph& g) { g.matrix[5] = kNaN; }},
        {"infinite baselines", [](Glyph& g) { g.matrix[5] = kInf; }},
        {"infinite x", [](Glyph& g) { g.matrix[4] = g.bbox[0] = g.bbox[2] = kInf; }},
    };
    for (const Case& c : cases) {
        Page page;
        page.glyphs.write("abcdefgh", 72, 700);
        for (Glyph& g : page.glyphs.glyphs) c.spoil(g);
        EXPECT_FALSE(page.fit(kThree)) << c.name;
    }
}

// The big opening quote is drawn again where the source had it, from its own
// coordinates: a quote at a NaN place would write a NaN into the page.
TEST(FitTranslatedSegment, ABigQuoteIsRedrawnAtItsSourcePlaceOrTheFitFails) {
    for (const float quote_y : {705.0f, kNaN}) {
        SCOPED_TRACE(quote_y);
        Page page;
        page.glyphs.add("\u201C", 50, quote_y, 30, 12);
        page.glyphs.write("abcdefgh", 80, 700);
        const auto runs = page.fit("\u201C " + kThree);
        if (std::isnan(quote_y)) {
            EXPECT_FALSE(runs);
            continue;
        }
        ASSERT_TRUE(runs);
        ASSERT_EQ(runs->size(), 2u);
        EXPECT_EQ(runs->front().text, kThree);  // the quote left the translation
        EXPECT_EQ(runs->front().x, 80);         // and the measured line
        EXPECT_EQ(runs->back().text, "\u201C");
        EXPECT_EQ(runs->back().x, 50);
        EXPECT_EQ(runs->back().baseline, 705);
        EXPECT_EQ(runs->back().font_size, 30);
    }
}

// "1. ..." over two lines, the second starting under the body at 86: the
// number stays a run of its own at its source place and the translation,
// its own number taken off, hangs at the body's edge. In overlay the number
// goes with the first line between the source lines, at that line's size
// (half the 14-point pitch): at its source size it would cover them.
TEST(FitTranslatedSegment, ANumberedItemKeepsItsLabelAndHangsItsBody) {
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay);
        Page page;
        page.glyphs.add("1", 72, 700);
        page.glyphs.add(".", 77, 700);
        page.glyphs.write("abcdefghijklmnopqr", 86, 700);
        page.glyphs.write("abcdefghijklmnopqr", 86, 686);
        const std::string body = "\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341\u4E00\u4E8C";
        const auto runs = page.fit("1. " + body, overlay);
        ASSERT_TRUE(runs);
        ASSERT_GE(runs->size(), 2u);
        EXPECT_EQ(runs->front().text, "1.");
        EXPECT_EQ(runs->front().x, 72);
        EXPECT_EQ(runs->front().baseline, overlay ? (*runs)[1].baseline : 700);
        if (overlay) {
            EXPECT_GT(runs->front().baseline, 700);
        }
        EXPECT_EQ(runs->front().font_size, overlay ? 7 : 10);
        std::string drawn;
        for (std::size_t i = 1; i < runs->size(); ++i) {
            EXPECT_EQ((*runs)[i].x, 86) << i;
            drawn += (*runs)[i].text;
        }
        EXPECT_EQ(drawn, body);
    }
}

// A translation of nothing but the quote marks loses them all to the quote
// trim: there is nothing left to lay out, and the source stays.
TEST(FitTranslatedSegment, ATranslationOfOnlyQuotesAfterABigQuoteGivesNoRuns) {
    Page page;
    page.glyphs.add("\u201C", 50, 705, 30, 12);
    page.glyphs.write("abcdefgh", 80, 700);
    EXPECT_FALSE(page.fit("\u201C \u201D"));
    EXPECT_TRUE(page.fit("\u201C \u201D" + kThree));
}

TEST(FitTranslatedSegment, TextTheFontCannotDrawGivesNoRuns) {
    struct Case {
        const char* name;
        std::string text;
        bool empty_font;
        bool fits;
    };
    const Case cases[] = {
        {"drawable", kThree, false, true},
        {"blank", " \u3000 ", false, false},
        {"a character the font lacks", "\u4E00\u9F8D", false, false},
        {"an em dash becomes a hyphen only when the font has one", "\u4E00\u2014", false, false},
        {"a no-break space becomes a space", "\u4E00\u00A0\u4E8C", false, true},
        {"an empty font holds nothing", kThree, true, false},
    };
    for (const Case& c : cases) {
        Page page;
        page.glyphs.write("abcdefgh", 72, 700);
        if (c.empty_font) page.font.glyphs.clear();
        EXPECT_EQ(page.fit(c.text).has_value(), c.fits) << c.name;
    }
}

// A note under its separator rule, where the rule is drawn over a line of
// spaces that extraction gives the note (as word processors write it); or a
// paragraph whose line of spaces stands on a rule below it. The spaces give
// no line to set text on: the translation stays on the text's own lines and
// clear of the rule.
TEST(FitTranslatedSegment, ALineOfSpacesOnARuleIsNoLineToSetTextOn) {
    struct Case {
        const char* name;
        float blank;      // the baseline of the line of spaces
        float rule_y;     // the rule's lower edge
    };
    const Case cases[] = {
        {"spaces above the text", 131.2f, 133.1f},
        {"spaces below the text", 98.8f, 100.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        const bool above = c.blank > 120.0f;
        if (above) page.glyphs.write(std::string(40, ' '), 320, c.blank, 9.4f);
        page.glyphs.write("abcdefghij abcdefghij abcdefghij abcdefghij", 320, 120.4f, 9.4f);
        page.glyphs.write("abcdefghij abcdefghij", 320, 109.6f, 9.4f);
        if (!above) page.glyphs.write(std::string(40, ' '), 320, c.blank, 9.4f);
        page.regions.push_back(Region{0, {320, c.rule_y, 535, c.rule_y + 0.5f}, "path"});
        const auto runs = page.fit(ideographs(30));
        ASSERT_TRUE(runs.has_value());
        ASSERT_FALSE(runs->empty());
        std::string set;
        for (const TextRun& run : *runs) {
            set += run.text;
            EXPECT_LE(run.baseline, 120.5f) << run.text;
            EXPECT_GE(run.baseline, 109.5f) << run.text;
        }
        EXPECT_EQ(set, ideographs(30));
    }
}

}  // namespace
}  // namespace zvk::rewrite
