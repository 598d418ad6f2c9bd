// A one-page document around a segment for the tests of fitting a
// translation into its source's place: the page's glyphs and regions, the
// fitting font and ladder, and helpers to write source lines and read runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "rewrite/placement/fitting_engine.h"
#include "rewrite/placement/fitting_fixture.h"
#include "rewrite/placement/placement_fixture.h"

namespace zvk::test {

// The page's glyphs; the segment is the first `segment_count` of them (all
// of them when 0).
struct FitPage {
    PageGlyphs glyphs;
    std::size_t segment_count = 0;
    font::SubsetFont font = fitting_font();
    CjkSizeLadder ladder;
    std::uint32_t pages = 1;
    std::vector<Region> regions;
    bool larger_fits_allowed = true;  // read by fit
    bool larger_fit_taken = false;    // set by fit: a fit tried took room below its source

    std::optional<std::vector<rewrite::TextRun>> fit(std::string_view text, bool overlay = false, float skew = 0) {
        const std::size_t count = segment_count ? segment_count : glyphs.glyphs.size();
        ExtractedDocument document = one_page_document(glyphs.glyphs);
        document.regions = regions;
        for (std::uint32_t p = 1; p < pages; ++p) {
            document.pages.push_back(document.pages.front());
            document.pages.back().index = p;
        }
        std::vector<const Glyph*> segment;
        for (std::size_t i = 0; i < count; ++i) segment.push_back(&document.glyphs[i]);
        rewrite::PageContext context(document);
        rewrite::TranslatedFit fitted = rewrite::fit_translated_segment(segment, text, font, skew, context, overlay,
                                                                        "ZVK0", ladder, nullptr, larger_fits_allowed);
        larger_fit_taken = fitted.larger_fit;
        return std::move(fitted.runs);
    }
};

// n ideographs of the fitting font, in turn.
inline std::string ideographs(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) append_utf8(out, kFittingCjk[i % 10]);
    return out;
}

// Where a run's drawing ends: its x, advances and gap adjustments.
inline float run_end(const rewrite::TextRun& run) {
    float end = run.x;
    for (const float a : run.advances) end += a;
    for (const float g : run.gap_adjustments) end += g;
    return end;
}

}  // namespace zvk::test
