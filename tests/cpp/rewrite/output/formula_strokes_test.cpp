// The rules of a formula found for the moves of its glyphs, and the stream
// edits that draw them at the new place.
#include "rewrite/output/formula_strokes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rewrite/output/edit_fixture.h"
#include "pdf/edit.h"
#include "rewrite/output/page_contents.h"

namespace zvk::rewrite {
namespace {

using namespace test_support;

// A fraction ab/cd in CMMI7 over a bar (a filled rectangle drawn at a scale
// of 0.1), a glyph "x" of the line before it, and a second bar elsewhere.
const std::string kContent =
    "BT /F2 7 Tf 148 691.5 Td (ab) Tj ET BT /F2 7 Tf 148 684 Td (cd) Tj ET\n"
    "q 0.1 0 0 0.1 0 0 cm 1475 6898 80 4 re f Q\n"
    "BT /F1 10 Tf 130 688 Td (x) Tj ET\n"
    "300 500 m 380 500 l S\n";

std::string fraction_pdf() {
    return pdf_with_pages({"/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> /Contents 4 0 R"},
                          {zvk::test::pdf_stream("", kContent), kHelvetica,
                           "<< /Type /Font /Subtype /Type1 /BaseFont /CMMI7 /FirstChar 97 /LastChar 100 "
                           "/Widths [529 429 433 520] >>"});
}

std::vector<std::uint32_t> ids_in_font(const ExtractedDocument& d, std::string_view font) {
    std::vector<std::uint32_t> ids;
    for (const Glyph& g : d.glyphs) {
        if (g.font_name == font) ids.push_back(g.id);
    }
    return ids;
}

TEST(FormulaStrokes, WhichMovesTakeWhichRules) {
    Extracted e = extract_pdf(fraction_pdf());
    ASSERT_TRUE(e.doc);
    const std::vector<Region>& regions = e.extracted.regions;
    ASSERT_EQ(regions.size(), 2u);
    ASSERT_TRUE(regions[0].place);
    const std::vector<std::uint32_t> fraction = ids_in_font(e.extracted, "CMMI7");
    ASSERT_EQ(fraction.size(), 4u);
    const std::vector<std::uint32_t> numerator = {fraction[0], fraction[1]};
    const std::uint32_t x = ids_in_font(e.extracted, "Helvetica").at(0);
    const GlyphIdSet all(fraction.begin(), fraction.end());

    struct Case {
        const char* name;
        std::vector<GlyphShift> shifts;
        GlyphIdSet drawn;
        std::vector<StrokeShift> expected;
    };
    const std::vector<Case> cases = {
        {"the fraction moved whole takes its bar", {{fraction, 0, 40, -12, 676}}, all, {{0, 40, -12}}},
        {"the first move that takes a rule keeps it",
         {{fraction, 0, 40, -12, 676}, {fraction, 0, 5, 5, 693}}, all, {{0, 40, -12}}},
        {"a move on another page than its glyphs takes nothing", {{fraction, 1, 40, -12, 676}}, all, {}},
        {"the numerator alone: nothing under the bar moves", {{numerator, 0, 40, -12, 676}}, all, {}},
        {"a denominator glyph whose drawing stays holds the bar", {{fraction, 0, 40, -12, 676}},
         GlyphIdSet{fraction[0], fraction[1], fraction[2]}, {}},
        {"glyphs not drawn anew move no rule", {{fraction, 0, 40, -12, 676}}, {}, {}},
        {"a move of a line glyph beside the fraction takes nothing", {{{x}, 0, 40, -12, 676}}, GlyphIdSet{x}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_formula_strokes(c.shifts, e.extracted.glyphs, e.index, regions, c.drawn), c.expected)
            << c.name;
    }
}

TEST(FormulaStrokes, AStreamTwoPagesShareKeepsItsRules) {
    // Pages 3 and 4 draw stream 5; the fonts are objects 6 and 7.
    const std::string page = "/Resources << /Font << /F1 6 0 R /F2 7 0 R >> >> /Contents 5 0 R";
    Extracted e = extract_pdf(pdf_with_pages(
        {page, page},
        {zvk::test::pdf_stream("", kContent), kHelvetica,
         "<< /Type /Font /Subtype /Type1 /BaseFont /CMMI7 /FirstChar 97 /LastChar 100 /Widths [529 429 433 520] >>"}));
    ASSERT_TRUE(e.doc);
    ASSERT_EQ(e.extracted.regions.size(), 4u);
    std::vector<std::uint32_t> fraction;
    for (const Glyph& g : e.extracted.glyphs) {
        if (g.font_name == "CMMI7" && g.page_index == 0) fraction.push_back(g.id);
    }
    ASSERT_EQ(fraction.size(), 4u);
    const GlyphIdSet all(fraction.begin(), fraction.end());
    const std::vector<GlyphShift> shifts = {{fraction, 0, 40, -12, 676}};
    EXPECT_TRUE(find_formula_strokes(shifts, e.extracted.glyphs, e.index, e.extracted.regions, all).empty());
}

TEST(FormulaStrokes, TheRuleIsDrawnAtItsNewPlace) {
    Extracted e = extract_pdf(fraction_pdf());
    ASSERT_TRUE(e.doc);
    const std::vector<Region>& regions = e.extracted.regions;
    ASSERT_EQ(regions.size(), 2u);
    const ObjectId stream = regions[0].place->stream;
    // An edit made earlier, before the rules, grew the stream by 6 bytes.
    GrownRanges grown;
    grown[stream].push_back(GrownRange{0, 2, 8});
    std::string before = *stream_content(*e.doc, e.doc->object(stream));
    before.replace(0, 2, "BT      ");
    pdf::Object target = e.doc->object(stream);
    ASSERT_TRUE(pdf::replace_stream_data(target, before));

    // The move is in page space; the bar was drawn at a scale of 0.1.
    const std::vector<StrokeShift> strokes = {{0, 40, -12}, {1, 3, 0}};
    shift_formula_strokes(*e.doc, regions, strokes, grown);
    const std::string after = *stream_content(*e.doc, e.doc->object(stream));
    EXPECT_NE(after.find("q 1 0 0 1 400.000 -120.000 cm\n1475 6898 80 4 re f\nQ"), std::string::npos) << after;
    EXPECT_NE(after.find("q 1 0 0 1 3.000 0.000 cm\n300 500 m 380 500 l S\nQ"), std::string::npos) << after;
    // The edits' ranges join those grown before, in order.
    ASSERT_EQ(grown[stream].size(), 3u);
    EXPECT_EQ(grown[stream][0], (GrownRange{0, 2, 8}));
    EXPECT_EQ(grown[stream][1].start, regions[0].place->byte_start);
    EXPECT_EQ(grown[stream][2].start, regions[1].place->byte_start);

    // Read again, the page draws the bar moved and nothing where it was.
    const ExtractedDocument reread = interpret_document(*e.doc, ExtractLimits{});
    ASSERT_EQ(reread.regions.size(), 2u);
    EXPECT_NEAR(reread.regions[0].bbox[0], regions[0].bbox[0] + 40, 0.01f);
    EXPECT_NEAR(reread.regions[0].bbox[1], regions[0].bbox[1] - 12, 0.01f);
    EXPECT_NEAR(reread.regions[1].bbox[0], regions[1].bbox[0] + 3, 0.01f);
}

TEST(FormulaStrokes, BytesThatAreNoLongerThePathStay) {
    Extracted e = extract_pdf(fraction_pdf());
    ASSERT_TRUE(e.doc);
    std::vector<Region> regions = e.extracted.regions;
    ASSERT_EQ(regions.size(), 2u);
    const ObjectId stream = regions[0].place->stream;
    const std::string before = *stream_content(*e.doc, e.doc->object(stream));
    struct Case {
        const char* name;
        PathPlace place;
    };
    const std::vector<Case> cases = {
        {"a range ending before the painting operator",
         PathPlace{stream, regions[0].place->byte_start, regions[0].place->byte_end - 2, regions[0].place->ctm}},
        {"a range past the stream's end", PathPlace{stream, 10, before.size() + 5, regions[0].place->ctm}},
        {"a transformation that cannot be inverted",
         PathPlace{stream, regions[0].place->byte_start, regions[0].place->byte_end, {0, 0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        regions[0].place = c.place;
        GrownRanges grown;
        shift_formula_strokes(*e.doc, regions, std::vector<StrokeShift>{{0, 40, -12}}, grown);
        EXPECT_EQ(*stream_content(*e.doc, e.doc->object(stream)), before) << c.name;
        EXPECT_TRUE(grown[stream].empty()) << c.name;
    }
}

// A radical: its sign (a "v" of Helvetica, read as "\u221A" below) ends at
// x 105, where its overline starts, over the radicand "ab"; a second rule
// elsewhere.
const std::string kRadicalContent =
    "BT /F1 10 Tf 100 700 Td (v) Tj ET BT /F2 7 Tf 106 700 Td (ab) Tj ET\n"
    "105 707.5 m 120 707.5 l S\n"
    "300 500 m 380 500 l S\n";

Extracted radical_pdf() {
    Extracted e = extract_pdf(pdf_with_pages(
        {"/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> /Contents 4 0 R"},
        {zvk::test::pdf_stream("", kRadicalContent), kHelvetica,
         "<< /Type /Font /Subtype /Type1 /BaseFont /CMMI7 /FirstChar 97 /LastChar 100 "
         "/Widths [529 429 433 520] >>"}));
    for (Glyph& g : e.extracted.glyphs) {
        if (g.font_name == "Helvetica") g.unicode = "\u221A";
    }
    return e;
}

TEST(FormulaStrokes, AGoneRadicalTakesItsOverline) {
    Extracted e = radical_pdf();
    ASSERT_TRUE(e.doc);
    ASSERT_EQ(e.extracted.regions.size(), 2u);
    const std::uint32_t sign = ids_in_font(e.extracted, "Helvetica").at(0);
    const std::vector<std::uint32_t> radicand = ids_in_font(e.extracted, "CMMI7");
    ASSERT_EQ(radicand.size(), 2u);
    const GlyphIdSet all{sign, radicand[0], radicand[1]};

    struct Case {
        const char* name;
        GlyphIdSet blanked;
        GlyphIdSet drawn;
        std::vector<StrokeShift> expected;
    };
    const std::vector<Case> cases = {
        {"sign and radicand translated away", all, {}, {{0, 0, 0, true}}},
        {"the sign drawn anew elsewhere: its move decides", all, GlyphIdSet{sign}, {}},
        {"a radicand glyph that stays holds the bar", GlyphIdSet{sign, radicand[0]}, {}, {}},
        {"the sign stays", GlyphIdSet{radicand[0], radicand[1]}, {}, {}},
        {"nothing gone", {}, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_orphaned_radical_bars(e.extracted.glyphs, e.extracted.regions, c.blanked, c.drawn), c.expected)
            << c.name;
    }

    // The rule that does not start at the sign is no overline of it.
    std::vector<Glyph> moved_sign = e.extracted.glyphs;
    for (Glyph& g : moved_sign) {
        if (g.id == sign) {
            g.matrix[4] -= 3;
            g.bbox[0] -= 3;
            g.bbox[2] -= 3;
        }
    }
    EXPECT_TRUE(find_orphaned_radical_bars(moved_sign, e.extracted.regions, all, {}).empty());
}

TEST(FormulaStrokes, AnErasedRuleIsBuiltButNotPainted) {
    Extracted e = radical_pdf();
    ASSERT_TRUE(e.doc);
    const std::vector<Region>& regions = e.extracted.regions;
    ASSERT_EQ(regions.size(), 2u);
    const ObjectId stream = regions[0].place->stream;
    GrownRanges grown;
    shift_formula_strokes(*e.doc, regions, std::vector<StrokeShift>{{0, 0, 0, true}}, grown);
    const std::string after = *stream_content(*e.doc, e.doc->object(stream));
    EXPECT_NE(after.find("105 707.5 m 120 707.5 l n\n"), std::string::npos) << after;
    ASSERT_EQ(grown[stream].size(), 1u);
    EXPECT_EQ(grown[stream][0].start, regions[0].place->byte_start);

    // Read again, the page draws the other rule alone; the text stays.
    const ExtractedDocument reread = interpret_document(*e.doc, ExtractLimits{});
    ASSERT_EQ(reread.regions.size(), 1u);
    EXPECT_NEAR(reread.regions[0].bbox[0], 300.0f, 0.01f);
    EXPECT_EQ(reread.glyphs.size(), e.extracted.glyphs.size());
}


// Bars drawn as one pixel scaled to a line, as some of TeX's drivers draw
// fraction bars and overlines: moved, the Do is drawn under a translation in
// the pixel's own space; erased, it goes, and the state around it stays.
TEST(FormulaStrokes, BarsDrawnAsImagesMoveAndGo) {
    const std::string content = "q 6.24 0 0 -0.48 138.828 345.648 cm /Im1 Do Q\n"
                                "q 10.92 0 0 -0.48 200 300 cm /Im1 Do Q\n"
                                "0 0 m 5 0 l S\n";
    Extracted e = extract_pdf(pdf_with_pages(
        {"/Resources << /XObject << /Im1 5 0 R >> >> /Contents 4 0 R"},
        {zvk::test::pdf_stream("", content),
         zvk::test::pdf_stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8",
                               std::string(1, '\0'))}));
    ASSERT_TRUE(e.doc);
    const std::vector<Region>& regions = e.extracted.regions;
    ASSERT_EQ(regions.size(), 3u);
    ASSERT_TRUE(regions[0].bar && regions[0].place && regions[1].bar && regions[1].place);
    const ObjectId stream = regions[0].place->stream;
    GrownRanges grown;
    shift_formula_strokes(*e.doc, regions, std::vector<StrokeShift>{{0, -62.4f, 24.0f}, {1, 0, 0, true}}, grown);
    const std::string after = *stream_content(*e.doc, e.doc->object(stream));
    EXPECT_NE(after.find("q 6.24 0 0 -0.48 138.828 345.648 cm q 1 0 0 1 -10.000 -50.000 cm\n/Im1 Do\nQ Q"),
              std::string::npos)
        << after;
    EXPECT_NE(after.find("q 10.92 0 0 -0.48 200 300 cm   Q"), std::string::npos) << after;

    // Read again, the page draws the first bar moved and the second not at
    // all; the path after them stays.
    const ExtractedDocument reread = interpret_document(*e.doc, ExtractLimits{});
    ASSERT_EQ(reread.regions.size(), 2u);
    EXPECT_TRUE(reread.regions[0].bar);
    EXPECT_NEAR(reread.regions[0].bbox[0], regions[0].bbox[0] - 62.4f, 0.01f);
    EXPECT_NEAR(reread.regions[0].bbox[1], regions[0].bbox[1] + 24.0f, 0.01f);
    EXPECT_EQ(reread.regions[1].kind, "path");
}

// "ab_cd" with TeX's underscore, a rule on the baseline in the gap between
// "ab" (ending at 111.12) and "cd"; under it, "a" underlined by a rule
// under its own width, "ab cd" underlined word by word (the piece under
// the gap between the words continues the others), and a short rule alone
// elsewhere.
const std::string kUnderscoreContent =
    "BT /F1 10 Tf 100 700 Td (ab) Tj ET 111.5 700 3.5 0.4 re f BT /F1 10 Tf 115.3 700 Td (cd) Tj ET\n"
    "BT /F1 10 Tf 100 680 Td (a) Tj ET 100 678.5 5.6 0.5 re f\n"
    "BT /F1 10 Tf 100 660 Td (ab) Tj ET BT /F1 10 Tf 114 660 Td (cd) Tj ET\n"
    "100 658.5 11.12 0.5 re f 111.12 658.5 2.88 0.5 re f 114 658.5 11 0.5 re f\n"
    "300 500 3.5 0.4 re f\n";

TEST(FormulaStrokes, AnUnderscoreRuleGoesWithTheWordAroundIt) {
    Extracted e = extract_pdf(pdf_with_pages({"/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R"},
                                             {zvk::test::pdf_stream("", kUnderscoreContent), kHelvetica}));
    ASSERT_TRUE(e.doc);
    ASSERT_EQ(e.extracted.regions.size(), 6u);
    ASSERT_EQ(e.extracted.glyphs.size(), 9u);
    const std::uint32_t a = e.extracted.glyphs[0].id, b = e.extracted.glyphs[1].id;
    const std::uint32_t underlined = e.extracted.glyphs[4].id;
    GlyphIdSet all;
    for (const Glyph& g : e.extracted.glyphs) all.insert(g.id);

    struct Case {
        const char* name;
        GlyphIdSet blanked;
        GlyphIdSet drawn;
        std::vector<StrokeShift> expected;
    };
    const std::vector<Case> cases = {
        {"the word translated away", all, {}, {{0, 0, 0, true}}},
        {"the word stays", {}, {}, {}},
        {"the part after the rule stays", GlyphIdSet{a, b, underlined}, {}, {}},
        {"the part before it drawn anew elsewhere", all, GlyphIdSet{a, b}, {}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(find_blanked_underscores(e.extracted.glyphs, e.extracted.regions, k.blanked, k.drawn), k.expected)
            << k.name;
    }
}

}  // namespace
}  // namespace zvk::rewrite
