#include "geometry/spanning_signs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "geometry/glyph_runs.h"
#include "geometry/rewrite_lines.h"
#include "geometry/segment_restructure.h"
#include "segment/glyph_fixture.h"

namespace zvk::geometry {
namespace {

using Ids = std::vector<std::uint32_t>;

// A page of glyphs, ids by position: words of 5-wide letters at 10 pt, and
// pieces of an inline formula set by each case.
class Page : public test::GlyphSheet {
public:
    // A sign of TeX's extension font without text, drawn down from its
    // origin at y to `depth` under it.
    std::uint32_t sign(float x, float y, float width, float depth) {
        const std::uint32_t id = add("", x, y, 10, "ZDOVLG+CMEX10", width);
        Glyph& g = glyphs_.back();
        g.unmapped = true;
        g.char_code = "q";
        g.font_resource = "F9";
        g.font_object = pdf::ObjectId{9, 0};
        g.bbox = {x, y - depth, x + width, y + 0.4f};
        return id;
    }
    // Script-size letters of a math font from x on baseline y.
    Ids script(const std::string& text, float x, float y) {
        Ids ids;
        for (const char c : text) {
            ids.push_back(add(std::string(1, c), x, y, 7, "CMMI7", 3.5f));
            x += 3.5f;
        }
        return ids;
    }
};

Ids join(std::initializer_list<Ids> parts) {
    Ids out;
    for (const Ids& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

bool holds(const Ids& ids, std::uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// A paragraph of two lines (baselines 700 and 684) whose second line holds
// "we choose w = 16v" and then what each case builds at x on 684, before
// "so that it holds"; the sign (if any) comes back in `signs`. A sign in
// `signs` with `taken` is carried into the paragraph and into the formula of
// the fraction beside it; one without stays out of both.
TEST(SpanningSigns, ATwoLevelSignGoesWithTheFractionItSpans) {
    struct Case {
        const char* name;
        std::function<Ids(Page&, float& x, Ids& signs)> build;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"a radical over a fraction",
         [](Page& p, float& x, Ids& signs) {
             signs.push_back(p.sign(x, 695, 10, 18));
             Ids f = join({p.script("log(mn)", x + 11, 688.8f), p.script("mn", x + 19, 680.6f)});
             x += 38;
             return f;
         },
         true},
        {"big brackets around a fraction",
         [](Page& p, float& x, Ids& signs) {
             signs.push_back(p.sign(x, 695, 5, 18));
             Ids f = join({p.script("ab", x + 6, 688.8f), p.script("c", x + 7.5f, 680.6f)});
             signs.push_back(p.sign(x + 14, 695, 5, 18));
             x += 22;
             return f;
         },
         true},
        {"a display-size sign three sizes tall",
         [](Page& p, float& x, Ids& signs) {
             signs.push_back(p.sign(x, 702, 10, 30));
             Ids f = join({p.script("log(mn)", x + 11, 688.8f), p.script("mn", x + 19, 680.6f)});
             x += 38;
             return f;
         },
         false},
        {"a tall sign with no fraction beside it",
         [](Page& p, float& x, Ids& signs) {
             signs.push_back(p.sign(x, 695, 10, 18));
             Ids f = {p.add("x", x + 11, 684, 10, "CMMI10"), p.add("y", x + 16, 684, 10, "CMMI10")};
             x += 24;
             return f;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        float x = 72;
        const Ids first = page.words("the estimator is consistent as long as the noise stays low", x, 700);
        x = 72;
        Ids second = page.words("we choose", x, 684);
        second.push_back(page.add("w", x, 684, 10, "CMMI10"));
        second.push_back(page.add("=", x + 7, 684, 10, "CMR10"));
        second.push_back(page.add("1", x + 14, 684, 10, "CMR10"));
        second.push_back(page.add("6", x + 19, 684, 10, "CMR10"));
        second.push_back(page.add("v", x + 24, 684, 10, "CMMI10"));
        x += 31;
        Ids signs;
        const Ids fraction = c.build(page, x, signs);
        x += 3;
        second = join({second, fraction, page.words("so that it holds", x, 684)});
        const std::vector<Glyph> glyphs = page.glyphs();
        const std::vector<Segment> in = {Segment{.glyph_ids = join({first, second}),
                                                 .source = "the estimator ... we choose w = 16v so that it holds",
                                                 .id = 0}};
        const std::vector<Segment> out = restructure_segments_for_translation(in, glyphs);
        ASSERT_EQ(out.size(), 1u);
        const Ids& ids = out[0].glyph_ids;
        std::vector<const Glyph*> seg;
        for (const std::uint32_t id : ids) seg.push_back(&glyphs[id]);
        const FormulaGroups groups = analyze_segment_glyph_runs(seg, 10);
        const auto fraction_group = std::find_if(groups.begin(), groups.end(),
                                                 [&](const Ids& g) { return holds(g, fraction.front()); });
        ASSERT_NE(fraction_group, groups.end());
        for (const std::uint32_t sign : signs) {
            EXPECT_EQ(holds(ids, sign), c.taken) << out[0].source;
            EXPECT_EQ(holds(*fraction_group, sign), c.taken);
            EXPECT_EQ(spanned_fraction(glyphs[sign], seg).empty(), !c.taken);
        }
        if (c.taken) {
            // Read on the line its ink stands on, with its fraction: the
            // paragraph keeps its two lines, no third one at the sign's
            // origin for the translation to be set in.
            const std::vector<RewriteLine> lines = group_glyphs_into_rewrite_lines(seg);
            ASSERT_EQ(lines.size(), 2u);
            const auto second_line = [&](std::uint32_t id) {
                return std::any_of(lines[1].glyphs.begin(), lines[1].glyphs.end(),
                                   [&](const Glyph* g) { return g->id == id; });
            };
            for (const std::uint32_t sign : signs) EXPECT_TRUE(second_line(sign));
        }
    }
}

}  // namespace
}  // namespace zvk::geometry
