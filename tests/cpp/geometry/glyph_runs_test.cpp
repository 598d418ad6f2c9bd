#include "geometry/glyph_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "segment/glyph_fixture.h"

namespace zvk::geometry {
namespace {

using Ids = std::vector<std::uint32_t>;
using Groups = std::vector<Ids>;

// A segment's glyphs at body size 10 (s = 10), ids by position; a glyph is
// half its size wide.
class Glyphs {
public:
    // `width` 0 means half the size.
    std::uint32_t add(const std::string& text, float x, float y, float size, const std::string& font = "Times",
                      std::uint32_t page = 0, float width = 0) {
        const float x1 = x + (width > 0 ? width : 0.5f * size);
        Glyph g = test::make_glyph({.text = text, .x0 = x, .x1 = x1, .size = size, .baseline = y, .font = font},
                                   static_cast<std::uint32_t>(glyphs_.size()), page);
        glyphs_.push_back(std::move(g));
        return glyphs_.back().id;
    }
    // A sign whose code maps to no text, carried as it stands.
    std::uint32_t sign(float x, float y, float size, const std::string& font) {
        const std::uint32_t id = add("", x, y, size, font);
        Glyph& g = glyphs_.back();
        g.unmapped = true;
        g.char_code = "a";
        g.font_resource = "F2";
        g.font_object = pdf::ObjectId{6, 0};
        return id;
    }
    // A big delimiter without text, drawn down from its origin at `top`:
    // its box is its ink, from `bottom` to `top`.
    std::uint32_t tall_sign(float x0, float x1, float bottom, float top, float size, const std::string& font) {
        const std::uint32_t id = sign(x0, top, size, font);
        Glyph& g = glyphs_.back();
        g.bbox = {x0, bottom, x1, top};
        return id;
    }
    // Body text: one letter every 6 points from x0 to x1.
    void body(float x0, float x1, float y, std::uint32_t page = 0) {
        for (float x = x0; x <= x1; x += 6) add("e", x, y, 10, "Times", page);
    }
    // A word of touching letters, 5 wide, from x on baseline y; leaves x
    // after the word plus `space`.
    Ids word(const std::string& text, float& x, float y, const std::string& font = "Times", float space = 2.3f) {
        Ids ids;
        for (char c : text) {
            ids.push_back(add(std::string(1, c), x, y, 10, font));
            x += 5;
        }
        x += space;
        return ids;
    }
    // A script of small glyphs 3.5 apart from x, 2 below the baseline y:
    // wider than 1.3 s from four glyphs on.
    Ids subscript(const std::vector<std::pair<std::string, std::string>>& glyphs, float& x, float y) {
        Ids ids;
        for (const auto& [text, font] : glyphs) {
            ids.push_back(add(text, x, y - 2, 8, font));
            x += 3.5f;
        }
        return ids;
    }
    Groups analyze(float size = 10) { return analyze_segment_glyph_runs(test::refs(glyphs_), size); }

private:
    std::vector<Glyph> glyphs_;
};

struct Case {
    const char* name;
    std::function<Groups(Glyphs&)> build;  // returns the expected groups
};

void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Glyphs g;
        const Groups expected = c.build(g);
        EXPECT_EQ(g.analyze(), expected) << c.name;
    }
}

TEST(GlyphRuns, ScriptGroups) {
    run_cases({
        {"math letter with a raised math 2",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             const auto x = g.add("x", 190, 700, 10, "CMMI10");
             const auto two = g.add("2", 196, 704, 7, "CMMI7");
             return Groups{{x, two}};
         }},
        // TeX takes an exponent's digits from a text font: x² is x of CMMI
        // and 2 of CMR7. Sent as text, the 2 would come back on the baseline.
        {"raised 2 in a text font after a math letter",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             const auto x = g.add("x", 190, 700, 10, "CMMI10");
             const auto two = g.add("2", 196, 704, 7, "Times");
             return Groups{{x, two}};
         }},
        {"raised footnote number after a word",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             g.add("1", 184, 704, 7, "Times");
             return Groups{};
         }},
        {"raised math asterisk after a text letter",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             g.add("*", 184, 704, 7, "CMSY7");
             return Groups{};
         }},
        {"lone raised math glyph with no line glyph near",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             g.add("2", 400, 704, 7, "CMMI7");
             return Groups{};
         }},
        // One group: as two, each would hold the letter, and the letter
        // cannot be drawn at two places of the translation.
        {"subscript and superscript on one letter make one group",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             const auto x = g.add("x", 190, 700, 10, "CMMI10");
             const auto sup = g.add("2", 196, 704, 7, "CMMI7");
             const auto sub = g.add("i", 196, 697, 7, "CMMI7");
             return Groups{{x, sup, sub}};
         }},
        {"lowered text-font digit under a math letter is its index",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             const auto ell = g.add("ℓ", 190, 700, 10, "CMMI10");
             const auto one = g.add("1", 194.5f, 698.5f, 7, "CMR7");
             return Groups{{ell, one}};
         }},
        {"text-font superscript stacked over a text-font index on a math letter",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             const auto chi = g.add("χ", 190, 700, 10, "LibertineMathMI");
             const auto two = g.add("2", 195, 703.5f, 7.3f, "LinLibertineT");
             const auto four = g.add("4", 194.5f, 696.5f, 7.3f, "LinLibertineT");
             return Groups{{chi, two, four}};
         }},
        // As the line stands in a paper: the relation after the scripts
        // is of a math font, its space too. The number that closes the
        // relation is the formula's last term.
        {"stacked scripts on a math letter before a math relation",
         [](Glyphs& g) {
             g.body(330, 410, 225.62f);
             const auto chi = g.add("\U0001D712", 419.24f, 225.62f, 8.97f, "LibertineMathMI", 0, 4.21f);
             const auto two = g.add("2", 424.21f, 228.88f, 7.27f, "LinLibertineT", 0, 3.38f);
             const auto four = g.add("4", 423.72f, 222.37f, 7.27f, "LinLibertineT", 0, 3.38f);
             const auto space = g.add(" ", 427.1f, 222.37f, 8.97f, "txmiaX", 0, 3.48f);
             const auto eq = g.add("=", 430.58f, 225.62f, 8.97f, "txmiaX", 0, 5.31f);
             g.add(" ", 435.89f, 225.62f, 9.01f, "LinLibertineT", 0, 2.5f);
             const auto one = g.add("1", 438.39f, 225.62f, 9.01f, "LinLibertineT", 0, 4.2f);
             const auto five = g.add("5", 442.59f, 225.62f, 9.01f, "LinLibertineT", 0, 4.2f);
             g.body(450, 500, 225.62f);
             return Groups{{chi, two, four, space, eq, one, five}};
         }},
        {"lowered text digit after a text letter stays text",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             g.add("H", 186, 700, 10, "Times");
             g.add("2", 192, 698, 7, "Times");
             return Groups{};
         }},
        {"raised text digit after a math letter, with an index on another letter",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             const auto ell = g.add("ℓ", 190, 700, 10, "CMMI10");
             const auto one = g.add("1", 194.5f, 698.5f, 7, "CMR7");
             g.body(200, 230, 700);
             const auto x = g.add("x", 240, 700, 10, "CMMI10");
             const auto two = g.add("2", 246, 704, 7, "Times");
             return Groups{{ell, one}, {x, two}};
         }},
        {"wide group takes the five tight letters nearest its first base",
         [](Glyphs& g) {
             g.body(40, 130, 700);
             Ids letters;
             for (float x = 144; x <= 186; x += 6) letters.push_back(g.add("e", x, 700, 10, "CMMI10"));
             const auto y = g.add("y", 193, 700, 10, "CMMI10");
             const auto a = g.add("2", 200, 704, 7, "CMMI7");
             const auto b = g.add("3", 206, 704, 7, "CMMI7");
             const auto c = g.add("4", 212, 704, 7, "CMMI7");
             Ids expected(letters.begin() + 3, letters.end());
             for (auto id : {y, a, b, c}) expected.push_back(id);
             // The three letters left over are a run of math glyphs.
             return Groups{{letters[0], letters[1], letters[2]}, expected};
         }},
    });
}

// A small digit lowered or raised right after a glyph of a formula is that
// formula's index, whatever its font, and so is a script of a script: sent
// as text, it would be drawn at body size on the baseline.
TEST(GlyphRuns, IndicesGoWithTheirFormula) {
    run_cases({
        {"math W with a lowered text-font 2",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             // A wide capital: its origin lies a whole size before its index.
             const auto w = g.add("W", 190, 700, 10.9f, "CMMI10", 0, 10.3f);
             const auto two = g.add("2", 200.3f, 698.36f, 8, "CMR8");
             g.add(".", 211, 700, 10.9f, "Times");
             return Groups{{w, two}};
         }},
        {"text-font letter with a math star over a text-font 11",
         [](Glyphs& g) {
             g.body(90, 120, 700);
             const auto theta = g.add("\u0398", 129.62f, 700, 9.96f, "CMR10", 0, 7.2f);
             const auto star = g.add("\u22c6", 137.37f, 703.61f, 6.97f, "CMMI7");
             const auto one = g.add("1", 137.37f, 697.52f, 6.97f, "CMR7");
             const auto eleven = g.add("1", 141.34f, 697.52f, 6.97f, "CMR7");
             g.body(160, 200, 700);
             return Groups{{theta, star, one, eleven}};
         }},
        {"text-font letter with a star without text over a text-font 11",
         [](Glyphs& g) {
             g.body(90, 120, 700);
             const auto theta = g.add("\u0398", 129.62f, 700, 9.96f, "CMR10", 0, 7.2f);
             const auto star = g.sign(137.37f, 703.61f, 6.97f, "CMMI7");
             const auto one = g.add("1", 137.37f, 697.52f, 6.97f, "CMR7");
             const auto eleven = g.add("1", 141.34f, 697.52f, 6.97f, "CMR7");
             g.body(160, 200, 700);
             return Groups{{theta, star, one, eleven}};
         }},
        {"raised text-font 2 on a math letter against a closing bracket",
         [](Glyphs& g) {
             g.body(190, 230, 700);
             const auto open = g.add("(", 250.46f, 700, 9.96f, "CMR10", 0, 3.87f);
             const auto d = g.add("d", 254.33f, 700, 9.96f, "CMMI10", 0, 5.18f);
             const auto two = g.add("2", 259.51f, 703.61f, 6.97f, "CMR7", 0, 3.97f);
             const auto close = g.add(")", 263.99f, 700, 9.96f, "CMR10", 0, 3.87f);
             g.body(273, 300, 700);
             // The brackets join as brackets beside a formula do.
             return Groups{{d, two, open, close}};
         }},
        {"R with a raised d that has lowered 1 and 2",
         [](Glyphs& g) {
             g.body(150, 215, 700);
             const auto r = g.add("R", 226.38f, 700, 9.96f, "MSBM10");
             const auto d1 = g.add("d", 233.57f, 703.62f, 6.97f, "CMMI7");
             const auto one = g.add("1", 237.72f, 702.62f, 4.98f, "CMR5");
             const auto times = g.add("\u00d7", 241.61f, 703.62f, 6.97f, "CMSY7");
             const auto d2 = g.add("d", 247.83f, 703.62f, 6.97f, "CMMI7");
             const auto two = g.add("2", 251.98f, 702.62f, 4.98f, "CMR5");
             g.body(262, 300, 700);
             return Groups{{r, d1, one, times, d2, two}};
         }},
    });
}

// An inline fraction set in script size between two lines: its numerator's
// exponent lies nearer the baseline of the line above than any other, yet
// it is the numerator letter's, set tight at its upper right. Left out of
// the fraction's formula, it would be sent as text into the line above.
TEST(GlyphRuns, ANumeratorsExponentStaysWithItsFraction) {
    const auto line = [](Glyphs& g, float x0, float x1, float y) {
        for (float x = x0; x <= x1; x += 5) g.add("e", x, y, 9.96f, "CMR10", 0, 4.98f);
    };
    run_cases({
        {"exponent of a numerator letter nearer the line above",
         [&](Glyphs& g) {
             line(g, 55, 270, 184.6f);
             line(g, 55, 207, 171.52f);
             const auto alpha = g.add("\u03b1", 215.26f, 175.45f, 6.97f, "CMMI7", 0, 5.18f);
             const auto two = g.add("2", 220.44f, 178.45f, 4.98f, "CMR5", 0, 3.39f);
             const auto s = g.add("s", 224.33f, 175.45f, 6.97f, "CMMI7", 0, 3.76f);
             const auto d1 = g.add("d", 213.64f, 168.08f, 6.97f, "CMMI7", 0, 4.14f);
             const auto one = g.add("1", 217.79f, 167.09f, 4.98f, "CMR5", 0, 3.39f);
             const auto d2 = g.add("d", 221.68f, 168.08f, 6.97f, "CMMI7", 0, 4.14f);
             const auto two2 = g.add("2", 225.83f, 167.09f, 4.98f, "CMR5", 0, 3.39f);
             line(g, 238, 270, 171.52f);
             return Groups{{alpha, s, d1, one, d2, two2, two}};
         }},
    });
}

// An exponent of two or three glyphs goes whole with the formula glyph it is
// set tight against, as one glyph does: its second glyph is no script of its
// first, and a run of two math glyphs makes a formula of its own.
TEST(GlyphRuns, AnExponentGoesWholeWithItsBase) {
    const auto line = [](Glyphs& g, float x0, float x1, float y) {
        for (float x = x0; x <= x1; x += 5) g.add("e", x, y, 9.96f, "CMR10", 0, 4.98f);
    };
    // An inline fraction in script size between two lines, its numerator
    // letter raised to -1 (or to 2 below), as TeX sets alpha^-1 s/(d1 d2).
    const auto fraction = [&](Glyphs& g, const std::vector<std::pair<std::string, std::string>>& exponent) {
        line(g, 55, 270, 184.6f);
        line(g, 55, 207, 171.52f);
        Ids ids{g.add("\u03b1", 215.26f, 175.45f, 6.97f, "CMMI7", 0, 5.18f)};
        Ids raised;
        float x = 220.44f;
        for (const auto& [text, font] : exponent) {
            raised.push_back(g.add(text, x, 178.45f, 4.98f, font, 0, 3.39f));
            x += 3.39f;
        }
        ids.push_back(g.add("s", x + 0.5f, 175.45f, 6.97f, "CMMI7", 0, 3.76f));
        ids.push_back(g.add("d", 213.64f, 168.08f, 6.97f, "CMMI7", 0, 4.14f));
        ids.push_back(g.add("1", 217.79f, 167.09f, 4.98f, "CMR5", 0, 3.39f));
        ids.push_back(g.add("d", 221.68f, 168.08f, 6.97f, "CMMI7", 0, 4.14f));
        ids.push_back(g.add("2", 225.83f, 167.09f, 4.98f, "CMR5", 0, 3.39f));
        line(g, 240, 270, 171.52f);
        // The exponent joins the fraction's formula after its glyphs.
        ids.insert(ids.end(), raised.begin(), raised.end());
        return ids;
    };
    run_cases({
        {"a two-glyph exponent of a numerator letter",
         [&](Glyphs& g) { return Groups{fraction(g, {{"\u2212", "CMSY5"}, {"1", "CMR5"}})}; }},
        {"a three-glyph exponent of a numerator letter",
         [&](Glyphs& g) { return Groups{fraction(g, {{"1", "CMR5"}, {"/", "CMMI5"}, {"3", "CMR5"}})}; }},
        {"a raised -1 after a word of the text is no exponent of a formula",
         [&](Glyphs& g) {
             float x = 100;
             g.word("kpc", x, 700, "Times", 0);
             const auto minus = g.add("\u2212", x, 704, 7, "CMSY7", 0, 4.5f);
             const auto one = g.add("1", x + 4.5f, 704, 7, "CMR7", 0, 3.5f);
             return Groups{{minus, one}};
         }},
    });
}

// A delimiter grown round a fraction maps to no text and stays out of the
// segment, so its exponent (TeX raises it with the delimiter, to the height
// of the numerator) finds no base among the segment's glyphs: it goes with
// the formula the delimiter closes, never to the translator as a word.
TEST(GlyphRuns, AnExponentOfAGrownDelimiterGoesWithItsFormula) {
    // "f = (a b / c)" at s = 10 on baseline 700, the numerator 7 over it and
    // the denominator 7 under it; the closing delimiter (no glyph of the
    // segment) takes 132 to 140; the comma ends the display at 152.
    const auto display = [](Glyphs& g, bool stacked) {
        Ids ids{g.add("f", 100, 700, 10, "CMMI10"), g.add("=", 108, 700, 10, "CMR10")};
        ids.push_back(g.add("a", 122, stacked ? 707.0f : 700.0f, 10, "CMMI10"));
        ids.push_back(g.add("b", 127, stacked ? 707.0f : 700.0f, 10, "CMMI10"));
        if (stacked) ids.push_back(g.add("c", 124, 693, 10, "CMMI10"));
        return ids;
    };
    const auto exponent = [](Glyphs& g, float x, float y, const std::vector<std::pair<std::string, std::string>>& e) {
        Ids ids;
        for (const auto& [text, font] : e) {
            ids.push_back(g.add(text, x, y, 7, font, 0, 3.5f));
            x += 3.5f;
        }
        return ids;
    };
    const auto join = [](Ids formula, const Ids& more) {
        formula.insert(formula.end(), more.begin(), more.end());
        std::sort(formula.begin(), formula.end());
        return formula;
    };
    run_cases({
        {"a 2 over the delimiter closing a fraction",
         [&](Glyphs& g) {
             const Ids formula = display(g, true);
             const Ids two = exponent(g, 141, 712, {{"2", "CMR7"}});
             g.add(",", 152, 700, 10, "CMMI10");
             return Groups{join(formula, two)};
         }},
        {"a 1/3 over the delimiter closing a fraction",
         [&](Glyphs& g) {
             const Ids formula = display(g, true);
             const Ids third = exponent(g, 141, 712, {{"1", "CMR7"}, {"/", "CMMI7"}, {"3", "CMR7"}});
             g.add(".", 155, 700, 10, "CMMI10");
             return Groups{join(formula, third)};
         }},
        {"a raised 2 a word space past the delimiter is no exponent of it",
         [&](Glyphs& g) {
             const Ids formula = display(g, true);
             exponent(g, 158, 712, {{"2", "CMR7"}});
             return Groups{formula};
         }},
        {"a raised 2 past a formula of one line is no exponent of it",
         [&](Glyphs& g) {
             const Ids formula = display(g, false);
             exponent(g, 141, 705, {{"2", "CMR7"}});
             return Groups{formula};
         }},
    });
}

// A word of a text font is in a formula whole or not at all: the last
// letters of the prose before a math letter never go into its group, however
// tightly the line is set, and a name a script hangs on goes in whole or
// stays text.
TEST(GlyphRuns, TextWordsStayWhole) {
    using Script = std::vector<std::pair<std::string, std::string>>;
    const Script pair_ek = {{"(", "CMR8"}, {"e", "CMMI8"}, {",", "CMMI8"}, {"k", "CMMI8"}, {")", "CMR8"}};
    run_cases({
        {"the word before a math letter under a wide script stays text",
         [&](Glyphs& g) {
             float x = 100;
             g.word("context", x, 700);
             g.word("vector", x, 700);
             const Ids v = g.word("v", x, 700, "CMMI10", 0);
             const Ids sub = g.subscript(pair_ek, x, 700);
             x += 2.3f;
             g.word("whose", x, 700);
             Ids expected = v;
             expected.insert(expected.end(), sub.begin(), sub.end());
             return Groups{expected};
         }},
        {"so do short words within the reach of five glyphs",
         [&](Glyphs& g) {
             float x = 100;
             g.word("of", x, 700);
             g.word("the", x, 700);
             const Ids v = g.word("v", x, 700, "CMMI10", 0);
             const Ids sub = g.subscript(pair_ek, x, 700);
             Ids expected = v;
             expected.insert(expected.end(), sub.begin(), sub.end());
             return Groups{expected};
         }},
        {"the same letters in a text font before a math letter stay text",
         [](Glyphs& g) {
             for (float x = 144; x <= 186; x += 6) g.add("e", x, 700, 10);
             const auto y = g.add("y", 193, 700, 10, "CMMI10");
             const auto a = g.add("2", 200, 704, 7, "CMMI7");
             const auto b = g.add("3", 206, 704, 7, "CMMI7");
             const auto c = g.add("4", 212, 704, 7, "CMMI7");
             return Groups{{y, a, b, c}};
         }},
        {"an exponent on a unit takes none of the unit's letters",
         [](Glyphs& g) {
             float x = 100;
             g.word("10", x, 700);
             g.word("pc", x, 700, "Times", 0);
             const auto minus = g.add("\u2212", x, 704, 7, "CMSY7");
             const auto one = g.add("1", x + 5, 704, 7, "CMR7");
             return Groups{{minus, one}};
         }},
        {"an exponent on a number takes none of its digits",
         [](Glyphs& g) {
             float x = 100;
             g.word("is", x, 700);
             g.word("10", x, 700, "Times", 0);
             const auto minus = g.add("\u2212", x, 704, 7, "CMSY7");
             const auto three = g.add("3", x + 5, 704, 7, "CMR7");
             return Groups{{minus, three}};
         }},
        // Typed as text, with only the minus from a symbol font: a signed
        // exponent all the same, which goes with its unit.
        {"an exponent in the font of its unit goes with the unit",
         [](Glyphs& g) {
             float x = 100;
             g.word("km", x, 700);
             const Ids s = g.word("s", x, 700, "Times", 0);
             const auto minus = g.add("\u2212", x, 704, 7, "Symbol");
             const auto one = g.add("1", x + 5, 704, 7, "Times");
             g.body(x + 12, x + 60, 700);
             return Groups{{s[0], minus, one}};
         }},
        {"a name under a wide script goes in whole, the word before it does not",
         [&](Glyphs& g) {
             float x = 100;
             g.word("the", x, 700);
             const Ids name = g.word("score", x, 700, "Times", 0);
             const Ids sub = g.subscript(pair_ek, x, 700);
             Ids expected = name;
             expected.insert(expected.end(), sub.begin(), sub.end());
             return Groups{expected};
         }},
        {"a name longer than the reach of five glyphs stays text",
         [&](Glyphs& g) {
             float x = 100;
             g.word("frequency", x, 700, "Times", 0);
             return Groups{g.subscript(pair_ek, x, 700)};
         }},
        // An upright f of a roman face with a lowered word and capitals
        // under it (f_decomp with R below): no glyph of a math font, yet a
        // formula whole, the words around it left to the sentence.
        {"a word set small under a lone roman letter is its index",
         [](Glyphs& g) {
             float x = 100;
             g.word("by", x, 700);
             g.word("the", x, 700, "Times", 3.5f);
             g.add(" ", x - 3.5f, 700, 10, "CMR10", 0, 3.5f);
             Ids expected = g.word("f", x, 700, "CMR10", 0);
             for (char c : std::string("decomp")) {
                 expected.push_back(g.add(std::string(1, c), x, 698.4f, 8, "CMR8"));
                 x += 4;
             }
             expected.push_back(g.add("R", x, 697.2f, 6, "CMR6"));
             x += 6;
             g.word("is", x, 700);
             g.word("given", x, 700);
             return Groups{expected};
         }},
        {"a word set small under a word stays text",
         [](Glyphs& g) {
             float x = 100;
             g.word("the", x, 700);
             g.word("area", x, 700, "Times", 0);
             for (char c : std::string("eff")) {
                 g.add(std::string(1, c), x, 698.4f, 8, "Times");
                 x += 4;
             }
             x += 2.3f;
             g.word("is", x, 700);
             g.word("given", x, 700);
             return Groups{};
         }},
        // A single small letter of a text face may be a note's mark, or a
        // subscript the text re-sets as its own.
        {"a single small letter under a lone roman letter stays text",
         [](Glyphs& g) {
             float x = 100;
             g.word("the", x, 700);
             g.word("f", x, 700, "CMR10", 0);
             g.add("a", x, 698.4f, 8, "Times");
             x += 6.3f;
             g.word("is", x, 700);
             g.word("given", x, 700);
             return Groups{};
         }},
        // The reach to the left stops at the lone letter: the sentence's
        // words before it stay text, and so does the word space after the
        // index; a lone letter of a math font among them is a formula of
        // its own.
        {"an index word under a lone letter takes nothing before the letter",
         [](Glyphs& g) {
             float x = 100;
             const Ids variable = g.word("R", x, 700, "CMMI10");
             g.word("and", x, 700, "Times", 2.7f);
             Ids expected = g.word("f", x, 700, "CMR10", 0);
             for (char c : std::string("decomp")) {
                 expected.push_back(g.add(std::string(1, c), x, 698.4f, 8, "CMR8"));
                 x += 4;
             }
             expected.push_back(g.add("R", x, 697.2f, 6, "CMR6"));
             // The word space after the index, drawn on the baseline.
             g.add(" ", x - 4, 700, 10, "Times");
             x += 6;
             g.word("is", x, 700);
             return Groups{variable, expected};
         }},
        // A bracket a word space after the formula opens the text that
        // follows ("V_e (first row ...)").
        {"a bracket a word space after an index opens the text",
         [](Glyphs& g) {
             float x = 100;
             Ids expected = g.word("V", x, 700, "CMMI10", 0);
             expected.push_back(g.add("e", x, 698.4f, 7, "CMMI7"));
             x += 6;
             g.word("(first", x, 700);
             g.word("row)", x, 700);
             return Groups{expected};
         }},
        // Before a lone letter of a math font, a math letter and a sign
        // set against it stay with it ("R : ℝ^{dxdd}").
        {"signs before a lone letter with an index word stay in its formula",
         [](Glyphs& g) {
             float x = 100;
             g.word("regularizer", x, 700, "Times", 3.0f);
             Ids expected = g.word("R", x, 700, "CMMI10", 1.0f);
             const Ids colon = g.word(":", x, 700, "CMR10", 1.0f);
             const Ids letter = g.word("R", x, 700, "MSBM10", 0);
             expected.insert(expected.end(), colon.begin(), colon.end());
             expected.insert(expected.end(), letter.begin(), letter.end());
             for (char c : std::string("dxdd")) {
                 expected.push_back(g.add(std::string(1, c), x, 703.8f, 7, "CMMI7"));
                 x += 3.5f;
             }
             x += 2.3f;
             g.word("used", x, 700);
             return Groups{expected};
         }},
        // "20K" is a word of the text: a raised 2 over its K is no index of
        // a lone letter.
        {"small letters against a letter of a word stay text",
         [](Glyphs& g) {
             float x = 100;
             g.word("of", x, 700);
             g.word("20K", x, 700, "Times", 0);
             for (char c : std::string("th")) {
                 g.add(std::string(1, c), x, 703.5f, 8, "Times");
                 x += 4;
             }
             x += 2.3f;
             g.word("nouns", x, 700);
             return Groups{};
         }},
        {"a times sign touching its number goes in with it",
         [](Glyphs& g) {
             float x = 100;
             g.word("is", x, 700);
             Ids number = g.word("0.3", x, 700, "Times", 0);
             const Ids times = g.word("x", x, 700, "Times-Italic", 0);
             const Ids ten = g.word("10", x, 700, "Times", 0);
             number.insert(number.end(), times.begin(), times.end());
             number.insert(number.end(), ten.begin(), ten.end());
             const std::vector<std::pair<std::string, std::string>> exponent = {
                 {"\u2212", "CMSY7"}, {"2", "CMR7"}, {"7", "CMR7"}};
             for (const auto& [text, font] : exponent) {
                 number.push_back(g.add(text, x, 704, 7, font));
                 x += 5;
             }
             return Groups{number};
         }},
    });
}

TEST(GlyphRuns, RunsBracketsAndHats) {
    run_cases({
        {"two math letters 0.6 s apart form no run: each stands alone",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             const auto a = g.add("a", 200, 700, 10, "CMMI10");
             const auto b = g.add("b", 211, 700, 10, "CMMI10");
             return Groups{{a}, {b}};
         }},
        {"a digit of the text between a math minus and a math point parts them",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             g.add("\u2212", 190, 700, 10, "txsy", 0, 6);
             g.add("0", 196, 700, 10, "LinLibertineT", 0, 4.5f);
             g.add(".", 200.5f, 700, 10, "LibertineMathMI", 0, 2);
             g.add("4", 202.5f, 700, 10, "LinLibertineT", 0, 4.5f);
             g.add("3", 207, 700, 10, "LinLibertineT", 0, 4.5f);
             g.body(220, 260, 700);
             return Groups{};
         }},
        {"three tight math glyphs form one run in reading order, also without clusters",
         [](Glyphs& g) {
             const auto c = g.add("c", 214, 700, 10, "CMMI10");
             const auto a = g.add("a", 200, 700, 10, "CMMI10");
             const auto b = g.add("b", 207, 700, 10, "CMMI10");
             return Groups{{a, b, c}};
         }},
        {"a bracket 0.3 s left of a group joins it, appended",
         [](Glyphs& g) {
             g.body(100, 178, 700);
             const auto x = g.add("x", 190, 700, 10, "CMMI10");
             const auto two = g.add("2", 196, 704, 7, "CMMI7");
             const auto open = g.add("(", 187, 700, 10);
             return Groups{{x, two, open}};
         }},
        {"a bracket more than 0.45 s away stays out",
         [](Glyphs& g) {
             g.body(100, 178, 700);
             const auto x = g.add("x", 190, 700, 10, "CMMI10");
             const auto two = g.add("2", 196, 704, 7, "CMMI7");
             g.add("(", 184.5f, 700, 10);
             return Groups{{x, two}};
         }},
        {"a math-font dot between the brackets of a group joins it, appended",
         [](Glyphs& g) {
             g.body(100, 178, 700);
             // R*(.): the star makes a script group with R, the brackets
             // join that group, and the dot between them is the argument.
             const auto r = g.add("R", 190, 700, 10, "CMSY10");
             const auto star = g.add("∗", 195.5f, 704, 7, "CMSY7");
             const auto open = g.add("(", 199, 700, 10);
             const auto dot = g.add("·", 204, 700, 10, "CMSY10");
             const auto close = g.add(")", 207.5f, 700, 10);
             return Groups{{r, star, open, close, dot}};
         }},
        {"a math-font dot beyond a group's ends stays out",
         [](Glyphs& g) {
             g.body(100, 178, 700);
             const auto x = g.add("x", 190, 700, 10, "CMMI10");
             const auto two = g.add("2", 196, 704, 7, "CMMI7");
             g.add("·", 204, 700, 10, "CMSY10");
             return Groups{{x, two}};
         }},
        {"a hat over a text letter makes nothing",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             g.add("a", 190, 700, 10);
             g.add("\u02c6", 191, 703, 10, "CMSY10");
             return Groups{};
         }},
        {"a hat over a math letter makes a hat group",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             const auto a = g.add("a", 190, 700, 10, "CMMI10");
             const auto hat = g.add("\u02c6", 191, 703, 10, "CMSY10");
             return Groups{{a, hat}};
         }},
        {"a hat over a grouped letter joins that group",
         [](Glyphs& g) {
             g.body(100, 178, 700);
             const auto x = g.add("x", 190, 700, 10, "CMMI10");
             const auto two = g.add("2", 196, 704, 7, "CMMI7");
             const auto hat = g.add("\u0302", 191, 705, 10, "CMSY10");
             return Groups{{x, two, hat}};
         }},
        {"groups come top to bottom, then left to right",
         [](Glyphs& g) {
             g.body(100, 300, 700);
             g.body(100, 300, 686);
             const auto low1 = g.add("a", 250, 686, 10, "CMMI10");
             const auto low2 = g.add("b", 256, 686, 10, "CMMI10");
             const auto right1 = g.add("c", 280, 700, 10, "CMMI10");
             const auto right2 = g.add("d", 286, 700, 10, "CMMI10");
             const auto left1 = g.add("p", 120, 700, 10, "CMMI10");
             const auto left2 = g.add("q", 126, 700, 10, "CMMI10");
             return Groups{{left1, left2}, {right1, right2}, {low1, low2}};
         }},
    });
}

// A segment that runs on to the next page: lines at one height on two pages
// are not one line, so nothing joins across the page change.
TEST(GlyphRuns, NothingJoinsAcrossPages) {
    run_cases({
        {"a raised glyph takes no baseline from the other page",
         [](Glyphs& g) {
             g.body(100, 180, 700, 0);
             g.add("−", 190, 700, 10, "CMSY10", 1);
             g.add("2", 196, 704, 7, "CMMI7", 1);
             return Groups{};
         }},
        {"math letters side by side on two pages form no run: each stands alone",
         [](Glyphs& g) {
             const auto a = g.add("a", 200, 700, 10, "CMMI10", 0);
             const auto b = g.add("b", 207, 700, 10, "CMMI10", 1);
             return Groups{{a}, {b}};
         }},
        {"a stray small glyph, a bracket and a hat on the next page stay out of a group",
         [](Glyphs& g) {
             g.body(100, 178, 700, 0);
             const auto x = g.add("x", 190, 700, 10, "CMMI10", 0);
             const auto two = g.add("2", 196, 704, 7, "CMMI7", 0);
             g.add(",", 200, 700, 7, "Times", 1);
             g.add("(", 187, 700, 10, "Times", 1);
             g.add("\u0302", 191, 705, 10, "CMSY10", 1);
             return Groups{{x, two}};
         }},
        {"the same three on the group's page join it",
         [](Glyphs& g) {
             g.body(100, 178, 700, 0);
             const auto x = g.add("x", 190, 700, 10, "CMMI10", 0);
             const auto two = g.add("2", 196, 704, 7, "CMMI7", 0);
             const auto comma = g.add(",", 200, 700, 7, "Times", 0);
             const auto open = g.add("(", 187, 700, 10, "Times", 0);
             const auto hat = g.add("\u0302", 191, 705, 10, "CMSY10", 0);
             return Groups{{x, two, comma, open, hat}};
         }},
        {"the same glyphs on one page do",
         [](Glyphs& g) {
             const auto a = g.add("a", 200, 700, 10, "CMMI10", 1);
             const auto b = g.add("b", 207, 700, 10, "CMMI10", 1);
             return Groups{{a, b}};
         }},
    });
}

// The limits over and under a big operator stand farther from the group's
// baseline than a stray script may, but stay with their operator; a small
// glyph as high over a text-font glyph stays out.
TEST(GlyphRuns, LimitsOfABigOperator) {
    run_cases({
        {"a sum with its upper and lower limits",
         [](Glyphs& g) {
             g.body(100, 130, 700, 0);
             const auto sum = g.add("\u2211", 140, 707, 10, "CMEX10");
             const auto n = g.add("n", 143, 711, 7, "CMMI7");
             const auto i = g.add("i", 141, 692, 7, "CMMI7");
             const auto eq = g.add("=", 144, 692, 7, "CMR7");
             const auto one = g.add("1", 148, 692, 7, "CMR7");
             g.body(160, 190, 700, 0);
             return Groups{{sum, i, eq, one, n}};  // the limit joins last, as strays do
         }},
        {"no operator: the high glyph stays out",
         [](Glyphs& g) {
             g.body(100, 130, 700, 0);
             const auto x = g.add("x", 140, 700, 10, "CMMI10");
             const auto two = g.add("2", 146, 704, 7, "CMMI7");
             g.add("n", 143, 711, 7, "CMMI7");
             g.body(160, 190, 700, 0);
             return Groups{{x, two}};
         }},
    });
}

// A raised number with its sign, set tight after a number, a unit or a
// variable, is that term's exponent: sent as text, the translation gives the
// digits back on the baseline, or without their sign. A raised number
// without a sign after a word or a number stays a note of the text.
TEST(GlyphRuns, SignedExponentsGoWithTheirTerm) {
    run_cases({
        {"a number's exponent, its minus from a symbol font",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             const auto one = g.add("1", 190, 700, 10);
             const auto zero = g.add("0", 195, 700, 10);
             const auto minus = g.add("\u2212", 200, 704, 7, "CMSY7");
             const auto five = g.add("5", 203.5f, 704, 7);
             float x = 210;
             g.word("eV", x, 700);
             return Groups{{one, zero, minus, five}};
         }},
        {"a unit's exponent all in the text font",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             float x = 190;
             g.word("5", x, 700);
             g.word("mV", x, 700);
             const Ids mm = g.word("mm", x, 700, "Times", 0);
             const auto minus = g.add("\u2212", x, 704, 7);
             const auto one = g.add("1", x + 3.5f, 704, 7);
             g.body(x + 10, x + 40, 700);
             return Groups{{mm[0], mm[1], minus, one}};
         }},
        {"a two-digit exponent after a number of the text with a plus",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             const auto one = g.add("1", 190, 700, 10);
             const auto zero = g.add("0", 195, 700, 10);
             const auto plus = g.add("+", 200, 704, 7);
             const auto two = g.add("1", 203.5f, 704, 7);
             const auto six = g.add("2", 207, 704, 7);
             g.body(215, 250, 700);
             return Groups{{one, zero, plus, two, six}};
         }},
        {"a raised number without a sign after a number stays a note",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             float x = 190;
             g.word("1998", x, 700, "Times", 0);
             g.add("1", x, 704, 7);
             g.add("2", x + 3.5f, 704, 7);
             g.body(x + 10, x + 40, 700);
             return Groups{};
         }},
        {"a raised signed number a word space after the word stays text",
         [](Glyphs& g) {
             g.body(100, 180, 700);
             float x = 190;
             g.word("mm", x, 700, "Times", 3);
             g.add("\u2212", x, 704, 7);
             g.add("1", x + 3.5f, 704, 7);
             g.body(x + 10, x + 40, 700);
             return Groups{};
         }},
    });
}

TEST(GlyphRuns, SameInputSameGroups) {
    Glyphs g;
    g.body(100, 180, 700);
    g.body(270, 300, 700);
    g.add("x", 190, 700, 10, "CMMI10");
    g.add("2", 196, 704, 7, "CMMI7");
    g.add("i", 196, 697, 7, "CMMI7");
    g.add("a", 250, 700, 10, "CMMI10");
    g.add("b", 256, 700, 10, "CMMI10");
    const Groups first = g.analyze();
    // x with its stacked scripts, and the run a b.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(g.analyze(), first);
    EXPECT_EQ(g.analyze(std::numeric_limits<float>::quiet_NaN()), g.analyze(1.0f));
    EXPECT_TRUE(analyze_segment_glyph_runs({}, 10).empty());
}

TEST(GlyphRuns, NoteMarkerLikeText) {
    const std::vector<std::pair<const char*, bool>> rows = {
        {"1", true}, {"12", true}, {"123", false}, {"*", true}, {"\u2020\u2021", true}, {"\u2212", true},
        {"\u207a", true}, {"a", false}, {"", false}, {" 2 ", true}, {"\u00a7", true}, {"1a", false},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(is_note_marker_like_text(text), expected) << text;
}

}  // namespace
}  // namespace zvk::geometry

namespace zvk::geometry {
namespace {

// Upright Greek capitals come from the text font (CMR10's Θ and Ψ): a lone
// one against a formula is a letter of it, sent as text it would be drawn
// apart from its bars and brackets and its script set on the baseline.
TEST(GlyphRuns, GreekLettersOfATextFont) {
    run_cases({
        {"a capital between the bars of its norm joins them, and both bars make one formula",
         [](Glyphs& g) {
             g.body(40, 130, 700);
             const auto a = g.add("|", 140, 700, 10, "CMSY10", 0, 2);
             const auto b = g.add("|", 143, 700, 10, "CMSY10", 0, 2);
             const auto theta = g.add("\u0398", 146, 700, 10, "Times", 0, 7.5f);
             const auto c = g.add("|", 154, 700, 10, "CMSY10", 0, 2);
             const auto d = g.add("|", 157, 700, 10, "CMSY10", 0, 2);
             return Groups{{a, b, c, d, theta}};
         }},
        {"a capital with its exponent before a bracketed formula",
         [](Glyphs& g) {
             g.body(40, 130, 700);
             const auto psi = g.add("\u03a8", 140, 700, 10, "Times", 0, 7.8f);
             const auto two = g.add("2", 147.8f, 704, 7, "Times", 0, 3.5f);
             const auto open = g.add("(", 152, 700, 10, "Times", 0, 3.5f);
             const auto m = g.add("M", 155.5f, 700, 10, "CMMI10", 0, 8);
             const auto sub = g.add("\u2286", 166, 700, 10, "CMSY10", 0, 8);
             const auto r = g.add("R", 176, 700, 10, "CMSY10", 0, 8);
             return Groups{{m, sub, r, open, psi, two}};
         }},
        {"a capital in brackets after a math letter with an index takes the closing bracket",
         [](Glyphs& g) {
             g.body(40, 130, 700);
             const auto phi = g.add("\u03d5", 140, 700, 10, "CMMI10", 0, 5);
             const auto r = g.add("R", 145, 698, 7, "Times", 0, 3.5f);
             const auto open = g.add("(", 149, 700, 10, "Times", 0, 3.5f);
             const auto theta = g.add("\u0398", 152.5f, 700, 10, "Times", 0, 7.5f);
             const auto close = g.add(")", 160, 700, 10, "Times", 0, 3.5f);
             return Groups{{phi, r, open, theta, close}};
         }},
        {"a capital after a word and away from the formula stays in the sentence",
         [](Glyphs& g) {
             float x = 140;
             g.word("of", x, 700);
             g.add("\u0398", x + 1, 700, 10, "Times", 0, 7.5f);
             const auto v = g.add("x", 200, 700, 10, "CMMI10");
             const auto two = g.add("2", 206, 704, 7, "CMMI7");
             return Groups{{v, two}};
         }},
        {"a Greek letter touching a letter is part of a word",
         [](Glyphs& g) {
             const auto a = g.add("|", 134, 700, 10, "CMSY10", 0, 2);
             const auto b = g.add("|", 137, 700, 10, "CMSY10", 0, 2);
             g.add("\u03bc", 140, 700, 10, "Times", 0, 5);
             g.add("m", 145, 700, 10, "Times", 0, 5);
             return Groups{{a, b}};
         }},
    });
}


// A wide accent of a math extension font starts right of the letter it
// stands over and is the nearest glyph before the letter's index: the
// accent, its letter and the index are one formula. Left to the text, an
// upright letter (CMR10's Delta, given as U+2206 by its glyph name) was sent
// as a word while its accent went into the index's placeholder.
TEST(GlyphRuns, AnAccentedLetterGoesWithItsIndex) {
    run_cases({
        {"an upright Delta under a wide hat, with an index",
         [](Glyphs& g) {
             g.body(40, 130, 700);
             const auto w = g.add("W", 140, 700, 10, "CMMI10", 0, 9.5f);
             const auto comma = g.add(",", 149.2f, 700, 10, "CMMI10", 0, 2.7f);
             const auto delta = g.add("\u2206", 157, 700, 10, "CMR10", 0, 8.3f);
             const auto hat = g.sign(158.4f, 702.5f, 10, "CMEX10");
             const auto gamma = g.add("\u0393", 165.3f, 703.6f, 7, "CMR7", 0, 4.9f);
             g.body(185, 240, 700);
             return Groups{{w, comma}, {delta, hat, gamma}};
         }},
        {"an upright Latin capital under a wide hat, with an index",
         [](Glyphs& g) {
             g.body(40, 130, 700);
             const auto t = g.add("T", 157, 700, 10, "CMR10", 0, 7.2f);
             const auto hat = g.sign(157.9f, 702.5f, 10, "CMEX10");
             const auto k = g.add("k", 164.2f, 698, 7, "CMMI7", 0, 3.9f);
             g.body(180, 240, 700);
             return Groups{{t, hat, k}};
         }},
    });
}
}  // namespace
}  // namespace zvk::geometry
