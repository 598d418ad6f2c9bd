#include "rewrite/placement/item_kept_glyphs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/text.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of which source glyphs a translated item leaves standing and
// moves with it. Distances are in multiples of the font size (s), taken from
// the glyph or group they are measured on.
namespace thresholds {
// Same line (multiples of the size): baselines within this share a line; the
// band of a group's lines reaches this far over and under them.
constexpr float kSameLineOverSize = 0.35f;
// On a line (multiples of the size): a glyph within about an em of one of a
// block's source glyphs reads as part of that line (a label that opens it, a
// formula between its words).
constexpr float kOnLineReachOverSize = 1.2f;
// Past the lines (multiples of the size): kept glyphs up to a line over or
// under the item are the same formula or the same block's next line, which
// would stay.
constexpr float kPastLinesReachOverSize = 1.2f;
// Mark (multiples of the size): a kept glyph ending within this left of the
// first line is its mark or label ...
constexpr float kMarkBeforeLineOverSize = 3.0f;
// ... and what ends within this left of that leads up to it (a bullet before
// a label, the words of a label).
constexpr float kChainGapOverSize = 2.0f;
// Kept text over a moved mark (multiples of the sizes): the mark's top lies
// this far over its baseline, text whose baseline is this far over the
// mark's stands over it, and that text reaches this far under its own.
constexpr float kMarkTopOverSize = 0.9f;
constexpr float kOverMarkOverSize = 0.45f;
constexpr float kKeptDescentOverSize = 0.2f;
}  // namespace thresholds

// Drawn in the source and left there by translation: a visible glyph no run
// carries and no code group holds, with a text or drawn without one (a
// symbol font's bullet), and no large quote mark, which moves on its own.
bool is_kept_glyph(const Glyph& g, const StructureContext& context) {
    if (g.invisible || (!g.unmapped && trim_white_space(g.unicode).empty())) return false;
    if (context.claimed.contains(g.id) || context.code_ids.contains(g.id) || context.quote_ids.contains(g.id)) {
        return false;
    }
    const auto quotes = context.page.quote_glyphs;
    return std::find(quotes.begin(), quotes.end(), &g) == quotes.end();
}

// The glyph stands on a source line of group `j`, within about an em of one
// of its visible source glyphs there: it reads as part of that block's line
// (a label that opens it, a formula between its words). A block's bounds
// alone would not do: a paragraph that runs on from the foot of one column
// to the head of the next spans the whole page.
bool on_group_line(const Glyph& g, const StructureGroup& j, const StructureContext& context) {
    const float left = glyph_box_left(g);
    const float right = glyph_box_right(g);
    for (const std::size_t r : j.run_indices) {
        for (const std::uint32_t id : context.runs[r].source_glyph_ids) {
            const Glyph* o = glyph_for_id(context.document, context.index, id);
            if (o == nullptr || o->page_index != g.page_index || o->invisible) continue;
            const float s = edge_max(o->font_size, 1.0f);
            if (!(std::fabs(o->matrix[5] - g.matrix[5]) <= thresholds::kSameLineOverSize * s)) continue;
            if (glyph_box_left(*o) <= right + thresholds::kOnLineReachOverSize * s &&
                glyph_box_right(*o) >= left - thresholds::kOnLineReachOverSize * s) {
                return true;
            }
        }
    }
    return false;
}

// Calls `f` with each source glyph of the group's runs that stands on the
// page with ink (visible, not a blank).
template <class F>
void for_each_inked_source_glyph(const StructureGroup& c, const StructureContext& context, F&& f) {
    for (const std::size_t r : c.run_indices) {
        for (const std::uint32_t id : context.runs[r].source_glyph_ids) {
            const Glyph* g = glyph_for_id(context.document, context.index, id);
            if (g == nullptr || g->page_index != context.page.page || g->invisible) continue;
            if (trim_white_space(g->unicode).empty()) continue;
            f(*g);
        }
    }
}

}  // namespace

std::optional<std::vector<std::uint32_t>> glyphs_kept_before_group(std::size_t i,
                                                                   std::span<const StructureGroup> groups,
                                                                   float source_left,
                                                                   const StructureContext& context) {
    const StructureGroup& c = groups[i];
    const float s = edge_max(c.size, 1.0f);
    std::vector<const Glyph*> first_line;  // kept, on the first line, left of the source
    for (const Glyph* g : context.page.glyphs) {
        // Upright only: a turned glyph (a margin's notice set up the page)
        // has no baseline to share with the item.
        if (!is_kept_glyph(*g, context) || g->matrix[1] != 0.0f || g->matrix[2] != 0.0f) continue;
        if (std::fabs(g->matrix[5] - c.glyph_y_max) <= thresholds::kSameLineOverSize * s &&
            glyph_box_right(*g) <= source_left + 0.5f) {
            first_line.push_back(g);
        }
    }
    // The mark or label that ends just left of the first line, and what
    // leads up to it: a bullet before a label, the words of a label.
    float left = std::numeric_limits<float>::infinity();
    std::vector<char> in_chain(first_line.size(), 0);
    for (std::size_t k = 0; k < first_line.size(); ++k) {
        const float right = glyph_box_right(*first_line[k]);
        if (right >= source_left - thresholds::kMarkBeforeLineOverSize * s) {
            in_chain[k] = 1;
            left = edge_min(left, glyph_box_left(*first_line[k]));
        }
    }
    for (bool grew = std::isfinite(left); grew;) {
        grew = false;
        for (std::size_t k = 0; k < first_line.size(); ++k) {
            if (in_chain[k] || !(glyph_box_right(*first_line[k]) >= left - thresholds::kChainGapOverSize * s)) continue;
            in_chain[k] = 1;
            left = edge_min(left, glyph_box_left(*first_line[k]));
            grew = true;
        }
    }
    std::vector<std::uint32_t> ids;
    for (std::size_t k = 0; k < first_line.size(); ++k) {
        if (!in_chain[k]) continue;
        const Glyph* g = first_line[k];
        for (std::size_t j = 0; j < groups.size(); ++j) {
            if (j != i && on_group_line(*g, groups[j], context)) return std::nullopt;
        }
        ids.push_back(g->id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<std::vector<std::uint32_t>> glyphs_kept_among_lines(std::size_t i,
                                                                  std::span<const StructureGroup> groups,
                                                                  const StructureContext& context) {
    const StructureGroup& c = groups[i];
    const float s = edge_max(c.size, 1.0f);
    float low = NAN;
    float high = NAN;
    for_each_inked_source_glyph(c, context, [&](const Glyph& g) {
        low = edge_min(low, glyph_box_left(g));
        high = edge_max(high, glyph_box_right(g));
    });
    std::vector<std::uint32_t> ids;
    if (std::isnan(low)) return ids;
    // Over the width the translation takes as well: the runs were set
    // around the formula, which may reach past the source's words.
    low = edge_min(low, c.x_min);
    high = edge_max(high, c.x_max);
    const float first = first_line_source_left(c, context);
    const float top = c.glyph_y_max + thresholds::kSameLineOverSize * s;
    const float bottom = c.glyph_y_min - thresholds::kSameLineOverSize * s;
    // Past the lines by up to a line: near enough to be the same formula,
    // or kept text of the same block on the next line, which would stay.
    const float reach = thresholds::kPastLinesReachOverSize * s;
    for (const Glyph* g : context.page.glyphs) {
        if (!is_kept_glyph(*g, context)) continue;
        if (!(glyph_box_right(*g) > low && glyph_box_left(*g) < high)) continue;
        const float y = g->matrix[5];
        if (y > top + reach || y < bottom - reach) continue;
        if (y > top || y < bottom) return std::nullopt;
        // The mark or label before the first line moves as the item's mark.
        if (std::fabs(y - c.glyph_y_max) <= thresholds::kSameLineOverSize * s && glyph_box_right(*g) <= first + 0.5f) {
            continue;
        }
        // A turned glyph has no line of the item to go with.
        if (g->matrix[1] != 0.0f || g->matrix[2] != 0.0f) return std::nullopt;
        for (std::size_t j = 0; j < groups.size(); ++j) {
            if (j != i && on_group_line(*g, groups[j], context)) return std::nullopt;
        }
        ids.push_back(g->id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

float first_line_source_left(const StructureGroup& c, const StructureContext& context) {
    const float s = edge_max(c.size, 1.0f);
    float left = NAN;
    for_each_inked_source_glyph(c, context, [&](const Glyph& g) {
        if (std::fabs(g.matrix[5] - c.glyph_y_max) <= thresholds::kSameLineOverSize * s) {
            left = edge_min(left, glyph_box_left(g));
        }
    });
    return left;
}

float rise_of_glyphs_under_kept_text(std::span<const std::uint32_t> ids, std::span<const Glyph* const> kept,
                                     const StructureContext& context) {
    float rise = std::numeric_limits<float>::infinity();
    for (const std::uint32_t id : ids) {
        const Glyph* m = glyph_for_id(context.document, context.index, id);
        if (m == nullptr) continue;
        const float s = edge_max(m->font_size, 1.0f);
        const float top = m->matrix[5] + thresholds::kMarkTopOverSize * s;
        for (const Glyph* g : kept) {
            if (!(g->matrix[5] > m->matrix[5] + thresholds::kOverMarkOverSize * s)) continue;
            if (!(glyph_box_right(*g) > glyph_box_left(*m) && glyph_box_left(*g) < glyph_box_right(*m))) continue;
            rise = edge_min(rise, g->matrix[5] - thresholds::kKeptDescentOverSize * edge_max(g->font_size, 1.0f) - top);
        }
    }
    return rise;
}

void MovedKeptGlyphs::add(std::span<const std::uint32_t> ids, float dy, const StructureContext& context) {
    for (const std::uint32_t id : ids) {
        const Glyph* g = glyph_for_id(context.document, context.index, id);
        if (g == nullptr || trim_white_space(g->unicode).empty() || !ids_.insert(id).second) continue;
        Glyph moved = *g;
        moved.matrix[5] += dy;
        moved.bbox[1] += dy;
        moved.bbox[3] += dy;
        copies_.push_back(std::move(moved));
    }
}

std::span<const Glyph* const> MovedKeptGlyphs::where_drawn(std::span<const Glyph* const> kept) {
    if (ids_.empty()) return kept;
    view_.clear();
    for (const Glyph* g : kept) {
        if (!ids_.contains(g->id)) view_.push_back(g);
    }
    for (const Glyph& g : copies_) view_.push_back(&g);
    return view_;
}

}  // namespace zvk::rewrite
