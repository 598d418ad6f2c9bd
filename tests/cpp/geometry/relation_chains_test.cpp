/*
 * Checks how analyze_segment_glyph_runs groups the glyphs of one text line into formula groups,
 * and which sign texts is_linking_relation_text accepts. Each case gets a fresh Line, which
 * already holds a row of prose glyphs above. The case then lays out words, math-font letters,
 * text-font signs, scripts and stacked fraction parts left to right at chosen gaps. It returns the
 * glyph-id groups it expects, and the loop of each TEST compares analyze() with them, streaming
 * the case name into any failure. Guard cases expect single glyphs or no group at all, to pin down
 * what must stay prose.
 */
#include "geometry/relation_chains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/glyph_runs.h"
#include "segment/glyph_fixture.h"

namespace zvk::geometry {
namespace {

using Ids = std::vector<std::uint32_t>;
using Groups = std::vector<Ids>;

// One line at body size 10 on baseline 700, after a line of prose above it
// that gives the page its text baselines. Glyphs are 5 wide; `put` sets the
// next glyph `gap` after the last one's right edge.
class Line {
public:
    // `prose` is the baseline of the prose line above: a display formula
    // stands a few lines below the text.
    explicit Line(float prose = 712) {
        // The prose row is an "e" every 6 units from 40 to 298, which is 44 glyphs. They take ids
        // 0 to 43, so a case's own glyphs number from 44, and no prose id can appear in an
        // expected group because none is ever returned.
        for (float x = 40; x <= 300; x += 6) add("e", x, prose, "Times");
    }
    // The gap is added before the glyph and its 5 width after it, so from x_ = 40 with the default
    // gap 0.5 the glyph spans 40.5 to 45.5 and x_ becomes 45.5. In these cases a gap of 3 stands
    // for a word space and 0.3 for touching letters.
    std::uint32_t put(const std::string& text, const std::string& font = "Times", float gap = 0.5f) {
        x_ += gap;
        const std::uint32_t id = add(text, x_, 700, font);
        x_ += 5;
        return id;
    }
    // A small glyph set under the baseline, an index.
    std::uint32_t index(const std::string& text, const std::string& font = "Times") {
        x_ += 0.2f;
        // Index glyphs are size 7 and 3.5 wide, 2 under the baseline; the 0.2 lead before them
        // keeps them against the glyph they follow.
        glyphs_.push_back(test::make_glyph({.text = text, .x0 = x_, .x1 = x_ + 3.5f, .size = 7, .baseline = 698, .font = font},
                                           static_cast<std::uint32_t>(glyphs_.size()), 0));
        x_ += 3.5f;
        return glyphs_.back().id;
    }
    // A small glyph set over the baseline, an exponent.
    std::uint32_t raised(const std::string& text, const std::string& font = "Times") {
        x_ += 0.2f;
        // Same as index() but 4 over the baseline, on 704.
        glyphs_.push_back(test::make_glyph({.text = text, .x0 = x_, .x1 = x_ + 3.5f, .size = 7, .baseline = 704, .font = font},
                                           static_cast<std::uint32_t>(glyphs_.size()), 0));
        x_ += 3.5f;
        return glyphs_.back().id;
    }
    // A full-size glyph set `rise` over the baseline (under it when
    // negative) at `x`, as a display fraction's numerator and denominator
    // are; the next glyph goes after the furthest one.
    std::uint32_t stacked(const std::string& text, const std::string& font, float x, float rise) {
        const std::uint32_t id = add(text, x, 700 + rise, font);
        // x_ only moves forward. Placing κ at x, ρ at x + 5.2 and then M at x + 2.6 leaves x_ at x
        // + 10.2, after ρ, not after M.
        x_ = std::max(x_, x + 5);
        return id;
    }
    // Lets a caller place stacked glyphs relative to the current cursor.
    float right() const { return x_; }
    // A word of touching text letters, a word space before it.
    Ids word(const std::string& text, float gap = 3.0f) {
        Ids ids;
        // Only the first letter takes `gap`; the rest sit 0.3 apart. From x_ = 40, word("in") puts
        // i at 43 to 48 and n at 48.3 to 53.3.
        for (std::size_t i = 0; i < text.size(); ++i) ids.push_back(put(std::string(1, text[i]), "Times", i == 0 ? gap : 0.3f));
        return ids;
    }
    // Every glyph goes in, prose row included, together with 10, the size of every full-size glyph
    // here. The expected groups list ids ascending and put groups in the left-to-right order of
    // their glyphs, so the result must come back in that order.
    Groups analyze() { return analyze_segment_glyph_runs(test::refs(glyphs_), 10); }

private:
    // The glyph's position in glyphs_ is passed to make_glyph, and the id returned is the one
    // stored on the pushed glyph.
    std::uint32_t add(const std::string& text, float x, float y, const std::string& font) {
        glyphs_.push_back(test::make_glyph({.text = text, .x0 = x, .x1 = x + 5, .size = 10, .baseline = y, .font = font},
                                           static_cast<std::uint32_t>(glyphs_.size()), 0));
        return glyphs_.back().id;
    }
    std::vector<Glyph> glyphs_;
    // The cursor starts at 40, level with the start of the prose row.
    float x_ = 40;
};

// A named case: build lays out glyphs on the Line it is handed and returns the groups it expects
// from it.
struct Case {
    const char* name;
    std::function<Groups(Line&)> build;  // returns the expected groups
};

TEST(RelationChains, TermsLinkedInTheTextFontAreOneFormula) {
    const std::vector<Case> cases = {
        {"a roman capital Greek letter equal to a roman digit",
         [](Line& l) {
             l.word("in");
             // Λ in the text font, with a word space on each side, still joins = and 0, while "in"
             // and "case" stay out.
             const auto lambda = l.put("\u039b", "Times", 3);
             const auto eq = l.put("=", "Times", 3);
             const auto zero = l.put("0", "Times", 3);
             l.word("case");
             return Groups{{lambda, eq, zero}};
         }},
        {"two math letters on either side of a roman sign and number",
         [](Line& l) {
             l.word("setting");
             const auto t = l.put("t", "CMMI10", 3);
             const auto eq = l.put("=", "Times", 3);
             const auto two = l.put("2", "Times", 3);
             // ν touches the 2 (gap 0.2), so 2ν reads as one product and joins the chain from t.
             const auto nu = l.put("\u03bd", "CMMI10", 0.2f);
             l.word("gives");
             return Groups{{t, eq, two, nu}};
         }},
        {"operator names take their bracketed argument",
         [](Line& l) {
             l.word("least");
             const auto one = l.put("1", "Times", 3);
             // The CMSY10 minus, the Times words exp and log, and the bracketed argument all form
             // one group from the 1 to the closing bracket.
             const auto minus = l.put("\u2212", "CMSY10", 2);
             const Ids exp = l.word("exp", 2);
             const auto open = l.put("(", "Times", 0.3f);
             const auto minus2 = l.put("\u2212", "CMSY10", 0.3f);
             const auto three = l.put("3", "Times", 0.3f);
             const Ids log = l.word("log", 1.7f);
             const auto d = l.put("d", "CMMI10", 1.7f);
             const auto close = l.put(")", "Times", 0.3f);
             Ids all = {one, minus, open, minus2, three, d, close};
             all.insert(all.end(), exp.begin(), exp.end());
             all.insert(all.end(), log.begin(), log.end());
             // The word ids were appended after the single glyphs, so sorting restores ascending
             // order.
             std::sort(all.begin(), all.end());
             return Groups{all};
         }},
        {"a colon against an equals sign defines",
         [](Line& l) {
             l.word("quantity");
             const auto kappa = l.put("\u03ba", "CMMI10", 3);
             const auto colon = l.put(":", "Times", 2);
             // The = sits 0.2 after the colon, so := reads as one defining sign between κ and 2.
             const auto eq = l.put("=", "Times", 0.2f);
             const auto two = l.put("2", "Times", 3);
             l.word("which");
             return Groups{{kappa, colon, eq, two}};
         }},
        {"brackets of the sentence stay out of the formula inside them",
         [](Line& l) {
             // Neither bracket's id is kept, so the expected group holds only α = 1 inside them.
             l.put("(", "Times", 3);
             l.word("where", 0.3f);
             const auto alpha = l.put("\u03b1", "CMMI10", 3);
             const auto eq = l.put("=", "Times", 3);
             const auto one = l.put("1", "Times", 3);
             l.put(")", "Times", 0.3f);
             return Groups{{alpha, eq, one}};
         }},
        // Guards: prose, numbers and ranges join nothing.
        {"a range of years", [](Line& l) {
             l.word("in");
             // Digits and a hyphen all 0.3 apart and all in Times give no group.
             for (const char* t : {"1", "9", "9", "0", "-", "2", "0", "0", "0"}) l.put(t, "Times", 0.3f);
             return Groups{};
         }},
        {"and/or", [](Line& l) {
             l.word("and");
             l.put("/", "Times", 0.3f);
             l.word("or", 0.3f);
             return Groups{};
         }},
        {"a sum of digits alone", [](Line& l) {
             l.put("3", "Times", 3);
             l.put("+", "Times", 3);
             l.put("4", "Times", 3);
             l.word("apples");
             return Groups{};
         }},
        {"a digit equal to a word", [](Line& l) {
             l.put("2", "Times", 3);
             l.put("=", "Times", 3);
             l.word("two");
             return Groups{};
         }},
        {"an operator name used as a word", [](Line& l) {
             l.word("the");
             l.word("log");
             l.word("files");
             l.put("=", "Times", 3);
             l.put("3", "Times", 3);
             return Groups{};
         }},
        {"a math letter of a hyphenated word stays alone", [](Line& l) {
             l.word("the");
             const auto x = l.put("x", "CMMI10", 3);
             // The CMMI10 x is a group by itself; the hyphen and "axis" touching it stay out.
             l.put("-", "Times", 0.3f);
             l.word("axis", 0.3f);
             return Groups{{x}};
         }},
        {"a gas mixture of a chemistry paper", [](Line& l) {
             l.word("with");
             l.put("9", "Times", 3);
             l.put("5", "Times", 0.3f);
             l.put("%", "Times", 0.3f);
             l.word("O");
             l.index("2");
             l.put("/", "Times", 0.3f);
             l.put("5", "Times", 0.3f);
             l.put("%", "Times", 0.3f);
             l.word("CO");
             l.index("2");
             return Groups{};
         }},
        {"the start of a range after a relation", [](Line& l) {
             const auto rho = l.put("\u03c1", "CMMI10", 3);
             l.put("=", "Times", 3);
             // The digits, points and en dash of the range touch each other. Neither the = nor any
             // of them joins ρ.
             for (const char* t : {"2", ".", "5", "\u2013", "3", ".", "8"}) l.put(t, "Times", 0.3f);
             l.word("ohm");
             return Groups{{rho}};
         }},
        {"a number written with an exponent letter", [](Line& l) {
             const auto p = l.put("p", "CMMI10", 3);
             l.put("=", "Times", 3);
             for (const char* t : {"2", ".", "2"}) l.put(t, "Times", 0.3f);
             // The "e" touching 2.2, then the minus and 16, spell a number with an exponent
             // letter. Only p and the later < remain, each alone.
             l.word("e", 0.3f);
             l.put("\u2212", "CMSY10", 0.3f);
             l.put("1", "Times", 0.3f);
             l.put("6", "Times", 0.3f);
             const auto lt = l.put("<", "CMMI10", 3);
             for (const char* t : {"0", ".", "0", "1"}) l.put(t, "Times", 0.3f);
             return Groups{{p}, {lt}};
         }},
        {"a number in powers of ten after a relation", [](Line& l) {
             const auto t = l.put("t", "CMMI10", 3);
             l.put("=", "Times", 3);
             for (const char* d : {"4", ".", "9", "8"}) l.put(d, "Times", 0.3f);
             // The × in CMSY10 and 10 with an index 5 after the number do not pull the number or
             // the = into t's group.
             l.put("\u00d7", "CMSY10", 2);
             l.put("1", "Times", 2);
             l.put("0", "Times", 0.3f);
             l.index("5");
             return Groups{{t}};
         }},
        {"a resistance with its unit", [](Line& l) {
             l.put("4", "Times", 3);
             l.put("±", "Times", 3);
             l.put("1", "Times", 3);
             l.word("G");
             // Ω in Times touches the G, so "GΩ" reads as a unit; with 4 ± 1 in Times nothing
             // groups.
             l.put("Ω", "Times", 0.3f);
             return Groups{};
         }},
        {"a differential of a roman capital Greek letter", [](Line& l) {
             l.word("where");
             const Ids d = l.word("d");
             const auto omega = l.put("Ω", "Times", 0.3f);
             const auto eq = l.put("=", "Times", 3);
             // word("d", 3) returns a one-id vector; the case keeps both upright d's by taking
             // element 0.
             const auto d2 = l.word("d", 3);
             const auto theta = l.put("θ", "CMMI10", 0.3f);
             return Groups{{d[0], omega, eq, d2[0], theta}};
         }},
        {"a Greek word-letter of a unit joins no number", [](Line& l) {
             l.put("5", "Times", 3);
             // μ in Times touches m, a unit after a number, so no group forms.
             l.put("\u03bc", "Times", 3);
             l.put("m", "Times", 0.3f);
             l.word("wide");
             return Groups{};
         }},
    };
    for (const Case& c : cases) {
        // A fresh Line per case restarts ids at 44 and the cursor at 40.
        Line line;
        const Groups expected = c.build(line);
        EXPECT_EQ(line.analyze(), expected) << c.name;
    }
}

// The pieces of a formula set in math fonts are groups of their own; the
// text-font glyphs between them (a relation, the upright d of a differential
// with its exponent, a roman variable) are formula material all the same, so
// the whole formula travels as one placeholder. Words keep formulas apart.
TEST(RelationChains, FormulaGroupsLinkedByFormulaMaterialAreOne) {
    // ∫ d³x √h: an integral, the roman d with its exponent, the variable and
    // the integrand, as TeX sets a volume element.
    const auto integral = [](Line& l, Ids& ids, float gap) {
        // Appends, in order, a CMEX10 integral sign, an upright Times d 1.5 after it, a raised 3,
        // and x, √ and h in math fonts. It follows `gap` for the first glyph only.
        ids.push_back(l.put("\u222b", "CMEX10", gap));
        ids.push_back(l.put("d", "Times", 1.5f));
        ids.push_back(l.raised("3"));
        ids.push_back(l.put("x", "CMMI10", 0.2f));
        ids.push_back(l.put("\u221a", "CMSY10", 0.5f));
        ids.push_back(l.put("h", "CMMI10", 0.2f));
    };
    const auto sorted = [](Ids ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const std::vector<Case> cases = {
        {"a volume average: an inverse integral, a relation and a product",
         [&](Line& l) {
             l.word("time");
             // The angle brackets in CMSY10 enclose a math A; the = and parentheses after them are
             // Times.
             Ids ids = {l.put("\u27e8", "CMSY10", 3), l.put("A", "CMMI10", 0.2f), l.put("\u27e9", "CMSY10", 0.2f)};
             ids.push_back(l.put("=", "Times", 3));
             ids.push_back(l.put("(", "Times", 3));
             integral(l, ids, 0.3f);
             ids.push_back(l.put(")", "Times", 0.3f));
             // The raised CMSY7 minus and 1 follow the closing bracket, and the case keeps them in
             // the same single group.
             ids.push_back(l.raised("\u2212", "CMSY7"));
             ids.push_back(l.raised("1"));
             integral(l, ids, 1.5f);
             ids.push_back(l.put("A", "CMMI10", 1.7f));
             l.word("gives");
             return Groups{sorted(ids)};
         }},
        {"an integral over a volume element, no relation in it",
         [&](Line& l) {
             l.word("the");
             Ids ids;
             // No relation sign here, yet the Times d and raised 3 between math-font pieces still
             // join them into one group.
             integral(l, ids, 3);
             l.word("vanishes");
             return Groups{sorted(ids)};
         }},
        {"a roman variable between two relations",
         [&](Line& l) {
             l.word("with");
             // The Times "b" between + and = joins as a variable, so α, +, b, = and β form one
             // group.
             Ids ids = {l.put("\u03b1", "CMMI10", 3), l.put("+", "Times", 3), l.put("b", "Times", 3), l.put("=", "Times", 3),
                        l.put("\u03b2", "CMMI10", 3)};
             l.word("holds");
             return Groups{sorted(ids)};
         }},
        {"a quotient of differentials set in the text font",
         [](Line& l) {
             l.word("with");
             // Both d's are Times and the slash is CMMI10; all five glyphs touch and form one
             // group.
             Ids ids = {l.put("d", "Times", 3), l.put("t", "CMMI10", 0.2f), l.put("/", "CMMI10", 0.2f), l.put("d", "Times", 0.2f),
                        l.put("z", "CMMI10", 0.2f)};
             l.word("computed");
             return Groups{ids};
         }},
        // Guards: words between formulas keep them apart.
        {"two formulas with a word between",
         [](Line& l) {
             // "and" between the two chains keeps them as separate groups, each of a letter, = and
             // a digit.
             const Ids first = {l.put("\u03b1", "CMMI10", 3), l.put("=", "Times", 3), l.put("1", "Times", 3)};
             l.word("and");
             const Ids second = {l.put("\u03b2", "CMMI10", 3), l.put("=", "Times", 3), l.put("2", "Times", 3)};
             return Groups{first, second};
         }},
        {"an article between two formulas",
         [](Line& l) {
             const auto alpha = l.put("\u03b1", "CMMI10", 3);
             l.word("is");
             // The one-letter word "a" still counts as a word and keeps α and β apart.
             l.word("a");
             const auto beta = l.put("\u03b2", "CMMI10", 3);
             return Groups{{alpha}, {beta}};
         }},
        {"a roman d with an exponent before a word",
         [](Line& l) {
             const auto alpha = l.put("\u03b1", "CMMI10", 3);
             l.word("in");
             // An upright d with a raised 3 among prose words does not group, so only α is
             // expected.
             l.word("d");
             l.raised("3");
             l.word("space");
             return Groups{{alpha}};
         }},
    };
    for (const Case& c : cases) {
        Line line;
        const Groups expected = c.build(line);
        EXPECT_EQ(line.analyze(), expected) << c.name;
    }
}

// A formula token stands for whole numbers and whole bracket pairs: a
// number or a pair cut by a token reaches the translator as "⟦5⟧,367.57" or
// "(3⟦1⟧", and the translation moves or drops the part left as text.
TEST(RelationChains, FormulasTakeWholeNumbersAndBracketPairs) {
    // Lays out (text, font) pairs with `gap` before the first glyph and 0.3 before each one after
    // it, so they touch.
    const auto all = [](Line& l, const std::vector<std::pair<const char*, const char*>>& glyphs, float gap) {
        Ids ids;
        for (const auto& [text, font] : glyphs) ids.push_back(l.put(text, font, ids.empty() ? gap : 0.3f));
        return ids;
    };
    const std::vector<Case> cases = {
        {"a number with thousands and decimals after a relation",
         [&](Line& l) {
             l.word("with");
             Ids ids = {l.put("x", "CMMI10", 3)};
             ids.push_back(l.index("B", "CMMI7"));
             ids.push_back(l.put("=", "Times", 3));
             // The whole of 73,367.57, comma and point included, joins x_B = as one group.
             const Ids number = all(l, {{"7", "Times"}, {"3", "Times"}, {",", "Times"}, {"3", "Times"}, {"6", "Times"},
                                        {"7", "Times"}, {".", "Times"}, {"5", "Times"}, {"7", "Times"}}, 3);
             ids.insert(ids.end(), number.begin(), number.end());
             l.word("at");
             return Groups{ids};
         }},
        {"a bracketed letter with a raised number before it",
         [&](Line& l) {
             l.word("the");
             Ids ids = {l.put("(", "Times", 3)};
             // The raised 3 between the open bracket and R belongs to the bracketed term, so both
             // brackets join.
             ids.push_back(l.raised("3"));
             ids.push_back(l.put("R", "CMMI10", 0.3f));
             ids.push_back(l.put(")", "Times", 0.3f));
             l.word("state");
             return Groups{ids};
         }},
        {"a conditional probability with a text bar",
         [&](Line& l) {
             l.word("the");
             // The Times bar, 2 from s and t on either side, joins P(s|t) as one group.
             Ids ids = {l.put("P", "CMMI10", 3), l.put("(", "Times", 0.3f), l.put("s", "CMMI10", 0.3f), l.put("|", "Times", 2),
                        l.put("t", "CMMI10", 2), l.put(")", "Times", 0.3f)};
             l.word("is");
             return Groups{ids};
         }},
        // Guards: a sentence's number and a bracket of prose stay the sentence's.
        {"a number in prose after a formula",
         [](Line& l) {
             const Ids formula = {l.put("\u03b1", "CMMI10", 3), l.put("=", "Times", 3), l.put("2", "Times", 3)};
             l.word("for");
             // 1,000 after the word "for" stays prose; only α = 2 groups.
             for (const char* t : {"1", ",", "0", "0", "0"}) l.put(t, "Times", 0.3f);
             l.word("items");
             return Groups{formula};
         }},
        {"a bracketed remark that starts with a formula",
         [](Line& l) {
             // The bracket encloses words as well, so neither bracket joins α.
             l.put("(", "Times", 3);
             const auto alpha = l.put("\u03b1", "CMMI10", 0.3f);
             l.word("is");
             l.word("small");
             l.put(")", "Times", 0.3f);
             return Groups{{alpha}};
         }},
    };
    for (const Case& c : cases) {
        Line line;
        Groups expected = c.build(line);
        // Sorting each expected group frees a case to list ids in any order, while the comparison
        // needs them ascending.
        for (Ids& group : expected) std::sort(group.begin(), group.end());
        EXPECT_EQ(line.analyze(), expected) << c.name;
    }
}

// A function's name (exp, log) is set upright in the text's face and a
// display fraction stands off the baseline, apart from the relation before
// it; each left the formula around it cut, "[exp⟦0⟧]" or "⟦0⟧ = ⟦1⟧" going
// to the translator with the bracket or the relation as text.
TEST(RelationChains, OperatorNamesAndDisplayFractionsStayInTheirFormula) {
    const auto sorted = [](Ids ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // R = M / κρ: the numerator and denominator 0.68 of the size off the
    // line, 1.1 sizes of white after the relation (a tall bracket without
    // text stood there).
    const auto fraction = [](Line& l, Ids& ids, float gap) {
        // The fraction starts `gap` past the cursor. κ and ρ sit on 693.2 and M on 706.8, 6.8
        // being 0.68 of size 10, with M at x + 2.6, centred over the pair.
        const float x = l.right() + gap;
        ids.push_back(l.stacked("κ", "CMMI10", x, -6.8f));
        ids.push_back(l.stacked("ρ", "CMMI10", x + 5.2f, -6.8f));
        ids.push_back(l.stacked("M", "CMMI10", x + 2.6f, 6.8f));
    };
    const std::vector<Case> cases = {
        {"a bracket opening a function's name and its argument",
         [&](Line& l) {
             l.word("for");
             Ids ids = {l.put("[", "Times", 3)};
             const Ids exp = l.word("exp", 0);
             ids.insert(ids.end(), exp.begin(), exp.end());
             ids.push_back(l.put("(", "Times", 1.8f));
             ids.push_back(l.put("1", "Times", 0.3f));
             ids.push_back(l.put("0", "Times", 0.3f));
             // The raised CMSY7 minus and 3 give 10 its exponent inside the argument.
             ids.push_back(l.raised("−", "CMSY7"));
             ids.push_back(l.raised("3"));
             ids.push_back(l.put("r", "CMMI10", 0.3f));
             ids.push_back(l.put(")", "Times", 0.3f));
             // With gap 0 the ] touches the ), and both brackets join the group.
             ids.push_back(l.put("]", "Times", 0));
             l.word("is");
             return Groups{sorted(ids)};
         }},
        {"a relation before a display fraction",
         [&](Line& l) {
             Ids ids = {l.put("R", "CMMI10", 3), l.put("=", "Times", 3)};
             fraction(l, ids, 11);
             return Groups{sorted(ids)};
         }},
        {"a display fraction before a relation",
         [&](Line& l) {
             Ids ids;
             fraction(l, ids, 3);
             ids.push_back(l.put("=", "Times", 11));
             ids.push_back(l.put("R", "CMMI10", 3));
             return Groups{sorted(ids)};
         }},
        // exp[−(ℓr − c)/d]: the tall bracket has no text, so only white
        // stands between the name and the sign that opens its argument.
        {"an operator name before a bracketed display fraction",
         [&](Line& l) {
             l.word("for");
             Ids ids = {l.put("γ", "CMMI10", 3)};
             const Ids exp = l.word("exp", 2);
             ids.insert(ids.end(), exp.begin(), exp.end());
             // The minus stands 9 after exp and the fraction 11 after the minus; the name, sign
             // and fraction still form one group.
             ids.push_back(l.put("−", "CMSY10", 9));
             fraction(l, ids, 11);
             return Groups{sorted(ids)};
         }},
        {"an operator name right before a display fraction",
         [&](Line& l) {
             l.word("for");
             Ids ids = l.word("exp");
             // The fraction 9 after exp pulls the name into its group with no sign between them.
             fraction(l, ids, 9);
             return Groups{sorted(ids)};
         }},
        // Guards: prose names and relations, and scripts, stay as they were.
        {"a name in prose far before a display fraction",
         [&](Line& l) {
             l.word("the");
             l.word("exp");
             // A minus 25 after a prose exp is too far: only the three fraction glyphs group.
             l.put("−", "CMSY10", 25);
             Ids ids;
             fraction(l, ids, 11);
             return Groups{sorted(ids)};
         }},
        {"a name in prose before a word and a display fraction",
         [&](Line& l) {
             l.word("exp");
             l.word("is");
             Ids ids;
             fraction(l, ids, 9);
             return Groups{sorted(ids)};
         }},
        {"a name in prose before a bracket of the text",
         [&](Line& l) {
             l.word("the");
             l.word("exp");
             // The bracket 5 after exp opens a remark of words, so nothing groups.
             l.put("(", "Times", 5);
             l.word("see", 0.3f);
             l.word("below");
             l.put(")", "Times", 0.3f);
             return Groups{};
         }},
        {"a bracketed remark naming the log",
         [](Line& l) {
             l.put("(", "Times", 3);
             l.word("log", 0.3f);
             l.word("of");
             l.word("the");
             l.word("run");
             l.put(")", "Times", 0.3f);
             return Groups{};
         }},
        {"a bracketed name closed at once",
         [](Line& l) {
             l.word("the");
             l.put("(", "Times", 3);
             l.word("exp", 0.3f);
             l.put(")", "Times", 0.3f);
             l.word("files");
             return Groups{};
         }},
        {"an equals sign far from prose words",
         [](Line& l) {
             l.word("cost");
             // An = with 11 on each side, between two words, forms no group.
             l.put("=", "Times", 11);
             l.word("price", 11);
             return Groups{};
         }},
        // 1.5 sizes: wider than a justified relation space, within a
        // display fraction's reach.
        {"a relation far from a letter with an index and an exponent",
         [&](Line& l) {
             const Ids x = {l.put("x", "CMMI10", 3), l.index("i", "CMMI7"), l.raised("2")};
             // Gaps of 15 on both sides of the = leave x with its scripts, and y, as two groups,
             // with the = in neither.
             l.put("=", "Times", 15);
             const auto y = l.put("y", "CMMI10", 15);
             return Groups{sorted(x), {y}};
         }},
    };
    for (const Case& c : cases) {
        // Prose at 730 sits 23.2 above the numerators at 706.8, instead of 5.2 at the default 712.
        Line line(730);
        Groups expected = c.build(line);
        for (Ids& group : expected) std::sort(group.begin(), group.end());
        EXPECT_EQ(line.analyze(), expected) << c.name;
    }
}

// A number that closes a relation whose left side is a formula is that
// formula's last term: left as text between placeholders ("⟦0⟧ ⟦1⟧ 0") it is
// redrawn upright in the translation's font, apart from its relation. A
// justified line stretches the spaces around a relation to about an em.
TEST(RelationChains, NumbersClosingARelationJoinItsFormula) {
    const auto sorted = [](Ids ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const std::vector<Case> cases = {
        {"a constant with an index greater than zero across justified spaces",
         [&](Line& l) {
             l.word("constant");
             // Gaps of 10.5 and 10 around > stand for stretched justified spaces, yet the 0 still
             // joins c₀ >. The 7.5 before "such" keeps the word out.
             Ids ids = {l.put("c", "CMMI10", 3), l.index("0", "CMR7"), l.put(">", "CMMI10", 10.5f), l.put("0", "Times", 10)};
             l.word("such", 7.5f);
             return Groups{sorted(ids)};
         }},
        {"a math-font relation and a whole number",
         [&](Line& l) {
             l.word("with");
             // The ≤ is CMSY10 while 10 is Times; the whole number joins.
             Ids ids = {l.put("n", "CMMI10", 3), l.put("\u2264", "CMSY10", 2.8f), l.put("1", "Times", 2.8f), l.put("0", "Times", 0.3f)};
             l.word("items");
             return Groups{sorted(ids)};
         }},
        {"a bracketed term less than a decimal",
         [&](Line& l) {
             l.word("when");
             Ids ids = {l.put("f", "CMMI10", 3), l.put("(", "Times", 0.3f), l.put("x", "CMMI10", 0.3f), l.put(")", "Times", 0.3f),
                        l.put("<", "CMMI10", 2.8f)};
             // Five glyphs precede the first digit, so only the 0 after < takes the 2.8 gap and
             // the rest touch.
             for (const char* t : {"0", ".", "0", "5"}) ids.push_back(l.put(t, "Times", ids.size() == 5 ? 2.8f : 0.3f));
             l.word("holds");
             return Groups{sorted(ids)};
         }},
        {"a roman relation between math letters across justified spaces",
         [&](Line& l) {
             l.word("where");
             Ids ids = {l.put("x", "CMMI10", 3), l.put("=", "Times", 10), l.put("y", "CMMI10", 10)};
             l.word("holds", 7.5f);
             return Groups{sorted(ids)};
         }},
        // Guards: a relation after words, a number beyond a justified space,
        // and a number of the prose stay as they were.
        {"a number after a relation that follows a word",
         [](Line& l) {
             l.word("values");
             const auto gt = l.put(">", "CMMI10", 3);
             // The > follows a word, not a formula, so the 5 stays out and > stands alone.
             l.put("5", "Times", 3);
             l.word("remain");
             return Groups{{gt}};
         }},
        {"a number far beyond its relation",
         [&](Line& l) {
             l.word("constant");
             const Ids c = {l.put("c", "CMMI10", 3), l.index("0", "CMR7")};
             const auto gt = l.put(">", "CMMI10", 3);
             // A 0 placed 20 past the > stays out; c₀ and > remain separate groups.
             l.put("0", "Times", 20);
             l.word("such");
             return Groups{sorted(c), {gt}};
         }},
        {"a relation far from the formula before it",
         [&](Line& l) {
             const Ids c = {l.put("c", "CMMI10", 3), l.index("0", "CMR7")};
             // A > 20 after c₀ is too far to join it, and the 0 after it joins neither.
             const auto gt = l.put(">", "CMMI10", 20);
             l.put("0", "Times", 3);
             return Groups{sorted(c), {gt}};
         }},
        {"a number of the prose after a formula and a word",
         [](Line& l) {
             const Ids formula = {l.put("n", "CMMI10", 3), l.put(">", "CMMI10", 3), l.put("1", "Times", 3)};
             l.word("in");
             // The 5 after "in" belongs to the prose; only n > 1 groups.
             l.put("5", "Times", 3);
             l.word("runs");
             return Groups{formula};
         }},
    };
    for (const Case& c : cases) {
        Line line;
        const Groups expected = c.build(line);
        EXPECT_EQ(line.analyze(), expected) << c.name;
    }
}

TEST(RelationChains, LinkingRelations) {
    // The padded " = " is accepted as well as single signs.
    for (const char* t : {"=", "<", "\u2264", "+", "\u2212", "/", "\u00d7", " = "}) EXPECT_TRUE(is_linking_relation_text(t)) << t;
    // Hyphen, en dash, colon, comma, a letter and a doubled = are rejected.
    for (const char* t : {"-", "\u2013", ":", ",", "a", "=="}) EXPECT_FALSE(is_linking_relation_text(t)) << t;
}

}  // namespace
}  // namespace zvk::geometry
