#include "segment/hidden_text.h"

#include <algorithm>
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
        for (std::size_t i : page.lines) {
            for (const Glyph* g : lines[i].glyphs) {
                if (g->invisible) invisible_ids.insert(g->id);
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
