#include "rewrite/placement/code_blocks.h"

#include <algorithm>
#include <cmath>

#include "base/stable_sort.h"
#include "geometry/glyph_classes.h"
#include "segment/font_names.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of cutting monospaced code into lines and joining its lines into
// blocks. Distances are in points or in multiples of the code's font size.
namespace thresholds {
// Same line (points): code glyphs whose baselines lie within this share a
// line.
constexpr float kSameLinePoints = 0.8f;
// Line lead (multiples of the size): other glyphs on a code line's baseline
// starting up to this far left of it (a line number, a prompt) go with it.
constexpr float kLineLeadReachOverSize = 12.0f;
// Block (multiples of the size, points): the next code line joins the block
// when it starts within this of the block's left edge, overlaps it by at
// most 0.6 and lies less than 3.2 sizes under it.
constexpr float kMaxBlockIndentOverSize = 16.0f;
constexpr float kMaxLineOverlapPoints = 0.6f;
constexpr float kMaxLineDropOverSize = 3.2f;
}  // namespace thresholds

// max(advance, 0), a NaN advance counting 0.
float advance_or_zero(const Glyph& g) { return g.advance[0] > 0.0f ? g.advance[0] : 0.0f; }

// Smallest x, largest right end (at least the smallest x), largest size (at
// least 1) of a line's glyphs.
CodeLineBox line_box(std::span<const Glyph* const> line) {
    float x_min = NAN;
    float right = NAN;
    float size = NAN;
    for (const Glyph* g : line) {
        x_min = edge_min(x_min, g->matrix[4]);
        size = edge_max(size, g->font_size);
    }
    for (const Glyph* g : line) right = edge_max(right, g->matrix[4] + advance_or_zero(*g));
    CodeLineBox box;
    box.y = line.front()->matrix[5];
    box.x_min = x_min;
    box.x_max = edge_max(right, x_min);
    box.size = edge_max(size, 1.0f);
    return box;
}

}  // namespace

std::vector<const Glyph*> collect_unclaimed_monospace_glyphs(std::span<const Glyph* const> page_glyphs,
                                                             std::uint32_t page, const GlyphIdSet& claimed) {
    std::vector<const Glyph*> out;
    for (const Glyph* g : page_glyphs) {
        if (is_unclaimed_monospace_glyph(page, claimed, *g)) out.push_back(g);
    }
    return out;
}

std::vector<std::vector<const Glyph*>> cut_code_lines(std::vector<const Glyph*> glyphs) {
    order_glyphs_by_position(glyphs);
    std::vector<std::vector<const Glyph*>> lines;
    for (const Glyph* g : glyphs) {
        if (!lines.empty() && std::fabs(lines.back().front()->matrix[5] - g->matrix[5]) < thresholds::kSameLinePoints) {
            lines.back().push_back(g);
        } else {
            lines.push_back({g});
        }
    }
    return lines;
}

StructureGroup build_code_line_group(std::span<const Glyph* const> line, std::span<const Glyph* const> candidates,
                                     std::uint32_t page, const GlyphIdSet& claimed, GlyphIdSet& code_ids) {
    const CodeLineBox box = line_box(line);
    StructureGroup group;
    group.x_min = box.x_min;
    group.x_max = box.x_max;
    group.size = box.size;
    group.run_y_max = group.run_y_min = group.glyph_y_max = group.glyph_y_min = box.y;
    group.is_code = true;
    for (const Glyph* g : line) {
        group.glyph_ids.push_back(g->id);
        code_ids.insert(g->id);
    }
    const float lo = box.x_min - thresholds::kLineLeadReachOverSize * box.size;
    const float hi = box.x_max + box.size;
    for (const Glyph* q : candidates) {
        if (q->page_index != page || claimed.contains(q->id) || code_ids.contains(q->id)) continue;
        if (q->invisible || geometry::is_quarter_turned(q->matrix) || q->unicode.empty()) continue;
        if (!(std::fabs(q->matrix[5] - box.y) < thresholds::kSameLinePoints)) continue;
        const float x = q->matrix[4];
        if (!(x >= lo && x <= hi)) continue;
        group.glyph_ids.push_back(q->id);
        code_ids.insert(q->id);
    }
    return group;
}

std::vector<StructureGroup> code_line_groups(StructureContext& context) {
    const StructurePage& page = context.page;
    std::vector<StructureGroup> groups;
    const std::vector<const Glyph*> mono = collect_unclaimed_monospace_glyphs(page.glyphs, page.page, context.claimed);
    if (mono.empty()) return groups;

    // The pull-in looks only within 0.8 of a line's baseline: the page's
    // glyphs sorted by baseline let each line take that band by binary
    // search, then restore document order, so the result is that of a scan.
    struct Keyed {
        float y;
        std::size_t position;  // in the page's glyph list
    };
    std::vector<Keyed> by_y;
    by_y.reserve(page.glyphs.size());
    for (std::size_t i = 0; i < page.glyphs.size(); ++i) {
        const float y = page.glyphs[i]->matrix[5];
        if (!std::isnan(y)) by_y.push_back({y, i});
    }
    std::stable_sort(by_y.begin(), by_y.end(), [](const Keyed& a, const Keyed& b) { return a.y < b.y; });

    std::vector<std::size_t> band;
    std::vector<const Glyph*> candidates;
    for (const std::vector<const Glyph*>& line : cut_code_lines(mono)) {
        const double y = line.front()->matrix[5];
        band.clear();
        candidates.clear();
        if (!std::isnan(y)) {
            // A margin of a whole point around the 0.8 band: the exact f32
            // test decides inside build_code_line_group.
            auto first = std::lower_bound(by_y.begin(), by_y.end(), y - 1.0,
                                          [](const Keyed& k, double v) { return k.y < v; });
            for (auto it = first; it != by_y.end() && it->y <= y + 1.0; ++it) band.push_back(it->position);
            std::sort(band.begin(), band.end());
            for (const std::size_t i : band) candidates.push_back(page.glyphs[i]);
        }
        groups.push_back(build_code_line_group(line, candidates, page.page, context.claimed, context.code_ids));
    }
    return groups;
}

void merge_code_blocks(std::vector<StructureGroup>& groups) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].is_code) order.push_back(i);
    }
    if (order.size() < 2) return;
    stable_merge_sort(order, [&](std::size_t a, std::size_t b) {
        return total_order_key(groups[a].glyph_y_max) > total_order_key(groups[b].glyph_y_max);
    });
    std::vector<bool> removed(groups.size(), false);
    std::size_t current = order.front();
    for (std::size_t k = 1; k < order.size(); ++k) {
        StructureGroup& block = groups[current];
        const StructureGroup& g = groups[order[k]];
        const float s = edge_max(std::isnan(g.size) ? block.size : edge_max(block.size, g.size), 1.0f);
        const float d = block.glyph_y_min - g.glyph_y_max;
        if (std::fabs(block.x_min - g.x_min) < thresholds::kMaxBlockIndentOverSize * s &&
            d >= -thresholds::kMaxLineOverlapPoints && d < thresholds::kMaxLineDropOverSize * s) {
            block.glyph_ids.insert(block.glyph_ids.end(), g.glyph_ids.begin(), g.glyph_ids.end());
            widen_group_bounds(block, g);
            block.size = edge_max(block.size, g.size);
            removed[order[k]] = true;
        } else {
            current = order[k];
        }
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (removed[i]) continue;
        if (out != i) groups[out] = std::move(groups[i]);
        ++out;
    }
    groups.resize(out);
}

std::vector<const Glyph*> monospace_glyphs_for_ids(const ExtractedDocument& document, const geometry::GlyphIdIndex& index,
                                                   std::span<const std::uint32_t> ids) {
    std::vector<const Glyph*> out;
    for (const std::uint32_t id : ids) {
        const Glyph* g = glyph_for_id(document, index, id);
        if (g != nullptr && is_monospace_glyph(*g)) out.push_back(g);
    }
    return out;
}

std::vector<CodeLineBox> code_line_boxes(std::span<const StructureGroup> groups, const ExtractedDocument& document,
                                         const geometry::GlyphIdIndex& index) {
    std::vector<CodeLineBox> boxes;
    for (const StructureGroup& group : groups) {
        if (!group.is_code) continue;
        std::vector<const Glyph*> glyphs = monospace_glyphs_for_ids(document, index, group.glyph_ids);
        order_glyphs_by_position(glyphs);
        std::size_t start = 0;
        for (std::size_t i = 1; i <= glyphs.size(); ++i) {
            if (i < glyphs.size() &&
                std::fabs(glyphs[i - 1]->matrix[5] - glyphs[i]->matrix[5]) < thresholds::kSameLinePoints) {
                continue;
            }
            if (i > start) boxes.push_back(line_box(std::span(glyphs).subspan(start, i - start)));
            start = i;
        }
    }
    return boxes;
}

}  // namespace zvk::rewrite
