#include "segment/hidden_text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/keep_reasons.h"
#include "base/text.h"
#include "content/unseen_text.h"
#include "segment/margin_passes.h"
#include "segment/ocr_passes.h"
#include "segment/page_buckets.h"

namespace zvk {

namespace {

bool holds_text(const Glyph& g) { return !g.unmapped && !trim_white_space(g.unicode).empty(); }

// Drawn wholly outside a clip we could follow. A glyph under a clip we cannot
// follow (a general path, a text clip) may well be seen: a slide or a tiled
// page draws most of its visible text that way.
bool clipped_away(const Glyph& g) { return g.clipped && !g.clip_uncertain; }

namespace thresholds {
// How near, in multiples of its size, an invisible glyph's origin may lie to
// a visible glyph of the same text for the two to be one glyph drawn twice (a
// title painted, then repeated invisibly for a knockout or a selection layer).
constexpr float kCopyDistanceOverSize = 0.3f;
}  // namespace thresholds

// The visible glyphs of a page ordered by their origin's x, so that the
// copies of one glyph are looked for among its neighbours alone: a page with
// an invisible layer over thousands of visible glyphs would otherwise compare
// every pair.
class VisibleByX {
public:
    explicit VisibleByX(std::vector<const Glyph*> visible) : glyphs_(std::move(visible)) {
        std::ranges::stable_sort(glyphs_, {}, [](const Glyph* v) { return gx(*v); });
    }

    // Whether `g`, drawn invisibly, repeats a visible glyph at its own place:
    // the reader sees that copy, and the two are translated as one.
    bool repeats_visible(const Glyph& g) const {
        const float reach = thresholds::kCopyDistanceOverSize * std::max(g.font_size, 1.0f);
        if (!std::isfinite(gx(g)) || !std::isfinite(reach)) return false;
        auto it = std::ranges::lower_bound(glyphs_, gx(g) - reach, {}, [](const Glyph* v) { return gx(*v); });
        for (; it != glyphs_.end() && gx(**it) <= gx(g) + reach; ++it) {
            if ((*it)->unicode == g.unicode && std::abs(gy(**it) - gy(g)) <= reach) return true;
        }
        return false;
    }

private:
    std::vector<const Glyph*> glyphs_;
};

// Whether the line's visible glyphs stand on grounds of which one has the
// colour of another of its glyphs (a slide's label whose first letter is
// dark on a white box and the rest white on grey; a white key on a black cap
// in a line of black text). Its translation is drawn in one colour over the
// whole line, and would vanish where it crosses the ground of that colour.
bool mixes_grounds(const TextLine& line) {
    std::vector<std::array<float, 3>> inks;
    std::vector<std::array<float, 3>> grounds;
    for (const Glyph* g : line.glyphs) {
        if (g->invisible || clipped_away(*g) || !holds_text(*g)) continue;
        const std::optional<std::array<float, 3>> ink = rgb_of(g->fill_color);
        if (!ink || !g->ground) continue;
        if (std::ranges::none_of(inks, [&](const auto& c) { return same_looking(c, *ink); })) inks.push_back(*ink);
        if (std::ranges::none_of(grounds, [&](const auto& c) { return same_looking(c, *g->ground); })) {
            grounds.push_back(*g->ground);
        }
    }
    if (inks.size() < 2) return false;
    return std::ranges::any_of(grounds, [&](const auto& ground) {
        return std::ranges::any_of(inks, [&](const auto& ink) { return same_looking(ink, ground); });
    });
}

}  // namespace

void skip_hidden_text(std::vector<TextLine>& lines, std::span<const Region> regions,
                      std::span<const PageInfo> pages, std::vector<SkippedGlyph>& skipped) {
    const std::vector<std::uint32_t> imaged = pages_under_a_page_image(regions, pages);
    GlyphIdSet scanned_ids;
    GlyphIdSet invisible_ids;
    GlyphIdSet mixed_ids;
    GlyphIdSet clipped_ids;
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
        // No reader of the source sees a glyph clipped away; left in a line
        // it would be translated, or carried in the line's placeholders and
        // redrawn beside the translation, outside the clip that hid it.
        for (std::size_t i : page.lines) {
            for (const Glyph* g : lines[i].glyphs) {
                if (clipped_away(*g) && !g->invisible) clipped_ids.insert(g->id);
            }
        }
        for (std::size_t i : page.lines) {
            if (!mixes_grounds(lines[i])) continue;
            for (const Glyph* g : lines[i].glyphs) {
                if (!g->invisible) mixed_ids.insert(g->id);
            }
        }
        if (invisible == 0) continue;
        std::vector<const Glyph*> visible;
        for (std::size_t i : page.lines) {
            for (const Glyph* g : lines[i].glyphs) {
                if (!g->invisible && holds_text(*g)) visible.push_back(g);
            }
        }
        const VisibleByX by_x(std::move(visible));
        for (std::size_t i : page.lines) {
            for (const Glyph* g : lines[i].glyphs) {
                if (g->invisible && !by_x.repeats_visible(*g)) invisible_ids.insert(g->id);
            }
        }
    }
    std::vector<SkippedGlyph> ocr = skip_glyphs_by_id(lines, scanned_ids, KeepReason::Ocr);
    skipped.insert(skipped.end(), ocr.begin(), ocr.end());
    std::vector<SkippedGlyph> clipped = skip_glyphs_by_id(lines, clipped_ids, KeepReason::Clipped);
    skipped.insert(skipped.end(), clipped.begin(), clipped.end());
    // Kept as they are: English left in place, and counted as such.
    std::vector<SkippedGlyph> mixed = skip_glyphs_by_id(lines, mixed_ids, KeepReason::Kept);
    skipped.insert(skipped.end(), mixed.begin(), mixed.end());
    // Invisible glyphs keep no skip record: the rewrite gives every invisible
    // glyph its "non_text" disposition, which no coverage count takes for
    // English left in place.
    skip_glyphs_by_id(lines, invisible_ids, KeepReason::Invisible);
}

}  // namespace zvk
