#include "geometry/formula_fragments.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "segment/glyph_fixture.h"

namespace zvk::geometry {
namespace {

constexpr const char* kRoman = "FVPSZS+NimbusRomNo9L-Regu";
constexpr const char* kItalic = "JFXBMT+NimbusRomNo9L-ReguItal";
constexpr const char* kSymbol = "HSOINL+StandardSymL";  // Symbol clone: no math-font name
constexpr const char* kCmmi = "TSRTAJ+CMMI10";

// A line at size 10 written piece by piece: each character one glyph 5 wide,
// set close to the one before; a space leaves a 4-point gap instead.
struct Line {
    std::vector<Glyph> glyphs;
    float x = 100;

    Line& add(std::string_view text, const char* font, float size = 10, float baseline = 500) {
        for (const Utf8Step step : Utf8Range(text)) {
            const std::string piece(text.substr(step.offset, step.length));
            if (piece == " ") {
                x += 4;
                continue;
            }
            glyphs.push_back(test::make_glyph(
                {.text = piece, .x0 = x, .x1 = x + 0.5f * size, .size = size, .baseline = baseline, .font = font},
                static_cast<std::uint32_t>(glyphs.size())));
            x += 0.5f * size + 0.3f;
        }
        return *this;
    }
};

TEST(FormulaFragments, FormulaLinesAndProse) {
    struct Case {
        const char* name;
        Line line;
        bool formula;
    };
    const std::vector<Case> cases = {
        // Display equation pieces set in text fonts, as revtex/mathptmx papers do.
        {"right-hand side in italic and Symbol",
         Line().add("T", kItalic).add("B", kRoman, 7, 498).add(" = ", kSymbol).add("α", kSymbol).add("T", kItalic)
             .add("γ", kSymbol, 7, 498).add(",", kRoman),
         true},
        {"denominator with an argument", Line().add("T", kItalic).add("B", kRoman, 7, 498).add("(0)", kRoman, 7, 504),
         true},
        {"left-hand side", Line().add("f", kItalic).add("0", kRoman, 7, 498).add("(", kRoman).add("q", kItalic)
                               .add(") =", kRoman),
         true},
        {"operator name beside a variable of another font",
         Line().add("∂ ", kSymbol).add("ln", kRoman).add(" f", kItalic).add("0 ", kRoman).add("∂ ", kSymbol)
             .add("ln", kRoman).add("q", kItalic),
         true},
        {"letters of an index spell no word",
         Line().add("p", kCmmi).add(" = f", kRoman).add("comp", kRoman, 7, 498).add("R", kRoman, 5, 497), true},
        {"three-letter operator name", Line().add("max ", kRoman).add("x", kItalic), true},
        {"lone Greek letter from a Symbol clone", Line().add("ε", kSymbol), true},
        {"lone math-font letter", Line().add("x", kCmmi), true},
        {"spaced italic letters are separate variables", Line().add("a b c", kItalic), true},
        // Prose, labels and numbers keep going to translation.
        {"prose with a Greek letter",
         Line().add("and ", kRoman).add("Ψ", kSymbol).add(" is related to the perturbation", kRoman), false},
        {"italic word", Line().add("abc", kItalic), false},
        {"prose all in small type", Line().add("see ", kRoman, 7).add("x", kItalic, 7), false},
        {"word spelt with a ligature", Line().add("ﬁt", kRoman).add(" = 3", kRoman), false},
        {"figure label", Line().add("Fig. 3", kRoman), false},
        {"equation number", Line().add("(3)", kRoman), false},
        {"footnote markers", Line().add("∗ †", kCmmi), false},
        {"math-font word with a sign", Line().add("Let ", kRoman).add("α", kCmmi).add(" vary", kRoman), false},
        // A sign drawn a little larger than the prose around it (a math
        // font's eta at 9.7 in 8-point text) leaves the prose's words words.
        {"prose beside a larger math-font sign",
         Line().add("The basic idea is that eventually only process ", kRoman, 8).add("c", kItalic, 8)
             .add("min", kRoman, 6, 498).add(" sends new alive messages every ", kRoman, 8).add("η", kCmmi, 9.7f)
             .add(" time units and that these messages reach the rest", kRoman, 8),
         false},
        // A lead-in line before a display, a hat drawn larger over its
        // symbol, stays with its display.
        {"lead-in line with a larger sign",
         Line().add("The component of y lying in Y is ", kRoman, 8).add("ŷ", kCmmi, 9.7f).add(" =", kRoman, 8),
         true},
        // A unit holding a display-size sign is left to the display rules.
        {"prose holding a display-size delimiter",
         Line().add("Given that the weighting function is now more complex, it seemed appropriate to consider ", kRoman)
             .add("(", kCmmi, 21).add("p", kItalic).add(")", kCmmi, 21),
         true},
        // A drop capital is a letter several lines tall, no display sign:
        // the paragraph it opens keeps its words.
        {"prose opening with a drop capital",
         Line().add("T", kRoman, 24.5f, 482)
             .add("he lepA gene was discovered as the leading ORF of the bicistronic lep operon of the signal "
                  "peptidase in ", kRoman, 9)
             .add("Escherichia coli", kItalic, 9),
         false},
        // ...but a display-size letter inside the unit is a display's.
        {"prose holding a display-size letter",
         Line().add("Given that the weighting function is now more complex than before, it seemed appropriate to "
                    "consider the form ", kRoman)
             .add("W", kItalic, 21).add("(", kRoman).add("p", kItalic).add(")", kRoman),
         true},
        {"index letters beside a larger sign", Line().add("∑", kCmmi, 14).add("comp", kRoman, 7, 498), true},
        {"no glyph", Line(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reads_as_formula_fragment(test::refs(c.line.glyphs)), c.formula) << c.name;
    }
}

}  // namespace
}  // namespace zvk::geometry
