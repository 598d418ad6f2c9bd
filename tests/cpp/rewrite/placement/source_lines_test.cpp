/*
 * Tests the helpers that work on source lines: reading a line's text by x, detecting a bullet's
 * hanging indent, fitting more baselines into a paragraph than it had, and dropping rows that are
 * not text lines of their own. The fixtures at, Lines and Rows build glyphs and RewriteLines whose
 * glyph pointers refer into storage kept beside them. Each test runs a table of named cases
 * against one helper and checks the result.
 */
#include "rewrite/placement/source_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

using test::kNaN;

// Makes one glyph 5 wide from x, with size 10 and baseline 700; the id defaults to 0.
Glyph at(const std::string& text, float x, std::uint32_t id = 0) {
    return test::make_glyph({.text = text, .x0 = x, .x1 = x + 5, .size = 10, .baseline = 700}, id);
}

// Glyphs are ordered by x, keeping stored order among equal x, and their texts are joined
// unchanged. −0 sorts before +0 even though they compare equal, and a NaN x sorts last.
TEST(LineTextByX, LeftToRightStable) {
    struct Case {
        const char* name;
        std::vector<Glyph> glyphs;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"stored out of order", {at("c", 30), at("a", 10), at("b", 20)}, "abc"},
        {"equal x keeps the stored order", {at("b", 20), at("x", 10), at("y", 10)}, "xyb"},
        {"-0 before +0", {at("p", 0.0f), at("m", -0.0f)}, "mp"},
        {"nothing inserted, spaces kept", {at(" ", 15), at("\u4E2D", 10), at("d", 20)}, "\u4E2D d"},
        {"a NaN x goes last", {at("n", kNaN), at("a", 10)}, "an"},
        {"no glyphs", {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(line_text_by_x(test::refs(c.glyphs)), c.expected) << c.name;
}

// Lines for the indent test: each line a text at its x0 (the glyphs spell the
// text one character each, 6 apart).
struct Lines {
    // Keeps each line's glyphs in storage and the line itself in lines, with x1 = x0 + 6 per
    // character.
    std::vector<std::vector<Glyph>> storage;
    std::vector<geometry::RewriteLine> lines;
    void add(const std::vector<std::string>& chars, float x0, float baseline) {
        std::vector<Glyph> glyphs;
        for (std::size_t i = 0; i < chars.size(); ++i) glyphs.push_back(at(chars[i], x0 + 6.0f * i));
        storage.push_back(std::move(glyphs));
        lines.push_back({.glyphs = {}, .baseline = baseline, .x0 = x0, .x1 = x0 + 6.0f * chars.size()});
    }
    std::vector<geometry::RewriteLine> get() {
        // Glyph pointers are only taken from storage here, so get() must be called after the last
        // add.
        for (std::size_t i = 0; i < lines.size(); ++i) lines[i].glyphs = test::refs(storage[i]);
        return lines;
    }
};

// The indent is the least later left edge, NaN ignored, minus the first line's 72. The line hangs
// only when it opens with a bullet and the indent lies between 0.45 × size and 2.8 × size
// inclusive, which is 4.5 to 28 at size 10. Size 0 or a single line never hangs.
TEST(BulletHangingIndent, HangsOnlyWithinItsRange) {
    struct Case {
        const char* name;
        std::vector<std::string> first;
        std::vector<float> later_x0;
        float size;
        bool hanging;
        float indent;
    };
    const std::vector<Case> cases = {
        {"later lines 12 right at size 10", {"\u2022", "A", "b"}, {84, 84}, 10, true, 12},
        {"0.5 right: no hang", {"\u2022", "A"}, {72.5f}, 10, false, 0.5f},
        {"30 right: no hang", {"\u2022", "A"}, {102}, 10, false, 30},
        {"exactly 0.45 × size", {"\u2022", "A"}, {76.5f}, 10, true, 4.5f},
        {"exactly 2.8 × size", {"\u2022", "A"}, {100}, 10, true, 28},
        {"the least later x0 counts", {"\u2022", "A"}, {90, 84, kNaN}, 10, true, 12},
        {"hyphen and a space is a bullet", {"-", " ", "A"}, {84}, 10, true, 12},
        {"hyphen and a letter is not", {"-", "A"}, {84}, 10, false, 0},
        {"no bullet", {"A", "b"}, {84}, 10, false, 0},
        {"size 0", {"\u2022", "A"}, {84}, 0, false, 0},
        {"one line only", {"\u2022", "A"}, {}, 10, false, 0},
    };
    for (const Case& c : cases) {
        Lines lines;
        lines.add(c.first, 72, 700);
        float y = 686;
        for (float x : c.later_x0) {
            lines.add({"w"}, x, y);
            y -= 14;
        }
        const std::vector<geometry::RewriteLine> built = lines.get();
        const HangingIndent got = detect_bullet_hanging_indent(built, c.size);
        EXPECT_EQ(got.hanging, c.hanging) << c.name;
        // The measured indent is reported even when the line does not hang (0.5 and 30). Cases
        // with an indent of 0 leave it unchecked.
        if (c.hanging || c.indent != 0) {
            EXPECT_EQ(got.indent, c.indent) << c.name;
        }
    }
}

TEST(BulletHangingIndent, BulletReadLeftToRight) {
    // The bullet glyph stored after the text still opens the line.
    Lines lines;
    lines.add({"A", "b"}, 78, 700);
    lines.add({"w"}, 84, 686);
    std::vector<geometry::RewriteLine> built = lines.get();
    Glyph bullet = at("\u2022", 72);
    // The bullet is appended after A and b and x0 is moved to 72, so only its x makes it the
    // opener; the indent is 84 − 72 = 12.
    built[0].glyphs.push_back(&bullet);
    built[0].x0 = 72;
    const HangingIndent got = detect_bullet_hanging_indent(built, 10);
    EXPECT_TRUE(got.hanging);
    EXPECT_EQ(got.indent, 12);
}

// Asking for as many lines or fewer returns the first baselines. Each extra line splits the widest
// gap at that moment, and ties go to the later gap. With 700, 680 and 670 and five wanted, 690
// splits the 20 first; then three gaps of 10 tie and the last one takes 675.
TEST(DistributeLineBaselines, ExtraLinesGoIntoTheWidestGaps) {
    struct Case {
        const char* name;
        std::vector<float> baselines;
        std::size_t n;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {"fewer wanted: the first ones", {700, 686, 672}, 2, {700, 686}},
        {"as many as there are", {700, 686, 672}, 3, {700, 686, 672}},
        {"one wanted", {700, 686, 672}, 1, {700}},
        {"none wanted", {700, 686}, 0, {}},
        {"two extra into two equal gaps, later first", {700, 686, 672}, 5, {700, 693, 686, 679, 672}},
        {"one extra into the equal later gap", {700, 686, 672}, 4, {700, 686, 679, 672}},
        {"the larger gap takes the extra point", {700, 680, 670}, 4, {700, 690, 680, 670}},
        {"its share then ties, and the later gap wins", {700, 680, 670}, 5, {700, 690, 680, 675, 670}},
        {"three points into one gap", {700, 660}, 5, {700, 690, 680, 670, 660}},
        {"a single line cannot be spread", {700}, 3, {700}},
    };
    for (const Case& c : cases) {
        std::vector<geometry::RewriteLine> lines;
        for (float b : c.baselines) lines.push_back({.glyphs = {}, .baseline = b, .x0 = 72, .x1 = 300});
        EXPECT_EQ(distribute_line_baselines(lines, c.n), c.expected) << c.name;
    }
    // No lines yield no baselines, whatever n is.
    EXPECT_TRUE(distribute_line_baselines({}, 3).empty());
}

// Rows of a paragraph as rewrite lines: each row `count` glyphs of one size
// on its baseline.
struct Row {
    float baseline;
    std::size_t count;
    float size;
    // Rows default to a text face; formula rows pass math fonts such as CMMI10 or CMSY10.
    const char* font = "Times-Roman";
};

struct Rows {
    std::vector<std::vector<Glyph>> storage;
    std::vector<geometry::RewriteLine> lines;
    // Each row holds count glyphs 5 apart from x 72, but every line's span is set to 72..300. Only
    // glyph count, size, font and baseline tell the rows apart.
    explicit Rows(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            std::vector<Glyph> glyphs;
            for (std::size_t i = 0; i < row.count; ++i) {
                const float x = 72 + 5.0f * static_cast<float>(i);
                glyphs.push_back(test::make_glyph(
                    {.text = "w", .x0 = x, .x1 = x + 5, .size = row.size, .baseline = row.baseline, .font = row.font}));
            }
            storage.push_back(std::move(glyphs));
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            lines.push_back({.glyphs = test::refs(storage[i]), .baseline = rows[i].baseline, .x0 = 72, .x1 = 300});
        }
    }
};

std::vector<float> baselines_of(const std::vector<geometry::RewriteLine>& lines) {
    std::vector<float> out;
    for (const geometry::RewriteLine& line : lines) out.push_back(line.baseline);
    return out;
}

// A row standing between two lines of a paragraph (an arrow row over a
// vector name, an index row that did not fold into its line) is no line to
// set a translation on: one set there overprints the lines on either side.
TEST(LinesToSetTextOn, RowsThatAreNoTextLineOfTheirOwnGo) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<float> expected;
    };
    // A close row with fewer glyphs than its neighbour falls: of 700 (2 glyphs), 694 (40) and 688
    // (3), only 694 stays, and of two alike rows the first stays. Rows a size or more away stay,
    // and so does a long 7-point row.
    const std::vector<Case> cases = {
        {"lines 14 apart all stay", {{700, 40, 10}, {686, 40, 10}, {672, 8, 10}}, {700, 686, 672}},
        {"an arrow row 7 below a line", {{700, 40, 10}, {693, 4, 10}, {686.4f, 40, 10}, {673, 40, 10}},
         {700, 686.4f, 673}},
        {"an accent row over the first line", {{707, 2, 10}, {700, 40, 10}, {686, 40, 10}}, {700, 686}},
        {"a radical sign's row 7.7 over the first line",
         {{707.7f, 1, 10, "CMSY10"}, {700, 40, 10}, {686, 40, 10}}, {700, 686}},
        {"a row of formula pieces 9 under the last line", {{700, 40, 10}, {686, 40, 10}, {677, 4, 10, "CMMI10"}},
         {700, 686}},
        {"a formula a size and more under the text stays", {{700, 40, 10}, {686, 40, 10}, {675, 6, 10, "CMMI10"}},
         {700, 686, 675}},
        {"of three close rows the fullest", {{700, 2, 10}, {694, 40, 10}, {688, 3, 10}, {674, 40, 10}}, {694, 674}},
        {"of two close rows alike the first", {{700, 10, 10}, {694, 10, 10}}, {700}},
        {"a 7-point index row 9 below", {{700, 40, 10}, {691, 3, 7}, {686, 40, 10}}, {700, 686}},
        {"a short 7-point line a size below stays", {{700, 40, 10}, {690, 5, 7}}, {700, 690}},
        {"a long 7-point row 9 below stays", {{700, 40, 10}, {691, 30, 7}}, {700, 691}},
        {"a NaN baseline keeps its line", {{700, 40, 10}, {test::kNaN, 40, 10}}, {700, test::kNaN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rows rows(c.rows);
        const std::vector<float> got = baselines_of(lines_to_set_text_on(rows.lines));
        EXPECT_EQ(got.size(), c.expected.size());
        // A size mismatch skips the element checks, so got[i] is never read past its end.
        if (got.size() != c.expected.size()) continue;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // NaN never equals NaN, so a kept NaN baseline is checked with isnan.
            if (std::isnan(c.expected[i])) {
                EXPECT_TRUE(std::isnan(got[i])) << i;
            } else {
                EXPECT_EQ(got[i], c.expected[i]) << i;
            }
        }
    }
    // The baselines of as many lines as the paragraph has pass the arrow row.
    const Rows rows({{700, 40, 10}, {693, 4, 10}, {686.4f, 40, 10}, {673, 40, 10}});
    // With three wanted, the arrow row at 693 is dropped and the three real baselines come back
    // unchanged.
    EXPECT_EQ(spread_line_baselines(rows.lines, 3, 10), (std::vector<float>{700, 686.4f, 673}));
    // A line with an accent row over it gives the line's baseline; two
    // lines wanted of it lose none of their baselines.
    const Rows one({{707, 2, 10}, {700, 40, 10}});
    // One wanted gives 700, not the accent row's 707, and two wanted still yields two baselines.
    EXPECT_EQ(spread_line_baselines(one.lines, 1, 10), (std::vector<float>{700}));
    EXPECT_EQ(spread_line_baselines(one.lines, 2, 10).size(), 2u);
}

// Extra lines that would overprint a neighbour spread the whole block evenly
// instead; where the gaps leave room they go where distribution puts them.
TEST(SpreadLineBaselines, EvenWhenAnExtraLineWouldCrowdItsNeighbours) {
    // In the 14 pt gap one extra line would sit 7 from each neighbour, so all four lines spread
    // evenly over 700..672, 28 / 3 apart. In a 30 pt gap, 15 apart is room enough and the extra
    // line lands at 685.
    struct Case {
        const char* name;
        std::vector<float> baselines;
        std::size_t n;
        float size;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {"no extra line", {700, 686, 672}, 3, 10, {700, 686, 672}},
        {"one extra in a 14 pt gap at size 10: even", {700, 686, 672}, 4, 10,
         {700, 700 - 28.0f / 3, 700 - 56.0f / 3, 672}},
        {"one extra in a 30 pt gap: 15 apart is room enough", {730, 700, 670}, 4, 10, {730, 700, 685, 670}},
        {"size under 1 counts as 1", {700, 699}, 3, 0.5f, {700, 699.5f, 699}},
        {"a single line stays single", {700}, 3, 10, {700}},
    };
    for (const Case& c : cases) {
        std::vector<geometry::RewriteLine> lines;
        for (float b : c.baselines) lines.push_back({.glyphs = {}, .baseline = b, .x0 = 72, .x1 = 300});
        const std::vector<float> got = spread_line_baselines(lines, c.n, c.size);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        // Thirds of 28 are not exact in float, hence the 1e-3 tolerance.
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-3f) << c.name << " " << i;
    }
    // Fifteen source lines 13.4 apart and sixteen to draw at size 10: the
    // extra line no longer lands 6.7 from the last one.
    std::vector<geometry::RewriteLine> lines;
    // Fifteen lines span 14 × 13.4 = 187.6. Spread evenly over 15 gaps they stand 12.507 apart,
    // just above the 12.5 checked below.
    for (int i = 0; i < 15; ++i) lines.push_back({.glyphs = {}, .baseline = 700 - 13.4f * i, .x0 = 72, .x1 = 300});
    const std::vector<float> got = spread_line_baselines(lines, 16, 10);
    ASSERT_EQ(got.size(), 16u);
    for (std::size_t i = 1; i < got.size(); ++i) EXPECT_GE(got[i - 1] - got[i], 12.5f) << i;
    EXPECT_EQ(got.front(), 700.0f);
    // Even spreading keeps both ends: the first and the last source baselines.
    EXPECT_EQ(got.back(), lines.back().baseline);
}

}  // namespace
}  // namespace zvk::rewrite
