/*
 * Tests the coverage counters, the incomplete-coverage warning, the report's JSON form and
 * plain-text assembly on glyphs built in memory, without reading a PDF. count_glyph_dispositions
 * is checked for its counts and unresolved ids, and report_incomplete_coverage for its exact
 * warning text. build_plain_text is checked for where glyph positions break lines. Table-driven
 * cases print their name or keep reason on failure.
 */
#include "api/coverage.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zvk {
namespace {

// Only id, text and disposition are set. The default disposition is the one that glyph 0 in
// CountsAndUnresolved is counted under as pending.
Glyph glyph(std::uint32_t id, std::string text, GlyphDisposition d = {}) {
    Glyph g;
    g.id = id;
    g.unicode = std::move(text);
    g.disposition = std::move(d);
    return g;
}

// No glyphs means complete, with no warning and empty plain text.
TEST(Coverage, EmptyDocumentIsComplete) {
    CoverageReport r = count_glyph_dispositions({});
    EXPECT_EQ(r.total, 0u);
    EXPECT_TRUE(r.complete);
    EXPECT_TRUE(r.unresolved_ids.empty());
    EXPECT_FALSE(report_incomplete_coverage(ExtractedDocument{}).has_value());
    EXPECT_EQ(build_plain_text(ExtractedDocument{}), "");
}

// kept_original is 5 (ids 3 to 7). english_body is 2, ids 4 and 7, the English-body reasons whose
// text has an ASCII letter. Unresolved holds the pending id 0, the translated-pending id 1 and
// those two; rewritten and non-text glyphs count as resolved.
TEST(Coverage, CountsAndUnresolved) {
    std::vector<Glyph> glyphs = {
        glyph(0, "a"),
        glyph(1, "b", GlyphDisposition::translated_pending_rewrite("x")),
        glyph(2, "c", GlyphDisposition::rewritten("y")),
        glyph(3, "7", GlyphDisposition::kept_original("overflow")),     // no letter: resolved
        glyph(4, "x", GlyphDisposition::kept_original("overflow")),     // English body
        glyph(5, "Ref", GlyphDisposition::kept_original("references")), // not prose: resolved
        glyph(6, "\xC3\xA9", GlyphDisposition::kept_original("untranslated")),  // no ASCII letter
        glyph(7, "1a", GlyphDisposition::kept_original("incomplete-list")),
        glyph(8, "-", GlyphDisposition::non_text("rule")),
    };
    CoverageReport r = count_glyph_dispositions(glyphs);
    EXPECT_EQ(r.total, 9u);
    EXPECT_EQ(r.pending, 1u);
    EXPECT_EQ(r.translated_pending_rewrite, 1u);
    EXPECT_EQ(r.rewritten, 1u);
    EXPECT_EQ(r.kept_original, 5u);
    EXPECT_EQ(r.non_text, 1u);
    EXPECT_EQ(r.english_body, 2u);
    EXPECT_EQ(r.unresolved_ids, (std::vector<std::uint32_t>{0, 1, 4, 7}));
    EXPECT_FALSE(r.complete);

    ExtractedDocument doc;
    doc.glyphs = glyphs;
    // The 4 is the unresolved count and the 2 the English-body count, and each English-body keep
    // reason is listed with its glyph count.
    EXPECT_EQ(report_incomplete_coverage(doc),
              "coverage incomplete: 4 glyphs unresolved, 2 left in an English body paragraph "
              "(by keep reason: \"overflow\" 1, \"incomplete-list\" 1); "
              "saved the PDF and left those paragraphs unchanged");

    std::string out;
    JsonWriter w(out, false);
    serialize_coverage_report(w, r);
    // The expected object lists its keys in alphabetical order.
    EXPECT_EQ(out,
              "{\"complete\":false,\"english_body\":2,\"kept_original\":5,\"non_text\":1,"
              "\"pending\":1,\"rewritten\":1,\"total\":9,\"translated_pending_rewrite\":1,"
              "\"unresolved_ids\":[0,1,4,7]}");
}

// Every keep reason that leaves prose in English counts, whichever stage
// wrote it (a reason unknown here too); reasons that mean the text is not
// prose, or English on purpose, do not.
TEST(Coverage, EnglishBodyByKeepReason) {
    struct Case {
        const char* reason;
        bool english_body;
    };
    const Case cases[] = {
        {"shared-operator", true}, {"kept", true}, {"untranslated", true}, {"tight", true},
        {"line-kept", true},       {"no-stream", true}, {"english-body", true}, {"missing-glyph", true},
        {"no-font", true},         {"a failed edit's own text", true}, {"overlap", true},
        {"references", false},     {"code", false}, {"formula", false}, {"math-block", false},
        {"figure", false},         {"table", false}, {"margin", false}, {"folio", false},
        {"toc", false},            {"ocr", false}, {"unmapped", false}, {"vertical", false},
        {"clipped", false},        {"annotation", false}, {"type3", false}, {"url", false},
        {"name", false},           {"unchanged", false}, {"punctuation", false}, {"whitespace", false},
    };
    for (const Case& c : cases) {
        // One letter glyph per case leaves the keep reason as the only thing that varies.
        const std::vector<Glyph> glyphs = {glyph(0, "w", GlyphDisposition::kept_original(c.reason))};
        EXPECT_EQ(count_glyph_dispositions(glyphs).english_body, c.english_body ? 1u : 0u) << c.reason;
    }
}

TEST(Coverage, WarningNamesTheReasonsMostGlyphsFirst) {
    std::vector<Glyph> glyphs;
    // figure is not an English-body reason, so its 5 glyphs are left out: 1 + 3 + 3 = 7. At 3
    // each, the expected text puts shared-operator before kept, the order in which they were
    // pushed.
    const std::pair<const char*, int> kept[] = {{"overflow", 1}, {"shared-operator", 3}, {"figure", 5}, {"kept", 3}};
    for (const auto& [reason, n] : kept) {
        for (int i = 0; i < n; ++i) {
            glyphs.push_back(glyph(static_cast<std::uint32_t>(glyphs.size()), "e", GlyphDisposition::kept_original(reason)));
        }
    }
    ExtractedDocument doc;
    doc.glyphs = glyphs;
    EXPECT_EQ(report_incomplete_coverage(doc),
              "coverage incomplete: 7 glyphs unresolved, 7 left in an English body paragraph "
              "(by keep reason: \"shared-operator\" 3, \"kept\" 3, \"overflow\" 1); "
              "saved the PDF and left those paragraphs unchanged");
}

// A page under a page-sized image whose whole text layer was kept as "ocr"
// is a scanned page kept as it is: the warning says so even when nothing is
// left in an English body paragraph. "ocr" lines on a page without such an
// image, or a page of which some text was translated, are no scanned page.
TEST(Coverage, WarningCountsScannedPagesKeptAsTheyAre) {
    const GlyphDisposition ocr = GlyphDisposition::kept_original("ocr");
    const GlyphDisposition rewritten = GlyphDisposition::rewritten("y");
    struct PageText {
        std::uint32_t page;
        bool image;
        std::vector<GlyphDisposition> glyphs;
    };
    struct Case {
        const char* name;
        std::vector<PageText> pages;
        std::optional<std::string> warning;
    };
    // The shared start of the warning when English-body text and a scanned page occur together.
    // The scanned-page clause then comes before the closing one.
    const std::string body = "coverage incomplete: 1 glyphs unresolved, 1 left in an English body paragraph "
                             "(by keep reason: \"overflow\" 1); ";
    // Only the first three cases warn, each with an image page whose glyphs are all ocr or
    // non-text. The "invisible" non-text glyph on page 1 of the second case still lets that page
    // count as scanned.
    const Case cases[] = {
        {"one scanned page", {{0, true, {ocr, ocr}}, {1, false, {rewritten}}},
         "scanned pages not translated: 1 page kept as it is (a scanned page)"},
        {"two scanned pages", {{0, true, {ocr}}, {1, true, {ocr, GlyphDisposition::non_text("invisible")}}},
         "scanned pages not translated: 2 pages kept as they are (a scanned page)"},
        {"a scanned page and English left elsewhere",
         {{0, true, {ocr}}, {1, false, {GlyphDisposition::kept_original("overflow")}}},
         body + "1 page kept as it is (a scanned page); saved the PDF and left those paragraphs unchanged"},
        {"garbled lines on a page without an image", {{0, false, {ocr, rewritten}}}, std::nullopt},
        {"a page image with some text translated", {{0, true, {ocr, rewritten}}}, std::nullopt},
        {"a page image with all its text translated", {{0, true, {rewritten}}}, std::nullopt},
    };
    for (const Case& c : cases) {
        ExtractedDocument doc;
        for (const PageText& p : c.pages) {
            PageInfo info;
            info.index = p.page;
            doc.pages.push_back(info);
            // The region covers 612 by 792 from the origin, the page-sized image the scanned-page
            // rule looks for.
            if (p.image) doc.regions.push_back(Region{p.page, {0, 0, 612, 792}, "image"});
            for (const GlyphDisposition& d : p.glyphs) {
                Glyph g = glyph(static_cast<std::uint32_t>(doc.glyphs.size()), "w", d);
                g.page_index = p.page;
                doc.glyphs.push_back(g);
            }
        }
        EXPECT_EQ(report_incomplete_coverage(doc), c.warning) << c.name;
    }
}

// Puts the origin at (x, y) in matrix[4] and matrix[5] with a uniform scale of size, and sets
// font_size to the same value.
Glyph placed(std::string text, std::uint32_t page, float x, float y, float size) {
    Glyph g;
    g.unicode = std::move(text);
    g.page_index = page;
    g.matrix = {size, 0, 0, size, x, y};
    g.font_size = size;
    return g;
}

TEST(PlainText, Lines) {
    struct Case {
        const char* name;
        std::vector<Glyph> glyphs;
        const char* expected;
    };
    // In the NaN case the 2-point drop breaks the line only because the NaN size counts as 1, even
    // though the next glyph has size 12.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // At size 12 a drop of 5 keeps one line and a drop of 7 starts another. At size 0.5, counted
    // as 1, a drop of 0.6 already breaks. Each glyph is compared with the previous one, so a drift
    // of 5 per glyph stays on one line. A line is joined in x order with no spaces.
    const Case cases[] = {
        {"5 apart at size 12 is one line",
         {placed("a", 0, 0, 100, 12), placed("b", 0, 10, 95, 12)}, "ab"},
        {"7 apart at size 12 is two lines",
         {placed("a", 0, 0, 100, 12), placed("b", 0, 10, 93, 12)}, "a\nb"},
        {"size below 1 counts as 1",
         {placed("a", 0, 0, 100, 0.5f), placed("b", 0, 10, 99.4f, 0.5f)}, "a\nb"},
        {"new page always opens a line",
         {placed("a", 0, 0, 100, 12), placed("b", 1, 10, 100, 12)}, "a\nb"},
        {"left to right whatever the drawing order",
         {placed("c", 0, 20, 100, 12), placed("a", 0, 0, 100, 12), placed("b", 0, 10, 100, 12)},
         "abc"},
        {"compared with the previous glyph, not the first",
         {placed("a", 0, 0, 100, 12), placed("b", 0, 10, 95, 12), placed("c", 0, 20, 90, 12)},
         "abc"},
        {"no spaces are inserted",
         {placed("a", 0, 0, 100, 12), placed("b", 0, 300, 100, 12)}, "ab"},
        {"NaN font size counts as 1",
         {placed("a", 0, 0, 100, nan), placed("b", 0, 10, 98, 12)}, "a\nb"},
    };
    for (const auto& c : cases) {
        ExtractedDocument doc;
        doc.glyphs = c.glyphs;
        EXPECT_EQ(build_plain_text(doc), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zvk
