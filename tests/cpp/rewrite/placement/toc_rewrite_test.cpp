#include "rewrite/placement/toc_rewrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "toc_fixture.h"

namespace zvk::rewrite {
namespace {

using test::font_mapping;
using test::glyph_at;
using test::keep_as_toc;
using test::TocCall;

// Title glyphs "Intro" (72 to 122) translated as one run from 72 to 200;
// `extra` glyphs are shown by the title's operation too.
struct SharedCase {
    const char* name;
    std::string fonts_map;                 // characters the output font maps
    std::vector<std::string> extra;        // texts shown by the title's operation
    std::vector<bool> extra_co_drawn;      // per extra glyph
    std::vector<bool> extra_spared;        // per extra glyph
    bool shared;                           // when the operation is drawn on two pages
};

// An operation drawn once is split around whatever of it stays, so its
// title is never kept for it; one drawn on two pages (a form: the title's
// copy on the second page) keeps its title where a glyph it shows could be
// neither drawn again nor spared.
TEST(TocRewrite, SharedOperatorsKeepTheirTitles) {
    const std::vector<SharedCase> cases = {
        {"the number is drawn again", "0123456789", {"5"}, {true}, {false}, false},
        {"no font maps the number", "0123", {"5"}, {true}, {false}, true},
        {"no output font at all", "", {"5"}, {true}, {false}, true},
        {"a blank glyph that is not co-drawn", "5", {"5", " "}, {true, false}, {false, false}, false},
        {"a co-drawn space can be drawn by no font", "5 ", {"5", " "}, {true, true}, {false, false}, true},
        {"a spared glyph may go", "5", {"5", "x"}, {true, false}, {false, true}, false},
        {"a glyph neither co-drawn nor spared would be lost", "5x", {"5", "x"}, {true, false}, {false, false}, true},
    };
    for (const bool drawn_twice : {false, true}) {
        for (const SharedCase& c : cases) {
            const std::string name = std::string(c.name) + (drawn_twice ? ", drawn twice" : ", drawn once");
            TocCall call;
            for (std::uint32_t i = 0; i < 5; ++i) call.add(glyph_at(i, std::string(1, "Intro"[i]), 72 + 10.0f * i, 10, 500, 1));
            for (std::size_t k = 0; k < c.extra.size(); ++k) {
                const auto id = static_cast<std::uint32_t>(call.glyphs.size());
                call.add(glyph_at(id, c.extra[k], 503.5f + 6.0f * k, 5, 500, 1));
                if (c.extra_co_drawn[k]) call.co_drawn_ids.insert(id);
                if (c.extra_spared[k]) call.spared_ids.insert(id);
            }
            call.translated({0, 1, 2, 3, 4}, 72, 128, 500);
            if (drawn_twice) {
                std::vector<std::uint32_t> copy;
                for (std::uint32_t i = 0; i < 5; ++i) {
                    const auto id = static_cast<std::uint32_t>(call.glyphs.size());
                    call.add(glyph_at(id, std::string(1, "Intro"[i]), 72 + 10.0f * i, 10, 500, 1, 10.0f, 1));
                    copy.push_back(id);
                }
                call.translated(copy, 72, 128, 500, 1);
            }
            if (!c.fonts_map.empty()) call.fonts.push_back({"ZVKF", font_mapping(c.fonts_map)});
            call.run();
            test::expect_nothing_lost(call, name.c_str());
            const bool shared = drawn_twice && c.shared;
            for (std::uint32_t i = 0; i < 5; ++i) {
                EXPECT_EQ(call.erased_ids.contains(i), !shared) << name;
                const auto reason = call.keep_reasons.find(i);
                EXPECT_EQ(reason != call.keep_reasons.end() && reason->second == "shared-operator", shared) << name;
            }
            // The translation goes with its erased source; otherwise it stays.
            const bool translation_drawn = std::any_of(call.runs.begin(), call.runs.end(),
                                                       [](const TextRun& r) { return r.font_resource == "SEG"; });
            EXPECT_EQ(translation_drawn, !shared) << name;
            // The co-drawn number is redrawn when the title is erased and a
            // font maps it; otherwise it keeps its own drawing.
            const bool redrawn = !shared && c.fonts_map.find('5') != std::string::npos;
            EXPECT_EQ(call.runs_drawing(5).size(), redrawn ? 1u : 0u) << name;
            EXPECT_EQ(call.erased_ids.contains(5), redrawn) << name;
        }
    }
}

TEST(TocRewrite, ARunWithOnePendingSourceGlyphStaysWhole) {
    // The run's glyphs 0 and 1 are shown by two operations; only the first
    // also shows a number no font maps.
    TocCall call;
    call.add(glyph_at(0, "A", 72, 10, 500, 1));
    call.add(glyph_at(1, "B", 82, 10, 500, 2));
    call.add(glyph_at(2, "9", 503, 5, 500, 1));
    call.co_drawn_ids = {2};
    call.translated({0, 1}, 72, 40, 500);
    call.fonts.push_back({"ZVKF", font_mapping("0")});
    call.run();
    test::expect_nothing_lost(call, "one line");
    EXPECT_EQ(call.keep_reasons.at(0), "shared-operator");
    EXPECT_TRUE(call.erased_ids.contains(1));
    ASSERT_EQ(call.runs.size(), 1u);
    EXPECT_EQ(call.runs[0].source_glyph_ids, (std::vector<std::uint32_t>{0, 1}));
    test::expect_nothing_lost(call, "one pending glyph");
}

// A run without source glyphs (the text redraw of a formula) on a line of
// its own, or beside translated runs of its line that stay or go.
TEST(TocRewrite, RunsWithoutSourceGlyphsGoOnlyWithTheirLine) {
    struct Case {
        const char* name;
        bool sibling;           // a translated run on the same page and baseline
        float sibling_baseline;
        bool sibling_goes;      // its source glyphs keep their drawing
        float formula_baseline;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"alone on its line", false, 0, false, 300, true},
        {"its line's translation stays", true, 300, false, 300, true},
        {"its line's translation goes", true, 300, true, 300, false},
        {"only another line's translation goes", true, 320, true, 300, true},
        {"-0 and +0 are one baseline", true, -0.0f, true, 0.0f, false},
    };
    for (const Case& c : cases) {
        TocCall call;
        call.add(glyph_at(0, "A", 72, 10, c.sibling_baseline, 1));
        call.add(glyph_at(1, "x", 300, 10, c.sibling_baseline, 1));  // not co-drawn, not spared
        // Operation 1 is drawn on a second page too (a form), so blanking
        // cannot split it around "x".
        call.add(glyph_at(2, "A", 72, 10, c.sibling_baseline, 1, 10.0f, 1));
        if (c.sibling) call.translated({0, 2}, 72, 20, c.sibling_baseline);
        if (!c.sibling_goes) call.spared_ids.insert(1);
        TextRun formula;
        formula.text = "x+y";
        formula.font_resource = "SEG";
        formula.baseline = c.formula_baseline;
        call.runs.push_back(formula);
        call.fonts.push_back({"ZVKF", font_mapping("A")});
        call.run();
        test::expect_nothing_lost(call, c.name);
        const bool kept = std::any_of(call.runs.begin(), call.runs.end(), [](const TextRun& r) { return r.text == "x+y"; });
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

TEST(TocRewrite, StrayRunsInsideALeaderAreRemoved) {
    // A leader run of 40 dots 2.5 wide from 100 to 200 on baseline 500.
    struct Case {
        const char* name;
        std::string text;
        float x;
        float baseline;
        bool with_leader;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"two characters inside", "i.", 150, 500, true, true},
        {"one character inside, baseline 7 off", "a", 150, 507, true, true},
        {"baseline more than 0.7 x size off", "a", 150, 507.5f, true, false},
        {"within 0.8 of the leader's start", "i.", 100.5f, 500, true, false},
        {"ending within 0.4 of the leader's end", "a", 194.7f, 500, true, false},
        {"ending just before that", "a", 194.5f, 500, true, true},
        {"a folio", "12", 150, 500, true, false},
        {"three characters", "abc", 150, 500, true, false},
        {"no leader run on the page", "i.", 150, 500, false, false},
    };
    for (const Case& c : cases) {
        TocCall call;
        if (c.with_leader) {
            TextRun leader;
            leader.text = std::string(40, '.');
            leader.advances.assign(40, 2.5f);
            leader.gap_adjustments.assign(39, 0.0f);
            leader.x = 100;
            leader.baseline = 500;
            leader.font_size = 10;
            call.runs.push_back(leader);
        }
        TextRun stray;
        stray.text = c.text;
        stray.advances.assign(c.text.size(), 5.0f);  // ASCII: one advance per byte
        stray.x = c.x;
        stray.baseline = c.baseline;
        stray.font_size = 10;
        call.runs.push_back(stray);
        call.run();
        test::expect_nothing_lost(call, c.name);
        const bool present = std::any_of(call.runs.begin(), call.runs.end(), [&](const TextRun& r) { return r.text == c.text; });
        EXPECT_EQ(present, !c.removed) << c.name;
        EXPECT_EQ(call.runs.size(), (c.with_leader ? 2u : 1u) - (c.removed ? 1u : 0u)) << c.name;
    }
}

}  // namespace
}  // namespace zvk::rewrite
