#include "rewrite/placement/page_context.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/stable_sort.h"
#include "base/text.h"
#include "base/workers.h"
#include "geometry/math_blocks.h"
#include "segment/glyph_order.h"
#include "segment/text_line.h"

namespace zvk::rewrite {

namespace {

// Thresholds of cutting a page's text into line boxes. Distances are in
// points or in multiples of the line's font size.
namespace thresholds {
// Multiples of the line's size, and points: a gap wider than the larger of
// the two parts a line into pieces (a column gutter, a margin stamp beside
// the column); narrower gaps are word spaces, even in small print.
constexpr float kPieceGapOverSize = 1.5f;
constexpr float kMinPieceGapPoints = 12.0f;
// Points: glyphs whose baselines are within this of a line's first one
// stand on that line.
constexpr float kSameLinePoints = 0.8f;
}  // namespace thresholds


GlyphLineBox make_box(std::vector<const Glyph*> glyphs) {
    GlyphLineBox box;
    box.baseline = glyphs.front()->matrix[5];
    float x0 = glyphs.front()->matrix[4];
    for (const Glyph* g : glyphs) x0 = edge_min(x0, g->matrix[4]);
    float x1 = x0;
    for (const Glyph* g : glyphs) x1 = edge_max(edge_max(x1, g->matrix[4]), g->bbox[2]);
    box.x0 = x0;
    box.x1 = x1;
    const float size = representative_font_size(glyphs);
    box.size = size >= 1.0f ? size : 1.0f;
    box.glyphs = std::move(glyphs);
    return box;
}

// The piece's glyphs back in position order, then its box.
GlyphLineBox make_piece_box(std::vector<const Glyph*> piece) {
    order_glyphs_by_position(piece);
    return make_box(std::move(piece));
}

// One text line cut into pieces at gaps wider than T. The gaps are read left
// to right: the line's glyphs come highest first, so a glyph a fraction of a
// point lower but far to the left (a digit of a rotated margin stamp beside a
// column's line) would follow the line's right end, show no gap, and make one
// box of the stamp and the column that spans every column between them.
void cut_line(std::span<const Glyph* const> line, std::vector<GlyphLineBox>& out) {
    const float line_size = representative_font_size(line);
    const float t = edge_max(thresholds::kPieceGapOverSize * edge_max(line_size, 1.0f), thresholds::kMinPieceGapPoints);
    std::vector<const Glyph*> by_x(line.begin(), line.end());
    sort_origin_x(by_x);
    std::vector<const Glyph*> piece{by_x.front()};
    for (std::size_t i = 1; i < by_x.size(); ++i) {
        const Glyph& g = *by_x[i];
        const Glyph& last = *piece.back();
        const float gap = edge_min(g.matrix[4], g.bbox[0]) - edge_max(last.matrix[4], last.bbox[2]);
        if (gap > t) {
            out.push_back(make_piece_box(std::move(piece)));
            piece.clear();
        }
        piece.push_back(&g);
    }
    out.push_back(make_piece_box(std::move(piece)));
}

}  // namespace

std::vector<GlyphLineBox> build_page_line_boxes(std::span<const Glyph* const> page_glyphs) {
    std::vector<const Glyph*> kept;
    kept.reserve(page_glyphs.size());
    for (const Glyph* g : page_glyphs) {
        if (!g->invisible && !g->unicode.empty()) kept.push_back(g);
    }
    order_glyphs_by_position(kept);
    std::vector<GlyphLineBox> boxes;
    std::size_t start = 0;
    for (std::size_t i = 1; i <= kept.size(); ++i) {
        // A NaN difference opens a new line: it is never within 0.8.
        if (i < kept.size() && std::fabs(kept[i]->matrix[5] - kept[start]->matrix[5]) <= thresholds::kSameLinePoints) {
            continue;
        }
        if (start < i) cut_line(std::span<const Glyph* const>(kept).subspan(start, i - start), boxes);
        start = i;
    }
    return boxes;
}

std::vector<const Glyph*> collect_page_glyphs(std::span<const Glyph> glyphs, std::uint32_t page) {
    std::vector<const Glyph*> out;
    for (const Glyph& g : glyphs) {
        if (g.page_index == page) out.push_back(&g);
    }
    return out;
}

std::vector<GlyphLineBox> collect_page_text_runs(std::span<const Glyph> glyphs, std::uint32_t page) {
    return build_page_line_boxes(collect_page_glyphs(glyphs, page));
}

void sort_line_boxes_by_baseline(std::vector<const GlyphLineBox*>& boxes) {
    stable_merge_sort(boxes, [](const GlyphLineBox* a, const GlyphLineBox* b) {
        return total_order_key(a->baseline) > total_order_key(b->baseline);
    });
}

PageContext::PageContext(const ExtractedDocument& document) : document_(&document) {
    for (const Glyph& g : document.glyphs) bucket(g.page_index).glyphs.push_back(&g);
    for (const Region& r : document.regions) bucket(r.page_index).regions.push_back(&r);
    for (const PageInfo& p : document.pages) {
        Bucket& b = bucket(p.index);
        if (b.info == nullptr) b.info = &p;
    }
}

PageContext::Bucket& PageContext::bucket(std::uint32_t page) {
    auto [it, inserted] = slots_.try_emplace(page, buckets_.size());
    if (inserted) buckets_.emplace_back();
    return buckets_[it->second];
}

const PageContext::Bucket* PageContext::find(std::uint32_t page) const {
    auto it = slots_.find(page);
    return it == slots_.end() ? nullptr : &buckets_[it->second];
}

std::span<const Glyph* const> PageContext::page_glyphs(std::uint32_t page) const {
    const Bucket* b = find(page);
    if (b == nullptr) return {};
    return b->glyphs;
}

std::span<const Region* const> PageContext::page_regions(std::uint32_t page) const {
    const Bucket* b = find(page);
    if (b == nullptr) return {};
    return b->regions;
}

const PageInfo* PageContext::page_info(std::uint32_t page) const {
    const Bucket* b = find(page);
    return b == nullptr ? nullptr : b->info;
}

const std::vector<GlyphLineBox>& PageContext::line_boxes(std::uint32_t page) {
    auto it = slots_.find(page);
    if (it == slots_.end()) return no_boxes_;
    return line_boxes_of(buckets_[it->second]);
}

const std::vector<GlyphLineBox>& PageContext::line_boxes_of(Bucket& b) {
    if (!b.boxes_built) {
        b.boxes = build_page_line_boxes(b.glyphs);
        b.boxes_built = true;
    }
    return b.boxes;
}

void PageContext::build_all() {
    std::atomic<std::size_t> next{0};
    // The pages a failed worker left are built here, on this thread: the
    // lazy build must never run once several threads read the context.
    (void)run_workers(worker_count(buckets_.size()), [&](unsigned) -> Result<void> {
        for (std::size_t b = next++; b < buckets_.size(); b = next++) line_boxes_of(buckets_[b]);
        return {};
    });
    for (std::size_t b = 0; b < buckets_.size(); ++b) line_boxes_of(buckets_[b]);
    body_size();
    measure_feet();
}

void PageContext::measure_feet() {
    if (feet_) return;
    std::vector<float> feet;
    for (Bucket& b : buckets_) {
        const float bottom = b.info != nullptr ? std::fmin(b.info->media_box[1], b.info->media_box[3]) : 0.0f;
        for (const Glyph* g : b.glyphs) {
            const float baseline = g->matrix[5];
            if (g->invisible || !std::isfinite(baseline) || trim_white_space(g->unicode).empty()) continue;
            b.foot = b.foot ? std::fmin(*b.foot, baseline - bottom) : baseline - bottom;
        }
        if (b.foot && std::isfinite(*b.foot)) feet.push_back(*b.foot);
    }
    std::sort(feet.begin(), feet.end());
    feet_ = std::move(feet);
}

std::optional<float> PageContext::text_foot_elsewhere(std::uint32_t page) {
    measure_feet();
    const std::vector<float>& feet = *feet_;
    // The page's own foot, when it has one, is left out of the sorted list
    // by skipping its first copy.
    const Bucket* own = find(page);
    std::size_t skip = feet.size();
    if (own != nullptr && own->foot && std::isfinite(*own->foot)) {
        skip = static_cast<std::size_t>(std::lower_bound(feet.begin(), feet.end(), *own->foot) - feet.begin());
    }
    const std::size_t others = skip < feet.size() ? feet.size() - 1 : feet.size();
    if (others == 0) return std::nullopt;
    const std::size_t k = others / 2;
    return feet[k < skip ? k : k + 1];
}

float PageContext::body_size() {
    if (!body_size_) {
        std::vector<const Glyph*> visible;
        visible.reserve(document_->glyphs.size());
        for (const Glyph& g : document_->glyphs) {
            if (!g.invisible) visible.push_back(&g);
        }
        body_size_ = geometry::typical_glyph_size(visible);
    }
    return *body_size_;
}

}  // namespace zvk::rewrite
