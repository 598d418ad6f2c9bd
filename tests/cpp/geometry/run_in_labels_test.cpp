/*
 * Tests two layout detectors. The first, detect_run_in_label, finds a leading label such as
 * "INPUT:" set before the body text of a line. The second, find_column_gutter, splits glyphs into
 * two columns across a wide gap. build_line lays pieces of one-character glyphs left to right with
 * controlled sizes and gaps. label_of wraps them in a single RewriteLine. Each case's label ids,
 * keyword flag and x bounds are then checked. The table-driven gutter test builds two-column glyph
 * sets with columns() and compares each side's x range and baseline range with the expected split.
 */
#include "geometry/run_in_labels.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "segment/glyph_fixture.h"

namespace zvk::geometry {
namespace {

using test::GlyphSpec;

// One line written left to right: each piece is a run of one-character
// glyphs at a size, 0.5 size wide, 0.6 size apart, after a gap from the
// previous glyph's right edge.
struct Piece {
    std::string letters;
    float size = 10;
    float gap = 1;  // from the previous glyph's right edge to this piece's first origin
};

struct Built {
    std::vector<Glyph> glyphs;
    std::vector<float> xs;  // origin x by glyph index
};

Built build_line(const std::vector<Piece>& pieces) {
    std::vector<GlyphSpec> specs;
    // Start the running right edge at 100, so the first origin is 100 + gap; with the default gap
    // of 1 the first glyph sits at x 101.
    float right = 100;
    for (const Piece& piece : pieces) {
        float x = right + piece.gap;
        for (char c : piece.letters) {
            // At size 10 a glyph is 5 wide, and the next one starts 1 after it, a pitch of 6:
            // "INPUT:" lands at 101, 107, …, 131 and its right edge at 136.
            specs.push_back({.text = std::string(1, c), .x0 = x, .x1 = x + 0.5f * piece.size, .size = piece.size,
                             .baseline = 700});
            // right must hold the last glyph's right edge so that the next piece's gap is measured
            // from it; e.g. a space piece with gap 1 after "INPUT:" starts at 137, and "The rest"
            // with gap 2 starts at 144.
            right = x + 0.5f * piece.size;
            x = right + 0.1f * piece.size;
        }
    }
    Built built;
    built.glyphs = test::make_glyphs(specs);
    // Origins are stored in spec order, and the checks below read them by glyph index.
    for (const auto& s : specs) built.xs.push_back(s.x0);
    return built;
}

std::optional<RunInLabel> label_of(const Built& built, bool shuffled = false) {
    RewriteLine line;
    line.glyphs = test::refs(built.glyphs);
    // The expectations are the same for both orders, so a pass in both shows the result does not
    // hang on the order of the input refs.
    if (shuffled) std::swap(line.glyphs.front(), line.glyphs.back());  // the test sorts by x itself
    return detect_run_in_label(std::vector<RewriteLine>{line});
}

TEST(RunInLabels, LabelsFoundAndRefused) {
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        int label_glyphs;  // 0: no label
        bool keyword;
    };
    // The expectations pin the bounds: a total of six glyphs can hold a label and five cannot; 16
    // label letters pass and 17 do not. A lower-case body letter, a digit among the letters or a
    // body starting too near the label's start each refuse it.
    const std::vector<Case> cases = {
        {"INPUT: then a capital after a gap of 0.2 T",
         {{"INPUT:"}, {" ", 10, 1}, {"The rest", 10, 2}}, 7, true},
        {"the same with a lower-case body", {{"INPUT:"}, {" ", 10, 1}, {"the rest", 10, 2}}, 0, false},
        {"Output Format: the letters of both words",
         {{"Output"}, {" ", 10, 1}, {"Format"}, {"Then more", 10, 6}}, 13, true},
        {"small-capital keyword followed by a full-size letter",
         {{"INPUT", 8}, {"The rest", 10, 0.8f}}, 5, true},
        {"INPUTS: keyword without a gap, small capitals found by the gap",
         {{"INPUTS", 8}, {"The rest", 10, 5}}, 6, false},
        {"INPUTS at full size without any gap", {{"INPUTS"}, {"ome text here"}}, 0, false},
        {"small capitals that spell no keyword, no gap", {{"ABSTRACT", 8}, {"This text", 10, 0.8f}}, 0, false},
        {"small capitals that spell no keyword, after a gap", {{"ABSTRACT", 8}, {"This text", 10, 5}}, 8, false},
        {"first wide gap after two glyphs", {{"AB", 8}, {"CDEF", 8, 5}, {"Body text", 10, 5}}, 0, false},
        {"six glyphs can hold a label", {{"ABC", 8}, {"DEF", 10, 5}}, 3, false},
        {"five glyphs never do", {{"ABC", 8}, {"DE", 10, 5}}, 0, false},
        {"18 label glyphs", {{"ABCDEFGHIJKLMNOPQR", 8}, {"Body text here", 10, 5}}, 0, false},
        {"17 letter glyphs", {{"ABCDEFGHIJKLMNOPQ", 8}, {"Body text here", 10, 5}}, 0, false},
        {"16 letter glyphs", {{"ABCDEFGHIJKLMNOP", 8}, {"Body text here", 10, 5}}, 16, false},
        {"two letter glyphs", {{"A12B", 8}, {"Body text", 10, 5}}, 0, false},
        {"body too close to the label's start", {{"ABC", 1}, {"Body text", 10, 5}}, 0, false},
    };
    for (const Case& c : cases) {
        const Built built = build_line(c.pieces);
        for (bool shuffled : {false, true}) {
            const auto label = label_of(built, shuffled);
            // A zero count expects no label in either order, and nothing more is checked.
            if (c.label_glyphs == 0) {
                EXPECT_FALSE(label) << c.name;
                continue;
            }
            ASSERT_TRUE(label) << c.name;
            std::vector<std::uint32_t> ids;
            // A label is always the leftmost glyphs, so the expected ids are 0 to label_glyphs −
            // 1.
            for (int i = 0; i < c.label_glyphs; ++i) ids.push_back(static_cast<std::uint32_t>(i));
            EXPECT_EQ(label->glyph_ids, ids) << c.name;
            EXPECT_EQ(label->is_keyword, c.keyword) << c.name;
            EXPECT_EQ(label->label_x0, built.xs[0]) << c.name;
            // body_x is the origin of the first glyph after the label, e.g. 144 in the first case,
            // where the space glyph is the seventh label glyph.
            EXPECT_EQ(label->body_x, built.xs[static_cast<std::size_t>(c.label_glyphs)]) << c.name;
            const Glyph& last = built.glyphs[static_cast<std::size_t>(c.label_glyphs) - 1];
            // label_x1 is the right edge of the label's own last glyph, not the body's start.
            EXPECT_EQ(label->label_x1, last.bbox[2]) << c.name;
        }
    }
    // An empty list of lines gives no label.
    EXPECT_FALSE(detect_run_in_label(std::vector<RewriteLine>{}));
}

// Two columns of glyphs: the left from x 0, the right from `right_x0`, each
// glyph 10 wide with no gap, on baselines 700 and 690.
std::vector<Glyph> columns(float left_width, float right_x0, float right_width) {
    std::vector<GlyphSpec> specs;
    for (float y : {700.0f, 690.0f}) {
        // With left_width 150 this places 15 glyphs at x 0 to 140, whose boxes end at 150.
        for (float x = 0; x + 10 <= left_width; x += 10) specs.push_back({.text = "a", .x0 = x, .x1 = x + 10, .baseline = y});
        for (float x = right_x0; x + 10 <= right_x0 + right_width; x += 10) {
            // Right glyphs sit 2 below the left ones, which is why the expected right sides span
            // baselines 698 to 688.
            specs.push_back({.text = "b", .x0 = x, .x1 = x + 10, .baseline = y - 2});
        }
    }
    return test::make_glyphs(specs);
}

TEST(ColumnGutter, SplitsOnlyAWideGapBetweenWideSides) {
    struct Case {
        const char* name;
        std::vector<Glyph> glyphs;
        float size;
        std::optional<ColumnSplit> split;
    };
    std::vector<Glyph> reaching = columns(150, 250, 150);
    // This box ends 5 short of the right column at 250, so the gutter is too narrow.
    reaching[0].bbox[2] = 245;  // a left glyph whose box reaches into the gutter
    // Starting the right column at 0 lays it over the left, leaving no gap.
    std::vector<Glyph> overlapping = columns(150, 0, 150);
    std::vector<Glyph> seven = columns(40, 200, 30);
    // Per baseline, columns(40, 200, 30) gives 4 left and 3 right glyphs; the first 7 are the top
    // baseline only.
    seven.resize(7);
    // A gap of 11 is refused at size 10 and accepted at size 9, so the required gap scales with
    // size. A 70-wide side is refused where 150 passes.
    const std::vector<Case> cases = {
        {"two columns 100 apart", columns(150, 250, 150), 10,
         ColumnSplit{{0, 150, 700, 690}, {250, 400, 698, 688}}},
        {"gap of 11 at size 10", columns(150, 161, 150), 10, std::nullopt},
        {"gap of 11 at size 9", columns(150, 161, 150), 9, ColumnSplit{{0, 150, 700, 690}, {161, 311, 698, 688}}},
        {"a side 70 wide", columns(70, 170, 150), 10, std::nullopt},
        {"a left box reaches into the gutter", reaching, 10, std::nullopt},
        {"no positive gap", overlapping, 10, std::nullopt},
        {"seven glyphs", seven, 1, std::nullopt},
        {"NaN size counts as 1", columns(150, 250, 150), test::kNaN,
         ColumnSplit{{0, 150, 700, 690}, {250, 400, 698, 688}}},
    };
    for (const Case& c : cases) {
        const auto split = find_column_gutter(test::refs(c.glyphs), c.size);
        ASSERT_EQ(split.has_value(), c.split.has_value()) << c.name;
        if (!split) continue;
        // Both sides are checked on all four bounds.
        for (auto [got, want] : {std::pair{split->left, c.split->left}, std::pair{split->right, c.split->right}}) {
            EXPECT_EQ(got.x0, want.x0) << c.name;
            EXPECT_EQ(got.x1, want.x1) << c.name;
            EXPECT_EQ(got.y_max, want.y_max) << c.name;
            EXPECT_EQ(got.y_min, want.y_min) << c.name;
        }
    }
}

}  // namespace
}  // namespace zvk::geometry
