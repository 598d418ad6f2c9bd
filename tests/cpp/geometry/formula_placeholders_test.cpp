#include "geometry/formula_placeholders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "segment/glyph_fixture.h"

namespace zvk::geometry {
namespace {

using Ids = std::vector<std::uint32_t>;

// A document's glyphs at body size 10, ids by position. Text is set letter
// by letter, 5 wide, with a 3-point space between words unless told.
class Doc {
public:
    std::uint32_t add(const std::string& text, float x, float y, float size = 10, const std::string& font = "Times",
                      std::uint32_t page = 0, float width = -1) {
        const float w = width < 0 ? 0.5f * size : width;
        glyphs_.push_back(test::make_glyph({.text = text, .x0 = x, .x1 = x + w, .size = size, .baseline = y, .font = font},
                                           static_cast<std::uint32_t>(glyphs_.size()), page));
        return glyphs_.back().id;
    }
    // Words from x on baseline y; returns the ids and leaves x after the
    // last word plus a space.
    Ids words(const std::string& text, float& x, float y, std::uint32_t page = 0, float space = 3) {
        Ids ids;
        for (char c : text) {
            if (c == ' ') {
                x += space;
                continue;
            }
            ids.push_back(add(std::string(1, c), x, y, 10, "Times", page));
            x += 5;
        }
        x += space;
        return ids;
    }
    // x with a raised 2, both in math fonts.
    Ids x_squared(float& x, float y, std::uint32_t page = 0) {
        Ids ids{add("x", x, y, 10, "CMMI10", page), add("2", x + 6, y + 4, 7, "CMMI7", page)};
        x += 13;
        return ids;
    }
    // Letters of a math font set as one word, 5 wide each and touching.
    Ids math_word(const std::string& letters, float& x, float y) {
        Ids ids;
        for (char c : letters) {
            ids.push_back(add(std::string(1, c), x, y, 10, "CMMI10"));
            x += 5;
        }
        x += 3;
        return ids;
    }
    // A word of a monospace face, 6 wide a letter, with no space after it.
    Ids code_word(const std::string& letters, float& x, float y) {
        Ids ids;
        for (char c : letters) {
            ids.push_back(add(std::string(1, c), x, y, 10, "Courier", 0, 6));
            x += 6;
        }
        return ids;
    }
    std::vector<const Glyph*> refs(const Ids& ids) const {
        std::vector<const Glyph*> out;
        for (auto id : ids) out.push_back(&glyphs_[id]);
        return out;
    }
    const std::vector<Glyph>& glyphs() const { return glyphs_; }

private:
    std::vector<Glyph> glyphs_;
};

Ids join(std::initializer_list<Ids> parts) {
    Ids out;
    for (const Ids& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(FormulaPlaceholders, WhenASegmentIsRebuilt) {
    struct Case {
        const char* name;
        std::uint32_t page;
        std::string source;  // the segment's text as segmentation left it
        std::function<Ids(Doc&)> build;
        std::string expected;  // "" for unchanged
    };
    const std::vector<Case> cases = {
        {"formula in a short sentence", 0, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("value of", x, 700);
             const Ids f = d.x_squared(x, 700);
             return join({a, f, d.words("is big", x, 700)});
         },
         "value of \u27e60\u27e7 is big"},
        {"11 letters outside the formula", 0, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("value of", x, 700);
             const Ids f = d.x_squared(x, 700);
             return join({a, f, d.words("is bi", x, 700)});
         },
         ""},
        {"no formula", 0, "orig",
         [](Doc& d) {
             float x = 100;
             return d.words("value of x is big", x, 700);
         },
         ""},
        {"a token already", 0, "a \u27e60\u27e7",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("value of", x, 700);
             const Ids f = d.x_squared(x, 700);
             return join({a, f, d.words("is big", x, 700)});
         },
         ""},
        {"a reference label", 0, "  [Abc",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("value of", x, 700);
             const Ids f = d.x_squared(x, 700);
             return join({a, f, d.words("is big", x, 700)});
         },
         ""},
        {"three glyphs", 0, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("v", x, 700);
             return join({a, d.x_squared(x, 700)});
         },
         ""},
        {"prose with a word set in a math font on page index 3", 3, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("the value of", x, 700);
             return join({a, d.math_word("max", x, 700), d.words("and grows fast", x, 700)});
         },
         ""},
        {"the same on page index 4", 4, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("the value of", x, 700);
             return join({a, d.math_word("max", x, 700), d.words("and grows fast", x, 700)});
         },
         "the value of \u27e60\u27e7 and grows fast"},
        // A script, an operator or a variable among the formulas is no text
        // set in a math font, on any page and however few its glyphs.
        {"an exponent on a math letter on page index 3", 3, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("the value of", x, 700);
             const Ids f = d.x_squared(x, 700);
             const Ids b = d.words("and", x, 700);
             const Ids y{d.add("y", x, 700, 10, "CMMI10")};
             x += 8;
             return join({a, f, b, y, d.words("grows fast", x, 700)});
         },
         "the value of \u27e60\u27e7 and \u27e61\u27e7 grows fast"},
        {"an index in a text font under a math letter, two formula glyphs on page index 6", 6, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("the value of", x, 700);
             const Ids f{d.add("x", x, 700, 10, "CMMI10"), d.add("1", x + 5, 698.5f, 7, "CMR7")};
             const Ids g{d.add("y", x + 12, 700, 10, "CMMI10")};
             x += 20;
             return join({a, f, g, d.words("grows fast", x, 700)});
         },
         "the value of \u27e60\u27e7 \u27e61\u27e7 grows fast"},
        {"a relation between math letters on page index 3", 3, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("given a subspace", x, 700);
             const Ids f{d.add("M", x, 700, 10, "CMMI10"), d.add("\u2286", x + 7, 700, 10, "CMSY10"),
                         d.add("R", x + 15, 700, 10, "CMSY10")};
             x += 24;
             return join({a, f, d.words("and its complement", x, 700)});
         },
         "given a subspace \u27e60\u27e7 and its complement"},
        {"a norm with a centred dot and a lowered index on page index 1", 1, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("and", x, 700);
             Ids f;
             for (const char* t : {"|", "|", "|", "\u00b7", "|", "|", "|"}) {
                 f.push_back(d.add(t, x, 700, 10, "CMSY10", 0, 1.5f));
                 x += t[0] == '|' ? 1.5f : 4.0f;
             }
             f.push_back(d.add("F", x, 698.5f, 7, "CMR7", 0, 3.5f));
             x += 7;
             return join({a, f, d.words("is the Frobenius norm", x, 700)});
         },
         "and \u27e60\u27e7 \u27e61\u27e7 is the Frobenius norm"},
        {"a tightly justified line keeps the word before a math letter out of its token", 4, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("using a dimensional context vector", x, 700, 0, 2.3f);
             Ids f{d.add("v", x, 700, 10, "CMMI10")};
             x += 5;
             for (const char* t : {"(", "e", ",", "k", ")"}) {
                 f.push_back(d.add(t, x, 698, 8, t[0] == '(' || t[0] == ')' ? "CMR8" : "CMMI8"));
                 x += 3.5f;
             }
             x += 3;
             return join({a, f, d.words("whose i-th dimension", x, 700, 0, 2.3f)});
         },
         "using a dimensional context vector \u27e60\u27e7 whose i-th dimension"},
        // A line of code with a math comma and a name set in math italic
        // ("target, list(source)"): its words are code, no sentence, and
        // tokens around them would have them translated.
        {"a code line with a math name between monospace words", 4, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.code_word("target", x, 700);
             Ids f{d.add(",", x, 700, 10, "CMMI10", 0, 3)};
             x += 6;
             const Ids name = d.math_word("list", x, 700);
             x -= 3;
             f.push_back(d.add("(", x, 700, 10, "CMR10", 0, 4));
             x += 4;
             const Ids b = d.code_word("source", x, 700);
             const Ids close{d.add(")", x, 700, 10, "CMR10", 0, 4)};
             return join({a, f, name, b, close});
         },
         ""},
        // A display formula's second line, in a text face but for its
        // relation: no English word, so no sentence to cut into tokens.
        {"a display line with a relation of a math font", 0, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids t{d.add("T", x, 700, 10, "Times-Italic")};
             x += 9;
             const Ids eq{d.add("=", x, 700, 10, "Symbol")};
             x += 9;
             Ids rest;
             for (const char* w : {"arg", "max"}) {
                 for (const char* c = w; *c; ++c) {
                     rest.push_back(d.add(std::string(1, *c), x, 700, 10, "Times"));
                     x += 5;
                 }
                 x += 3;
             }
             for (const char c : std::string("P(S|T)P(T)")) {
                 rest.push_back(d.add(std::string(1, c), x, 700, 10, c == '|' ? "Symbol" : "Times-Italic"));
                 x += 5;
             }
             return join({t, eq, rest});
         },
         ""},
        // An arrow between phrases ("injured → wounded") is a formula of
        // its own, as a lone relation of a math font is, whatever its font.
        {"an arrow of a math font between words", 0, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("injured", x, 700);
             const Ids arrow{d.add("\u2192", x, 700, 10, "BBOFBH+Symbol", 0, 10)};
             x += 13;
             return join({a, arrow, d.words("wounded", x, 700)});
         },
         "injured \u27e60\u27e7 wounded"},
        {"an arrow of a Type 3 font between words", 0, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("margin of error", x, 700);
             const Ids arrow{d.add("\u2192", x, 700, 10, "T6", 0, 10)};
             x += 13;
             return join({a, arrow, d.words("error margin", x, 700)});
         },
         "margin of error \u27e60\u27e7 error margin"},
        {"a double arrow of a math font between words", 0, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("smaller steps", x, 700);
             const Ids arrow{d.add("\u21d2", x, 700, 10, "CMSY10", 0, 10)};
             x += 13;
             return join({a, arrow, d.words("slower runs", x, 700)});
         },
         "smaller steps \u27e60\u27e7 slower runs"},
        // The arrow of a vector accent stands over its letter, not between
        // words: it is no formula of its own, to be drawn apart from it.
        {"an arrow over a letter of a text word", 0, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("the vector", x, 700);
             x += 3;
             const Ids arrow{d.add("\u2192", x, 707, 10, "T6", 0, 5)};
             return join({a, arrow, d.words("f of weights", x, 700)});
         },
         ""},
        {"an arrow of a math font over a letter of a text word", 0, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("the vector", x, 700);
             x += 3;
             const Ids arrow{d.add("\u2192", x, 707, 10, "CMSY10", 0, 5)};
             return join({a, arrow, d.words("f of weights", x, 700)});
         },
         ""},
        // Prose around the code still has its formula sent as a token, and
        // the code word is a token of its own.
        {"prose with a monospace word and a formula", 4, "orig",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("the value of", x, 700);
             const Ids f = d.x_squared(x, 700);
             const Ids b = d.words("in", x, 700);
             const Ids c = d.code_word("buf", x, 700);
             x += 3;
             return join({a, f, b, c, d.words("grows fast", x, 700)});
         },
         "the value of \u27e60\u27e7 in \u27e61\u27e7 grows fast"},
    };
    for (const Case& c : cases) {
        Doc d;
        const Ids ids = c.build(d);
        const GlyphIdIndex index(d.glyphs());
        Segment segment{.glyph_ids = ids, .source = c.source, .id = 7, .page_index = c.page};
        const Segment out = insert_formula_placeholders(segment, d.glyphs(), index);
        EXPECT_EQ(out.source, c.expected.empty() ? c.source : c.expected) << c.name;
        EXPECT_EQ(out.glyph_ids, ids) << c.name;
        EXPECT_EQ(out.id, 7u) << c.name;
        EXPECT_EQ(out.page_index, c.page) << c.name;
    }
}

TEST(FormulaPlaceholders, TextFromPieces) {
    struct Case {
        const char* name;
        std::function<std::pair<Ids, FormulaGroups>(Doc&)> build;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"tokens follow the order of the groups, not of the line",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("if", x, 700);
             const Ids f = d.x_squared(x, 700);
             const Ids b = d.words("then", x, 700);
             const Ids g = d.x_squared(x, 700);
             return std::pair{join({a, f, b, g}), FormulaGroups{g, f}};
         },
         "if \u27e61\u27e7 then \u27e60\u27e7"},
        {"a group spread over the text is one token at its left edge",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("ab", x, 700);
             const Ids left{d.add("x", x, 700, 10, "CMMI10")};
             x += 8;
             const Ids b = d.words("cd", x, 700);
             const Ids right{d.add("y", x, 700, 10, "CMMI10")};
             return std::pair{join({a, left, b, right}), FormulaGroups{{left[0], right[0]}}};
         },
         // the token ends where the group does, beyond "cd": no space
         "ab \u27e60\u27e7cd"},
        // The white after a formula is the source's word space, though the
        // group took the space glyph along.
        {"a space glyph at a group's end leaves the word space after it",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("ab", x, 700);
             Ids f = d.x_squared(x, 700);
             x -= 3.5f;
             f.push_back(d.add(" ", x, 700, 10, "Times", 0, 2.6f));
             x += 2.9f;
             return std::pair{join({a, f, d.words("cd", x, 700)}), FormulaGroups{f}};
         },
         "ab \u27e60\u27e7 cd"},
        {"a math bracket outside the groups and blank glyphs add nothing",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("ab", x, 700);
             const Ids br{d.add("(", x, 700, 10, "CMSY10"), d.add(" ", x + 5, 700)};
             x += 10;
             return std::pair{join({a, br, d.words("cd", x, 700)}), FormulaGroups{}};
         },
         "ab cd"},
        // A tightly justified line: each word space 1.5 wide, under the
        // gap that reads as a space, but drawn as a space glyph.
        {"a space glyph parts words however tight the line",
         [](Doc& d) {
             float x = 100;
             Ids ids;
             for (const char* w : {"for", "all", "levels"}) {
                 const Ids word = d.words(w, x, 700, 0, 0);
                 ids.insert(ids.end(), word.begin(), word.end());
                 ids.push_back(d.add(" ", x, 700, 10, "Times", 0, 1.5f));
                 x += 1.5f;
             }
             const Ids f = d.x_squared(x, 700);
             ids.insert(ids.end(), f.begin(), f.end());
             return std::pair{ids, FormulaGroups{f}};
         },
         "for all levels \u27e60\u27e7"},
        // Placement moves every group into a slot of its own: a group the
        // text had no token for would leave the whole paragraph in English.
        {"a group of math brackets alone is a token",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("ab", x, 700);
             const Ids br{d.add("(", x, 700, 10, "CMEX10"), d.add(")", x + 6, 700, 10, "CMEX10")};
             x += 14;
             return std::pair{join({a, br, d.words("cd", x, 700)}), FormulaGroups{br}};
         },
         "ab \u27e60\u27e7 cd"},
        // A number raised over the number or the full stop before it is
        // written in superscript digits, as in a line's own text: run
        // together with its base, 10 with exponent 9 would read 109.
        {"an exponent raised over a number",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("if", x, 700);
             const Ids f = d.x_squared(x, 700);
             const Ids b = d.words("about 10", x, 700);
             const Ids e{d.add("9", x - 3, 704.3f, 7)};
             x += 4;
             return std::pair{join({a, f, b, e, d.words("y", x, 700)}), FormulaGroups{f}};
         },
         "if \u27e60\u27e7 about 10\u2079 y"},
        {"a note number after a full stop, and a list of them",
         [](Doc& d) {
             float x = 100;
             const Ids f = d.x_squared(x, 700);
             const Ids a = d.words("end.", x, 700, 0, 0);
             const Ids n{d.add("1", x, 704, 7), d.add(",", x + 4, 704, 7), d.add("2", x + 6, 704, 7)};
             x += 13;
             return std::pair{join({f, a, n, d.words("On", x, 700)}), FormulaGroups{f}};
         },
         "\u27e60\u27e7 end.\u00b9,\u00b2 On"},
        // After a letter a raised digit clings to its word and stays as it
        // is; so does a digit on the next line down, whatever its size.
        {"a raised digit after a letter, a small digit a line below",
         [](Doc& d) {
             float x = 100;
             const Ids f = d.x_squared(x, 700);
             const Ids a = d.words("word", x, 700, 0, 0);
             const Ids n{d.add("3", x, 704, 7)};
             x += 7;
             const Ids b = d.words("at 10", x, 700);
             float x2 = 100;
             const Ids c{d.add("5", x2, 688, 7)};
             x2 += 6;
             return std::pair{join({f, a, n, b, c, d.words("next", x2, 688)}), FormulaGroups{f}};
         },
         "\u27e60\u27e7 word\u00b3 at 10 5 next"},
        // An accent set as a glyph of its own over its letter (TeX's \^{\i}
        // and \"a) reads as the accented letter, as in a line's text, before
        // or after the letter in the order: kept apart, the name is no word
        // and its dotless i no character of the output font.
        {"an accent over its letter, before and after it",
         [](Doc& d) {
             float x = 100;
             const Ids f = d.x_squared(x, 700);
             Ids name = d.words("Lema", x, 700, 0, 0);
             name.push_back(d.add("\u02C6", x - 0.5f, 700));
             name.push_back(d.add("\u0131", x, 700));
             x += 5;
             const Ids rest = join({d.words("tre", x, 700), d.words("F", x, 700, 0, 0)});
             const Ids a{d.add("a", x, 700)};
             const Ids umlaut{d.add("\u00A8", x + 0.5f, 700)};
             x += 5;
             return std::pair{join({f, name, rest, a, umlaut, d.words("rber", x, 700)}), FormulaGroups{f}};
         },
         "\u27e60\u27e7 Lema\u00EEtre F\u00E4rber"},
        // A tightly set line narrows its word spaces below the usual share
        // of the size, yet they stay well wider than the letters' spacing:
        // words part as they do in a line's own text.
        {"narrow word spaces of a tightly set line",
         [](Doc& d) {
             float x = 100;
             const Ids a = d.words("response to mechanical", x, 700, 0, 1.5f);
             x += 1.5f;  // the formula stands a full space away
             const Ids f = d.x_squared(x, 700);
             return std::pair{join({a, f}), FormulaGroups{f}};
         },
         "response to mechanical \u27e60\u27e7"},
        // Text shown twice at one place for an embossed look: each glyph's
        // first drawing stands right before the one over it, as lines hold
        // them. Read twice, "2013" came back as "22001133".
        {"a line drawn twice over itself",
         [](Doc& d) {
             float x = 100;
             const Ids first = d.words("In 2013 the", x, 700.06f);
             const float formula_x = x;
             x = 100;
             const Ids again = d.words("In 2013 the", x, 700);
             Ids ids;
             for (std::size_t i = 0; i < first.size(); ++i) ids.insert(ids.end(), {first[i], again[i]});
             x = formula_x;
             const Ids f = d.x_squared(x, 700);
             return std::pair{join({ids, f}), FormulaGroups{f}};
         },
         "In 2013 the \u27e60\u27e7"},
        {"lines top down, each left to right",
         [](Doc& d) {
             float x = 100;
             const Ids low = d.words("two", x, 686);
             x = 100;
             const Ids high = d.words("one", x, 700);
             return std::pair{join({low, high}), FormulaGroups{}};
         },
         "one two"},
    };
    for (const Case& c : cases) {
        Doc d;
        const auto [ids, groups] = c.build(d);
        EXPECT_EQ(build_segment_text_with_placeholders(d.refs(ids), groups, 10), c.expected) << c.name;
    }
}

// A paragraph from the foot of column 1 to the head of column 2 and on to
// the next page: its parts keep their order, and lines at one height on two
// pages stay apart.
TEST(FormulaPlaceholders, ParagraphAcrossColumnsAndPagesKeepsItsOrder) {
    Doc d;
    float x = 100;
    const Ids foot = d.words("at the foot", x, 100);
    const Ids f = d.x_squared(x, 100);
    x = 320;
    const Ids head = d.words("head of two", x, 700);
    x = 100;
    const Ids next = d.words("next page", x, 700, 1);
    const Ids ids = join({foot, f, head, next});
    EXPECT_EQ(build_segment_text_with_placeholders(d.refs(ids), FormulaGroups{f}, 10),
              "at the foot \u27e60\u27e7 head of two next page");
}

// A word broken at a line-final hyphen in a paragraph with a formula: the
// rebuilt text joins the lines as a paragraph without formulas joins them,
// so the translator reads "parameters", not "param- eters", and a hyphen of
// the word's own (a compound, a prefix, a number or a path) stays.
TEST(FormulaPlaceholders, LineEndHyphens) {
    struct Case {
        const char* name;
        std::string first;   // the first line's words, after the formula
        std::string second;  // the next line's words
        bool next_column;    // the second line heads the next column
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a broken word", "with its param-", "eters fixed", false, "with its parameters fixed"},
        {"a broken word at the foot of a column", "by the com-", "position rule", true, "by the composition rule"},
        {"a suffix after a prefix", "then the cross-", "ing cost", false, "then the crossing cost"},
        {"a compound already hyphenated", "with state-of-the-", "art results", false,
         "with state-of-the-art results"},
        {"a prefix written with its hyphen", "for the non-", "linear case", false, "for the non-linear case"},
        {"a digit after the hyphen", "in the version-", "2 model", false, "in the version-2 model"},
        {"a path broken after a hyphen", "see example.org/some-", "path there", false,
         "see example.org/some-path there"},
        {"a hyphen after a space", "we take the -", "sign here", false, "we take the - sign here"},
    };
    for (const Case& c : cases) {
        Doc d;
        float x = 100;
        const Ids a = d.words("we set", x, 700);
        const Ids f = d.x_squared(x, 700);
        const Ids b = d.words(c.first, x, 700);
        x = c.next_column ? 320 : 100;
        const Ids e = d.words(c.second, x, c.next_column ? 760 : 688);
        const Ids ids = join({a, f, b, e});
        const GlyphIdIndex index(d.glyphs());
        const Segment segment{.glyph_ids = ids, .source = "orig", .id = 0, .page_index = 0};
        EXPECT_EQ(insert_formula_placeholders(segment, d.glyphs(), index).source,
                  "we set \u27e60\u27e7 " + c.expected)
            << c.name;
    }
}

TEST(FormulaPlaceholders, Spaces) {
    struct Row {
        const char* name;
        bool has_previous;
        std::string previous;
        float previous_right;
        float previous_baseline;
        float left;
        float baseline;
        std::string current;
        bool space;
    };
    const std::vector<Row> rows = {
        {"first piece", false, "a", 0, 700, 10, 700, "b", false},
        {"blank previous", true, " ", 0, 700, 10, 700, "b", false},
        {"blank current", true, "a", 0, 700, 10, 700, "\u3000", false},
        {"ideographs side by side", true, "\u4e2d", 0, 700, 5, 700, "\u6587", false},
        {"ideographs on two lines", true, "\u4e2d", 0, 700, 0, 690, "\u6587", true},
        {"Latin glyph on the next line, touching", true, "a", 100, 700, 0, 690, "b", true},
        {"gap of exactly 0.18 size", true, "a", 0, 700, 0.18f * 10, 700, "b", false},
        {"gap slightly larger", true, "a", 0, 700, 1.9f, 700, "b", true},
        {"gap of 4 sizes", true, "a", 100, 700, 140, 700, "b", false},
        {"gap under 4 sizes", true, "a", 100, 700, 139, 700, "b", true},
        {"NaN baseline and small gap", true, "a", 100, std::numeric_limits<float>::quiet_NaN(), 101, 700, "b", false},
    };
    for (const Row& r : rows) {
        std::string text = "x";
        needs_space_between(text, r.has_previous, r.previous, r.previous_right, r.previous_baseline, r.left,
                            r.baseline, r.current, 10, 6.5f);
        EXPECT_EQ(text, r.space ? "x " : "x") << r.name;
    }
}

TEST(FormulaPlaceholders, ReadsAsText) {
    struct Case {
        const char* name;
        std::function<Ids(Doc&)> build;
        bool expected;
    };
    // n one-letter words (letters not joined), then the formula glyphs.
    const auto letters_and_formula = [](Doc& d, int letters, int formula) {
        Ids ids;
        float x = 100;
        for (int i = 0; i < letters; ++i, x += 8) ids.push_back(d.add("q", x, 700));
        for (int i = 0; i < formula; ++i, x += 8) ids.push_back(d.add("a", x, 700, 10, "CMMI10"));
        return ids;
    };
    // A lowered math glyph beside the first word and then `rest` letters.
    const auto lowered = [](Doc& d, const std::string& first, int rest) {
        float x = 100;
        Ids ids = d.words(first, x, 700);
        ids.push_back(d.add("i", x, 697, 7, "CMMI7"));
        ids.push_back(d.add("x", x + 8, 700, 10, "CMMI10"));
        x += 20;
        ids = join({ids, d.words(std::string(static_cast<std::size_t>(rest), 'q'), x, 700)});
        return ids;
    };
    const std::vector<Case> cases = {
        {"empty", [](Doc&) { return Ids{}; }, false},
        {"16 letters beside 2 formula glyphs", [&](Doc& d) { return letters_and_formula(d, 16, 2); }, true},
        {"15 letters", [&](Doc& d) { return letters_and_formula(d, 15, 2); }, false},
        {"as many formula glyphs as others", [&](Doc& d) { return letters_and_formula(d, 16, 16); }, false},
        {"a subscript and the word 'the': 12 letters", [&](Doc& d) { return lowered(d, "the", 9); }, true},
        {"the same with 11 letters", [&](Doc& d) { return lowered(d, "the", 8); }, false},
        {"12 letters without a function word", [&](Doc& d) { return lowered(d, "qqq", 9); }, false},
        {"8 formula glyphs on one line, 20 letters", [&](Doc& d) { return letters_and_formula(d, 20, 8); }, false},
        {"the same spread over two lines",
         [&](Doc& d) {
             Ids ids = letters_and_formula(d, 20, 8);
             ids.push_back(d.add("q", 100, 688));
             return ids;
         },
         true},
        {"8 formula glyphs beside 40 letters", [&](Doc& d) { return letters_and_formula(d, 40, 8); }, true},
    };
    for (const Case& c : cases) {
        Doc d;
        const Ids ids = c.build(d);
        EXPECT_EQ(formula_run_reads_as_text(d.refs(ids)), c.expected) << c.name;
    }
}

TEST(FormulaPlaceholders, FunctionWordsAndIndex) {
    for (const auto& [word, expected] : std::vector<std::pair<std::string, bool>>{
             {"a", true}, {"with", true}, {"this", true}, {"the", true}, {"that", false}, {"", false}, {"thes", false}}) {
        std::string buffer = word;
        bool found = false;
        is_prose_function_word(buffer, found);
        EXPECT_EQ(found, expected) << word;
        EXPECT_TRUE(buffer.empty());
    }
    Doc d;
    d.add("a", 0, 0);
    d.add("b", 5, 0);
    const GlyphIdIndex index(d.glyphs());
    const Ids ids{1, 9, 0};
    const auto refs = glyph_refs_for_ids(ids, d.glyphs(), index);
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0]->unicode, "b");
    EXPECT_EQ(refs[1]->unicode, "a");
}

}  // namespace
}  // namespace zvk::geometry
