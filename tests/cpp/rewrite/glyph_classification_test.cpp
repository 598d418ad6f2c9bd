/*
 * Checks classify_open_glyphs with one glyph per case. An invisible glyph goes to the non-text map
 * under "invisible". Unmapped, clipped, annotation and math-font glyphs go to the keep map with
 * their word. A glyph whose disposition is already final gets no entry in either map. Ids are
 * spaced three apart, so reading the maps by position instead of by id would fail.
 */
#include "rewrite/placement/glyph_classification.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

TEST(OpenGlyphClasses, InvisibleFirstSkipReasonsNextFinalGlyphsNever) {
    struct Case {
        const char* name;
        std::function<void(Glyph&)> make;
        const char* non_text;  // expected word, or null for none
        // Expected word in the keep map, or null for none.
        const char* keep;
    };
    const std::vector<Case> cases = {
        {"ordinary text", [](Glyph&) {}, nullptr, nullptr},
        {"invisible and clipped", [](Glyph& g) { g.invisible = true; g.clipped = true; }, "invisible", nullptr},
        {"unmapped, translated", [](Glyph& g) {
             // The glyph still gets the "unmapped" keep word although it holds a translation
             // pending rewrite, since that disposition does not end its classification.
             g.unmapped = true;
             g.disposition = GlyphDisposition::translated_pending_rewrite("x");
         }, nullptr, "unmapped"},
        {"clipped", [](Glyph& g) { g.clipped = true; }, nullptr, "clipped"},
        {"clip only uncertain", [](Glyph& g) { g.clipped = true; g.clip_uncertain = true; }, nullptr, nullptr},
        {"annotation", [](Glyph& g) { g.source.kind = GlyphSourceKind::AnnotationAppearance; }, nullptr,
         "annotation"},
        {"math font", [](Glyph& g) { g.font_name = "CMMI10"; }, nullptr, "formula"},
        {"final and invisible", [](Glyph& g) {
             // Invisible alone would put this glyph in non_text, but a kept_original disposition
             // is final, so neither map gets an entry.
             g.invisible = true;
             g.disposition = GlyphDisposition::kept_original("margin");
         }, nullptr, nullptr},
        {"final and clipped", [](Glyph& g) {
             // Clipped alone would earn a keep word; a non_text disposition is final, so the glyph
             // is skipped.
             g.clipped = true;
             g.disposition = GlyphDisposition::non_text("invisible");
         }, nullptr, nullptr},
    };
    std::vector<Glyph> glyphs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Glyph g = test::make_glyph({.text = "a"}, static_cast<std::uint32_t>(i) * 3);  // ids are not positions
        cases[i].make(g);
        glyphs.push_back(g);
    }
    GlyphReasons non_text, keep;
    keep[999] = "earlier";  // what the caller already holds stays
    // Fills both maps in one call; the loop below looks them up by glyph id.
    classify_open_glyphs(glyphs, non_text, keep);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::uint32_t id = glyphs[i].id;
        const auto nt = non_text.find(id);
        const auto kp = keep.find(id);
        // A missing entry reads as the empty string, so one comparison covers both "none" and a
        // word.
        EXPECT_EQ(nt == non_text.end() ? "" : nt->second, cases[i].non_text ? cases[i].non_text : "")
            << cases[i].name;
        EXPECT_EQ(kp == keep.end() ? "" : kp->second, cases[i].keep ? cases[i].keep : "") << cases[i].name;
    }
    EXPECT_EQ(keep.at(999), "earlier");
}

}  // namespace
}  // namespace zvk::rewrite
