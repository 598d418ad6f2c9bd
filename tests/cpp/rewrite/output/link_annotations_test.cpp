/*
 * Builds a small PDF whose page 3 carries Link annotations, pairs it with an extraction holding
 * one page and its glyphs, runs retarget_link_annotations against text runs and reads back each
 * annotation's Rect and QuadPoints and the page's Annots. A link moves onto its text only when it
 * has exactly one place in the runs. Otherwise it is removed in replace mode and kept as it was in
 * overlay mode. The tests also cover a link whose text wraps onto a second run, several links
 * sharing one target, links finding their own words in a translated line, and the edge rules of
 * project_link_spans.
 */
#include "rewrite/output/link_annotations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "content/pdf_fixture.h"
#include "segment/glyph_fixture.h"
#include "support/pdf_builder.h"

namespace zvk::rewrite {
namespace {

using pdf::Object;
using pdf::ObjectId;

// Characters of 10 points each, size 10.
TextRun run_of(std::string text, float x, float baseline, std::uint32_t page = 0) {
    // Each UTF-8 character gets an advance of 10, so character k of a run starts at x + 10k. The
    // expected rectangles below are computed from that.
    TextRun run;
    run.text = std::move(text);
    std::size_t characters = 0;
    for ([[maybe_unused]] const Utf8Step step : Utf8Range(run.text)) ++characters;
    run.advances.assign(characters, 10.0f);
    run.x = x;
    run.baseline = baseline;
    run.font_size = 10.0f;
    run.page_index = page;
    return run;
}

// doc owns the loaded PDF; extraction maps page index 0 to its page object.
struct Page {
    std::unique_ptr<pdf::Document> doc;
    ExtractedDocument extraction;
};

// Page 3 with Link annotations from object 5 on, one per rect given; Annots
// direct, or (indirect) the array object 4.
Page page_with_links(const std::vector<std::string>& rects, bool indirect = false) {
    // One reference per rect, numbered 5, 6, … in the order given.
    std::string refs;
    for (std::size_t k = 0; k < rects.size(); ++k) refs += std::to_string(5 + k) + " 0 R ";
    // Objects are numbered from 1 in this order: catalog 1, pages 2, page 3 and the Annots array
    // 4. Object 4 is always written, but the page refers to it only when indirect is set. Every
    // link has QuadPoints and a URI action, so the tests can see whether they survive.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots " +
            (indirect ? std::string("4 0 R") : "[" + refs + "]") + " >>",
        "[" + refs + "]"};
    for (const std::string& r : rects) {
        objects.push_back("<< /Type /Annot /Subtype /Link /Rect [" + r +
                          "] /QuadPoints [0 0 1 0 1 1 0 1] /A << /S /URI /URI (https://a.org) >> >>");
    }
    Page page;
    page.doc = test::load_pdf(test::build_pdf(objects));
    // Page index 0 is tied to object 3 with the same 612 by 792 media box.
    page.extraction.pages.push_back(PageInfo{0, ObjectId{3, 0}, {0, 0, 612, 792}, 0});
    return page;
}

// Follows a reference to the array and to each item, so direct and indirect Rect values read the
// same.
std::vector<float> numbers(const Object& array) {
    std::vector<float> out;
    for (const Object& item : array.follow().array_items()) out.push_back(item.follow().as_f32());
    return out;
}

// Returns the object number of each reference in Annots, in order, so added or removed links show
// up as a changed list.
std::vector<std::uint32_t> annots_of(const Object& annots) {
    std::vector<std::uint32_t> out;
    for (const Object& item : annots.follow().array_items()) out.push_back(item.object_id()->number);
    return out;
}

// The URL drawn by one glyph (id 0) at x 100..160 on baseline 700, and a
// link over it.
constexpr const char* kUrlLink = "100 698 160 710";

// The glyph's box 100..160 at baseline 700 lies inside kUrlLink's rect, which is how the link is
// tied to it.
Glyph url_glyph() { return test::make_glyph({.text = "https://a.org", .x0 = 100, .x1 = 160, .size = 10, .baseline = 700}); }

TEST(RetargetLinkAnnotations, ALinkOverAKeptUrlMovesOntoTheUrlInItsRun) {
    Page p = page_with_links({kUrlLink});
    ASSERT_TRUE(p.doc);
    p.extraction.glyphs = {url_glyph()};
    const std::vector<TextRun> runs = {run_of("见 https://a.org 页", 50, 500)};
    // The fourth argument lists the glyph ids blanked from their source drawing, and glyph 0 is in
    // it. The false selects replace mode rather than overlay.
    retarget_link_annotations(*p.doc, p.extraction, runs, {0}, false);
    const Object link = p.doc->object({5, 0});
    // From the h (character 2) to the end of the g (character 14), 1 further
    // out beside the spaces; from 0.12 of the size under the baseline to
    // 0.88 over it, 1 further out: room for the border outside the ink.
    EXPECT_EQ(numbers(link.get("Rect")), (std::vector<float>{69, 497.8f, 201, 509.8f}));
    EXPECT_FALSE(link.has_key("QuadPoints"));
    EXPECT_TRUE(link.has_key("A"));
    EXPECT_EQ(annots_of(p.doc->object({3, 0}).get("Annots")), (std::vector<std::uint32_t>{5}));
}

// Each row denies the link a single place: the URL appears twice in one run, appears in two runs,
// is a single character, or its only run is on page 1.
TEST(RetargetLinkAnnotations, LinksWithoutOnePlaceGoInReplaceAndStayInOverlay) {
    struct Case {
        const char* name;
        std::string glyph_text;
        std::vector<TextRun> runs;
        bool indirect;
    };
    const std::vector<Case> cases = {
        {"twice in one run", "https://a.org", {run_of("https://a.org 和 https://a.org", 50, 500)}, false},
        {"in two runs", "https://a.org", {run_of("https://a.org", 50, 500), run_of("见 https://a.org", 50, 300)}, true},
        {"a single character", "x", {run_of("x 页", 50, 500)}, false},
        {"no run on the page", "https://a.org", {run_of("https://a.org", 50, 500, 1)}, true},
    };
    for (const Case& c : cases) {
        // Both modes run for every row, so each row checks overlay keeping the link and replace
        // removing it.
        for (const bool overlay : {false, true}) {
            Page p = page_with_links({kUrlLink}, c.indirect);
            ASSERT_TRUE(p.doc);
            Glyph g = url_glyph();
            g.unicode = c.glyph_text;
            p.extraction.glyphs = {g};
            retarget_link_annotations(*p.doc, p.extraction, c.runs, {0}, overlay);
            const Object page = p.doc->object({3, 0});
            const Object link = p.doc->object({5, 0});
            // Overlay leaves the link byte for byte: the same Annots, the same Rect, and
            // QuadPoints still present.
            if (overlay) {
                EXPECT_EQ(annots_of(page.get("Annots")), (std::vector<std::uint32_t>{5})) << c.name;
                EXPECT_EQ(numbers(link.get("Rect")), (std::vector<float>{100, 698, 160, 710})) << c.name;
                EXPECT_TRUE(link.has_key("QuadPoints")) << c.name;
            } else if (c.indirect) {
                // The array object stays referenced, emptied.
                EXPECT_EQ(page.get("Annots").object_id(), (ObjectId{4, 0})) << c.name;
                EXPECT_EQ(p.doc->object({4, 0}).array_size(), 0u) << c.name;
            } else {
                EXPECT_FALSE(page.has_key("Annots")) << c.name;
            }
        }
    }
}

// Glyph 0 is not in the blanked set {7}, so its text is still drawn where it was and the link
// keeps its rect.
TEST(RetargetLinkAnnotations, ALinkOverTextKeptInItsSourceDrawingIsLeftAlone) {
    Page p = page_with_links({kUrlLink});
    ASSERT_TRUE(p.doc);
    p.extraction.glyphs = {url_glyph()};
    retarget_link_annotations(*p.doc, p.extraction, {{run_of("https://a.org", 50, 500)}}, {7}, false);
    EXPECT_EQ(numbers(p.doc->object({5, 0}).get("Rect")), (std::vector<float>{100, 698, 160, 710}));
    EXPECT_TRUE(p.doc->object({5, 0}).has_key("QuadPoints"));
}

TEST(RetargetLinkAnnotations, ALinkWhoseTextWrapsGainsASecondAnnotation) {
    Page p = page_with_links({kUrlLink});
    ASSERT_TRUE(p.doc);
    p.extraction.glyphs = {url_glyph()};
    // The URL breaks after "a.": characters 2 to 11 of the first run end at 50 + 12 × 10 = 170,
    // giving 69..171 on baseline 700. "org" is characters 0 to 2 of the second run, giving 49..81
    // on baseline 686.
    const std::vector<TextRun> runs = {run_of("见 https://a.", 50, 700), run_of("org 页", 50, 686)};
    retarget_link_annotations(*p.doc, p.extraction, runs, {0}, false);
    const std::vector<std::uint32_t> annots = annots_of(p.doc->object({3, 0}).get("Annots"));
    ASSERT_EQ(annots.size(), 2u);
    EXPECT_EQ(annots[0], 5u);
    EXPECT_EQ(numbers(p.doc->object({5, 0}).get("Rect")), (std::vector<float>{69, 697.8f, 171, 709.8f}));
    // The added annotation is appended after 5 and carries the same URI action but no QuadPoints.
    const Object second = p.doc->object({annots[1], 0});
    EXPECT_EQ(numbers(second.get("Rect")), (std::vector<float>{49, 683.8f, 81, 695.8f}));
    EXPECT_FALSE(second.has_key("QuadPoints"));
    EXPECT_EQ(second.get("A").get("URI").string_bytes(), "https://a.org");
}

TEST(RetargetLinkAnnotations, LinksOfOneLineShareTheTargetByTheirWidths) {
    // Three rects over 100..120, 125..140 and 145..160, each one part of the same URL.
    Page p = page_with_links({"100 698 120 710", "125 698 140 710", "145 698 160 710"});
    ASSERT_TRUE(p.doc);
    p.extraction.glyphs = {url_glyph()};
    retarget_link_annotations(*p.doc, p.extraction, {{run_of("见 https://a.org 页", 50, 500)}}, {0}, false);
    // Target 69..201 (132 wide) over a union 100..160 (60 wide).
    const float w = 132.0f;
    // Each edge keeps its offset in proportion to the widths. For example, 125 is 25 of 60 into
    // the union, so the edge lands at 69 + 25/60 × 132 = 124. The three rects come out as 69..113,
    // 124..157 and 168..201.
    const std::vector<std::vector<float>> expected = {{69, 497.8f, 69 + 20.0f / 60 * w, 509.8f},
                                                      {69 + 25.0f / 60 * w, 497.8f, 69 + 40.0f / 60 * w, 509.8f},
                                                      {69 + 45.0f / 60 * w, 497.8f, 201, 509.8f}};
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::vector<float> got = numbers(p.doc->object({5 + k, 0}).get("Rect"));
        ASSERT_EQ(got.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[k][i], 1e-3) << k << " " << i;
    }
}

// Two links on one line of a translated paragraph, over a name and over its
// year: each lands on its own words in the placed line, not on a share of
// the line by its width.
TEST(RetargetLinkAnnotations, LinksOfOneLineInATranslatedSegmentEachFindTheirOwnWords) {
    const std::string source = "see (Giles et al., 1998) now";
    std::vector<Glyph> glyphs;
    std::vector<float> left;  // of each character, spaces included
    float x = 100;
    // Every character, spaces included, takes 5 from x 100. Only non-spaces become glyphs,
    // numbered in order, so glyph ids skip the spaces.
    for (const char c : source) {
        left.push_back(x);
        if (c != ' ') {
            glyphs.push_back(test::make_glyph({.text = std::string(1, c), .x0 = x, .x1 = x + 5, .size = 10,
                                               .baseline = 700},
                                              static_cast<std::uint32_t>(glyphs.size())));
        }
        x += 5;
    }
    // Returns a rect from the left of the first character of words to the right of its last,
    // spanning 698..712.
    auto over = [&](std::string_view words) {
        const std::size_t at = source.find(words);
        return std::to_string(left[at]) + " 698 " + std::to_string(left[at + words.size() - 1] + 5) + " 712";
    };
    Page p = page_with_links({over("Giles et al.,"), over("1998")});
    ASSERT_TRUE(p.doc);
    p.extraction.glyphs = glyphs;
    TextRun run = run_of("见 (Giles et al., 1998) 此", 50, 500);
    GlyphIdSet blanked;
    // The run stands for all source glyphs, and all of them are blanked, so both links are looked
    // up in this one run.
    for (const Glyph& g : glyphs) {
        run.source_glyph_ids.push_back(g.id);
        blanked.insert(g.id);
    }
    retarget_link_annotations(*p.doc, p.extraction, {{run}}, blanked, false);
    // A link takes in the brackets that touch its words: "(Giles et al.," is
    // characters 2 to 15 of the run, "1998)" 17 to 21.
    EXPECT_EQ(numbers(p.doc->object({5, 0}).get("Rect")), (std::vector<float>{69, 497.8f, 211, 509.8f}));
    EXPECT_EQ(numbers(p.doc->object({6, 0}).get("Rect")), (std::vector<float>{219, 497.8f, 271, 509.8f}));
    EXPECT_EQ(annots_of(p.doc->object({3, 0}).get("Annots")), (std::vector<std::uint32_t>{5, 6}));
}

// A link over a translated word: the replaced page moves it onto the words
// that stand for it; overlay draws the English on under it, so it stays.
TEST(RetargetLinkAnnotations, ALinkOverATranslatedWordMovesInReplaceAndStaysInOverlay) {
    // In replace mode "结果" is characters 0 and 1, so 50..70 becomes 49..71 on baseline 500. In
    // overlay mode the original rect stays.
    for (const bool overlay : {false, true}) {
        Page p = page_with_links({kUrlLink});
        ASSERT_TRUE(p.doc);
        Glyph g = url_glyph();
        g.unicode = "Results";
        p.extraction.glyphs = {g};
        TextRun run = run_of("结果", 50, 500);
        run.source_glyph_ids = {0};
        retarget_link_annotations(*p.doc, p.extraction, {{run}}, {0}, overlay);
        const Object link = p.doc->object({5, 0});
        EXPECT_EQ(annots_of(p.doc->object({3, 0}).get("Annots")), (std::vector<std::uint32_t>{5})) << overlay;
        const std::vector<float> expected =
            overlay ? std::vector<float>{100, 698, 160, 710} : std::vector<float>{49, 497.8f, 71, 509.8f};
        EXPECT_EQ(numbers(link.get("Rect")), expected) << overlay;
    }
}

// Indices 0 and 2 of each span are its left and right edges within the target 100..200. A
// zero-width link still gets 100..101, and a link with a NaN left edge gets the whole target.
TEST(ProjectLinkSpans, EachSpanIsAtLeastOneUnitWideAndANanEdgeSpansTheTarget) {
    const std::vector<LinkRect> links = {{0, 0, 0, 10, {}}, {std::nanf(""), 0, 10, 10, {}}};
    const auto spans = project_link_spans(links, {100, 0, 200, 10});
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_FLOAT_EQ(spans[0][0], 100);
    EXPECT_FLOAT_EQ(spans[0][2], 101);
    EXPECT_FLOAT_EQ(spans[1][0], 100);
    EXPECT_FLOAT_EQ(spans[1][2], 200);
}

}  // namespace
}  // namespace zvk::rewrite
