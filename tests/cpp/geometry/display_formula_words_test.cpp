#include "geometry/display_formula_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "segment/glyph_fixture.h"

namespace zvk::geometry {
namespace {

// A page of 10-point glyphs, 5 wide, and the units made of them.
class Page {
public:
    // A unit of the text's characters from x on baseline y (a blank advances
    // 3 points); `font` sets every character.
    void unit(const std::string& text, float x, float y, const std::string& font = "Times-Roman") {
        Segment s;
        s.id = static_cast<std::uint32_t>(units_.size());
        s.source = text;
        for (const Utf8Step step : Utf8Range(text)) {
            if (text[step.offset] == ' ') {
                x += 3;
                continue;
            }
            s.glyph_ids.push_back(glyph(text.substr(step.offset, step.length), x, y, font));
            x += 5;
        }
        units_.push_back(s);
    }
    // A glyph added to the last unit (a formula's numerator or
    // denominator, a second line).
    void add_to_last(const std::string& text, float x, float y, const std::string& font) {
        units_.back().glyph_ids.push_back(glyph(text, x, y, font));
    }
    // A glyph of no unit (segmentation left it out).
    std::uint32_t glyph(const std::string& text, float x, float y, const std::string& font = "Times-Roman") {
        const auto id = static_cast<std::uint32_t>(glyphs_.size());
        glyphs_.push_back(test::make_glyph({.text = text, .x0 = x, .x1 = x + 5, .size = 10, .baseline = y, .font = font},
                                           id));
        return id;
    }
    // A paragraph of `lines` lines of 60 letters from x, 12 points apart,
    // its first baseline at y.
    void paragraph(float x, float y, int lines) {
        std::vector<std::pair<float, float>> starts;
        for (int l = 0; l < lines; ++l) starts.emplace_back(x, y - 12.0f * static_cast<float>(l));
        paragraph_lines(starts);
    }
    // A paragraph of 60-letter lines starting at the given points.
    void paragraph_lines(const std::vector<std::pair<float, float>>& starts) {
        Segment s;
        s.id = static_cast<std::uint32_t>(units_.size());
        for (const auto& [x, y] : starts) {
            for (int i = 0; i < 60; ++i) {
                s.source += 'a';
                s.glyph_ids.push_back(glyph("a", x + 4.0f * static_cast<float>(i), y));
            }
            s.source += ' ';
        }
        units_.push_back(s);
    }
    // The box of a glyph made above, as a hostile file's matrix leaves it.
    void set_box(std::uint32_t id, const Box& box) { glyphs_[id].bbox = box; }
    std::vector<std::size_t> found() const { return display_formula_word_units(units_, glyphs_); }
    std::size_t units() const { return units_.size(); }

private:
    std::vector<Glyph> glyphs_;
    std::vector<Segment> units_;
};

// Column from x 72 to 312; a display line at 200 between paragraphs above
// (ending at 236) and below (from 180).
struct Case {
    const char* name;
    const char* text;
    float x;
    const char* math;  // a math-font glyph just before the unit, or none
    bool word;
};

TEST(DisplayFormulaWords, ShortWordsOnAnIndentedFormulaLineStay) {
    const Case cases[] = {
        {"operator name beside a math-font glyph", "min", 130, "P", true},
        {"function name with a relation sign of its own", "p = fcomp", 140, nullptr, true},
        {"a sign of the line's text font is enough", "x \xe2\x88\x88 R", 140, nullptr, true},
        {"line at the column's edge is a paragraph's", "min", 72, "P", false},
        {"a first-line indent is no display", "vector", 84, "p", false},
        {"indented line without any formula sign", "Results", 150, nullptr, false},
        {"twelve letters are words of a sentence", "minimise over", 130, "P", false},
        {"a display formula gathered with its placeholders", "min \xe2\x9f\xa6" "0\xe2\x9f\xa7", 130, "P", true},
        {"a sentence's words around a placeholder at the column's edge", "where \xe2\x9f\xa6" "0\xe2\x9f\xa7", 72,
         "P", false},
        {"a display formula whose placeholders took every word", "\xe2\x9f\xa6" "0\xe2\x9f\xa7 \xe2\x9f\xa6" "1\xe2\x9f\xa7 ,",
         130, "P", true},
        {"placeholders alone at the column's edge", "\xe2\x9f\xa6" "0\xe2\x9f\xa7 ,", 72, "P", false},
    };
    for (const Case& c : cases) {
        Page page;
        page.paragraph(72, 260, 3);
        page.paragraph(72, 180, 3);
        const std::size_t at = page.units();
        page.unit(c.text, c.x, 200);
        if (c.math) page.glyph(c.math, c.x - 12, 200, "CMMI10");
        const std::vector<std::size_t> found = page.found();
        const bool is_word = found.size() == 1 && found[0] == at;
        EXPECT_EQ(is_word, c.word) << c.name;
        if (!c.word) {
            EXPECT_TRUE(found.empty()) << c.name;
        }
    }
}

// A glyph on the display line whose box a hostile matrix made NaN or
// infinite (a vertical scale of -3.4e38 times its size runs out of the
// float range, and 0 × infinity is NaN): it neither joins the line nor
// keeps the chaining of its glyphs going forever; the formula is still
// found.
TEST(DisplayFormulaWords, AGlyphWithoutAFiniteBoxEndsTheChainOfTheLine) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        Box box;
    } rows[] = {
        {"NaN left and right", {nan, 199, nan, 207}},
        {"NaN left", {nan, 199, 205, 207}},
        {"NaN right", {200, 199, nan, 207}},
        {"infinite both ways", {-inf, -inf, inf, inf}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Page page;
        page.paragraph(72, 260, 3);
        page.paragraph(72, 180, 3);
        const std::size_t at = page.units();
        page.unit("min", 130, 200);
        page.glyph("P", 118, 200, "CMMI10");
        page.set_box(page.glyph("=", 200, 200), r.box);
        const std::vector<std::size_t> found = page.found();
        EXPECT_EQ(found, std::vector<std::size_t>{at});
    }
}

// A paragraph that runs on from the foot of the left column to the head of
// the right one has lines at both edges; the right column's display line is
// measured against the lines of its own column, not the paragraph's leftmost.
TEST(DisplayFormulaWords, ParagraphsAreMeasuredLineByLine) {
    for (const float x : {320.0f, 360.0f}) {
        Page page;
        // Two lines at the foot of the left column, then three at the head
        // of the right one, the last just above the display line.
        page.paragraph_lines({{72, 130}, {72, 118}, {320, 236}, {320, 224}, {320, 212}});
        page.paragraph(320, 180, 3);
        page.unit("vector", x, 200);
        page.glyph("p", x + 34, 200, "CMMI10");
        const bool indented = x > 320;
        EXPECT_EQ(page.found().size(), indented ? 1u : 0u) << x;
    }
}

// A wide display starts near the column's edge; what makes it one is that
// its line is mostly math. A short piece of a sentence line with a few
// symbols in it is not.
TEST(DisplayFormulaWords, ALineOfMostlyMathIsADisplayAtAnyIndent) {
    struct Row {
        const char* unit;
        int math_glyphs;
        const char* rest;  // text-face words after them on the line
        bool word;
    };
    // A unit with a placeholder at the column's edge is the sentence that
    // leads into a wide formula ("where" and its slot), however much math
    // stands beside it.
    const Row rows[] = {{"min", 6, "", true},          {"min", 5, "", false},
                        {"min", 3, "", false},         {"min", 6, "and so on", false},
                        {"min", 12, "and", true},      {"where \xe2\x9f\xa6" "0\xe2\x9f\xa7", 12, "", false}};
    for (const Row& r : rows) {
        Page page;
        page.paragraph(72, 260, 3);
        page.paragraph(72, 180, 3);
        page.unit(r.unit, 76, 200);
        float x = 94;
        for (int i = 0; i < r.math_glyphs; ++i, x += 6) page.glyph("Y", x, 200, "CMMI10");
        if (*r.rest) page.unit(r.rest, x + 3, 200);
        const std::vector<std::size_t> found = page.found();
        EXPECT_EQ(std::ranges::find(found, 2u) != found.end(), r.word) << r.unit << " " << r.math_glyphs << " " << r.rest;
    }
}

// A display formula gathered into one unit with its placeholders: "exp"
// between them, a fraction's denominator and a big delimiter off the
// baseline. The formula stays; a unit whose glyphs off the baseline are a
// second line of words, or lie beyond the formula's line, is text.
TEST(DisplayFormulaWords, AFormulaWithStackedPartsIsOneLine) {
    struct Row {
        const char* name;
        const char* text;  // off the baseline
        float dx;          // from the unit's start
        float dy;          // from the baseline
        const char* font;
        bool word;
    };
    const Row rows[] = {
        {"a denominator in a math font", "d", 30, -8, "CMMI10", true},
        {"a big delimiter well above the line", "(", 40, 17, "CMEX10", true},
        {"a numerator of digits", "2", 30, 8, "Times-Roman", true},
        {"a second line of words", "c", 30, -12, "Times-Roman", false},
        {"a math glyph two lines down", "d", 30, -24, "CMMI10", false},
        {"a math glyph left of the line", "d", -6, -8, "CMMI10", false},
    };
    for (const Row& r : rows) {
        Page page;
        page.paragraph(72, 260, 3);
        page.paragraph(72, 170, 3);
        page.unit("exp \xe2\x9f\xa6" "0\xe2\x9f\xa7 + 1", 140, 200);
        page.add_to_last("x", 200, 200, "CMMI10");
        page.add_to_last(r.text, 140 + r.dx, 200 + r.dy, r.font);
        const std::vector<std::size_t> found = page.found();
        EXPECT_EQ(std::ranges::find(found, 2u) != found.end(), r.word) << r.name;
    }
}

// "precision =" indented less than a display usually is, a fraction after
// it: the numerator over the baseline and the denominator under it make the
// line a display. A lone raised glyph, parts that do not stack, a fraction
// far along the line or past other words, or a unit that carries a
// placeholder (the sentence before a formula) do not.
TEST(DisplayFormulaWords, ALineThatAFractionContinuesIsADisplay) {
    struct Row {
        const char* name;
        const char* unit;
        float over_x;    // the numerator's x, or 0 for none
        float under_x;   // the denominator's x, or 0 for none
        bool word;
        const char* rest = nullptr;  // another unit after it on its line, from x 150
    };
    const Row rows[] = {
        {"a fraction after the sign", "precision =", 150, 150, true},
        {"a fraction over the line's end", "precision =", 134, 136, true},
        {"no fraction", "precision =", 0, 0, false},
        {"a numerator alone", "precision =", 150, 0, false},
        {"parts that do not stack", "precision =", 150, 170, false},
        {"a fraction far along the line", "precision =", 190, 190, false},
        {"a placeholder's sentence before it", "where \xe2\x9f\xa6" "0\xe2\x9f\xa7 =", 150, 150, false},
        // The line chained on (as into the next column, whose staggered lines
        // stand half a line over and under it): not the unit's fraction.
        {"parts over and under words after the unit", "precision =", 190, 190, false, "and so"},
    };
    for (const Row& r : rows) {
        Page page;
        page.paragraph(72, 260, 3);
        page.paragraph(72, 170, 3);
        page.unit(r.unit, 90, 200);  // 1.8 sizes in: no display by its indent
        if (r.rest) page.unit(r.rest, 150, 200);
        if (r.over_x > 0) page.glyph("a", r.over_x, 207);
        if (r.under_x > 0) page.glyph("b", r.under_x, 192);
        const std::vector<std::size_t> found = page.found();
        EXPECT_EQ(std::ranges::find(found, 2u) != found.end(), r.word) << r.name;
    }
}

TEST(DisplayFormulaWords, WithoutAParagraphNearNothingIsJudged) {
    Page page;
    page.paragraph(72, 700, 3);
    page.unit("min", 130, 200);
    page.glyph("P", 150, 200, "CMMI10");
    EXPECT_TRUE(page.found().empty());
}

}  // namespace
}  // namespace zvk::geometry
