#include "segment/formula_line_tails.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_map>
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

// A display formula set between two paragraphs, as TeX sets
// "t(z) = 1/H ∫_z^∞ dz / (1 + z)², (7)": the numerators and the limits stand
// on baselines of their own, the integral maps to no text, and the fraction
// bars are drawn as thin paths.
struct DisplayPage {
    std::vector<Glyph> glyphs;
    std::vector<Region> regions;
    std::vector<std::size_t> display;  // the display's glyphs, its number left out
};

DisplayPage display_page() {
    std::vector<GlyphSpec> s;
    const std::string roman = "CMR10";
    put(s, "and the time instants are calculated using the following formula:", 100, 740, 10, roman);
    const float base = 712.0f;
    const std::size_t first = s.size();
    float x = put(s, "t", 150, base, 10, "CMMI10");
    x = put(s, "(", x, base, 10, roman);
    x = put(s, "z", x, base, 10, "CMMI10");
    x = put(s, ")", x, base, 10, roman);
    x = put(s, "=", x + 3, base, 10, roman);
    // 1/H: the numerator 0.7 sizes over the baseline, the bar on the axis.
    put(s, "1", x + 6, base + 7, 10, roman);
    put(s, "H", x + 4, base - 7, 10, "CMMI10");
    // The integral, hanging from its origin, with its limits beside it.
    const float sign_x = x + 14;
    s.push_back({"", sign_x, sign_x + 7, 10, base + 14, "CMEX10"});
    const std::size_t sign = s.size() - 1;
    put(s, "∞", sign_x + 8, base + 10, 7, "CMSY7");
    put(s, "z", sign_x + 8, base - 8, 7, "CMMI7");
    // dz over (1 + z)²: the numerator apart from the rest, the denominator
    // under the bar.
    const float bar_x = sign_x + 18;
    put(s, "dz", bar_x + 20, base + 7, 10, "CMMI10");
    float d = put(s, "(1 + z)", bar_x + 4, base - 7, 10, roman);
    put(s, "2", d, base - 3, 7, "CMR7");
    put(s, ",", bar_x + 52, base, 10, "CMMI10");
    const std::size_t last = s.size();
    put(s, "(7)", 450, base, 10, roman);
    put(s, "where the constant is fixed by the density of the model at that time.", 100, 688, 10, roman);

    DisplayPage page;
    page.glyphs = test::make_glyphs(s);
    Glyph& integral = page.glyphs[sign];
    integral.unmapped = true;
    integral.bbox = {sign_x, base - 12, sign_x + 7, base + 14};
    for (std::size_t i = first; i < last; ++i) page.display.push_back(i);
    const auto bar = [&](float x0, float x1) {
        Region r;
        r.kind = "path";
        r.bbox = {x0, base + 2.3f, x1, base + 2.7f};
        page.regions.push_back(r);
    };
    bar(x + 4, x + 11);
    bar(bar_x, bar_x + 50);
    return page;
}

// A display's pieces hold no letter to translate, but they are its glyphs:
// the numerators, the limits and the comma after the last script go in one
// segment with the display line, so nothing is set over them and they never
// part from it; the equation number and both paragraphs stay as they were.
TEST(DisplayPieces, ADisplayIsOneSegmentWithItsPieces) {
    const DisplayPage page = display_page();
    const SegmentationResult result = segment_glyphs(page.glyphs, false, false, page.regions, {});
    std::unordered_map<std::uint32_t, std::size_t> owner;
    for (std::size_t i = 0; i < result.segments.size(); ++i) {
        for (std::uint32_t id : result.segments[i].glyph_ids) owner[id] = i;
    }
    ASSERT_TRUE(owner.contains(page.display.front()));
    const std::size_t display = owner.at(page.display.front());
    for (std::size_t id : page.display) {
        if (page.glyphs[id].unmapped) continue;
        ASSERT_TRUE(owner.contains(static_cast<std::uint32_t>(id))) << page.glyphs[id].unicode;
        EXPECT_EQ(owner.at(static_cast<std::uint32_t>(id)), display)
            << page.glyphs[id].unicode << " in " << result.segments[owner.at(static_cast<std::uint32_t>(id))].source;
    }
    const std::string& text = result.segments[display].source;
    for (const char* word : {"formula", "(7)", "where"}) {
        EXPECT_EQ(text.find(word), std::string::npos) << word << " in " << text;
    }
    std::size_t paragraphs = 0;
    for (const Segment& segment : result.segments) {
        paragraphs += segment.source.find("following formula:") != std::string::npos ||
                      segment.source.find("that time.") != std::string::npos;
    }
    EXPECT_EQ(paragraphs, 2u);
}

// What a display line takes: a piece with no letter of running text, over or
// under a bar or a sign of the display, or on its baseline after it. A line
// of an algorithm under a formula line, a formula cut from a line of running
// text, an equation number and a piece out of the display's reach stay
// apart.
TEST(DisplayPieces, JoinsOnlyPiecesOfADisplay) {
    struct Case {
        const char* name;
        std::string piece;
        std::string font;
        float dx;     // from the display line's end
        float dy;     // from its baseline
        bool bar;     // a fraction bar under the piece, bridging the gap
        bool sign;    // an unmapped integral sign before the piece
        bool prose;   // running text on the display line's baseline beside it
        bool joins;
    };
    const std::vector<Case> cases = {
        {"numerator over a bar", "1", "CMR10", 4, 7, true, false, false, true},
        {"upper limit beside an integral", "∞", "CMSY7", 9, 10, false, true, false, true},
        {"lower limit beside an integral", "0", "CMR7", 9, -8, false, true, false, true},
        {"comma after the display", ",", "CMMI10", 4, 0, true, false, false, true},
        {"numerator with no bar", "1", "CMR10", 4, 7, false, false, false, false},
        {"algorithm line under a formula line", "i = i + 1", "CMMI10", -40, -12, false, false, false, false},
        {"formula cut from running text", "1", "CMR10", 4, 7, true, false, true, false},
        {"equation number", "(3)", "CMR10", 4, 0, true, false, false, false},
        {"over the display's reach", "1", "CMR10", 4, 16, true, false, false, false},
        {"a word of the sentence", "see", "CMR10", 4, 7, true, false, false, false},
    };
    for (const Case& c : cases) {
        test::GlyphStore store;
        std::vector<TextLine> lines = {store.line("f(x, y) = a + b", 150, 700, 10, 0, "CMMI10")};
        const float end = lines[0].x1;
        const float x = end + c.dx;
        lines.push_back(store.line(c.piece, x, 700 + c.dy, c.piece == "∞" || c.piece == "0" ? 7 : 10, 0, c.font));
        if (c.prose) lines.push_back(store.line("for all the terms we take", 20, 700));
        std::vector<Region> regions;
        if (c.bar) {
            Region r;
            r.kind = "path";
            r.bbox = {end, 702.3f, x + 8, 702.7f};
            regions.push_back(r);
        }
        Glyph sign = test::make_glyph({"", end + 1, end + 8, 10, 714, "CMEX10"}, 1000);
        sign.unmapped = true;
        sign.bbox = {end + 1, 688, end + 8, 714};
        std::vector<const Glyph*> signs;
        if (c.sign) signs.push_back(&sign);
        const std::size_t before = lines.size();
        join_display_pieces(lines, signs, regions);
        if (c.joins) {
            if (lines.size() != before - 1) {
                ADD_FAILURE() << c.name << ": not joined";
                continue;
            }
            EXPECT_FLOAT_EQ(lines[0].y, 700.0f) << c.name;
            EXPECT_NE(lines[0].text.find(c.piece), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(lines.size(), before) << c.name;
        }
    }
}

// A display that opens with a fraction ("3 ä/a = 8πG ρ − 1/2 R"): its
// denominator starts left of the line it stands on, but the pieces and the
// line go to the line on the display's axis, the one with the bars just
// over its baseline, and the display keeps that baseline.
TEST(DisplayPieces, TheLineOnTheAxisKeepsItsBaseline) {
    test::GlyphStore store;
    std::vector<TextLine> lines = {
        store.line("a", 140, 692, 10, 0, "CMMI10"),            // denominator, first on the left
        store.line("= 8πG ρ −", 154, 700, 10, 0, "CMMI10"),  // the display's line
        store.line("1", 197, 707, 10, 0, "CMR10"),           // numerator of 1/2
        store.line("2", 197, 693, 10, 0, "CMR10"),           // its denominator
    };
    std::vector<Region> regions;
    for (const auto& [x0, x1] : {std::pair{139.0f, 151.0f}, std::pair{196.0f, 203.0f}}) {
        Region r;
        r.kind = "path";
        r.bbox = {x0, 702.3f, x1, 702.7f};
        regions.push_back(r);
    }
    join_display_pieces(lines, {}, regions);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FLOAT_EQ(lines[0].y, 700.0f);
    EXPECT_EQ(lines[0].glyphs.size(), 9u);
}

// A fraction's denominator under the bar of a display "ρ = ρ_b δ/(...)":
// its roman letters that index a math glyph ("LS" of κρ_LS, "s" of r_s)
// are no text, and a product of brackets is no equation number, so it goes
// with its display, however many glyphs; a word of the sentence, letters
// on the baseline and an equation number stay apart.
TEST(DisplayPieces, FractionPartsWithRomanIndices) {
    // A glyph of the piece: its text, font, size and rise over the piece's
    // baseline.
    struct Part {
        std::string text;
        std::string font;
        float size;
        float rise;
    };
    const Part kappa{"\u03ba", "CMMI10", 10, 0}, rho{"\u03c1", "CMMI10", 10, 0}, r{"r", "CMMI10", 10, 0},
        slash{"/", "CMMI10", 10, 0}, s_index{"s", "CMR7", 7, -1.5f}, open{"(", "CMR10", 10, 0},
        close{")", "CMR10", 10, 0};
    const auto index = [](const char* t) { return Part{t, "CMR7", 7, -1.5f}; };
    const auto roman = [](const char* t) { return Part{t, "CMR10", 10, 0}; };
    struct Case {
        const char* name;
        std::vector<Part> piece;
        bool joins;
    };
    const std::vector<Case> cases = {
        {"roman indices of math glyphs",
         {kappa, rho, index("L"), index("S"), {"c", "CMMI10", 10, 0}, {"2", "CMR7", 7, 3.5f}},
         true},
        {"a product of brackets of 14 glyphs",
         {open, r, slash, r, s_index, close, open, roman("1"), roman("+"), r, slash, r, s_index, close},
         true},
        {"roman letters on the baseline", {kappa, rho, roman("L"), roman("S")}, false},
        {"a word of the sentence", {roman("w"), roman("h"), roman("e"), roman("r"), roman("e")}, false},
        {"a function word set small after a math glyph", {rho, index("a"), index("n"), index("d")}, false},
        {"an equation number", {open, roman("3"), close}, false},
    };
    for (const Case& c : cases) {
        test::GlyphStore store;
        std::vector<TextLine> lines = {store.line("\u03c1 = \u03c1", 150, 700, 10, 0, "CMMI10")};
        std::vector<const Glyph*> piece;
        // The bar starts just after the line's last glyph (171).
        float x = 176;
        for (const Part& p : c.piece) {
            const float width = 0.5f * p.size;
            piece.push_back(store.glyph(p.text, x, x + width, 692 + p.rise, p.size, 0, p.font));
            x += width;
        }
        lines.push_back(build_text_line(piece));
        Region bar;
        bar.kind = "path";
        bar.bbox = {173, 702.3f, x + 2, 702.7f};
        const std::vector<Region> regions = {bar};
        join_display_pieces(lines, {}, regions);
        if (c.joins) {
            if (lines.size() != 1) {
                ADD_FAILURE() << c.name << ": not joined";
                continue;
            }
            EXPECT_FLOAT_EQ(lines[0].y, 700.0f) << c.name;
            EXPECT_EQ(lines[0].glyphs.size(), 3 + c.piece.size()) << c.name;
        } else {
            EXPECT_EQ(lines.size(), 2u) << c.name;
        }
    }
}

// A display with words inside, "Prob(first digit = d) = log(1 + 1/d)",
// its fraction at the display's size: the numerator "1" is cut off as a
// line over the denominator "d", which stands in the worded line. Both lines
// stay as they are (recorded as formula); a line over a worded line that
// is no part of its fraction, or a worded line holding no formula, is left
// to the translation.
TEST(WordedDisplayFractions, NumeratorKeepsItsLine) {
    struct Case {
        const char* name;
        float rise;         // the piece's baseline over the worded line's
        float shift;        // the lowered glyph's baseline under it (0: none)
        bool bar;           // a fraction bar at the axis, over the "d"
        bool math;          // the worded line holds a math-font glyph
        const char* piece;  // the piece's text, at the piece's x
        float piece_x;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"numerator over the lowered denominator", 8, 8, false, true, "1", 240, true},
        {"numerator over a bar inside the line", 8, 0, true, true, "1", 240, true},
        {"piece beside the line's end", 8, 8, false, true, "1", 300, false},
        {"an exponent close over the baseline", 4, 8, false, true, "1", 240, false},
        {"a line of running text holding no formula", 8, 8, false, false, "1", 240, false},
        {"a word over the line", 8, 8, false, true, "where", 235, false},
    };
    for (const Case& c : cases) {
        test::GlyphStore store;
        std::vector<const Glyph*> worded = store.word("Prob(first digit = ", 100, 700, 10, 0, "CMR10");
        worded.push_back(store.glyph("d", 200, 205, 700, 10, 0, c.math ? "CMMI10" : "CMR10"));
        for (const Glyph* g : store.word(") = log(1 + ", 205, 700, 10, 0, "CMR10")) worded.push_back(g);
        if (c.shift > 0) worded.push_back(store.glyph("d", 240, 245, 700 - c.shift, 10, 0, c.math ? "CMMI10" : "CMR10"));
        for (const Glyph* g : store.word("),", 250, 700, 10, 0, "CMR10")) worded.push_back(g);
        std::vector<TextLine> lines = {build_text_line(worded)};
        lines.push_back(store.line(c.piece, c.piece_x, 700 + c.rise, 10, 0, "CMR10"));
        std::vector<Region> regions;
        if (c.bar) {
            Region bar;
            bar.kind = "path";
            bar.bbox = {239.5f, 703.3f, 245.5f, 703.7f};
            regions.push_back(bar);
        }
        std::vector<SkippedGlyph> skipped;
        keep_worded_display_fractions(lines, regions, skipped);
        if (c.kept) {
            EXPECT_TRUE(lines.empty()) << c.name;
            EXPECT_FALSE(skipped.empty()) << c.name;
            for (const SkippedGlyph& k : skipped) EXPECT_EQ(k.reason, "formula") << c.name;
        } else {
            EXPECT_EQ(lines.size(), 2u) << c.name;
            EXPECT_TRUE(skipped.empty()) << c.name;
        }
    }
}

}  // namespace
}  // namespace zvk
