#include "segment/hidden_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "base/keep_reasons.h"
#include "base/text.h"
#include "segment/margin_passes.h"
#include "segment/ocr_passes.h"
#include "segment/page_buckets.h"

namespace zvk {

namespace {

bool holds_text(const Glyph& g) { return !g.unmapped && !trim_white_space(g.unicode).empty(); }

bool contains(const Box& box, float x, float y) { return box[0] <= x && x <= box[2] && box[1] <= y && y <= box[3]; }

// The opaque regions of each page, in the order they were drawn: the only
// ones that can hide text (a page of a plot has thousands of strokes, none
// opaque).
struct PageRegions {
    std::vector<const Region*> opaque;
};

std::unordered_map<std::uint32_t, PageRegions> regions_by_page(std::span<const Region> regions) {
    std::unordered_map<std::uint32_t, PageRegions> out;
    for (const Region& r : regions) {
        if (r.opaque) out[r.page_index].opaque.push_back(&r);
    }
    return out;
}

// Whether what is drawn around the glyph hides it: an opaque fill or image
// drawn after it over its centre. Text in the colour of what lies under it
// is not judged: a colour set by sc or scn is read by its number of
// components alone, so a spot colour's full tint reads as white.
bool is_covered(const Glyph& g, const PageRegions& around) {
    const float x = 0.5f * (g.bbox[0] + g.bbox[2]);
    const float y = 0.5f * (g.bbox[1] + g.bbox[3]);
    for (const Region* r : around.opaque) {
        if (r->glyphs_before > g.id && contains(r->bbox, x, y)) return true;
    }
    return false;
}

}  // namespace

void skip_hidden_text(std::vector<TextLine>& lines, std::span<const Region> regions,
                      std::span<const PageInfo> pages, std::vector<SkippedGlyph>& skipped) {
    const std::vector<std::uint32_t> imaged = pages_under_a_page_image(regions, pages);
    const auto page_regions = regions_by_page(regions);
    const PageRegions no_regions;
    GlyphIdSet scanned_ids;
    GlyphIdSet invisible_ids;
    GlyphIdSet covered_ids;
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
        const auto found = page_regions.find(page.page);
        const PageRegions& around = found == page_regions.end() ? no_regions : found->second;
        for (std::size_t i : page.lines) {
            for (const Glyph* g : lines[i].glyphs) {
                if (g->invisible) {
                    invisible_ids.insert(g->id);
                } else if (holds_text(*g) && is_covered(*g, around)) {
                    covered_ids.insert(g->id);
                }
            }
        }
    }
    std::vector<SkippedGlyph> ocr = skip_glyphs_by_id(lines, scanned_ids, KeepReason::Ocr);
    skipped.insert(skipped.end(), ocr.begin(), ocr.end());
    // Invisible glyphs keep no skip record: the rewrite gives every invisible
    // glyph its "non_text" disposition, which no coverage count takes for
    // English left in place.
    skip_glyphs_by_id(lines, invisible_ids, KeepReason::Invisible);
    std::vector<SkippedGlyph> hidden = skip_glyphs_by_id(lines, covered_ids, KeepReason::Hidden);
    skipped.insert(skipped.end(), hidden.begin(), hidden.end());
}

}  // namespace zvk
