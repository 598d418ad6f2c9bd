#include "geometry/italic_variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/glyph_runs.h"
#include "segment/glyph_fixture.h"

namespace zvk::geometry {
namespace {

// One line of Times at size 10 from a small markup: '*' switches between
// Times-Roman and Times-Italic, '_' and '^' set the next character as a
// lowered or raised script at size 7 (set in the face around it), a space is 3 points of white and '~'
// a space glyph 3 wide. Letters are 5 wide and touch.
std::vector<Glyph> line_of(const std::string& markup, const std::string& roman = "Times-Roman",
                           const std::string& italic_face = "Times-Italic") {
    std::vector<Glyph> glyphs;
    bool italic = false;
    float x = 72;
    float rise = 0;
    for (char c : markup) {
        if (c == '*') {
            italic = !italic;
        } else if (c == '_' || c == '^') {
            rise = c == '_' ? -2.0f : 4.0f;
        } else if (c == ' ') {
            x += 3;
        } else if (c == '~') {
            glyphs.push_back(test::make_glyph({.text = " ", .x0 = x, .x1 = x + 3, .size = 10, .baseline = 700},
                                              static_cast<std::uint32_t>(glyphs.size())));
            x += 3;
        } else {
            const float size = rise == 0 ? 10.0f : 7.0f;
            const float width = 0.5f * size;
            glyphs.push_back(test::make_glyph({.text = std::string(1, c), .x0 = x, .x1 = x + width, .size = size,
                                               .baseline = 700 + rise, .font = italic ? italic_face : roman},
                                              static_cast<std::uint32_t>(glyphs.size())));
            x += width;
            rise = 0;
        }
    }
    return glyphs;
}

// The formulas the analysis finds, each as its glyphs' texts in id order.
std::vector<std::string> formula_texts(const std::vector<Glyph>& glyphs) {
    std::vector<std::string> out;
    for (std::vector<std::uint32_t> group : analyze_segment_glyph_runs(test::refs(glyphs), 10)) {
        std::sort(group.begin(), group.end());
        std::string text;
        for (std::uint32_t id : group) text += glyphs[id].unicode;
        out.push_back(text);
    }
    return out;
}

struct Case {
    const char* markup;
    std::vector<std::string> formulas;
};

TEST(ItalicVariables, LettersSetApartInTheTextItalicAreFormulasWordsInItalicAreNot) {
    const std::vector<Case> cases = {
        // A lone letter, with or without an index, between upright words.
        {"each edge from vertex *v*_i to *v*_j with a number *p* that", {"vi", "vj", "p"}},
        // A function's name and brackets go with the letter in them, the
        // terms linked to it as well.
        {"populating it takes worst case O(*n*^2) time in all runs", {"O(n2)"}},
        {"the lattice holds |*S*| + 1 vertices and some edges", {"|S|+1"}},
        // The word before a space and an indexed letter stays text.
        {"the source words from~*s*_i_+_1_0~to the end of it", {" si+10 "}},
        // The sentence's full stop after the letter stays text.
        {"with the real number *p*. Then the lattice is", {"p"}},
        // Italic that marks words.
        {"As the *first* step we read the whole corpus once", {}},
        {"we follow Smith *et al.* in this part of the work", {}},
        {"that is *i.e.* the older edition of the same book", {}},
        {"bacteria such as *E. coli* grow in the warm water", {}},
        {"the book *A Guide to Graphs* tells the whole story", {}},
        {"a talk given at the workshop. In *N/A*. The next one", {}},
        // List labels.
        {"with the two cases (*a*) and (*b*) listed in it", {}},
        {"*a*) the first case of the two we study here", {}},
        // A line set wholly in italic: its "a" and "n" are words like the rest.
        {"*every graph with a cycle of length n has a path*", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(formula_texts(line_of(c.markup)), c.formulas) << c.markup;
}

// Adobe's faces name their italic "-It", which says nothing of a slant to
// the family test: its letters are found as variables by their lowered
// scripts alone.
TEST(ItalicVariables, AnItalicLetterWithATightLoweredScriptIsAFormula) {
    const std::vector<Case> cases = {
        {"the potential *V*_m across the membrane of the cell", {"Vm"}},
        {"between *V*_e and the field at the site of the cell", {"Ve"}},
        {"the field (*V*_e) at the site of the cell was kept", {"(Ve)"}},
        // The variable takes its relation with it.
        {"a current *I*_0 = 100 nA was applied to the pair", {"I0=100"}},
        // A raised number after a word is its note marker; an upright
        // letter with a lowered digit may be chemistry.
        {"as shown for these *neurons*^1^9 and for the others", {}},
        {"the gas held 95% O_2 and the rest of the air", {}},
        {"*The first of the cells was kept for the study*", {}},
        // A small glyph apart from the letter is no script of it.
        {"the value *V* _m was not kept for the other runs", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formula_texts(line_of(c.markup, "MinionPro-Regular", "MinionPro-It")), c.formulas) << c.markup;
    }
}

}  // namespace
}  // namespace zvk::geometry
