// Tick boxes of a form: which squares open a line of words, and what a
// column of them between a form's rules does to the figures of a page.
#include "segment/tick_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "segment/line_fixture.h"
#include "segment/region_figures.h"

namespace zvk {
namespace {

Region path(float x0, float y0, float x1, float y1) {
    Region r;
    r.bbox = {x0, y0, x1, y1};
    r.kind = "path";
    return r;
}

std::string flags(const std::vector<char>& tick) {
    std::string out;
    for (char t : tick) out += t ? '1' : '0';
    return out;
}

TEST(TickBoxes, WhichSquaresOpenALine) {
    // One line of 9 pt words starting at x 139 on baseline 600, as a form
    // sets an option beside its box.
    test::LinePool pool;
    const std::vector<TextLine> lines{pool.line("Renewal of my permission", 139, 600, 9),
                                      pool.line("0.5", 339, 600, 9)};
    const std::vector<std::size_t> page_lines{0, 1};
    const struct {
        const char* what;
        std::vector<Region> regions;
        std::string expected;
    } cases[] = {
        {"a box of 10 just before the line", {path(125, 599, 135, 609)}, "1"},
        {"its tick and its frame drawn twice", {path(125, 599, 135, 609), path(127, 601, 133, 607),
                                                path(125, 599, 135, 609)}, "111"},
        {"a box a word's width before the line", {path(110, 599, 120, 609)}, "0"},
        {"a box over the line", {path(125, 612, 135, 622)}, "0"},
        {"a box under the line", {path(125, 586, 135, 596)}, "0"},
        {"a legend's swatch, wider than tall", {path(115, 600, 135, 607)}, "0"},
        {"a plot's marker, small beside the text", {path(131, 602, 135, 606)}, "0"},
        {"a box far larger than the text", {path(115, 590, 135, 610)}, "0"},
        {"a box before a number alone", {path(325, 599, 335, 609)}, "0"},
        {"a drawing inside no tick box stays", {path(125, 599, 135, 609), path(140, 610, 146, 616)}, "10"},
    };
    for (const auto& c : cases) {
        std::vector<const Region*> pointers;
        for (const Region& r : c.regions) pointers.push_back(&r);
        EXPECT_EQ(flags(tick_box_regions(pointers, lines, page_lines)), c.expected) << c.what;
    }
}

// Three tick boxes stacked between two rules across the page, as a printed
// form draws its options: the boxes bridge the rules into one drawing
// unless they are known for tick boxes, and the options beside them, then
// the drawing's text, would stay English. Without the option lines the same
// squares are a drawing's.
TEST(TickBoxes, OptionsBetweenAFormsRulesAreNoFigure) {
    const std::vector<Region> regions{path(36, 600, 576, 600.5f), path(125, 603, 135, 613), path(125, 614, 135, 624),
                                      path(125, 625, 135, 635), path(36, 637, 576, 637.5f)};
    test::LinePool pool;
    std::vector<TextLine> options{pool.line("Permission to accept employment.", 139, 604.5f, 9),
                                  pool.line("Replacement of a lost card", 139, 615.5f, 9),
                                  pool.line("Renewal of my permission", 139, 626.5f, 9)};
    std::vector<SkippedGlyph> skipped;
    region_figures(options, true, regions, {}, {}, skipped);
    EXPECT_TRUE(skipped.empty()) << skipped.size() << " glyphs kept as a figure's";

    // The same squares with short labels inside them and beyond their
    // reach: a drawing whose labels stay.
    std::vector<TextLine> labels{pool.line("A", 127, 616, 6), pool.line("B", 127, 627, 6)};
    skipped.clear();
    region_figures(labels, true, regions, {}, {}, skipped);
    EXPECT_EQ(skipped.size(), 2u);
}

}  // namespace
}  // namespace zvk
