// Math fonts by their use: a nameless font whose letters stand alone is a
// math italic; a nameless font that sets words, and a named font, are not.
#include "segment/math_usage_fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glyph_fixture.h"
#include "segment/math_glyphs.h"

namespace zvk {
namespace {

constexpr float kSize = 10.0f;
constexpr float kLetter = 5.0f;
// A word space of TeX: a third of the size.
constexpr float kSpace = 3.3f;

// Glyphs drawn one after the other as a dvips page draws them: each word's
// letters touching, words a space apart, every glyph in `font` (its resource
// name `resource`: a font with no name of its own reads as its resource).
struct Sheet {
    std::vector<Glyph> glyphs;
    float x = 72.0f;
    float y = 700.0f;

    void word(const std::string& text, const std::string& font, const std::string& resource) {
        for (char c : text) {
            Glyph g = test::make_glyph({.text = std::string(1, c), .x0 = x, .x1 = x + kLetter, .size = kSize,
                                        .baseline = y, .font = font},
                                       static_cast<std::uint32_t>(glyphs.size()));
            g.font_resource = resource;
            g.advance = {kLetter, 0};
            glyphs.push_back(g);
            x += kLetter;
        }
        x += kSpace;
    }
    void line() {
        x = 72.0f;
        y -= 12.0f;
    }
};

struct UseCase {
    const char* name;
    // Words of the math font between words of the body font, line by line.
    std::vector<std::vector<std::string>> math_words;
    const char* math_font;      // the name the reader gives the font
    const char* math_resource;  // its resource name
    bool expected;
};

TEST(MathUsageFonts, Table) {
    const UseCase cases[] = {
        // dvips: the math italic has no name; its variables stand alone
        // ("n", "r", "N - n") among the body's words.
        {"nameless math italic of variables", {{"n", "r", "N"}, {"R", "r", "n"}, {"w", "k", "s"}}, "F7", "F7", true},
        // Products such as "nq" join two letters; most still stand alone.
        {"nameless math italic with products",
         {{"nq", "k", "s"}, {"dN", "r", "n"}, {"w", "b", "R"}, {"x", "y", "z"}}, "F7", "F7", true},
        // The body's italic for emphasis sets words: prose, translated.
        {"nameless text italic of words", {{"very", "often", "a"}, {"some", "words", "here"}, {"and", "then", "more"}},
         "F7", "F7", false},
        // A named font is judged by its name alone.
        {"named font of lone letters", {{"n", "r", "N"}, {"R", "r", "n"}, {"w", "k", "s"}}, "Times-Italic", "F7", false},
        // An initial or two: too few letters to tell.
        {"nameless font of few letters", {{"n", "r"}, {"R"}, {"k"}}, "F7", "F7", false},
    };
    for (const UseCase& c : cases) {
        Sheet sheet;
        for (const auto& words : c.math_words) {
            sheet.word("where", "F1", "F1");
            for (const std::string& w : words) {
                sheet.word(w, c.math_font, c.math_resource);
                sheet.word("and", "F1", "F1");
            }
            sheet.line();
        }
        mark_math_usage_fonts(sheet.glyphs);
        for (const Glyph& g : sheet.glyphs) {
            const bool math_font = g.font_resource == c.math_resource;
            EXPECT_EQ(g.math_font, math_font && c.expected) << c.name << ": " << g.unicode << " in " << g.font_name;
            // What segmentation reads: a flagged letter is a math glyph.
            if (math_font && c.expected) {
                EXPECT_TRUE(is_math_glyph(g)) << c.name;
            }
        }
    }
}

// The letters of a word drawn one by one (a producer that places each glyph)
// still touch: they make one run, not lone letters.
TEST(MathUsageFonts, WordsDrawnGlyphByGlyphStayText) {
    Sheet sheet;
    for (int i = 0; i < 6; ++i) {
        sheet.word("the", "F2", "F2");
        sheet.word("a", "F2", "F2");
        sheet.word("house", "F2", "F2");
        sheet.line();
    }
    // A kern pulls one letter back a little: still the same word.
    sheet.glyphs[1].matrix[4] -= 1.0f;
    mark_math_usage_fonts(sheet.glyphs);
    for (const Glyph& g : sheet.glyphs) EXPECT_FALSE(g.math_font) << g.unicode;
}

}  // namespace
}  // namespace zvk
