#include "segment/hidden_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/keep_reasons.h"
#include "base/text.h"
#include "segment/margin_passes.h"
#include "segment/ocr_passes.h"
#include "segment/page_buckets.h"

namespace zvk {

namespace {

bool holds_text(const Glyph& g) { return !g.unmapped && !trim_white_space(g.unicode).empty(); }

namespace thresholds {
// How near, in multiples of its size, an invisible glyph's origin may lie to
// a visible glyph of the same text for the two to be one glyph drawn twice (a
// title painted, then repeated invisibly for a knockout or a selection layer).
constexpr float kCopyDistanceOverSize = 0.3f;
}  // namespace thresholds

// Whether `g`, drawn invisibly, repeats a visible glyph of `visible` at its
// own place: the reader sees that copy, and the two are translated as one.
bool repeats_visible(const Glyph& g, std::span<const Glyph* const> visible) {
    const float reach = thresholds::kCopyDistanceOverSize * std::max(g.font_size, 1.0f);
    return std::ranges::any_of(visible, [&](const Glyph* v) {
        return v->unicode == g.unicode && std::abs(gx(*v) - gx(g)) <= reach && std::abs(gy(*v) - gy(g)) <= reach;
    });
}

}  // namespace

void skip_hidden_text(std::vector<TextLine>& lines, std::span<const Region> regions,
                      std::span<const PageInfo> pages, std::vector<SkippedGlyph>& skipped) {
    const std::vector<std::uint32_t> imaged = pages_under_a_page_image(regions, pages);
    GlyphIdSet scanned_ids;
    GlyphIdSet invisible_ids;
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        std::size_t text = 0;
        std::size_t invisible = 0;
        for (std::size_t i : page.lines) {
            for (const Glyph* g : lines[i].glyphs) {
                if (!holds_text(*g)) continue;
                ++text;
                invisible += g->invisible ? 1 : 0;
            }
        }
        // A recognised text layer over the page's picture of itself: any of
        // its text translated would be drawn over the scan.
        if (2 * invisible > text && std::ranges::binary_search(imaged, page.page)) {
            for (std::size_t i : page.lines) {
                for (const Glyph* g : lines[i].glyphs) scanned_ids.insert(g->id);
            }
            continue;
        }
        if (invisible == 0) continue;
        std::vector<const Glyph*> visible;
        for (std::size_t i : page.lines) {
            for (const Glyph* g : lines[i].glyphs) {
                if (!g->invisible && holds_text(*g)) visible.push_back(g);
            }
        }
        for (std::size_t i : page.lines) {
            for (const Glyph* g : lines[i].glyphs) {
                if (g->invisible && !repeats_visible(*g, visible)) invisible_ids.insert(g->id);
            }
        }
    }
    std::vector<SkippedGlyph> ocr = skip_glyphs_by_id(lines, scanned_ids, KeepReason::Ocr);
    skipped.insert(skipped.end(), ocr.begin(), ocr.end());
    // Invisible glyphs keep no skip record: the rewrite gives every invisible
    // glyph its "non_text" disposition, which no coverage count takes for
    // English left in place.
    skip_glyphs_by_id(lines, invisible_ids, KeepReason::Invisible);
}

}  // namespace zvk
