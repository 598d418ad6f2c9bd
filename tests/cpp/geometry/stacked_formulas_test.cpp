/*
 * Builds lines of 10 pt body text with small pieces set over and under the baseline, runs
 * analyze_segment_glyph_runs over all of them and checks which pieces end up grouped together.
 * Each case adds its own glyphs to a fresh Line and returns the groups it expects. Groups are
 * compared without regard to order.
 */
#include "geometry/stacked_formulas.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "geometry/glyph_runs.h"
#include "segment/glyph_fixture.h"

namespace zvk::geometry {
namespace {

using Ids = std::vector<std::uint32_t>;
using Groups = std::vector<Ids>;

// Lines of body text at 10 pt (baselines 700 and 688) with small pieces set
// over and under them; ids by position.
class Line {
public:
    // Each glyph is half its size wide, and its id is its position in glyphs_, so the case lambdas
    // can use returned ids as indexes.
    std::uint32_t add(const std::string& text, float x, float y, float size = 10, const std::string& font = "Times") {
        glyphs_.push_back(test::make_glyph(
            {.text = text, .x0 = x, .x1 = x + 0.5f * size, .size = size, .baseline = y, .font = font},
            static_cast<std::uint32_t>(glyphs_.size())));
        return glyphs_.back().id;
    }
    void body(float x0, float x1, float y) {
        // Puts an "e" every 6 points from x0 through x1 inclusive; for example, 60 to 96 gives 7
        // glyphs, at 60, 66, and so on up to 96.
        for (float x = x0; x <= x1; x += 6) add("e", x, y);
    }
    Groups analyze() const { return analyze_segment_glyph_runs(test::refs(glyphs_), 10); }

private:
    std::vector<Glyph> glyphs_;
};

// Which of the script analysis's pieces become one formula.
TEST(StackedFormulas, AnInlineFractionIsOneFormula) {
    struct Case {
        const char* name;
        std::function<Groups(Line&)> build;  // returns the groups expected
    };
    const std::vector<Case> cases = {
        {"numerator over denominator",
         [](Line& l) {
             l.body(60, 96, 700);
             // The numerator sits 4 points over baseline 700 and the denominator 4 under it, both
             // at x 100–104, so the pieces share columns.
             const auto a = l.add("8", 100, 704, 7, "CMR7");
             const auto n = l.add("n", 104, 704, 7, "CMMI7");
             const auto d = l.add("d", 100, 696, 7, "CMMI7");
             const auto one = l.add("1", 104, 695, 5, "CMR5");
             l.body(112, 150, 700);
             return Groups{{a, n, d, one}};
         }},
        {"two fractions side by side stay two",
         [](Line& l) {
             l.body(60, 96, 700);
             const auto a = l.add("a", 100, 704, 7, "CMMI7");
             const auto b = l.add("b", 100, 696, 7, "CMMI7");
             // The second fraction is 30 points to the right of the first, with no body text
             // between them.
             const auto c = l.add("c", 130, 704, 7, "CMMI7");
             const auto d = l.add("d", 130, 696, 7, "CMMI7");
             l.body(140, 170, 700);
             return Groups{{a, b}, {c, d}};
         }},
        {"an index on one line and an exponent on the next stay apart",
         [](Line& l) {
             l.body(60, 150, 700);
             l.body(60, 150, 688);
             const auto x = l.add("x", 152, 700, 10, "CMMI10");
             // The i and the 2 share x 158 and are only 5 points apart vertically (697 against
             // 692), yet each belongs to its own line's letter.
             const auto i = l.add("i", 158, 697, 7, "CMMI7");
             const auto y = l.add("y", 152, 688, 10, "CMMI10");
             const auto two = l.add("2", 158, 692, 7, "CMMI7");
             return Groups{{x, i}, {y, two}};
         }},
    };
    for (const Case& c : cases) {
        Line line;
        Groups expected = c.build(line);
        Groups groups = line.analyze();
        // Sorting inside each group and then across groups makes the check independent of the
        // order the analysis returns.
        for (Ids& g : groups) std::sort(g.begin(), g.end());
        for (Ids& g : expected) std::sort(g.begin(), g.end());
        std::sort(groups.begin(), groups.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(groups, expected) << c.name;
    }
}

}  // namespace
}  // namespace zvk::geometry
