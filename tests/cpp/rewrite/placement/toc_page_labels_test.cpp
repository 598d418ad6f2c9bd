// Page labels of contents lines: which numbers the contents pass groups,
// recognises and redraws right-aligned.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "rewrite/placement/toc_rewrite.h"
#include "toc_fixture.h"

namespace zvk::rewrite {
namespace {

using test::font_mapping;
using test::glyph_at;
using test::TocCall;

// A drawn glyph the document gives no text for, next in the call's list.
void add_textless(TocCall& c, float x, float width, float y, std::uint64_t op) {
    c.add(glyph_at(static_cast<std::uint32_t>(c.glyphs.size()), "", x, width, y, op)).unmapped = true;
}

// A letter of the text, next in the call's list.
void add_letter(TocCall& c, float x, float y, std::uint64_t op) {
    c.add(glyph_at(static_cast<std::uint32_t>(c.glyphs.size()), "R", x, 6, y, op));
}

// Each case builds one line on baseline 500 and names the texts of the runs
// the pass draws, with the x of each (labels end at their old right end).
struct LabelCase {
    const char* name;
    std::function<void(TocCall&)> build;
    std::map<std::string, float> runs;  // text -> x
};

TEST(TocPageLabels, Table) {
    const std::vector<LabelCase> cases = {
        {"3, a title, dots, 12: the section number by c, the page number by b",
         [](TocCall& c) {
             c.add_toc("3", 72, 5, 500, 1);
             c.add_title("Intro", 90, 500, 2, 150);
             c.add_dots(300, 40, 500, 3);  // to 400
             c.add_toc("1", 403, 5, 500, 4);
             c.add_toc("2", 408, 5, 500, 4);
         },
         {{"3", 72}, {"12", 403}}},
        {"digits 0.3 x size apart form one label",
         [](TocCall& c) {
             c.add_dots(300, 40, 500, 3);
             c.add_toc("1", 403, 5, 500, 4);
             c.add_toc("2", 411, 5, 500, 5);
         },
         {{"12", 406}}},
        {"digits 0.5 x size apart form two",
         [](TocCall& c) {
             c.add_dots(300, 40, 500, 3);
             c.add_toc("1", 403, 5, 500, 4);
             c.add_toc("2", 413, 5, 500, 5);
         },
         {{"1", 403}, {"2", 413}}},
        {"a digit starting more than 0.4 left of the one before starts a label",
         [](TocCall& c) {
             c.add_dots(300, 40, 500, 3);
             c.add_toc("1", 405, 5, 500, 4);
             c.add_toc("2", 404.5f, 5, 500.25f, 5);  // met after "1": higher baseline
         },
         {{"1", 405}, {"2", 404.5f}}},
        {"a lone 7 before a word: d",
         [](TocCall& c) {
             c.add_toc("7", 72, 5, 500, 1);
             c.add(glyph_at(1, "R", 78.5f, 6, 500, 2));  // 0.15 x size past the 7
         },
         {{"7", 72}}},
        {"a lone 7 before a close numeral only: not recognised",
         [](TocCall& c) {
             c.add_toc("7", 72, 5, 500, 1);
             c.add(glyph_at(1, "8", 80, 5, 500, 2));  // less than 1.2 x size away
         },
         {}},
        {"Chapter 3: e",
         [](TocCall& c) {
             c.add(glyph_at(0, "r", 60, 8, 500, 2));
             c.add_toc("3", 70, 5, 500, 1);  // 0.2 x size right of the letter
         },
         {{"3", 70}}},
        {"text 0.45 x size above the number's baseline is on its line",
         [](TocCall& c) {
             c.add(glyph_at(0, "r", 60, 8, 504.5f, 2));
             c.add_toc("3", 70, 5, 500, 1);
         },
         {{"3", 70}}},
        {"text further off is not",
         [](TocCall& c) {
             c.add(glyph_at(0, "r", 60, 8, 504.55f, 2));
             c.add_toc("3", 70, 5, 500, 1);
         },
         {}},
        {"Chapter iv: e wants digits",
         [](TocCall& c) {
             c.add(glyph_at(0, "r", 60, 8, 500, 2));
             c.add_toc("i", 70, 3, 500, 1);
             c.add_toc("v", 73, 5, 500, 1);
         },
         {}},
        {"a number the driver found beside a placed line: a",
         [](TocCall& c) {
             c.add_toc("5", 503.5f, 5, 500, 4);
             c.toc_numeral_ids = {0};
         },
         {{"5", 503.5f}}},
        {"its operation also shows a title glyph that stays",
         [](TocCall& c) {
             c.add_dots(300, 40, 500, 3);
             c.add_toc("1", 403, 5, 500, 4);
             c.add(glyph_at(41, "A", 420, 8, 500, 4));
         },
         {}},
        // A glyph the document gives no text for (a dvips font's period or
        // "=") between or against the digits: they are a formula's number,
        // and a run set from their text would read "1.0" as "10" and drop
        // the sign. The source drawing stays.
        {"a period without text between two digits keeps them as drawn",
         [](TocCall& c) {
             c.add_dots(300, 40, 500, 3);
             c.add_toc("1", 403, 5, 500, 4);
             add_textless(c, 408, 2, 500, 5);
             c.add_toc("0", 410.5f, 5, 500, 6);
         },
         {}},
        {"an equals sign without text right before the number keeps it as drawn",
         [](TocCall& c) {
             add_textless(c, 396, 5, 500, 5);  // ends 2 before the 2
             c.add_toc("2", 403, 5, 500, 4);
             add_letter(c, 412, 500, 2);
         },
         {}},
        {"a sign without text a word away leaves the number to be redrawn",
         [](TocCall& c) {
             add_textless(c, 390, 5, 500, 5);  // ends 8 before the 2
             c.add_toc("2", 403, 5, 500, 4);
             add_letter(c, 412, 500, 2);
         },
         {{"2", 403}}},
        {"a sign without text on another line leaves the number to be redrawn",
         [](TocCall& c) {
             add_textless(c, 404, 2, 488, 5);
             c.add_toc("2", 403, 5, 500, 4);
             add_letter(c, 412, 500, 2);
         },
         {{"2", 403}}},
        {"no output font maps the digits",
         [](TocCall& c) {
             c.fonts[0].font = font_mapping(".");
             c.add_dots(300, 40, 500, 3);
             c.add_toc("1", 403, 5, 500, 4);
         },
         {}},
    };
    for (const LabelCase& c : cases) {
        TocCall call;
        call.fonts.push_back({"ZVKF", font_mapping("0123456789.")});
        c.build(call);
        call.run();
        test::expect_nothing_lost(call, c.name);
        std::map<std::string, float> drawn;
        for (const TextRun* run : call.new_runs()) drawn[run->text] = run->x;
        EXPECT_EQ(drawn, c.runs) << c.name;
        // Of the contents numbers exactly those of the drawn labels are
        // erased, and they keep no reason.
        for (const Glyph& g : call.glyphs) {
            if (g.disposition.payload != test::kToc || g.unicode == ".") continue;
            const bool drawn_label = std::any_of(drawn.begin(), drawn.end(), [&](const auto& entry) {
                return entry.first.find(g.unicode) != std::string::npos;
            });
            EXPECT_EQ(call.erased_ids.contains(g.id), drawn_label) << c.name << ": " << g.unicode;
            EXPECT_EQ(call.keep_reasons.contains(g.id), !drawn_label) << c.name << ": " << g.unicode;
        }
    }
}

// A number with none of the marks of a label (no leader, no other number,
// no text around it) is redrawn only when it is co-drawn and its operation
// is blanked anyway; then as a label, right-aligned at its old right end.
TEST(TocPageLabels, UnrecognisedNumbers) {
    struct Case {
        const char* name;
        bool title_pending;  // the operation's translated glyph is erased
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"operation blanked: redrawn", true, true},
        {"operation kept: left alone", false, false},
    };
    for (const Case& c : cases) {
        TocCall call;
        call.fonts.push_back({"ZVKF", font_mapping("8Z", 600)});  // 6 wide at size 10
        call.add(glyph_at(0, "Z", 72, 10, 500, 5));
        call.add(glyph_at(1, "8", 300, 5, 500, 5));
        call.translated({0}, 72, 20, 500);
        if (!c.title_pending) call.keep_reasons[0] = "unchanged";
        call.co_drawn_ids = {1};
        call.run();
        test::expect_nothing_lost(call, c.name);
        const auto runs = call.runs_drawing(1);
        ASSERT_EQ(runs.size(), c.drawn ? 1u : 0u) << c.name;
        if (c.drawn) {
            EXPECT_EQ(runs[0]->x, 299.0f) << c.name;  // ends at 305, not starting at 300
        }
        EXPECT_EQ(call.erased_ids.contains(1), c.drawn) << c.name;
    }
}

}  // namespace
}  // namespace zvk::rewrite
