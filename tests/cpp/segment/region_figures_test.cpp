// Figure areas from painted regions: which regions count, how they cluster
// (checked against the plain pairwise rule), and which lines the areas take.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "segment/line_fixture.h"
#include "segment/region_figures.h"

namespace zvk {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The rule as stated: unite every pair within 8 on both axes (a NaN gap
// separates nothing), each cluster named by its first box.
std::vector<std::size_t> pairwise_clusters(const std::vector<FigureBox>& boxes) {
    std::vector<std::size_t> parent(boxes.size());
    for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = i;
    auto find = [&parent](std::size_t x) {
        while (parent[x] != x) x = parent[x];
        return x;
    };
    auto apart = [](float gap) { return gap > 8.0f; };
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const FigureBox& a = boxes[i];
            const FigureBox& b = boxes[j];
            if (apart(b.x0 - a.x1) || apart(a.x0 - b.x1) || apart(b.y0 - a.y1) || apart(a.y0 - b.y1)) continue;
            std::size_t ra = find(i);
            std::size_t rb = find(j);
            if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
        }
    }
    std::vector<std::size_t> out(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) out[i] = find(i);
    return out;
}

TEST(RegionFigures, ClustersMatchThePairwiseRule) {
    struct Shape {
        const char* what;
        std::size_t count;
        float extent;    // boxes lie within [0, extent)
        float max_side;  // sides up to this
        bool with_nan;
    } shapes[] = {
        {"scattered markers", 400, 400, 6, false},
        {"dense markers", 400, 60, 6, false},
        {"mixed sizes", 300, 500, 200, false},
        {"long rules", 300, 600, 600, false},
        {"unknown extents", 200, 300, 20, true},
    };
    for (const Shape& shape : shapes) {
        for (unsigned seed = 1; seed <= 5; ++seed) {
            std::mt19937 rng(seed);
            // Quarter units: exact in float, so "8 apart" is exactly 8.
            auto quarter = [&rng](float limit) {
                return static_cast<float>(std::uniform_int_distribution<int>(0, static_cast<int>(limit * 4))(rng)) / 4;
            };
            std::vector<FigureBox> boxes;
            for (std::size_t i = 0; i < shape.count; ++i) {
                const float x = quarter(shape.extent);
                const float y = quarter(shape.extent);
                FigureBox b{x, y, x + quarter(shape.max_side), y + quarter(i % 3 == 0 ? shape.max_side : 6)};
                if (shape.with_nan && i % 7 == 0) b.x0 = b.x1 = kNaN;
                if (shape.with_nan && i % 11 == 0) b.y0 = b.y1 = kNaN;
                boxes.push_back(b);
            }
            EXPECT_EQ(cluster_boxes(boxes), pairwise_clusters(boxes)) << shape.what << " seed " << seed;
        }
    }
}

TEST(RegionFigures, ClusterEdgeCases) {
    struct Case {
        const char* what;
        std::vector<FigureBox> boxes;
        std::vector<std::size_t> clusters;
    } cases[] = {
        {"exactly 8 apart", {{0, 0, 10, 10}, {18, 0, 28, 10}}, {0, 0}},
        {"just over 8 apart", {{0, 0, 10, 10}, {18.25f, 0, 28, 10}}, {0, 1}},
        {"diagonal within 8", {{0, 0, 10, 10}, {17, 17, 27, 27}}, {0, 0}},
        {"close horizontally, far vertically", {{0, 0, 10, 10}, {12, 30, 22, 40}}, {0, 1}},
        {"nested", {{0, 0, 500, 500}, {200, 200, 210, 210}}, {0, 0}},
        {"linked through a third", {{0, 0, 10, 10}, {40, 0, 50, 10}, {15, 0, 35, 10}}, {0, 0, 0}},
        {"unknown x spans the row", {{0, 0, 10, 10}, {kNaN, 5, kNaN, 30}, {900, 0, 910, 10}}, {0, 0, 0}},
        // Rules as long as a hostile file likes, side by side: near ones
        // join, far ones do not, on either axis.
        {"long rules", {{-3e7f, 0, 3e7f, 1}, {-3e7f, 6, 3e7f, 7}, {-3e7f, 40, 3e7f, 41}, {-3e7f, 20, 3e7f, 21}},
         {0, 0, 2, 3}},
        {"long columns", {{0, -3e7f, 1, 3e7f}, {30, -3e7f, 31, 3e7f}, {5, -3e7f, 6, 3e7f}}, {0, 1, 0}},
        {"long rules of different lengths", {{-3e7f, 0, 3e7f, 1}, {-2e7f, 6, 1e7f, 7}, {1.5e7f, 8, 2.5e7f, 9}},
         {0, 0, 0}},
        {"one box", {{1, 1, 2, 2}}, {0}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(cluster_boxes(c.boxes), c.clusters) << c.what;
}

// Pairs of rules millions of units long: once the clustering followed each
// pair down to its smallest cells along the whole length, seconds per pair
// (a fuzzed file took the rewrite past half a minute). Run in a child under
// a watchdog far above the milliseconds it takes now, so a return of that
// cost fails rather than stalls the suite.
TEST(RegionFigures, LongRulesCostNothingLikeTheirLength) {
    std::vector<FigureBox> boxes;
    std::vector<std::size_t> expected;
    for (int i = 0; i < 64; ++i) {
        const float y = 20.0f * static_cast<float>(i);
        boxes.push_back({-3e7f, y, 3e7f, y + 1});
        boxes.push_back({-3e7f, y + 5, 3e7f, y + 6});
        expected.insert(expected.end(), {boxes.size() - 2, boxes.size() - 2});
    }
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        alarm(20);
        _exit(cluster_boxes(boxes) == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << "clustering took over 20 s";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wrong clusters";
}

Region region(float x0, float y0, float x1, float y1, const char* kind = "path") {
    Region r;
    r.bbox = {x0, y0, x1, y1};
    r.kind = kind;
    return r;
}

std::vector<const Region*> pointers(const std::vector<Region>& regions) {
    std::vector<const Region*> out;
    for (const Region& r : regions) out.push_back(&r);
    return out;
}

TEST(RegionFigures, WhichRegionsMakeAreas) {
    struct Case {
        const char* what;
        std::vector<Region> regions;
        float page_w, page_h;
        std::size_t areas;
    } cases[] = {
        {"an image alone", {region(100, 100, 200, 200, "image")}, 612, 792, 1},
        {"one path alone", {region(100, 100, 200, 200)}, 612, 792, 0},
        {"two paths, one big", {region(100, 100, 200, 200), region(205, 100, 206, 150)}, 612, 792, 1},
        {"a vertical rule 2 x 100 joins", {region(100, 100, 110, 110), region(115, 100, 117, 200)}, 612, 792, 1},
        {"a 100 x 1 rule joins", {region(100, 100, 110, 110), region(100, 115, 200, 116)}, 612, 792, 1},
        {"a 3 x 3 dot does not count", {region(100, 100, 110, 110), region(112, 100, 115, 103)}, 612, 792, 0},
        {"a short thin tick does not count", {region(100, 100, 110, 110), region(112, 100, 113, 110)}, 612, 792, 0},
        {"thin rules only, no big one", {region(100, 100, 200, 101), region(100, 105, 200, 106)}, 612, 792, 0},
        {"page-filling background image", {region(0, 0, 600, 700, "image")}, 612, 792, 0},
        {"background of an unknown page", {region(0, 0, 600, 700, "image")}, 0, 0, 1},
        // An image from edge to edge behind the title block and the first
        // section (a backdrop 0.6 of the page tall): no figure, so no short
        // line over it (an author, a heading) is taken for a label.
        {"image from edge to edge, 0.6 of the page tall", {region(0, 160, 612, 632, "image")}, 612, 792, 0},
        {"a figure within the margins, 0.96 W wide", {region(12, 160, 600, 400, "image")}, 612, 792, 1},
        {"a path band from edge to edge beside a box", {region(0, 740, 612, 790), region(20, 700, 60, 745)}, 612, 792,
         1},
        {"flipped corners", {region(200, 200, 100, 100, "image")}, 612, 792, 1},
        {"two clusters", {region(0, 0, 50, 50, "image"), region(300, 300, 350, 350, "image")}, 612, 792, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(figure_areas(pointers(c.regions), c.page_w, c.page_h).size(), c.areas) << c.what;
    }
}

// A plot of 100,000 markers, and a chain of 100,000 boxes each 6 units from
// the next (one cluster whose union-find chain would overflow a recursive
// find): both finish, and the chain is one area.
TEST(RegionFigures, HundredThousandRegions) {
    std::vector<Region> markers;
    for (int i = 0; i < 100000; ++i) {
        const float x = 50.0f + static_cast<float>((i * 7919) % 500);
        const float y = 100.0f + static_cast<float>((i * 104729LL) % 600);
        markers.push_back(region(x, y, x + 6, y + 6));
    }
    EXPECT_FALSE(figure_areas(pointers(markers), 612, 792).empty());
    std::vector<Region> chain;
    for (int i = 0; i < 100000; ++i) {
        const float x = static_cast<float>(i) * 12.0f;
        chain.push_back(region(x, 0, x + 6, 6));
    }
    std::vector<FigureBox> areas = figure_areas(pointers(chain), 0, 0);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].x1, 99999.0f * 12.0f + 6.0f);

    test::LinePool pool;
    std::vector<TextLine> lines{pool.line("axis", 300, 400)};
    for (Region& r : markers) r.page_index = 0;
    std::vector<SkippedGlyph> skipped;
    region_figures(lines, true, markers, {}, {}, skipped);
    EXPECT_EQ(skipped.size(), 4u);
}

std::vector<std::string> figure_texts(const std::vector<TextLine>& lines, const std::vector<SkippedGlyph>& skipped) {
    std::vector<std::string> out;
    for (const TextLine& line : lines) {
        std::size_t n = 0;
        for (const Glyph* g : line.glyphs) {
            for (const SkippedGlyph& s : skipped) n += s.glyph_id == g->id && s.reason == "figure" ? 1 : 0;
        }
        if (n > 0) {
            EXPECT_EQ(n, line.glyphs.size()) << line.text;
            out.push_back(line.text);
        }
    }
    return out;
}

Region filled(float x0, float y0, float x1, float y1) {
    Region r = region(x0, y0, x1, y1);
    r.filled_rectangle = true;
    return r;
}

// A coloured box (a dark heading bar over a light background, a rule
// between them, each across the whole box) holds text, not a figure; a
// drawing on a background, or shapes that do not span the box, still make
// one.
TEST(RegionFigures, ColouredBoxesAreNoFigure) {
    struct Case {
        const char* what;
        std::vector<Region> regions;
        std::size_t areas;
    } cases[] = {
        {"bar over background", {filled(70, 215, 317, 242), filled(70, 69, 317, 215)}, 0},
        {"bar, background and a rule of lines between",
         {filled(70, 215, 317, 242), filled(70, 69, 317, 215), region(70, 213, 317, 215)}, 0},
        {"bands within a point of each other's sides", {filled(70, 215, 317, 242), filled(70.8f, 69, 316.5f, 215)},
         0},
        {"a curve across the background", {filled(70, 215, 317, 242), filled(70, 69, 317, 215), region(70, 80, 317, 200)},
         1},
        {"a curve inside the background", {filled(70, 69, 317, 215), region(90, 80, 300, 200)}, 1},
        {"a stroked frame over a filled panel", {filled(70, 69, 317, 215), region(70, 69, 317, 215)}, 1},
        {"bars of a chart on a baseline", {filled(80, 70, 100, 150), filled(110, 70, 130, 190), region(75, 69, 140, 70)},
         1},
        {"a band narrower than the box", {filled(70, 215, 317, 242), filled(70, 69, 300, 215)}, 1},
        {"a picture on the background", {filled(70, 69, 317, 215), region(90, 80, 300, 200, "image")}, 1},
        // A table's row shaded cell by cell, the rule under it drawn the
        // same way, reads as the row shaded in one piece.
        {"a row shaded cell by cell", {filled(70, 215, 150, 242), filled(150, 215, 230, 242), filled(230, 215, 317, 242)},
         0},
        {"cells within a point of each other, a rule under them in pieces",
         {filled(70, 215, 150, 242), filled(150.6f, 215, 317, 242.4f), region(70, 215, 150, 215.5f),
          region(150, 215, 317, 215.5f)},
         0},
        {"a bar over a background, both cell by cell",
         {filled(70, 215, 150, 242), filled(150, 215, 317, 242), filled(70, 69, 317, 215)}, 0},
        {"cells a gap apart", {filled(70, 215, 146, 242), filled(150, 215, 317, 242)}, 1},
        {"cells short of the box's side", {filled(70, 215, 150, 242), filled(150, 215, 300, 242), filled(70, 69, 317, 215)},
         1},
        {"side by side bars of unequal heights", {filled(70, 215, 150, 242), filled(150, 215, 317, 260)}, 1},
        {"a grid of tiles, two rows of cells",
         {filled(70, 215, 150, 242), filled(150, 215, 317, 242), filled(70, 188, 150, 215), filled(150, 188, 317, 215)},
         1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(figure_areas(pointers(c.regions), 612, 792).size(), c.areas) << c.what;
    }

    // The box's white heading on the bar and its items on the background
    // are text; over a plot's panel they are its label and its word.
    const std::vector<Region> box{filled(70, 215, 317, 242), filled(70, 69, 317, 215), region(70, 213, 317, 215)};
    test::LinePool pool;
    std::vector<TextLine> lines{pool.line("Main messages", 76, 225), pool.line("IDA.", 88, 178)};
    std::vector<SkippedGlyph> skipped;
    region_figures(lines, true, box, {}, {}, skipped);
    EXPECT_EQ(figure_texts(lines, skipped), std::vector<std::string>{});
    const std::vector<Region> plot{filled(70, 69, 317, 215), region(90, 80, 300, 200)};
    skipped.clear();
    region_figures(lines, true, plot, {}, {}, skipped);
    EXPECT_EQ(figure_texts(lines, skipped), (std::vector<std::string>{"Main messages", "IDA."}));
}

TEST(RegionFigures, LinesInsideAndAboveAnArea) {
    // An image from x 100 to 300, y 300 to 500.
    const std::vector<Region> regions{region(100, 300, 300, 500, "image")};
    test::LinePool pool;
    std::vector<TextLine> lines{
        pool.line("Panel title", 120, 510),        // label above (10 units over the top)
        pool.line("far above", 120, 540),          // more than 2.4 sizes above
        pool.line("legend", 150, 400),             // inside
        pool.line("Figure 2: A plot", 150, 380),   // a caption stays
        pool.line("17", 150, 360),                 // a numeral inside a drawing is a tick value
        pool.line("Note", 150, 340),               // a block label stays
        pool.line("half", 296, 320),               // two glyph centres of four inside: not more than half
        pool.line("Beside the image", 400, 400),   // outside
    };
    std::vector<SkippedGlyph> skipped;
    region_figures(lines, true, regions, {}, {}, skipped);
    EXPECT_EQ(figure_texts(lines, skipped), (std::vector<std::string>{"Panel title", "legend", "17"}));

    std::vector<SkippedGlyph> off;
    region_figures(lines, false, regions, {}, {}, off);
    EXPECT_TRUE(off.empty());
}

// A title page's author block in three columns over a picture with no text
// of its own, set right of the page's middle under the block: the last line
// of the right column stands 2.3 sizes over the picture, within a label's
// reach, the like lines of the other columns outside its span. The block's
// lines are the page's text, with or without a mail address in that column;
// a label over the picture, or inside it, beside such a block stays the
// figure's.
TEST(RegionFigures, AuthorBlockBesideAPicture) {
    const std::vector<Region> regions{region(342, 452, 534, 528, "image")};
    struct Line {
        std::string text;
        float x;
        float y;
        float size;
    };
    const std::vector<Line> left{{"Andrew Head", 108, 599, 12},
                                 {"head@seas.upenn.edu", 97, 587, 10},
                                 {"University of Pennsylvania", 87, 575, 10},
                                 {"Philadelphia, PA, USA", 97, 563, 10}};
    const std::vector<Line> middle{{"Kyle Lo", 288, 599, 12},
                                   {"kylel@allenai.org", 270, 587, 10},
                                   {"Allen Institute for AI", 263, 575, 10},
                                   {"Seattle, WA, USA", 271, 563, 10}};
    const Line name{"Daniel S. Weld", 434, 599, 12};
    const Line mail{"danw@allenai.org", 433, 587, 10};
    const std::vector<Line> right_rest{{"Allen Institute for AI &", 422, 575, 10},
                                       {"University of Washington", 418, 563, 10},
                                       {"Seattle, WA, USA", 435, 551, 10}};
    struct Case {
        const char* what;
        std::vector<Line> extra;
        bool right_mail;
        std::vector<std::string> expected;
    } cases[] = {
        {"the right column's place line over the picture", {}, true, {}},
        {"a right column without a mail address", {}, false, {}},
        {"a label over the picture beside the block", {{"Discover", 420, 534, 10}}, true, {"Discover"}},
        {"a label inside the picture", {{"Contextualize", 360, 510, 10}}, true, {"Contextualize"}},
    };
    for (const Case& c : cases) {
        std::vector<Line> all = left;
        all.insert(all.end(), middle.begin(), middle.end());
        all.push_back(name);
        if (c.right_mail) all.push_back(mail);
        all.insert(all.end(), right_rest.begin(), right_rest.end());
        all.insert(all.end(), c.extra.begin(), c.extra.end());
        all.push_back({"When reading a scholarly article, inline citations help researchers", 54, 440, 9});
        test::LinePool pool;
        std::vector<TextLine> lines;
        for (const Line& l : all) lines.push_back(pool.line(l.text, l.x, l.y, l.size));
        std::vector<SkippedGlyph> skipped;
        region_figures(lines, true, regions, {}, {}, skipped);
        EXPECT_EQ(figure_texts(lines, skipped), c.expected) << c.what;
    }
}

// Tick values, axis symbols and panel letters stand inside a chart's box or
// at its edge; lone numerals and letters that read as roman numerals ("c",
// "Vi") among them. The page's folio and the words of a paragraph beside
// the chart are not figure text.
TEST(RegionFigures, LabelsAtTheEdgeOfADrawing) {
    // A chart's frame and its curve: one area, x 100 to 300, y 300 to 500.
    const std::vector<Region> regions{region(100, 300, 300, 500), region(120, 320, 280, 480)};
    const char* sans = "Helvetica";
    const char* bold = "Helvetica-Bold";
    struct Case {
        const char* what;
        std::string text;
        float x;
        float y;
        float size;
        const char* font;
        bool figure;
    } cases[] = {
        {"symbol inside, a roman numeral's letters", "Vi", 150, 400, 6, sans, true},
        {"tick value left of the axis", "0.5", 88, 396, 6, sans, true},
        {"tick value below the axis", "10", 195, 290, 6, sans, true},
        {"panel letter at the top left corner", "c", 86, 504, 12, bold, true},
        {"panel letter in the body's face", "d", 304, 504, 12, "Times-Bold", true},
        {"panel letter a little further out", "e", 66, 510, 12, bold, true},
        {"panel letter too far out", "f", 50, 510, 12, bold, false},
        {"tick value too far left", "1.5", 80, 396, 6, sans, false},
        {"label far below", "20", 195, 270, 6, sans, false},
        {"word of the body's face beside the chart", "data.", 305, 400, 10, "Times-Roman", false},
        {"two words beside the chart", "see a", 305, 380, 6, sans, false},
        {"folio below the chart, the page's last line", "17", 195, 281, 10, "Times-Roman", false},
    };
    test::LinePool pool;
    std::vector<TextLine> lines{
        pool.line("Journal of Tests", 320, 700),
        pool.line("The body text of this page runs on in its own face", 320, 450),
        pool.line("The body text of this page runs on in its own face", 320, 436),
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        lines.push_back(pool.line(c.text, c.x, c.y, c.size, 0, c.font));
        if (c.figure) expected.push_back(c.text);
    }
    std::vector<SkippedGlyph> skipped;
    region_figures(lines, true, regions, {}, {}, skipped);
    const std::vector<std::string> got = figure_texts(lines, skipped);
    for (const Case& c : cases) {
        const bool kept = std::find(got.begin(), got.end(), c.text) != got.end();
        EXPECT_EQ(kept, c.figure) << c.what;
    }
    EXPECT_EQ(got, expected);
}

// Rule 2: with four areas whose union is at least 160 x 100, a line in
// another font than the page's body font inside the union is figure text;
// with three areas it never is.
TEST(RegionFigures, OffFontLinesInALargeUnionNeedFourAreas) {
    for (std::size_t areas : {3u, 4u}) {
        std::vector<Region> regions;
        for (std::size_t i = 0; i + 1 < areas; ++i) {
            const float x = 60.0f + 100.0f * static_cast<float>(i);
            regions.push_back(region(x, 400, x + 20, 420, "image"));
        }
        regions.push_back(region(60, 530, 80, 550, "image"));  // the union: at least 220 x 150
        test::LinePool pool;
        std::vector<TextLine> lines{
            pool.line("The body text of this page runs on in its own face", 60, 700),
            pool.line("The body text of this page runs on in its own face", 60, 686),
            pool.line("sans label", 100, 470, 10, 0, "Helvetica"),
            pool.line("serif words", 100, 450),
        };
        std::vector<SkippedGlyph> skipped;
        region_figures(lines, true, regions, {}, {}, skipped);
        const std::vector<std::string> expected =
            areas == 4 ? std::vector<std::string>{"sans label"} : std::vector<std::string>{};
        EXPECT_EQ(figure_texts(lines, skipped), expected) << areas << " areas";
    }
}


// A ruled box around running text (an article set in narrow columns between
// column rules, a sidebar) is a frame, not a figure: its lines read as
// sentences. A framed algorithm, a chart's labels inside the same frame and
// a story set in a panel around a photograph stay the figure's.
TEST(RegionFigures, ProseInARuledFrameIsNoFigure) {
    // The frame and two column rules: one area, x 48 to 564, y 48 to 320.
    const std::vector<Region> frame{region(48, 48, 564, 320), region(217, 57, 217.5f, 315),
                                    region(394, 57, 394.5f, 315)};
    const std::vector<std::string> article{
        "Robert is sitting by the window of his",  "suite, savouring an unrestricted view",
        "over the park. Sipping green tea next",   "to a white orchid, he watches the chill",
        "creep above the trees. Welcome to the",   "world of the band, who have come a long",
        "way since the drummer placed an advert", "in a local newspaper. They played on."};
    const std::vector<std::string> algorithm{
        "for each process q in the group do",     "if the timer of q expires then",
        "set the suspicion counter of q higher",  "send alive messages to every process",
        "wait until the next round has started", "leader becomes the least suspected one",
        "broadcast the new leader to the group",  "repeat forever from the first line"};
    const std::vector<std::string> chart{"Voltage (mV)", "0.5", "1.0", "Time (s)", "trial 1", "trial 2"};
    struct Case {
        const char* what;
        const std::vector<std::string>& texts;
        bool photograph;  // a picture covering a quarter of the frame under the text
        bool figure;
    } cases[] = {
        {"an article in three columns between rules", article, false, false},
        {"an algorithm in the frame", algorithm, false, true},
        {"a chart's labels in the frame", chart, false, true},
        {"a story beside a photograph in a panel", article, true, true},
    };
    for (const Case& c : cases) {
        std::vector<Region> regions = frame;
        if (c.photograph) regions.push_back(region(60, 100, 300, 250, "image"));
        test::LinePool pool;
        std::vector<TextLine> lines;
        for (std::size_t col = 0; col < 3; ++col) {
            for (std::size_t i = 0; i < c.texts.size(); ++i) {
                lines.push_back(pool.line(c.texts[i], 60.0f + 172.0f * static_cast<float>(col),
                                          300.0f - 9.0f * static_cast<float>(i), 7.5f));
            }
        }
        std::vector<SkippedGlyph> skipped;
        region_figures(lines, true, regions, {}, {}, skipped);
        EXPECT_EQ(figure_texts(lines, skipped).size(), c.figure ? lines.size() : 0u) << c.what;
    }
}

// A form is a grid of ruled cells: its labels, some of them sentences, sit
// among short labels and line numbers, so prose is a small share of its
// lines, yet they are text to translate in their cells. The same sentences
// in a diagram's stroked boxes, a diagram's short labels and a chart's tick
// values over its grid lines stay the figure's.
TEST(RegionFigures, LabelsInAFormsRuledCellsAreNoFigure) {
    const std::vector<std::string> sentences{
        "Your first name and middle initial",
        "Last name",
        "Home address and street. If you have a box, see instructions.",
        "Apt. no.",
        "Wages from all your jobs. Attach the statements.",
        "Tax-exempt interest",
        "Qualified dividends",
        "Add lines 1 through 8 to find your total income",
        "Check if your child's dividends are included here",
        "Spouse's social security number if filing jointly",
        "Capital gain or loss. Attach the schedule if required",
        "Spouse"};
    const std::vector<std::string> short_labels{"Encoder", "Decoder", "Attention", "Feed forward", "Norm", "Output",
                                                "0.5",     "1.0",     "1.5",       "2.0",          "Loss", "Step"};
    // Twelve rows 24 high from y 100 to 388, x 40 to 560.
    std::vector<Region> grid;
    for (int row = 0; row <= 12; ++row) grid.push_back(region(40, 100.0f + 24.0f * row, 560, 100.5f + 24.0f * row));
    for (const float x : {40.0f, 300.0f, 480.0f, 560.0f}) grid.push_back(region(x, 100, x + 0.5f, 388));
    std::vector<Region> form = grid;
    for (int row = 0; row < 12; row += 3) {
        form.push_back(region(304, 108.0f + 24.0f * row, 312, 116.0f + 24.0f * row));  // a check box
        form.push_back(filled(480, 100.0f + 24.0f * row, 560, 124.0f + 24.0f * row));  // a shaded field
    }
    // Each label in a stroked box of its own, arrows between them.
    std::vector<Region> boxes;
    for (int row = 0; row < 12; ++row) {
        boxes.push_back(region(40, 102.0f + 24.0f * row, 300, 120.0f + 24.0f * row));
        boxes.push_back(region(300, 110.0f + 24.0f * row, 480, 112.0f + 24.0f * row));
    }
    std::vector<Region> chart = grid;
    chart.push_back(region(60, 110, 540, 380));  // the curve
    struct Case {
        const char* what;
        const std::vector<Region>& regions;
        const std::vector<std::string>& labels;
        bool figure;
    } cases[] = {
        {"a form's ruled cells", form, sentences, false},
        {"sentences in a diagram's boxes", boxes, sentences, true},
        {"a diagram's short labels", boxes, short_labels, true},
        {"a chart over its grid lines", chart, short_labels, true},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        std::vector<TextLine> lines;
        for (std::size_t row = 0; row < c.labels.size(); ++row) {
            const float y = 108.0f + 24.0f * static_cast<float>(row);
            lines.push_back(pool.line(c.labels[row], 44, y, 8));
            lines.push_back(pool.line(std::to_string(row + 1), 484, y, 8));
        }
        std::vector<SkippedGlyph> skipped;
        region_figures(lines, true, c.regions, {}, {}, skipped);
        const std::size_t kept = figure_texts(lines, skipped).size();
        if (c.figure) {
            EXPECT_GE(kept, lines.size() / 2) << c.what;
        } else {
            EXPECT_EQ(kept, 0u) << c.what;
        }
    }
}

// Three pictures at the top of the page and one at the bottom: their union
// runs x 60 to 360, y 300 to 640.
std::vector<Region> figures_at_top_and_bottom() {
    std::vector<Region> regions;
    for (int i = 0; i < 3; ++i) {
        const float x = 60.0f + 120.0f * static_cast<float>(i);
        regions.push_back(region(x, 600, x + 60, 640, "image"));
    }
    regions.push_back(region(60, 300, 120, 340, "image"));
    return regions;
}

// A paragraph whose first line opens with a run-in heading in another face
// ("Comparison of the Structures. The ...") set between figures at the top
// and the bottom of the page: the line runs from edge to edge of the text
// column, as the paragraph's other lines do, so it is the paragraph's,
// whatever its first font. So is a column of prose in a face of its own. A
// label in that face set to no column's measure stays the figure's.
TEST(RegionFigures, RunInHeadingLineBetweenFiguresIsText) {
    const std::vector<Region> regions = figures_at_top_and_bottom();
    const std::string heading = "Comparison of the Two Structures. ";
    const std::string rest = "The structure of it";
    test::LinePool pool;
    std::vector<TextLine> lines{
        pool.styled_line({{heading, "Helvetica-Bold"}, {rest, "Times-Roman"}}, 60, 520),
        pool.line(heading + rest, 60, 508),
        pool.line(heading + rest, 60, 496),
        pool.line(heading + rest, 60, 484),
        pool.line("domain label", 200, 400, 10, 0, "Helvetica-Bold"),
    };
    // Instructions in a sans face of their own, in a narrow column over the
    // lower figure: a column of prose, not labels.
    float y = 470;
    for (const char* text : {"Use this form if you were an", "employee deducting ordinary and",
                             "necessary expenses for your job.", "See the flowchart below to find"}) {
        lines.push_back(pool.line(text, 200, y, 9, 0, "Helvetica"));
        y -= 11;
    }
    std::vector<SkippedGlyph> skipped;
    region_figures(lines, true, regions, {}, {}, skipped);
    EXPECT_EQ(figure_texts(lines, skipped), std::vector<std::string>{"domain label"});
}

// A page whose running text is a bulleted list, each item's mark set in a
// face of its own (a Symbol bullet, a Courier "o" as word processors set
// them), between figures: the items' face, not their marks', is the page's
// body face, so a short line of prose in it between the figures is text.
// A label in a sans face stays the figures'.
TEST(RegionFigures, BulletMarksInAFaceOfTheirOwnLeaveTheBodyFace) {
    const std::vector<Region> regions = figures_at_top_and_bottom();
    const std::pair<const char*, const char*> marks[] = {{"\u2022", "Symbol"}, {"o", "CourierNewPSMT"}};
    for (const auto& [mark, mark_face] : marks) {
        test::LinePool pool;
        std::vector<TextLine> lines;
        float y = 580;
        for (const char* item : {" The size of one pixel may take two values now.",
                                 " Handling of pixmaps must take the alpha into account.",
                                 " The save parameter is gone: all methods save it whole.",
                                 " Pixmaps made from images may or may not hold an alpha."}) {
            lines.push_back(pool.styled_line({{mark, mark_face}, {item, "Calibri"}}, 60, y));
            y -= 12;
        }
        lines.push_back(pool.line("Alpha is off by default.", 200, 460, 10, 0, "Calibri"));
        lines.push_back(pool.line("domain label", 200, 400, 10, 0, "Helvetica-Bold"));
        std::vector<SkippedGlyph> skipped;
        region_figures(lines, true, regions, {}, {}, skipped);
        EXPECT_EQ(figure_texts(lines, skipped), std::vector<std::string>{"domain label"}) << mark_face;
    }
}

// The long cells of a table's column between figures (progress notes in a
// face of their own, each row opening beside its project's short cells)
// stay the figures': read as running text, a row's first line would take in
// the cell beside it. The same column with nothing beside it is text.
TEST(RegionFigures, LongCellsOfATableBetweenFiguresStayTheFigures) {
    const std::vector<Region> regions = figures_at_top_and_bottom();
    const std::vector<const char*> notes{"Work on the overall project was", "88 percent complete on the last",
                                         "day of June, as planned. First", "production was achieved in April.",
                                         "Work on this project is on track", "and on budget, as planned."};
    for (const bool cells : {true, false}) {
        test::LinePool pool;
        // The body: a paragraph in the text face above the table.
        std::vector<TextLine> lines;
        for (int i = 0; i < 4; ++i) {
            lines.push_back(pool.line("The structure of the two projects is set out below in full.", 60,
                                      590.0f - 12.0f * static_cast<float>(i)));
        }
        const std::size_t body_lines = lines.size();
        float y = 520;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            lines.push_back(pool.line(notes[i], 240, y, 9, 0, "Helvetica"));
            if (cells && i % 4 == 0) {
                lines.push_back(pool.line("Brown", 205, y, 9, 0, "Helvetica"));
                lines.push_back(pool.line("4Q12", 170, y, 9, 0, "Helvetica"));
            }
            y -= 11;
        }
        std::vector<SkippedGlyph> skipped;
        region_figures(lines, true, regions, {}, {}, skipped);
        const std::size_t kept = figure_texts(lines, skipped).size();
        if (cells) {
            EXPECT_EQ(kept, lines.size() - body_lines) << "a table's long cells";
        } else {
            EXPECT_EQ(kept, 0u) << "a column of prose";
        }
    }
}

}  // namespace
}  // namespace zvk
