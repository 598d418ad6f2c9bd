// Pieces of inline formulas put back into the glyph line they stand in
// before the page is cut into runs, and what stays out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "segment/formula_holes.h"
#include "segment/glyph_fixture.h"
#include "segment/glyph_lines.h"

namespace zvk {
namespace {

using test::GlyphSpec;

// A word of 5-wide glyphs of size 10 from x.
std::vector<GlyphSpec> word(const std::string& text, float x, float baseline = 700,
                            const std::string& font = "Times-Roman", float size = 10) {
    std::vector<GlyphSpec> specs;
    const float w = 0.5f * size;
    for (char c : text) {
        specs.push_back({std::string(1, c), x, x + w, size, baseline, font});
        x += w;
    }
    return specs;
}

GlyphSpec small(const std::string& text, float x, float baseline, const std::string& font = "CMMI7") {
    return {text, x, x + 4, 7, baseline, font};
}

struct Case {
    const char* name;
    std::vector<std::vector<GlyphSpec>> parts;  // part 0 starts with the line's first glyph
    std::vector<std::size_t> unmapped;          // indices of glyphs without text
    std::vector<std::size_t> joined;            // indices that end in the run of glyph 0
    std::vector<std::size_t> apart;             // indices that do not
};

TEST(FormulaHoles, PiecesGoIntoTheLineTheyStandIn) {
    const Case cases[] = {
        {"a fraction in the line's gap",
         {word("ratio", 100), word("is", 128), {small("a", 142, 704), small("c", 143, 696)}, word("of", 152),
          word("them", 165)},
         {}, {7, 8, 9, 10}, {}},
        {"a sign without text and a lowered index between two cut pieces of a line",
         {word("theta", 60), {{"", 87, 92, 10, 700, "CMSY10"}}, {{"\u221e", 92, 99, 7, 698.5f, "CMSY7"}},
          word("is", 104), word("bounded", 116)},
         {5}, {6, 7, 8, 9}, {}},
        {"a numerator stacked over a denominator that stands on the line",
         {word("let", 100), word("x", 120, 700, "CMMI10"), {small("d", 131, 697)}, {small("8", 130, 704, "CMR7")},
          word("hold", 140)},
         {}, {4, 5, 6}, {}},
        {"the exponent of the line below, set into a word space, stays with its line",
         {word("alpha", 100), word("beta", 135), word("Ca", 124, 688), {small("2", 131, 692, "CMR7")}},
         {}, {5}, {11}},
        // The walk ends a line at each accent that maps to no text, so the
        // formula comes as lines that abut. "tors" stands a hair lower, as a
        // text font's baseline may: the walk takes it, and the indices after
        // it, into the line of "We will go", away from their letters W.
        {"an index touching its letter across lines cut at unmapped accents",
         {word("tors", 60, 699.99f), {{"(", 90, 94, 10, 700, "CMR10"}}, {{"", 94, 99, 10, 700, "CMMI10"}},
          {{"u", 94.2f, 100, 10, 700, "CMMI10"}, {",", 100, 103, 10, 700, "CMMI10"}},
          {{"", 104.5f, 109.5f, 10, 700, "CMMI10"}},
          {{"v", 105, 110, 10, 700, "CMMI10"}, {")", 110, 114, 10, 700, "CMR10"}, {"=", 117, 125, 10, 700, "CMR10"},
           {"W", 128, 138, 10, 700, "CMMI10"}},
          {{"", 142.6f, 147.6f, 10, 700, "CMMI10"}},
          {{"u", 142.8f, 148.6f, 10, 700, "CMMI10"}, {"+", 150, 158, 10, 700, "CMR10"},
           {"W", 160, 170, 10, 700, "CMMI10"}},
          {{"1", 138, 142, 7, 698.5f, "CMR7"}, {"2", 170.01f, 174, 7, 698.5f, "CMR7"}},
          {{"", 174.1f, 179.1f, 10, 700, "CMMI10"}},
          {{"v", 174.5f, 179.5f, 10, 700, "CMMI10"}, {".", 180, 182.5f, 10, 700, "CMR10"}},
          word("We", 186), word("will", 199), word("go", 222)},
         {5, 8, 13, 19}, {4, 6, 7, 9, 10, 11, 12, 14, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}, {}},
        {"a word of small type in a gap is no formula piece",
         {word("alpha", 100), word("beta", 137), word("movements", 126, 704, "Times-Roman", 2.2f)},
         {}, {5}, {9, 10, 11, 12, 13, 14, 15, 16, 17}},
    };
    for (const Case& c : cases) {
        std::vector<GlyphSpec> specs;
        for (const auto& part : c.parts) specs.insert(specs.end(), part.begin(), part.end());
        std::vector<Glyph> glyphs = test::make_glyphs(specs);
        for (std::size_t i : c.unmapped) {
            glyphs[i].unmapped = true;
            glyphs[i].unicode.clear();
        }
        const std::vector<GlyphRun> runs = group_glyph_lines(glyphs);
        const auto run_of = [&](std::size_t i) -> const GlyphRun* {
            for (const GlyphRun& run : runs) {
                if (std::find(run.begin(), run.end(), &glyphs[i]) != run.end()) return &run;
            }
            return nullptr;
        };
        const GlyphRun* home = run_of(0);
        ASSERT_NE(home, nullptr) << c.name;
        for (std::size_t i : c.joined) EXPECT_EQ(run_of(i), home) << c.name << ": glyph " << i;
        for (std::size_t i : c.apart) EXPECT_NE(run_of(i), home) << c.name << ": glyph " << i;
    }
}

// The runs a line was cut into, joined again where they reach into one of
// its filled holes; runs elsewhere stay apart.
TEST(FormulaHoles, RunsReachingIntoAFilledHoleJoin) {
    std::vector<Glyph> glyphs = test::make_glyphs(
        {{"a", 100, 105}, {"b", 110, 115}, {"c", 120, 125}, {"d", 200, 205}, {"e", 210, 215}});
    std::vector<GlyphRun> runs = {{&glyphs[0]}, {&glyphs[1], &glyphs[2]}, {&glyphs[3]}, {&glyphs[4]}};
    join_runs_across_filled_holes(runs, {{105.0f, 110.0f}});
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(test::run_texts(runs), (std::vector<std::string>{"abc", "d", "e"}));
}

}  // namespace
}  // namespace zvk
