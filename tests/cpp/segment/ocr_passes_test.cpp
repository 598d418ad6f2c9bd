// The "ocr" passes: pages without English, and garbled lines with the
// scanned pages they betray.
#include "segment/ocr_passes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "segment/pass_fixture.h"

namespace zvk {
namespace {

using test::GlyphStore;

PageInfo page_info(std::uint32_t index, Box media_box) {
    PageInfo p;
    p.index = index;
    p.media_box = media_box;
    return p;
}

std::size_t glyph_count(const std::vector<TextLine>& lines) {
    std::size_t n = 0;
    for (const TextLine& line : lines) n += line.glyphs.size();
    return n;
}

TEST(OcrPasses, PagesWithoutEnglish) {
    struct Case {
        const char* name;
        std::vector<std::string> page;
        bool skipped;
    } cases[] = {
        {"misread words only", {"Xq3z Brk7t", "Zzq9 Pl4n"}, true},
        {"one misread word", {"Xq3z alpha beta"}, false},
        {"a function word among six words", {"Xq3z Brk7t", "the one two three"}, false},
        // "the" counts only among more than five words.
        {"a function word among three words", {"Xq3z Brk7t the"}, true},
        {"English", {"This is the first line of a page"}, false},
    };
    for (const Case& c : cases) {
        GlyphStore store;
        std::vector<TextLine> lines;
        float y = 700;
        for (const std::string& text : c.page) lines.push_back(store.line(text, 50, y -= 12));
        const std::size_t page_glyphs = glyph_count(lines);
        // The next page, in English, never goes with it.
        lines.push_back(store.line("This is the first line of a page", 50, 700, 10, 1));
        lines.push_back(store.line("Xq3z Brk7t", 50, 688, 10, 1));
        std::vector<SkippedGlyph> skipped;
        skip_ocr_pages(lines, skipped);
        EXPECT_EQ(skipped.size(), c.skipped ? page_glyphs : 0u) << c.name;
        for (const SkippedGlyph& s : skipped) EXPECT_EQ(s.reason, "ocr");
        EXPECT_EQ(lines.size(), c.skipped ? 2u : c.page.size() + 2) << c.name;
        EXPECT_EQ(lines.back().page_index, 1u);
    }
}

struct ScanCase {
    const char* name;
    std::size_t clean = 3;      // English lines with a function word
    std::size_t garbled = 7;    // single misread words
    std::size_t neutral = 0;    // neither ("Figure 3")
    float image_share = 0.5f;   // of the media box
    std::string kind = "image";
    std::uint32_t image_page = 0;
    bool with_pages = true;
    bool with_regions = true;
    bool whole_page = true;     // else only the garbled lines go
};

TEST(OcrPasses, GarbledLinesAndScannedPages) {
    const ScanCase cases[] = {
        {.name = "three clean lines under a page image"},
        {.name = "four clean lines", .clean = 4, .garbled = 6, .whole_page = false},
        {.name = "image under 0.45 of the page", .image_share = 0.44f, .whole_page = false},
        {.name = "image over 0.45 of the page", .image_share = 0.46f},
        {.name = "a path, not an image", .kind = "path", .whole_page = false},
        {.name = "image on another page", .image_page = 1, .whole_page = false},
        {.name = "no page records", .with_pages = false, .whole_page = false},
        {.name = "no regions (reference detection)", .with_pages = false, .with_regions = false, .whole_page = false},
        {.name = "24 lines", .garbled = 17, .neutral = 4},
        {.name = "25 lines", .garbled = 17, .neutral = 5, .whole_page = false},
        {.name = "no garbled line", .garbled = 0, .neutral = 4, .whole_page = false},
    };
    for (const ScanCase& c : cases) {
        GlyphStore store;
        std::vector<TextLine> lines;
        float y = 780;
        std::size_t garbled_glyphs = 0;
        for (std::size_t i = 0; i < c.garbled; ++i) {
            lines.push_back(store.line("L1nE", 50, y -= 12));
            garbled_glyphs += lines.back().glyphs.size();
        }
        for (std::size_t i = 0; i < c.clean; ++i) lines.push_back(store.line("the cat sat on a mat", 50, y -= 12));
        for (std::size_t i = 0; i < c.neutral; ++i) lines.push_back(store.line("Figure 3", 50, y -= 12));
        const std::size_t all_glyphs = glyph_count(lines);
        // A garbled line on another page goes alone.
        lines.push_back(store.line("L1nE", 50, 700, 10, 1));

        std::vector<PageInfo> pages;
        if (c.with_pages) {
            pages.push_back(page_info(0, {0, 0, 612, 792}));
            pages.push_back(page_info(1, {0, 0, 612, 792}));
        }
        std::vector<Region> regions;
        if (c.with_regions) {
            regions.push_back(Region{0, {0, 0, 10, 10}, "path"});
            regions.push_back(Region{c.image_page, {0, 0, 612, 792 * c.image_share}, c.kind});
        }
        std::vector<SkippedGlyph> skipped;
        skip_garbled_lines(lines, regions, pages, skipped);
        EXPECT_EQ(skipped.size(), (c.whole_page ? all_glyphs : garbled_glyphs) + 4) << c.name;
        for (const SkippedGlyph& s : skipped) EXPECT_EQ(s.reason, "ocr");
        const std::size_t left = c.whole_page ? 0 : c.clean + c.neutral;
        EXPECT_EQ(lines.size(), left) << c.name;
    }
}

TEST(OcrPasses, MeasurementsInRunningTextAreNoNoise) {
    // A methods paragraph: the lines full of numbers, units and formulas
    // stay text; only the misread line on the same page goes.
    const std::pair<std::string, bool> page[] = {
        {"Slices were kept in a solution con-", false},
        {"taining 125 mM NaCl, 25 mM NaHCO3, 2.5 mM KCl, 1.25 mM NaH2PO4, 2 mM", false},
        {"CaCl2, 1 mM MgCl2 and 25 mM d-glucose, bubbled with 95% O2/5% CO2. The", false},
        {"and 5.86 \u00B1 4.25 mV mm\u22121 and Ve amplitudes of 0.07 \u00B1 0.04, 0.14 \u00B1", false},
        {"\u00B11 s, \u00B10.5 s and \u00B10.1 s for f = 1, 8 and 30 Hz, respectively. We used a fifth-order", false},
        {"xqzt 12 34 56 78 wRDSTK", true},
    };
    GlyphStore store;
    std::vector<TextLine> lines;
    float y = 700;
    std::size_t noise_glyphs = 0;
    for (const auto& [text, noise] : page) {
        lines.push_back(store.line(text, 50, y -= 12));
        if (noise) noise_glyphs += lines.back().glyphs.size();
    }
    std::vector<SkippedGlyph> skipped;
    skip_garbled_lines(lines, {}, {}, skipped);
    EXPECT_EQ(skipped.size(), noise_glyphs);
    ASSERT_EQ(lines.size(), std::size(page) - 1);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].text, page[i].first);
}

TEST(OcrPasses, ScannedPageTestsTheFirstRecordOfThePageAndItsArea) {
    GlyphStore store;
    std::vector<TextLine> lines = {store.line("L1nE", 50, 700), store.line("the cat sat on a mat", 50, 688)};
    const std::vector<Region> regions = {Region{0, {0, 0, 612, 792}, "image"}};
    // A page of no area is never scanned; the first record of a page counts.
    for (const auto& [pages, whole] :
         {std::pair{std::vector<PageInfo>{page_info(0, {0, 0, 612, 0})}, false},
          std::pair{std::vector<PageInfo>{page_info(0, {0, 0, 612, 792}),
                                          page_info(0, {0, 0, 0, 0})},
                    true},
          std::pair{std::vector<PageInfo>{page_info(0, {0, 0, 6120, 7920}),
                                          page_info(0, {0, 0, 612, 792})},
                    false}}) {
        std::vector<TextLine> copy = lines;
        std::vector<SkippedGlyph> skipped;
        skip_garbled_lines(copy, regions, pages, skipped);
        EXPECT_EQ(copy.size(), whole ? 0u : 1u);
    }
}

// A line of running text with a stacked fraction folded into it reads as
// odd letter groups ("8dv1"), but recognition never sets text in a math
// font: with English words around its formula it stays; the same text in a
// text font, or a math line without a function word, goes.
TEST(OcrPasses, SentenceWithAnInlineFormulaIsNoNoise) {
    struct Case {
        const char* name;
        const char* font;
        const char* text;
        bool skipped;
    } cases[] = {
        {"math font, words around", "CMMI10", "\u03bbd = \u221a8d\u03bd1 +\u221a8d\u03bd2 , and \u00b5d = 16\u03bd",
         false},
        {"text font", "Times-Roman", "\u03bbd = \u221a8d\u03bd1 +\u221a8d\u03bd2 , and \u00b5d = 16\u03bd", true},
        {"math font, no function word", "CMMI10", "\u03bbd = \u221a8d\u03bd1 +\u221a8d\u03bd2 , \u00b5d = 16\u03bd",
         true},
    };
    for (const Case& c : cases) {
        GlyphStore store;
        std::vector<TextLine> lines = {store.line(c.text, 50, 700, 10, 0, c.font)};
        std::vector<SkippedGlyph> skipped;
        skip_garbled_lines(lines, {}, {}, skipped);
        EXPECT_EQ(!skipped.empty(), c.skipped) << c.name;
    }
}

// The short last line of a sentence whose formula began on the line above
// ("... for all U ∈" / "M, and V ∈ N⊥."): its two signs make it look garbled,
// but a function word set in a text font among math-font glyphs makes it
// the end of a sentence, and it stays to be translated with it. The same
// word in the math font, or a lone "a" (which may be a variable), does not.
TEST(OcrPasses, ShortLineEndingASentenceWithAFormulaStays) {
    struct Piece {
        const char* text;
        const char* font;
    };
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        bool skipped;
    } cases[] = {
        {"and in a text font", {{"M", "CMSY10"}, {", and ", "CMR10"}, {"V \u2208 N\u22a5", "CMSY10"}, {".", "CMR10"}},
         false},
        {"and in the math font", {{"M, and V \u2208 N\u22a5", "CMSY10"}, {".", "CMR10"}}, true},
        {"a lone a", {{"M", "CMSY10"}, {", a ", "CMR10"}, {"V \u2208 N\u22a5", "CMSY10"}, {".", "CMR10"}}, true},
        {"no math font", {{"M, and V \u2208 N\u22a5.", "CMR10"}}, true},
    };
    for (const Case& c : cases) {
        GlyphStore store;
        std::vector<const Glyph*> glyphs;
        float x = 50;
        for (const Piece& piece : c.pieces) {
            const std::string text = piece.text;
            glyphs = test::join(glyphs, store.word(text, x, 700, 10, 0, piece.font));
            for (Utf8Step step : Utf8Range(text)) x += step.scalar == U' ' ? 3.0f : 5.0f;
        }
        std::vector<TextLine> lines = {build_text_line(glyphs)};
        std::vector<SkippedGlyph> skipped;
        skip_garbled_lines(lines, {}, {}, skipped);
        EXPECT_EQ(!skipped.empty(), c.skipped) << c.name;
    }
}

// A sign that maps to no text (the double bar of a norm) cuts a sentence
// into pieces; the tail piece alone ("· ∞,2. To") has no function word and
// reads as noise, but it is judged with the sentence it rejoins across the
// signs: it stays, and the line is not split between kept and translated
// glyphs. Without the signs between them, or where the rejoined line is no
// sentence, the tail goes as before.
TEST(OcrPasses, PieceOfASentenceCutAtUnmappedSignsIsJudgedWithIt) {
    struct Case {
        const char* name;
        const char* head;
        bool signs;
        bool tail_skipped;
    } cases[] = {
        {"tail across two bars", "Recall that here R(\u00b7) =", true, false},
        {"same gap, no sign in it", "Recall that here R(\u00b7) =", false, true},
        {"rejoined line without a function word", "R(\u00b7) =", true, true},
    };
    for (const Case& c : cases) {
        GlyphStore store;
        std::vector<const Glyph*> head = store.word(c.head, 50, 700, 10, 0, "CMR10");
        const float head_end = head.back()->bbox[2];
        std::vector<const Glyph*> tail = test::join(store.word("\u00b7", head_end + 8, 700, 10, 0, "CMSY10"),
                                                    store.word("\u221e,2. To", head_end + 18, 700, 10, 0, "CMSY7"));
        std::vector<TextLine> lines = {build_text_line(head), build_text_line(tail),
                                       store.line("and this line of the paragraph is plain English", 50, 688)};
        std::vector<const Glyph*> signs;
        if (c.signs) {
            signs = {store.glyph("", head_end + 3, head_end + 8, 700), store.glyph("", head_end + 13, head_end + 18, 700)};
        }
        std::vector<SkippedGlyph> skipped;
        skip_garbled_lines(lines, {}, {}, skipped, signs);
        EXPECT_EQ(skipped.size(), c.tail_skipped ? tail.size() : 0u) << c.name;
        EXPECT_EQ(lines.size(), c.tail_skipped ? 2u : 3u) << c.name;
    }
}

// Section headings are short, so one odd word weighs much among their
// words; the plural of an acronym is no misreading.
TEST(OcrPasses, HeadingWithAPluralAcronymStays) {
    const std::pair<const char*, bool> cases[] = {
        {"2.1 Processing PDFs", false},
        {"3 Training CNNs", false},
        {"2.1 Prqcxssing PdFs", true},
    };
    for (const auto& [text, skipped_expected] : cases) {
        GlyphStore store;
        std::vector<TextLine> lines = {store.line(text, 50, 700, 10, 0, "Times-Bold"),
                                       store.line("We process the papers of the corpus.", 50, 688)};
        std::vector<SkippedGlyph> skipped;
        skip_garbled_lines(lines, {}, {}, skipped);
        EXPECT_EQ(!skipped.empty(), skipped_expected) << text;
        EXPECT_EQ(lines.size(), skipped_expected ? 1u : 2u) << text;
    }
}

}  // namespace
}  // namespace zvk
