// Glyphs that vanish with a blanked operation, drawn again by the contents
// pass: single glyphs in place, leader rows laid out anew between the
// translated title and the page number, or redrawn dot by dot.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "rewrite/placement/toc_rewrite.h"
#include "toc_fixture.h"

namespace zvk::rewrite {
namespace {

using test::font_mapping;
using test::glyph_at;
using test::TocCall;

// One contents line on baseline 500 shown by one operation: "Intro" from 72
// (translated, its run ending at 200), leader dots from dots_x, 5 at 503.5.
struct Line {
    std::vector<std::uint32_t> title, dots;
    std::uint32_t number = 0;
};

Line contents_line(TocCall& call, float dots_x, int dots, const char* dot = ".", float step = 2.5f,
                   float number_x = 503.5f) {
    Line line;
    line.title = call.add_title("Intro", 72, 500, 1, 200);
    line.dots = call.add_dots(dots_x, dots, 500, 1, step, dot);
    line.number = call.add_toc("5", number_x, 5, 500, 1).id;
    call.derive_co_drawn();
    return line;
}

std::size_t runs_named(const TocCall& call, std::string_view text) {
    const auto runs = call.new_runs();
    return static_cast<std::size_t>(std::count_if(runs.begin(), runs.end(), [&](const TextRun* r) { return r->text == text; }));
}

TEST(LeaderRows, LaidOutBetweenTitleAndNumber) {
    TocCall call;
    call.fonts.push_back({"ZVKF", font_mapping(".5", 250)});  // 2.5 wide at size 10
    const Line line = contents_line(call, 400, 40);
    call.run();
    test::expect_nothing_lost(call, "one line");
    // start = 200 + 7.5; width = 503.5 - 3.5 - 207.5 = 292.5 = 117 x 2.5.
    const TextRun* leader = nullptr;
    for (const TextRun* r : call.new_runs()) {
        if (r->text.front() == '.') leader = r;
    }
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(leader->text, std::string(117, '.'));
    EXPECT_EQ(leader->x, 207.5f);
    EXPECT_EQ(leader->baseline, 500.0f);
    EXPECT_EQ(leader->font_size, 10.0f);
    EXPECT_EQ(leader->gap_adjustments, std::vector<float>(116, 0.0f));
    EXPECT_EQ(leader->marker_flags, std::vector<std::uint8_t>(117, 0));
    EXPECT_EQ(leader->output_glyph_ids.size(), 117u);
    EXPECT_EQ(leader->source_glyph_ids, line.dots);
    EXPECT_FLOAT_EQ(text_run_right_end(*leader), 500.0f);  // 0.35 x size before the number
    for (const std::uint32_t id : line.dots) {
        EXPECT_TRUE(call.erased_ids.contains(id));
        EXPECT_FALSE(call.keep_reasons.contains(id));
    }
    // The number once, as a label; nothing else.
    EXPECT_EQ(call.runs_drawing(line.number).size(), 1u);
    EXPECT_EQ(call.new_runs().size(), 2u);
}

TEST(LeaderRows, FallBackToTheOldDots) {
    struct Case {
        const char* name;
        std::string chars;  // mapped by the output font, units
        std::uint16_t units;
        const char* dot;
        float dots_x, step;
        int dots;
        float number_x;
        std::size_t dot_runs;  // one per old dot
    };
    const std::vector<Case> cases = {
        // start + size = 217.5 reaches the dots at 215.
        {"title reaches the old dots", ".5", 250, ".", 215, 2.5f, 114, 503.5f, 114},
        // width = 230.5 - 3.5 - 207.5 = 19.5 < 2 x size.
        {"number close to the title", ".5", 250, ".", 220, 2.5f, 4, 230.5f, 4},
        // one em wide: 25 / 10 gives 2 characters, fewer than 4.
        {"ellipsis an em wide", "\u20265", 1000, "\u2026", 220, 10, 1, 236, 1},
    };
    for (const Case& c : cases) {
        TocCall call;
        call.fonts.push_back({"ZVKF", font_mapping(c.chars, c.units)});
        const Line line = contents_line(call, c.dots_x, c.dots, c.dot, c.step, c.number_x);
        call.run();
        test::expect_nothing_lost(call, c.name);
        EXPECT_EQ(runs_named(call, c.dot), c.dot_runs) << c.name;
        for (const std::uint32_t id : line.dots) {
            const auto runs = call.runs_drawing(id);
            ASSERT_EQ(runs.size(), 1u) << c.name;
            EXPECT_EQ(runs[0]->x, call.glyphs[id].matrix[4]) << c.name;  // where it was
            EXPECT_TRUE(call.erased_ids.contains(id)) << c.name;
        }
    }
}

// A translation longer than its source reaches over the first old dots:
// those are not drawn again over its last characters; the rest are, in
// place.
TEST(LeaderRows, FallBackLeavesOutTheDotsTheTranslationCovers) {
    TocCall call;
    call.fonts.push_back({"ZVKF", font_mapping(".5", 250)});
    // The translated title ends at 200; dots from 190, 2.5 apart.
    const Line line = contents_line(call, 190, 100);
    call.run();
    test::expect_nothing_lost(call, "covered dots");
    std::size_t covered = 0;
    for (const std::uint32_t id : line.dots) {
        const Glyph& dot = call.glyphs[id];
        EXPECT_TRUE(call.erased_ids.contains(id));
        EXPECT_FALSE(call.keep_reasons.contains(id));
        const auto runs = call.runs_drawing(id);
        if (dot.matrix[4] < 200.0f + 3.5f) {  // under the translation or within 0.35 x size of its end
            ++covered;
            EXPECT_TRUE(runs.empty()) << dot.matrix[4];
        } else {
            ASSERT_EQ(runs.size(), 1u) << dot.matrix[4];
            EXPECT_EQ(runs[0]->x, dot.matrix[4]);
        }
    }
    EXPECT_EQ(covered, 6u);  // 190 to 202.5
    EXPECT_EQ(runs_named(call, "."), 94u);
    EXPECT_EQ(call.runs_drawing(line.number).size(), 1u);
}

TEST(LeaderRows, LineWithoutATranslatedTitle) {
    // The dots share an operation with a translated glyph of another line;
    // their own line's title keeps its drawing.
    TocCall call;
    call.fonts.push_back({"ZVKF", font_mapping(".5", 250)});
    call.add(glyph_at(0, "T", 72, 10, 500, 2));
    const auto dots = call.add_dots(400, 40, 500, 1);
    call.add_toc("5", 503.5f, 5, 500, 3);
    call.add_title("Z", 72, 480, 1, 90);
    call.derive_co_drawn();
    call.run();
    test::expect_nothing_lost(call, "one line");
    EXPECT_EQ(runs_named(call, "."), 40u);
    for (const std::uint32_t id : dots) EXPECT_TRUE(call.erased_ids.contains(id));
}

TEST(LeaderRows, RowThatNoFontCovers) {
    TocCall call;
    call.fonts.push_back({"ZVKF", font_mapping("5", 250)});
    const auto title = call.add_title("Intro", 72, 500, 1, 200);
    const auto dots = call.add_dots(400, 40, 500, 1);
    call.add_toc("5", 503.5f, 5, 500, 1);
    call.co_drawn_ids = {static_cast<std::uint32_t>(call.glyphs.size() - 1)};
    call.spared_ids.insert(dots.begin(), dots.end());  // found by the pass, not co-drawn
    call.run();
    test::expect_nothing_lost(call, "one line");
    EXPECT_EQ(runs_named(call, "."), 0u);
    for (const std::uint32_t id : dots) {
        EXPECT_FALSE(call.erased_ids.contains(id));
        EXPECT_EQ(call.keep_reasons.at(id), "toc");
    }
}

// A laid-out line erases its other dots only where blanking their operation
// loses nothing else: title and some dots in one operation, the other dots
// in a second one, the number in that second one or a third. An operation
// drawn once is split around the number; one drawn on two pages (a form)
// would lose it.
TEST(LeaderRows, DotsOfALaidOutLineWhoseOperationShowsMore) {
    struct Case {
        const char* name;
        std::uint64_t number_op;
        bool drawn_twice;
        bool other_dots_erased;
    };
    const std::vector<Case> cases = {
        {"the number shares the other dots' operation", 2, false, true},
        {"the number has an operation of its own", 3, false, true},
        {"the number shares the other dots' operation, drawn on two pages", 2, true, false},
    };
    for (const Case& c : cases) {
        TocCall call;
        call.fonts.push_back({"ZVKF", font_mapping(".", 250)});  // no digit
        call.add_title("Intro", 72, 500, 1, 200);
        const auto first = call.add_dots(400, 20, 500, 1);
        const auto rest = call.add_dots(450, 20, 500, 2);
        const std::uint32_t number = call.add_toc("5", 503.5f, 5, 500, c.number_op).id;
        if (c.drawn_twice) call.add_toc("5", 503.5f, 5, 500, c.number_op, 10.0f, 1);
        call.derive_co_drawn();
        call.run();
        test::expect_nothing_lost(call, c.name);
        // The leader is laid out from the first operation's dots.
        EXPECT_EQ(runs_named(call, std::string(117, '.')), 1u) << c.name;
        for (const std::uint32_t id : first) EXPECT_TRUE(call.erased_ids.contains(id)) << c.name;
        for (const std::uint32_t id : rest) {
            EXPECT_EQ(call.erased_ids.contains(id), c.other_dots_erased) << c.name;
            EXPECT_EQ(call.keep_reasons.contains(id), !c.other_dots_erased) << c.name;
        }
        // The number, which no font can draw, stays drawn: nothing of its
        // operation is erased.
        EXPECT_FALSE(call.erased_ids.contains(number)) << c.name;
        EXPECT_EQ(call.keep_reasons.at(number), "toc") << c.name;
        EXPECT_TRUE(call.runs_drawing(number).empty()) << c.name;
    }
}

// A section label drawn by its own operation before the title: its point
// is no leader dot, though it stands on the line whose leader is laid out
// anew; a dot beside one digit only is.
TEST(LeaderRows, ThePointOfASectionLabelStaysWithItsDigits) {
    struct Case {
        const char* name;
        const char* after;  // what follows the label's dot
        bool dot_erased;
    };
    const std::vector<Case> cases = {
        {"the point of 1.1", "1", false},
        {"a dot after a lone digit", " ", true},
    };
    for (const Case& c : cases) {
        TocCall call;
        call.fonts.push_back({"ZVKF", font_mapping(".5", 250)});
        call.add(glyph_at(0, "1", 55, 5, 500, 9));
        const std::uint32_t dot = call.add(glyph_at(1, ".", 60, 2.5f, 500, 9)).id;
        call.add(glyph_at(2, c.after, 62.5f, 5, 500, 9));
        for (const std::uint32_t id : {0u, 1u, 2u}) call.keep_reasons[id] = "unchanged";
        const Line line = contents_line(call, 400, 40);
        call.run();
        EXPECT_EQ(runs_named(call, std::string(117, '.')), 1u) << c.name;
        for (const std::uint32_t id : line.dots) EXPECT_TRUE(call.erased_ids.contains(id)) << c.name;
        EXPECT_EQ(call.erased_ids.contains(dot), c.dot_erased) << c.name;
        EXPECT_NE(call.keep_reasons.contains(dot), c.dot_erased) << c.name;
    }
}

TEST(CoDrawnGlyphs, RedrawnInPlaceInAscendingIdOrder) {
    TocCall call;
    call.fonts.push_back({"ZVK0", font_mapping("ABCDEFGH")});
    call.styles["ZVK0"] = kFontStyleSerif | kFontStyleItalic;
    call.add(glyph_at(0, "Z", 72, 10, 500, 1));
    for (std::uint32_t i = 1; i <= 8; ++i) call.add(glyph_at(i, std::string(1, static_cast<char>('A' + i - 1)), 72 + 12.0f * i, 9, 500, 1));
    call.translated({0}, 72, 10, 500);
    call.derive_co_drawn();
    call.run();
    test::expect_nothing_lost(call, "one line");
    std::vector<std::uint32_t> order;
    for (const TextRun* r : call.new_runs()) {
        order.push_back(r->source_glyph_ids.at(0));
        EXPECT_EQ(r->x, call.glyphs[order.back()].matrix[4]);
        EXPECT_EQ(r->skew, 0.25f);  // a single glyph keeps its font's slant
    }
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(CoDrawnGlyphs, LeftAloneWhenTheirOperationStays) {
    TocCall call;
    call.fonts.push_back({"ZVKF", font_mapping("AZ")});
    call.add(glyph_at(0, "Z", 72, 10, 500, 1));
    call.add(glyph_at(1, "A", 90, 10, 500, 1));
    call.translated({0}, 72, 10, 500);
    call.keep_reasons[0] = "unchanged";  // the translated glyph keeps its drawing
    call.co_drawn_ids = {1};
    call.run();
    test::expect_nothing_lost(call, "one line");
    EXPECT_TRUE(call.new_runs().empty());
    EXPECT_FALSE(call.erased_ids.contains(1));
}

TEST(LeaderRows, LeaderIsUprightInASlantedFont) {
    TocCall call;
    call.fonts.push_back({"ZVK0", font_mapping(".5", 250)});
    call.styles["ZVK0"] = kFontStyleItalic;
    contents_line(call, 400, 40);
    call.run();
    test::expect_nothing_lost(call, "one line");
    ASSERT_EQ(runs_named(call, std::string(117, '.')), 1u);
    for (const TextRun* r : call.new_runs()) EXPECT_EQ(r->skew, r->text == "5" ? 0.25f : 0.0f) << r->text;
}

}  // namespace
}  // namespace zvk::rewrite
