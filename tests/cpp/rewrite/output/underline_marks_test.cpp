// Underlines under words translated away: one that marks words among others
// of their line goes with them; one under a whole line, one under words that
// stay, a radical's overline over a glyph that stays and a table's rule
// stay. The bar over a symbol translated away as a word goes too; an
// overline of a whole word alone on its line, a table's rule, a strike
// through letters, a bar over words apart, a rule under the words of the
// line above, an underscore of the line above and a form's field rule
// under a value that stays stay.
#include "rewrite/output/underline_marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rewrite/output/edit_fixture.h"

namespace zvk::rewrite {
namespace {

using namespace test_support;

// Helvetica 10. Baseline 700: "In Figure 3 we", "Figure 3" (111.12 to
// 147.8) dashed underneath in eight strokes 2.5 under the baseline, as
// LaTeX's dashed underline draws. Baseline 660: "Title Words" underlined
// whole (50.56 wide). Baseline 620: "see Figure 3 here", "Figure 3" (117.24
// to 153.92) underlined by a filled rule. Baseline 580: "a b" over a table's
// rule 300 wide. Baseline 540: "an elementary calculation" over a short
// rule that is a radical's overline over an "S" (baseline 530) that stays.
const std::string kContent =
    "BT /F1 10 Tf 100 700 Td (In Figure 3 we) Tj ET\n"
    "111.5 697.5 m 114.5 697.5 l S 116.5 697.5 m 119.5 697.5 l S 121.5 697.5 m 124.5 697.5 l S\n"
    "126.5 697.5 m 129.5 697.5 l S 131.5 697.5 m 134.5 697.5 l S 136.5 697.5 m 139.5 697.5 l S\n"
    "141.5 697.5 m 144.5 697.5 l S 146 697.5 m 147.5 697.5 l S\n"
    "BT /F1 10 Tf 100 660 Td (Title Words) Tj ET 100 657.5 50.56 0.5 re f\n"
    "BT /F1 10 Tf 100 620 Td (see Figure 3 here) Tj ET 117.24 617.5 36.68 0.5 re f\n"
    "BT /F1 10 Tf 100 580 Td (a b) Tj ET 100 577.5 300 0.5 re f\n"
    "BT /F1 10 Tf 100 540 Td (an elementary calculation) Tj ET 130 538.6 8 0.4 re f\n"
    "BT /F1 10 Tf 130.5 530 Td (S) Tj ET\n";

GlyphIdSet ids_on_baselines(const ExtractedDocument& d, std::initializer_list<float> baselines) {
    GlyphIdSet ids;
    for (const Glyph& g : d.glyphs) {
        for (const float y : baselines) {
            if (std::fabs(g.matrix[5] - y) < 0.01f) ids.insert(g.id);
        }
    }
    return ids;
}

std::vector<StrokeShift> erased(std::initializer_list<std::size_t> regions) {
    std::vector<StrokeShift> out;
    for (const std::size_t r : regions) out.push_back({r, 0.0f, 0.0f, true});
    return out;
}

TEST(UnderlineMarks, AMarkGoesWithTheWordsItMarked) {
    Extracted e = extract_pdf(pdf_with_pages({"/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R"},
                                             {zvk::test::pdf_stream("", kContent), kHelvetica}));
    ASSERT_TRUE(e.doc);
    ASSERT_EQ(e.extracted.regions.size(), 12u);
    const GlyphIdSet all = ids_on_baselines(e.extracted, {700, 660, 620, 580, 540});
    const GlyphIdSet first = ids_on_baselines(e.extracted, {700});
    const GlyphIdSet but_third = ids_on_baselines(e.extracted, {700, 660, 580, 540});
    ASSERT_FALSE(first.empty());

    struct Case {
        const char* name;
        GlyphIdSet blanked;
        GlyphIdSet drawn;
        std::vector<StrokeShift> expected;
    };
    const std::vector<Case> cases = {
        {"every line translated away", all, {}, erased({0, 1, 2, 3, 4, 5, 6, 7, 9})},
        {"the third line stays", but_third, {}, erased({0, 1, 2, 3, 4, 5, 6, 7})},
        {"nothing translated", {}, {}, {}},
        {"the first line drawn anew elsewhere", first, first, {}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(find_blanked_underlines(e.extracted.glyphs, e.extracted.regions, k.blanked, k.drawn), k.expected)
            << k.name;
    }
}


// Helvetica 10, baseline 700: a justified line of two links' addresses,
// "http://a.org/," and "http://bb.org", the space between them stretched to
// 16.5 (the addresses cannot break), each address underlined without the
// comma. Baseline 660: a title underlined whole, a word of the next column
// 25 to its right.
const std::string kLinkLine =
    "BT /F1 10 Tf 100 700 Td (http://a.org/,) Tj ET 100 697.5 50.59 0.5 re f\n"
    "BT /F1 10 Tf 169.87 700 Td (http://bb.org) Tj ET 169.87 697.5 53.37 0.5 re f\n"
    "BT /F1 10 Tf 100 660 Td (Title Words) Tj ET 100 657.5 50.56 0.5 re f\n"
    "BT /F1 10 Tf 175.56 660 Td (next) Tj ET\n";

TEST(UnderlineMarks, AStretchedSpaceBesideALinkIsNoLineEnd) {
    Extracted e = extract_pdf(pdf_with_pages({"/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R"},
                                             {zvk::test::pdf_stream("", kLinkLine), kHelvetica}));
    ASSERT_TRUE(e.doc);
    ASSERT_EQ(e.extracted.regions.size(), 3u);
    const struct {
        const char* name;
        GlyphIdSet blanked;
        std::vector<StrokeShift> expected;
    } cases[] = {
        {"both lines translated away", ids_on_baselines(e.extracted, {700, 660}), erased({0, 1})},
        {"the links' line translated away", ids_on_baselines(e.extracted, {700}), erased({0, 1})},
        {"the title translated away", ids_on_baselines(e.extracted, {660}), {}},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(find_blanked_underlines(e.extracted.glyphs, e.extracted.regions, k.blanked, {}), k.expected)
            << k.name;
    }
}

// Helvetica 10. Each "x" (128 to 133) stands among "a part" and "of it"
// with a 4.4 wide bar 5.5 over its baseline: at 700 alone; at 460 under
// the line "of t" (baseline 469) whose script "1" (6 pt, baseline 467)
// hangs down to the bar; at 400 under the line "the word" (baseline 407.5)
// that the bar underlines. Baseline 660: "Summary" alone, a rule over all
// of it. Baseline 620: "a b" under a table's rule 300 wide. Baseline 580:
// "see it here", a rule through "it". Baseline 540: "so ab cd then", a rule
// over "ab cd" (a space between its words). Baseline 360: "cell_id", its
// underscore a rule under the baseline, over the "x" of "so x then" at 350.
// Baseline 325.5: "WA", a form's value that stays, on its field's rule,
// over the label "xyz" of "so xyz then" at 312.
const std::string kBars =
    "BT /F1 10 Tf 100 700 Td (a part) Tj ET BT /F1 10 Tf 128 700 Td (x) Tj ET BT /F1 10 Tf 136 700 Td (of it) Tj ET\n"
    "128.3 705.5 4.4 0.4 re f\n"
    "BT /F1 10 Tf 100 660 Td (Summary) Tj ET 100 667 42.78 0.4 re f\n"
    "BT /F1 10 Tf 100 620 Td (a b) Tj ET 100 628 300 0.4 re f\n"
    "BT /F1 10 Tf 100 580 Td (see) Tj ET BT /F1 10 Tf 120 580 Td (it) Tj ET BT /F1 10 Tf 130 580 Td (here) Tj ET\n"
    "120 583 5 0.4 re f\n"
    "BT /F1 10 Tf 100 540 Td (so) Tj ET BT /F1 10 Tf 120 540 Td (ab cd) Tj ET BT /F1 10 Tf 150 540 Td (then) Tj ET\n"
    "120 548 24.46 0.4 re f\n"
    "BT /F1 10 Tf 100 469 Td (of t) Tj ET BT /F1 6 Tf 128.5 467 Td (1) Tj ET\n"
    "BT /F1 10 Tf 100 460 Td (a part) Tj ET BT /F1 10 Tf 128 460 Td (x) Tj ET BT /F1 10 Tf 136 460 Td (of it) Tj ET\n"
    "128.3 465.5 4.4 0.4 re f\n"
    "BT /F1 10 Tf 120 407.5 Td (the word) Tj ET\n"
    "BT /F1 10 Tf 100 400 Td (a part) Tj ET BT /F1 10 Tf 128 400 Td (x) Tj ET BT /F1 10 Tf 136 400 Td (of it) Tj ET\n"
    "128.3 405.5 4.4 0.4 re f\n"
    "BT /F1 10 Tf 100 360 Td (cell) Tj ET 121 359.3 5 0.4 re f BT /F1 10 Tf 126.5 360 Td (id) Tj ET\n"
    "BT /F1 10 Tf 100 350 Td (so) Tj ET BT /F1 10 Tf 121 350 Td (x) Tj ET BT /F1 10 Tf 130 350 Td (then) Tj ET\n"
    "BT /F1 10 Tf 121 325.5 Td (WA) Tj ET 121 320 12 0.4 re f\n"
    "BT /F1 10 Tf 100 312 Td (so) Tj ET BT /F1 10 Tf 121 312 Td (xyz) Tj ET BT /F1 10 Tf 140 312 Td (then) Tj ET\n";

TEST(UnderlineMarks, ASymbolsBarGoesWithTheSymbol) {
    Extracted e = extract_pdf(pdf_with_pages({"/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R"},
                                             {zvk::test::pdf_stream("", kBars), kHelvetica}));
    ASSERT_TRUE(e.doc);
    ASSERT_EQ(e.extracted.regions.size(), 9u);
    const GlyphIdSet all =
        ids_on_baselines(e.extracted, {700, 660, 620, 580, 540, 469, 467, 460, 407.5, 400, 360, 350, 312});
    const GlyphIdSet but_underscored =
        ids_on_baselines(e.extracted, {700, 660, 620, 580, 540, 469, 467, 460, 407.5, 400, 350, 312});
    const GlyphIdSet first = ids_on_baselines(e.extracted, {700});
    GlyphIdSet but_first_x = all;
    for (const Glyph& g : e.extracted.glyphs) {
        if (g.unicode == "x" && std::fabs(g.matrix[5] - 700.0f) < 0.01f) but_first_x.erase(g.id);
    }
    ASSERT_EQ(but_first_x.size() + 1, all.size());
    const struct {
        const char* name;
        GlyphIdSet blanked;
        GlyphIdSet drawn;
        std::vector<StrokeShift> expected;
    } cases[] = {
        {"every line but the form's value translated away", all, {}, erased({0, 5})},
        {"the first x stays", but_first_x, {}, erased({5})},
        {"the underscored line stays", but_underscored, {}, erased({0, 5})},
        {"the underscored line drawn anew elsewhere", all, ids_on_baselines(e.extracted, {360}), erased({0, 5})},
        {"the first line drawn anew elsewhere", all, first, erased({5})},
        {"nothing translated", {}, {}, {}},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(find_blanked_symbol_bars(e.extracted.glyphs, e.extracted.regions, k.blanked, k.drawn), k.expected)
            << k.name;
    }
}

}  // namespace
}  // namespace zvk::rewrite
