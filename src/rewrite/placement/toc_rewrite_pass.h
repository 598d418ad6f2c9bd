// The working state of one run of the contents pass, shared by its stages
// (toc_rewrite.cpp, toc_page_labels.cpp, co_drawn_redraw.cpp), and the page
// index that keeps its line searches from scanning whole pages.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/keep_reasons.h"
#include "base/text.h"
#include "content/records.h"
#include "geometry/glyph_classes.h"
#include "rewrite/placement/toc_rewrite.h"
#include "rewrite/structure/glyph_predicates.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite::toc {

using OperatorKeySet = std::unordered_set<geometry::OperatorKey, geometry::OperatorKeyHash>;

// The glyphs of every page, ordered by baseline the first time a line of
// that page is asked for, so that finding the glyphs of one line costs a
// binary search, not a scan of the page (a contents page asks once per
// number and per leader row), and pages nobody asks about are never sorted.
class PageLines {
public:
    explicit PageLines(std::span<const Glyph> glyphs);

    // Positions (into the glyph list) of the glyphs of `page` whose baseline
    // may lie within `reach` of y: a superset, widened against rounding, in
    // baseline order. Callers apply their own exact test. With a non-finite
    // y or reach, every glyph of the page.
    std::span<const std::uint32_t> near(std::uint32_t page, float y, float reach);

private:
    struct Page {
        std::vector<std::uint32_t> positions;
        std::vector<std::int32_t> keys;  // total-order keys of the baselines, once sorted
    };
    std::span<const Glyph> glyphs_;
    std::unordered_map<std::uint32_t, Page> pages_;
};

struct TocPass {
    const geometry::OperatorGlyphs& operator_glyphs;
    const GlyphIdSet& co_drawn_ids;
    const GlyphIdSet& toc_numeral_ids;
    const GlyphIdSet& spared_ids;
    GlyphIdSet& erased_ids;
    GlyphReasons& keep_reasons;
    std::vector<TextRun>& runs;
    std::span<const Glyph> glyphs;
    const geometry::GlyphIdIndex& glyph_index;
    std::span<const FontEntry> font_entries;
    const OutputFontStyles& font_styles;

    PageLines lines;
    OperatorKeySet erased_keys;  // operations that will be blanked
    GlyphIdSet label_ids;        // glyphs redrawn as page labels
    std::vector<TextRun> new_runs;  // the pass's own runs, in creation order

    // Read from the live sets every time: the stages change both.
    bool pending(std::uint32_t id) const { return is_in_set_not_excluded(erased_ids, keep_reasons, id); }
    // The glyph of an id, or null when the index does not place it in the list.
    const Glyph* glyph(std::uint32_t id) const {
        const auto position = glyph_index.position(id);
        return position && *position < glyphs.size() ? &glyphs[*position] : nullptr;
    }
};

inline bool is_leader_glyph(const Glyph& g) { return geometry::is_dot_leader_text(g.unicode); }
// Left out of translation as a contents line.
inline bool is_toc_glyph(const Glyph& g) {
    return g.disposition.state == DispositionState::KeptOriginal &&
           is_keep_word(g.disposition.payload, KeepReason::Toc);
}
inline float baseline_of(const Glyph& g) { return g.matrix[5]; }
// The larger of a size and 1.0; NaN gives 1.0.
inline float size_at_least_one(float size) { return size > 1.0f ? size : 1.0f; }

// Stage 4: page numbers of contents lines redrawn as one right-aligned run each.
void redraw_toc_page_labels(TocPass& pass);
// Stage 5: co-drawn glyphs one by one, and leader rows laid out anew.
void redraw_co_drawn_glyphs(TocPass& pass);

}  // namespace zvk::rewrite::toc
