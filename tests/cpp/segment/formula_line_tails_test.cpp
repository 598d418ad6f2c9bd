#include "segment/formula_line_tails.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "segment/glyph_fixture.h"
#include "segment/pass_fixture.h"
#include "segment/segmentation.h"

namespace zvk {
namespace {

using test::GlyphSpec;

// The glyphs of `text` from x on, on `baseline`, of a proportional font
// (narrow i, l, 1 and marks, wide m and w, 0.5 × size for the rest); a
// space moves on by 0.3 × size. Returns the x after the last glyph.
float put(std::vector<GlyphSpec>& out, const std::string& text, float x, float baseline, float size,
          const std::string& font) {
    for (Utf8Step step : Utf8Range(text)) {
        if (step.scalar == U' ') {
            x += 0.3f * size;
            continue;
        }
        const std::string c(text.substr(step.offset, step.length));
        const float width = (c == "i" || c == "l" || c == "1" || c == "," || c == "(" || c == ")" || c == "t") ? 0.3f
                            : (c == "m" || c == "w")                                                           ? 0.75f
                                                                                                               : 0.5f;
        out.push_back({c, x, x + width * size, size, baseline, font});
        x += width * size;
    }
    return x;
}

// A sentence running through a line with inline fractions, one of them under
// a large radical whose sign maps to no text ("... with λd = 8ν/√d1, and
// µd = 16ν √(log(d1d2)/(d1d2)) + 4α/√(d1d2), then with probability ..."): the
// radical's numerator and denominator stand on baselines of their own, and the
// line is set lower than its neighbours for them.
std::vector<Glyph> formula_line_page() {
    std::vector<GlyphSpec> s;
    const std::string italic = "CMTI10";
    put(s, "entries, and we solve program (7) with", 100, 715.0f, 10, italic);
    const float base = 698.86f;
    float x = put(s, "λ", 100, base, 10, "CMMI10");
    x = put(s, "d", x, base - 1.5f, 7, "CMMI7");
    x = put(s, "=", x + 2, base, 10, "CMR10");
    put(s, "8ν", x + 4, base + 3.9f, 7, "CMMI7");
    x = put(s, "d", x + 4, base - 4.2f, 7, "CMMI7");
    x = put(s, ",", x + 2, base, 10, italic);
    x = put(s, "and", x + 3, base, 10, italic);
    x = put(s, "µ", x + 3, base, 10, "CMMI10");
    x = put(s, "d", x, base - 1.5f, 7, "CMMI7");
    x = put(s, "=", x + 2, base, 10, "CMR10");
    x = put(s, "16ν", x + 2, base, 10, "CMMI10");
    // The radical: drawn from an origin far above the line, mapped to no text.
    const float radical_x = x + 2;
    s.push_back({"", radical_x, radical_x + 10, 10, base + 11.8f, "CMEX10"});
    const std::size_t radical = s.size() - 1;
    const float inside = radical_x + 11;
    put(s, "log(d1d2)", inside, base + 4.8f, 7, "CMR7");
    x = put(s, "d1d2", inside + 8, base - 3.4f, 7, "CMMI7");
    x = put(s, "+", inside + 32, base, 10, "CMR10");
    put(s, "4α", x + 4, base + 3.9f, 7, "CMMI7");
    x = put(s, "d1d2", x + 4, base - 4.2f, 7, "CMMI7");
    x = put(s, ",", x + 2, base, 10, italic);
    put(s, "then", x + 3, base, 10, italic);
    put(s, "with probability over one, the error", 100, 683.69f, 10, italic);

    std::vector<Glyph> glyphs = test::make_glyphs(s);
    Glyph& sign = glyphs[radical];
    sign.unmapped = true;
    sign.bbox = {radical_x, base - 11.7f, radical_x + 10, base - 1.8f};
    return glyphs;
}

// The piece after the radical, cut off the line by the walk, stays in its
// sentence: nothing of the line is taken for noise or code, and its words
// ("and", "then") go out in one text with the line under it; the formula
// before the radical is no lead-in of its own.
TEST(FormulaLineTails, ATallFormulaKeepsItsLineInItsSentence) {
    const std::vector<Glyph> glyphs = formula_line_page();
    const SegmentationResult result = segment_glyphs(glyphs, false, false, {}, {});
    for (const SkippedGlyph& skip : result.skipped) {
        ADD_FAILURE() << "skipped as " << skip.reason << ": " << glyphs[skip.glyph_id].unicode;
    }
    const auto with = [&](const std::string& word) {
        return std::find_if(result.segments.begin(), result.segments.end(),
                            [&](const Segment& segment) { return segment.source.find(word) != std::string::npos; });
    };
    const auto then = with("then");
    ASSERT_NE(then, result.segments.end());
    EXPECT_EQ(then, with("and µ"));
    EXPECT_EQ(then, with("probability"));
    EXPECT_EQ(then, with("16ν"));
}

// What may join a line: a piece that holds the line's own text on its
// baseline, across a gap that a fraction fills (a small part with a math
// glyph over it; an unmapped radical fills the rest). A gap with nothing in
// it is a gutter or a table's, small plain numbers in a gutter beside a line
// that opens with a word make no formula, and a sign alone, or with an index
// after it, is another pass's.
TEST(FormulaLineTails, JoinsOnlyTailsCutOffByAFormula) {
    struct Case {
        const char* name;
        float gap;         // from the line's end to the piece's first glyph
        bool sign;         // an unmapped sign fills the gap
        bool numerator;    // a small part in a math font stands over the gap
        bool line_number;  // a small plain number fills the gap
        bool opens_text;   // the piece opens with a word on the baseline, not an index
        bool joins;
    };
    const std::vector<Case> cases = {
        {"radical over a numerator, then a denominator", 12, true, true, false, false, true},
        {"radical over a numerator, then the baseline's text", 12, true, true, false, true, true},
        {"a sign, then an index", 12, true, false, false, false, false},
        {"a sign alone, then the baseline's text", 12, true, false, false, true, false},
        {"empty gutter", 12, false, false, false, true, false},
        {"line number in a gutter", 12, false, false, true, true, false},
        {"gap wider than the fraction fills", 30, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        test::GlyphStore store;
        std::vector<TextLine> lines = {store.line("and µ = 16ν", 100, 700)};
        const float line_end = lines[0].x1;
        const float x = line_end + c.gap;
        std::vector<const Glyph*> piece;
        if (!c.opens_text) piece = store.word("d1", x, 696.6f, 7);
        piece = test::join(piece, store.word("+ 4, then", x + (c.opens_text ? 0 : 10), 700));
        lines.push_back(build_text_line(piece));
        if (c.numerator) lines.push_back(store.line("x", line_end + 8, 704, 7, 0, "CMMI7"));
        if (c.line_number) lines.push_back(store.line("12", line_end + 1, 700, 7));
        std::vector<const Glyph*> signs;
        if (c.sign) signs.push_back(store.glyph("", line_end + 1, line_end + 11, 700));
        join_formula_line_tails(lines, signs);
        if (c.joins) {
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_FLOAT_EQ(lines[0].y, 700.0f) << c.name;
            EXPECT_NE(lines[0].text.find("then"), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(lines.size(), c.line_number || c.numerator ? 3u : 2u) << c.name;
        }
    }
}

}  // namespace
}  // namespace zvk
