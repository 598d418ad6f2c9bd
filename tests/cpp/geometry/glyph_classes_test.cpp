/*
 * Tests the glyph classifiers, each through a table of inputs and expected answers.
 * glyph_skip_reason is checked against the order in which its reasons take precedence, and
 * has_formula_skip_reason is checked against it. Most of the rest are text predicates: math font
 * names, footnote markers, quotes, prompt keywords, dot leaders, numerals, bullets and the joining
 * of text pieces. Others look at glyph lists: Franklin text, bold runs, non-blank items, ASCII
 * letters and numbered section headings. Glyphs come from the shared fixture through glyph_in,
 * which varies only the font and the text.
 */
#include "base/keep_reasons.h"
#include "geometry/glyph_classes.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "segment/glyph_fixture.h"

namespace zvk::geometry {
namespace {

using test::kNaN;
using test::make_glyph;

// A glyph at size 10 on baseline 500, 6 wide from x 100, so only the font and the text decide the
// result.
Glyph glyph_in(const std::string& font, const std::string& text) {
    return make_glyph({.text = text, .x0 = 100, .x1 = 106, .size = 10, .baseline = 500, .font = font});
}

// Replaces the four linear entries of the text matrix and keeps entries 4 and 5, the translation.
Glyph with_matrix(Glyph g, float a, float b, float c, float d) {
    g.matrix = {a, b, c, d, g.matrix[4], g.matrix[5]};
    return g;
}

// Each row names a rule that takes precedence over a later one, such as unmapped before formula or
// clipped before annotation.
TEST(GlyphSkipReason, FirstMatchingRowWins) {
    struct Case {
        const char* name;
        std::function<Glyph()> glyph;
        std::optional<std::string_view> reason;
    };
    // Turning is judged from the matrix. Diagonal entries of 2 against 10 count as vertical, since
    // 2 ≤ 0.25 × 10, while 3 do not. A NaN diagonal never counts, and neither does the quarter
    // turn of scale 1.
    const std::vector<Case> cases = {
        {"ordinary text", [] { return glyph_in("Times-Roman", "a"); }, std::nullopt},
        {"one space is text", [] { return glyph_in("Times-Roman", " "); }, std::nullopt},
        {"empty text", [] { return glyph_in("Times-Roman", ""); }, keep_word(KeepReason::Unmapped)},
        {"unmapped before formula",
         [] {
             // CMMI10 is a math font, but the unmapped flag still decides the reason.
             Glyph g = glyph_in("CMMI10", "x");
             g.unmapped = true;
             return g;
         },
         keep_word(KeepReason::Unmapped)},
        {"footnote star in a math font", [] { return glyph_in("CMSY10", "\u2217"); }, std::nullopt},
        {"footnote star turned",
         [] { return with_matrix(glyph_in("CMSY10", "\u2217"), 0, 12, -12, 0); }, keep_word(KeepReason::Vertical)},
        {"sum turned and clipped is formula",
         [] {
             // A turned sum that is also clipped gives Formula rather than Vertical or Clipped.
             Glyph g = with_matrix(glyph_in("CMSY10", "\u2211"), 0, 12, -12, 0);
             g.clipped = true;
             return g;
         },
         keep_word(KeepReason::Formula)},
        {"quarter turn at size 1", [] { return with_matrix(glyph_in("Times", "a"), 0, 1, -1, 0); }, std::nullopt},
        {"2 <= 0.25 x 10", [] { return with_matrix(glyph_in("Times", "a"), 2, 10, -10, 2); },
         keep_word(KeepReason::Vertical)},
        {"3 > 0.25 x 10", [] { return with_matrix(glyph_in("Times", "a"), 3, 10, -10, 3); }, std::nullopt},
        {"NaN matrix never turned",
         [] { return with_matrix(glyph_in("Times", "a"), kNaN, 10, -10, kNaN); }, std::nullopt},
        {"vertical flag",
         [] {
             // The vertical flag alone gives Vertical, even with an upright matrix.
             Glyph g = glyph_in("Times", "a");
             g.vertical = true;
             return g;
         },
         keep_word(KeepReason::Vertical)},
        {"clip uncertain is no clip",
         [] {
             Glyph g = glyph_in("Times", "a");
             // An uncertain clip cancels the clip, so no reason remains.
             g.clipped = g.clip_uncertain = true;
             return g;
         },
         std::nullopt},
        {"clipped before annotation",
         [] {
             Glyph g = glyph_in("Times", "a");
             g.clipped = true;
             // Clipped takes precedence over the annotation source.
             g.source.kind = GlyphSourceKind::AnnotationAppearance;
             return g;
         },
         keep_word(KeepReason::Clipped)},
        {"annotation",
         [] {
             Glyph g = glyph_in("Times", "a");
             g.source.kind = GlyphSourceKind::AnnotationAppearance;
             return g;
         },
         keep_word(KeepReason::Annotation)},
        {"type3",
         [] {
             // Type 3 character procedures have a reason of their own.
             Glyph g = glyph_in("Times", "a");
             g.source.kind = GlyphSourceKind::Type3CharProc;
             return g;
         },
         keep_word(KeepReason::Type3)},
        {"form xobject is ordinary",
         [] {
             // Only annotation and Type 3 sources give a reason. Text from a form XObject is
             // treated like page text.
             Glyph g = glyph_in("Times", "a");
             g.source.kind = GlyphSourceKind::FormXObject;
             return g;
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        const Glyph g = c.glyph();
        EXPECT_EQ(glyph_skip_reason(g), c.reason) << c.name;
        MathFontNameTest math_font;
        // has_formula_skip_reason must be true exactly for the rows whose reason is Formula, and
        // false for the rest, including those with no reason.
        EXPECT_EQ(has_formula_skip_reason(g, math_font), c.reason == keep_word(KeepReason::Formula)) << c.name;
    }
}

// A subset tag before "+" is ignored, so "ABTXMI+Times-Roman" is judged by "Times-Roman" alone.
// CMR10 is a text face, while CMMI, CMSY and MSBM are math faces.
TEST(GlyphClassifiers, MathFontNames) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"CMMI10", true},           {"ABCDEF+CMSY7", true}, {"Symbol", true},   {"latinmodern-math", true},
        {"CambriaMath", true},      {"MSBM10", true},       {"ArialMT", false}, {"", false},
        {"Times-Roman", false},     {"CMR10", false},
        // The newtx math fonts of Libertine and Times papers; a subset tag
        // that happens to spell a mark names no math font.
        {"FWCOTL+NewTXMI", true},   {"OGYQFN+txmiaX", true}, {"FBEZIX+txsys", true}, {"NewTXBMI", true},
        {"ABTXMI+Times-Roman", false}, {"TXSYAB+LinLibertineT", false}, {"XMATHX+CMR10", false},
    };
    for (const auto& [name, math] : cases) EXPECT_EQ(is_math_font_name(name), math) << name;
}

// A marker is one mark once blanks are trimmed, so a doubled mark, a digit or empty text fails.
TEST(GlyphClassifiers, FootnoteMarkersAndQuotes) {
    const std::vector<std::pair<std::string, bool>> markers = {
        {"*", true}, {" \u2020 ", true}, {"\u00A7", true}, {"\u22C6", true}, {"**", false},
        {"1", false}, {"", false}, {"\u2217\u2217", false},
    };
    for (const auto& [text, marker] : markers) EXPECT_EQ(is_footnote_marker_text(text), marker) << text;

    // Quotes-only text must hold at least one listed quote mark and nothing else but blanks.
    // Guillemets, U+201A and U+201F are not among the listed marks.
    const std::vector<std::pair<std::string, bool>> quotes = {
        {"\u201C\u201D", true},        {"\u300C\u300D", true}, {" '\" ", true},  {"\u00AB \u00BB", false},
        {"", false},                   {"   ", false},         {"\u201A", false}, {"\u201F", false},
        {"\u275B\u275E", true},        {"\"a\"", false},
    };
    for (const auto& [text, only_quotes] : quotes) EXPECT_EQ(is_quotes_only_text(text), only_quotes) << text;
}

// At least one glyph must be in FranklinGothic-Book. Glyphs in other faces may be only digits,
// quotes or blanks, so a letter in Arial fails, and so does text in Demi or Italic alone.
TEST(GlyphClassifiers, PlainFranklinText) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> glyphs;  // font, text
        bool franklin;
    };
    const std::vector<Case> cases = {
        {"book face with digits in Arial",
         {{"FranklinGothic-Book", "W"}, {"FranklinGothic-Book", "o"}, {"Arial", "1"}, {"Arial", "2"}}, true},
        {"a letter in Arial", {{"FranklinGothic-Book", "W"}, {"Arial", "x"}}, false},
        {"demi only", {{"FranklinGothic-Demi", "W"}, {"FranklinGothic-Demi", "o"}}, false},
        {"italic only", {{"FranklinGothic-BookItal", "W"}}, false},
        {"quotes and blanks in other faces do not count",
         {{"Times", "\u201C"}, {"Times", " "}, {"FranklinGothic-Book", "A"}}, true},
        {"no glyph", {}, false},
        {"no Franklin glyph at all", {{"Arial", "1"}}, false},
    };
    for (const Case& c : cases) {
        std::vector<Glyph> glyphs;
        for (const auto& [font, text] : c.glyphs) glyphs.push_back(glyph_in(font, text));
        EXPECT_EQ(is_plain_franklin_text(test::refs(glyphs)), c.franklin) << c.name;
    }
}

// An empty list counts as all bold. Both the "-Bold" suffix and CMBX10 count as bold, and one
// plain glyph breaks the run.
TEST(GlyphClassifiers, BoldAndNonBlankItems) {
    std::vector<Glyph> none;
    EXPECT_TRUE(all_glyphs_bold(test::refs(none)));
    std::vector<Glyph> bold = {glyph_in("Arial-Bold", "a"), glyph_in("CMBX10", "b")};
    EXPECT_TRUE(all_glyphs_bold(test::refs(bold)));
    bold.push_back(glyph_in("Arial", "c"));
    EXPECT_FALSE(all_glyphs_bold(test::refs(bold)));

    std::vector<Glyph> items = {glyph_in("T", "a"), glyph_in("T", " "), glyph_in("T", ""), glyph_in("T", "\u00A0b")};
    items[3].id = 3;
    // Only the space and the empty glyph are dropped: text that begins with a no-break space but
    // holds "b" is kept. The result points at the input glyphs, in input order.
    const auto kept = collect_nonblank_text_items(test::refs(items));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], &items[0]);
    EXPECT_EQ(kept[1], &items[3]);
}

// Matching ignores letter case but needs the exact word: no blanks, colon or plural, and
// "OUTPUTFORMAT" is one word with no space. A prefix may be the whole keyword.
TEST(GlyphClassifiers, PromptSectionKeywords) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Input", true},          {"INPUT", true},          {"outputformat", true}, {"Instruction", true},
        {" INPUT", false},        {"INPUTS", false},        {"OUTPUT FORMAT", false},
        {"OUTPUTFORMAT:", false}, {"", false},              {"Persona", true},
    };
    for (const auto& [text, keyword] : cases) EXPECT_EQ(is_prompt_section_keyword(text), keyword) << text;
    EXPECT_TRUE(is_prompt_section_keyword_prefix("OUTP"));
    EXPECT_TRUE(is_prompt_section_keyword_prefix("OUTPUTFORMAT"));
    EXPECT_FALSE(is_prompt_section_keyword_prefix("INPUTS"));
}

// Keeps ASCII letters in glyph order and drops the accented É and the digit.
TEST(GlyphClassifiers, AsciiLettersOfGlyphs) {
    std::vector<Glyph> glyphs = {glyph_in("T", "\u00C9"), glyph_in("T", "x"), glyph_in("T", "1"), glyph_in("T", "Y")};
    EXPECT_EQ(collect_ascii_letters(test::refs(glyphs)), "xY");
}

// Every character, once blanks are trimmed, must be a listed dot mark. Inner spaces, digits, the
// two-dot leader and a cut-off UTF-8 sequence fail.
TEST(GlyphClassifiers, DotLeaderText) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {".....", true},
        {"\u2026", true},
        {"\u00B7\u2022", true},
        {" \u2024\u2027\u22C5. ", true},
        {". . .", false},        // dots apart are no leader
        {"\u2025", false},       // two-dot leader is not among the marks
        {"\u2023", false},       // triangular bullet
        {"", false},
        {"   ", false},
        {"..5", false},
        {"\xE2\x80", false},    // a cut-off sequence is no dot
    };
    for (const auto& [text, leader] : cases) EXPECT_EQ(is_dot_leader_text(text), leader) << text;
}

// One character, either a decimal digit or one of the Roman numeral letters I, V, X, L, C and M in
// either case. The single-codepoint Roman numeral U+216B and the dotless i do not count.
TEST(GlyphClassifiers, SingleNumeralChar) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"7", true}, {" v ", true}, {"X", true}, {"L", true}, {"c", true}, {"M", true}, {"0", true},
        {"IV", false}, {"12", false}, {"a", false}, {"\u216B", false}, {"", false}, {" ", false},
        {"\u0131", false},  // dotless i: no case mapping beyond ASCII
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(is_single_numeral_char(text), expected) << text;
}

// One trimmed mark from the bullet list, a private-use symbol, or any single letter in a dingbat
// font. A lone hyphen-minus, a doubled mark, empty text or a blank never counts.
TEST(BulletGlyphs, LoneMarksAndDingbatLetters) {
    struct Case {
        const char* font;
        const char* text;
        bool bullet;
    };
    const std::vector<Case> cases = {
        {"Times-Roman", "\u2022", true},
        {"Times-Roman", "\u25AA", true},
        {"Symbol", "\uF0B7", true},  // private use: a symbol-font bullet
        {"Times-Roman", "\u2013", true},
        {"Times-Roman", " \u2022 ", true},
        {"Times-Roman", "-", false},
        {"ZapfDingbats", "-", false},  // a lone hyphen-minus never is
        {"ZapfDingbats", "a", true},
        {"Wingdings-Regular", "l", true},
        {"Wingdings-Regular", "ll", false},
        {"Times-Roman", "a", false},
        {"Times-Roman", "\u2022\u2022", false},
        {"Times-Roman", "", false},
        {"ZapfDingbats", " ", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_bullet_glyph(glyph_in(c.font, c.text)), c.bullet) << c.font << " " << c.text;
}

// Pieces are trimmed and joined with a space, except when the last character of the first and the
// first character of the second are both ideographs. An empty piece leaves just the other.
TEST(TextPieces, JoinedWithASpaceUnlessIdeographsMeet) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"方法", "与结果", "方法与结果"},
        {"方法 ", "  与结果", "方法与结果"},
        {"Methods", "and results", "Methods and results"},
        {"方法", "and", "方法 and"},
        {"Intro:", "结果", "Intro: 结果"},
        {"方法。", "结果", "方法。 结果"},  // a full stop is no ideograph
        {"", "结果", "结果"},
        {"方法", "   ", "方法"},
        {"", "", ""},
    };
    for (const auto& [first, second, joined] : cases) EXPECT_EQ(join_text_pieces(first, second), joined) << first;
}

// A heading needs a number of one or two digits or digits-dot-digits, then a space or tab, then
// words that do not start with a digit, with no closing punctuation. The text may be at most 80
// characters: "2 " plus 78 passes, plus 79 fails. The glyphs must be bold or at least size 12, and
// on one line.
TEST(NumberedSectionHeadings, TextAndGlyphs) {
    struct Case {
        std::string text;
        const char* font;
        float size;
        float second_baseline;  // of the second glyph; the first is at 500
        bool heading;
    };
    const std::vector<Case> cases = {
        {"2 Methods", "Times-Bold", 10, 500, true},
        {"2.1 Methods", "Times-Bold", 10, 500, true},
        {"12 Methods", "Times-Roman", 12, 500, true},  // not bold but large
        {"2 Methods", "Times-Roman", 11, 500, false},  // neither
        {"123 Methods", "Times-Bold", 10, 500, false},
        {"2. Methods", "Times-Bold", 10, 500, false},
        {"2.1.3 Methods", "Times-Bold", 10, 500, false},
        {"2 3 Methods", "Times-Bold", 10, 500, false},
        {"2Methods", "Times-Bold", 10, 500, false},
        {"2", "Times-Bold", 10, 500, false},
        {"2 Methods.", "Times-Bold", 10, 500, false},
        {"2 Methods\u3002", "Times-Bold", 10, 500, false},
        {"2 Methods \u27E60\u27E7", "Times-Bold", 10, 500, false},
        {"2 " + std::string(79, 'x'), "Times-Bold", 10, 500, false},
        {"2 " + std::string(78, 'x'), "Times-Bold", 10, 500, true},
        {"2 Methods", "Times-Bold", 10, 495.5f, true},   // 4.5 apart: one line at size 10
        {"2 Methods", "Times-Bold", 10, 495.4f, false},  // two lines
        {"  2\tMethods  ", "Times-Bold", 10, 500, true},
        {"10 Conclusions", "Times-Bold", 10, 500, true},
        {"12.34\tX", "Times-Bold", 10, 500, true},
        {"4 2D shapes", "Times-Bold", 10, 500, false},  // the words may not start with a digit
        {"5\vX", "Times-Bold", 10, 500, false},        // a vertical tab is no separator here
        {"1.2.3 Intro", "Times-Bold", 10, 500, false},
    };
    for (const Case& c : cases) {
        // The blank third glyph, at size 30 on baseline 300, does not change any answer. The
        // size-11 plain row still fails, so blanks count toward neither the size nor the line.
        std::vector<Glyph> glyphs = {
            make_glyph({.text = "2", .x0 = 100, .x1 = 105, .size = c.size, .baseline = 500, .font = c.font}),
            make_glyph({.text = "Methods", .x0 = 110, .x1 = 140, .size = c.size, .baseline = c.second_baseline,
                        .font = c.font}),
            make_glyph({.text = " ", .x0 = 140, .x1 = 142, .size = 30, .baseline = 300, .font = "Times-Roman"}),
        };
        EXPECT_EQ(is_numbered_section_heading(c.text, test::refs(glyphs)), c.heading) << c.text;
    }
    // With no glyphs there is nothing to measure, so even heading text fails.
    EXPECT_FALSE(is_numbered_section_heading("2 Methods", {}));  // no glyph with text
}

}  // namespace
}  // namespace zvk::geometry
