/*
 * Tests the rules that choose the keep word for a segment's source glyphs when its translation is
 * not placed: whether the glyphs spell a page number, whether that number lies near the page's top
 * or bottom edge, and whether the source is mostly a web address. The last test checks that
 * failed_fit_keep_reason takes these and the font, width and line checks in order, with the first
 * rule that applies naming the word. Glyphs are laid out with the PageGlyphs fixture and handed
 * over as pointers, so the glyph vector must not grow once the pointers are taken.
 */
#include "base/keep_reasons.h"
#include "rewrite/placement/segment_keep_reasons.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "formula_fixture.h"
#include "placement_fixture.h"
#include "rewrite/placement/translation_acceptance.h"

namespace zvk::rewrite {
namespace {

using zvk::test::PageGlyphs;

// The pointers keep the vector's order, so each check sees the glyphs in the order they were
// added.
std::vector<const Glyph*> refs_of(const std::vector<Glyph>& glyphs) {
    std::vector<const Glyph*> out;
    for (const Glyph& g : glyphs) out.push_back(&g);
    return out;
}

TEST(FolioGlyphText, PageNumbersOfDigitsOrRomanLettersWithin48) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;  // one glyph each, 5 wide, 6 apart
        bool folio;
        // A negative value means not given; otherwise only the last glyph moves, to probe the
        // 48-point span limit.
        float last_x = -1;  // the last glyph's x when given
    };
    const std::vector<Case> cases = {
        {"two digits", {"1", "2"}, true},
        {"three digits", {"1", "2", "3"}, true},
        {"four digits", {"1", "2", "3", "4"}, false},
        {"white space around is trimmed", {" ", "7", " "}, true},
        {"roman numeral", {"x", "i", "i"}, true},
        {"upper-case roman numeral", {"I", "V"}, true},
        {"a single roman letter", {"v"}, false},
        {"seven roman letters", {"x", "x", "x", "v", "i", "i", "i"}, false},
        {"letters that are no numeral", {"a", "b"}, false},
        {"a digit and a roman letter", {"1", "i"}, false},
        {"no glyphs", {}, false},
        {"two digits spanning 48", {"1", "2"}, true, 143},
        {"two digits spanning 48.01", {"1", "2"}, false, 143.01f},
    };
    for (const Case& c : cases) {
        PageGlyphs page;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            // Glyphs start at 100 and step 6. With last_x 143 and a width of 5, two digits span
            // 100 to 148, exactly 48, and still count as a page number; 143.01 makes the span
            // 48.01, and they do not.
            const float x = (c.last_x >= 0 && i + 1 == c.texts.size()) ? c.last_x : 100 + 6.0f * i;
            page.add(c.texts[i], x, 400, 10, 5);
        }
        EXPECT_EQ(is_folio_glyph_text(refs_of(page.glyphs)), c.folio) << c.name;
    }
}

// The band is 12% of the page height from either edge. On a 0..792 page it is 95.04, so 780 (12
// below the top) and 40 fall inside it, and 400 does not. On a page from y 500 to 1292, 780 lies
// 512 below the top and 280 above the bottom, outside both bands.
TEST(FolioNearPageEdge, WithinTwelvePercentOfThePageHeight) {
    struct Case {
        const char* name;
        float baseline;
        Box page;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"780 on a 0..792 page (band 95.04)", 780, {0, 0, 612, 792}, true},
        {"mid-page", 400, {0, 0, 612, 792}, false},
        {"near the bottom", 40, {0, 0, 612, 792}, true},
        {"on a page that starts at y 500, 780 is mid-page", 780, {0, 500, 612, 1292}, false},
        {"NaN baseline: the top stays 0, at the bottom edge", std::numeric_limits<float>::quiet_NaN(),
         {0, 0, 612, 792}, true},
    };
    for (const Case& c : cases) {
        PageGlyphs page;
        page.write("12", 300, c.baseline);
        EXPECT_EQ(is_folio_near_page_edge(refs_of(page.glyphs), c.page), c.kept) << c.name;
    }
    // Letters at the same height spell no page number, so nearness to the edge alone does not keep
    // them.
    PageGlyphs words;
    words.write("ab", 300, 780);
    EXPECT_FALSE(is_folio_near_page_edge(refs_of(words.glyphs), Box{0, 0, 612, 792}));
}

// An address counts from 12 bytes, and at most 8 letters may stand outside it: "seeing ab" has 8
// letters and passes, "seeingx ab" has 9 and fails.
TEST(SourceIsMostlyUrl, TwelveBytesAndAtMostEightLettersOutside) {
    struct Case {
        const char* source;
        bool url;
    };
    const std::vector<Case> cases = {
        {"see https://example.org/abcdef", true},  // a 26-byte address, 3 letters outside
        {"see the page at https://example.org/abcdef for all of the other details", false},
        {"see http://a.bc", false},  // 11 bytes
        {"see http://a.bcd", true},  // 12 bytes
        {"seeing ab http://a.bcd", true},    // 8 letters outside
        {"seeingx ab http://a.bcd", false},  // 9
        {"SEE HTTP://A.BCD", true},
        // http:// is looked for first, and this one is short.
        {"https://example.org/abcdef http://b.c", false},
        // The address ends at any White_Space character, U+3000 included.
        {"http://a.b\u3000cdefghijk", false},
        {"no address at all", false},
    };
    for (const Case& c : cases) EXPECT_EQ(source_is_mostly_url(c.source), c.url) << c.source;
}

TEST(FailedFitKeepReason, TheFirstRuleThatAppliesGivesTheWord) {
    // The font covers only 中 and 文, so a placeholder bracket, a dotless ı or a space in the text
    // is a glyph the font lacks.
    const font::SubsetFont font = test::make_font(U"中文");
    struct Case {
        const char* name;
        std::function<void(PageGlyphs&)> glyphs;
        std::string text;
        std::string source;
        std::string_view word;
    };
    // Two digits at baseline 400 on a 792-high page are outside the edge band, so only the
    // mid-page page-number rule can name them.
    const auto two_digits_mid_page = [](PageGlyphs& p) { p.write("12", 300, 400); };
    // Twenty letters from the left margin make one lone wide line. It ends as overflow unless an
    // earlier rule applies.
    const auto wide_line_left = [](PageGlyphs& p) { p.write("abcdefghijklmnopqrst", 72, 400); };
    const std::vector<Case> cases = {
        {"a formula wins over a page number", two_digits_mid_page, "中⟦0⟧文", "⟦0⟧", keep_word(KeepReason::MathBlock)},
        // 20 glyphs drawn: a source that spells fewer than 10 characters
        // outside its placeholders is a formula, one that spells more is a
        // paragraph naming one, which fails as prose does.
        {"9 of 20 characters spelled: a formula", wide_line_left, "中⟦0⟧文", "⟦0⟧ = ⟦1⟧ where abc",
         keep_word(KeepReason::MathBlock)},
        {"10 of 20 characters spelled: prose", wide_line_left, "中⟦0⟧文", "⟦0⟧ = ⟦1⟧ where abcd",
         keep_word(KeepReason::Overflow)},
        {"a paragraph naming a formula, a placeholder the font lacks", wide_line_left, "中⟦0⟧文",
         "we calculated ⟦0⟧ in some models", keep_word(KeepReason::Overflow)},
        {"a paragraph naming a formula, a letter the font lacks", wide_line_left, "中⟦0⟧ı文",
         "we calculated ⟦0⟧ in some models", keep_word(KeepReason::MissingGlyph)},
        {"a text with a placeholder over a source without one", two_digits_mid_page, "中⟦0⟧文", "12",
         keep_word(KeepReason::Folio)},
        {"a space the font lacks", wide_line_left, "中 文", "abc", keep_word(KeepReason::MissingGlyph)},
        {"an empty text lacks nothing", two_digits_mid_page, "", "12", keep_word(KeepReason::Folio)},
        {"a page number mid-page", two_digits_mid_page, "中文", "12", keep_word(KeepReason::Folio)},
        {"44 wide",
         [](PageGlyphs& p) {
             // From x 100 to 139 plus a width of 5, the segment is 44 wide and still kept as
             // tight; 139.01 below makes it 44.01, and the later checks run.
             p.add("a", 100, 400, 10, 5);
             p.add("b", 139, 400, 10, 5);
         },
         "中文", "ab", keep_word(KeepReason::Tight)},
        {"44.01 wide goes on (a lone line at the left: overflow)",
         [](PageGlyphs& p) {
             p.add("a", 100, 400, 10, 5);
             p.add("b", 139.01f, 400, 10, 5);
         },
         "中文", "ab", keep_word(KeepReason::Overflow)},
        {"a web address", wide_line_left, "中文", "see https://example.org/abcdef", keep_word(KeepReason::Url)},
        {"an 11-byte address goes on to the line test", wide_line_left, "中文", "see http://a.bc",
         keep_word(KeepReason::Overflow)},
        {"a short centred title", [](PageGlyphs& p) { p.write("abcdefghi", 282, 600); }, "中文", "abcdefghi",
         keep_word(KeepReason::LineKept)},
        {"the same title on two lines",
         [](PageGlyphs& p) {
             // The same nine letters on a second baseline 12 lower make a two-line block, so the
             // short-centred-line rule no longer keeps them.
             p.write("abcdefghi", 282, 600);
             p.write("abcdefghi", 282, 588);
         },
         "中文", "abcdefghi abcdefghi", keep_word(KeepReason::Overflow)},
    };
    for (const Case& c : cases) {
        PageGlyphs page;
        c.glyphs(page);
        ExtractedDocument document;
        document.glyphs = page.glyphs;
        // One 612 by 792 page, the box that the edge and centring rules measure against.
        document.pages.push_back(PageInfo{0, {}, {0, 0, 612, 792}, 0});
        const PageContext context(document);
        // The segment points into document.glyphs rather than page.glyphs, so the context and the
        // segment see the same glyph objects.
        const std::vector<const Glyph*> segment = refs_of(document.glyphs);
        EXPECT_EQ(failed_fit_keep_reason(segment, c.text, c.source, font, context), c.word) << c.name;
    }
}

}  // namespace
}  // namespace zvk::rewrite
