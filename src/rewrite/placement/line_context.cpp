#include "rewrite/placement/line_context.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/stable_sort.h"
#include "base/text.h"
#include "geometry/glyph_classes.h"
#include "geometry/measures.h"
#include "segment/glyph_order.h"
#include "segment/line_runs.h"
#include "segment/ragged_left_lines.h"
#include "segment/text_line.h"

namespace zvk::rewrite {

namespace {

// Thresholds of where one source line stands among the text and drawings of
// its page. Distances are in points, sizes and reaches in multiples of the
// line's font size (s), ratios bare; counts are boxes, lines or glyphs.
namespace thresholds {
// Side figure (points): with no page box known, a figure must start right of
// this x to count as standing in the page's right part.
constexpr float kSideFigureLeftLimitPoints = 330.0f;
// Side figure (ratio of the page's width from its left edge): a media box
// that does not start at x = 0 moves this limit with it.
constexpr float kSideFigureLeftLimitOverPageWidth = 0.55f;
// Side figure (points): a tall narrow drawing beside the text, as wide as a
// margin figure and at least this tall.
constexpr float kMinSideFigureWidthPoints = 40.0f;
constexpr float kMaxSideFigureWidthPoints = 140.0f;
constexpr float kMinSideFigureHeightPoints = 100.0f;
// Side figure (ratio of height to width): taller than wide by this much.
constexpr float kMinSideFigureHeightOverWidth = 1.2f;
// Side figure (multiples of the size): its top reaches at least this far
// above the line's baseline.
constexpr float kSideFigureReachAboveBaselineOverSize = 2.2f;
// Shared right edge (points): boxes that end within this of one another end
// together (a right-aligned block, a flush-right running head).
constexpr float kSharedRightEdgePoints = 2.5f;
// Box width (multiples of the box's own size): a box narrower than this (a
// lone mark) shows no edge.
constexpr float kMinEdgeBoxWidthOverSize = 0.8f;
// Right-aligned block (boxes): two lines ending together may do so by
// chance; three make an edge.
constexpr int kMinRightAlignedBoxes = 3;
// Right-aligned block (multiples of the size): its lines' left edges spread
// over more than this.
constexpr float kMinRaggedLeftSpreadOverSize = 4.0f;
// Shared left edge (points): a line starting within this of the column's
// leftmost edge starts at it.
constexpr float kSharedLeftEdgePoints = 3.0f;
// Stacked lines (points): boxes whose left edges lie within this of the
// line's share its left edge.
constexpr float kSameLeftEdgePoints = 1.5f;
// Stacked lines (ratio of sizes): the same size within 20 %.
constexpr float kStackSizeTolerance = 0.2f;
// Stacked lines (multiples of the size): a paragraph's box is at most this
// wide.
constexpr float kMaxStackBoxWidthOverSize = 16.0f;
// Same baseline (points): boxes whose baselines lie within this share one.
constexpr float kSameBaselinePoints = 0.8f;
// Next line (multiples of the size): the line next to another in its block
// lies at most this far below or above it.
constexpr float kMaxNextLineStepOverSize = 1.8f;
// Stacked lines (lines): a run this long is a paragraph.
constexpr int kMinStackLines = 3;
// Reach (multiples of the size): a paragraph or column reaches further right
// than the line only when it passes the line's end by more than this.
constexpr float kMinReachPastLineOverSize = 0.4f;
// Heading's text (multiples of the size): the lines a one-line heading opens
// start at most this far below it.
constexpr float kMaxHeadingTextDropOverSize = 3.0f;
// Wide box (multiples of the size): a box at least this wide is a line of
// running text, whose edges are the column's.
constexpr float kMinWideBoxOverSize = 12.0f;
// Centred line (points): its centre may lie this far from the column's
// middle, however small the type.
constexpr float kMinCentreTolerancePoints = 1.5f;
// Column neighbours (multiples of the size): a heading stands a blank row or
// two from the column's text; its lines lie within this.
constexpr float kMaxColumnNeighbourRiseOverSize = 4.0f;
// Centred stack (multiples of the size): lines of a centred stack (an
// author's name, address and affiliation) share their centre within this.
constexpr float kStackCentreToleranceOverSize = 0.2f;
// Stack start (multiples of the size): lines of a paragraph share their left
// edge within this; centred lines of other widths start apart, if only by a
// point.
constexpr float kStackStartToleranceOverSize = 0.1f;
// Line end (points): two lines end together within this, however small the
// type.
constexpr float kMinEndTolerancePoints = 1.5f;
// First-line indent (multiples of the size): a paragraph's first line starts
// at most this far right of the next.
constexpr float kMaxFirstLineIndentOverSize = 4.0f;
// Column gap (glyphs): a shorter line holds no column gap.
constexpr int kMinColumnGapLineGlyphs = 4;
// Column gap (points): a gap at least this wide (or twice the size) is
// always wide enough.
constexpr float kMinWideColumnGapPoints = 24.0f;
// Column gap (multiples of the size, and of the line's median gap): wider
// than both (up to the wide gap) is a column's gap.
constexpr float kColumnGapOverSize = 1.25f;
constexpr float kColumnGapOverMedianGap = 3.5f;
// Bridge (points): a glyph of the segment in the gap off the line's baseline
// by more than this (a sub- or superscript, a stacked formula) bridges it.
constexpr float kBridgeOffBaselinePoints = 0.35f;
// Bridge (multiples of the size): the bridging glyph lies within this of the
// line's baseline.
constexpr float kMaxBridgeDropOverSize = 1.25f;
// Flush-right line (multiples of the size): it starts more than this right
// of the least left edge of the boxes ending with it (the column whose right
// edge it keeps, a running head over a justified page).
constexpr float kMinFlushRightIndentOverSize = 4.0f;
// Flush-right line (multiples of the size): other text ending within this
// before it on its baseline (a run-in label, a formula) makes it the rest of
// a line.
constexpr float kTextBeforeFlushRightOverSize = 3.0f;
// Flush-right line (multiples of the size): other text starting within this
// after it on its baseline (the paragraph a run-in label runs into) makes it
// the head of a line, which ends at no edge.
constexpr float kTextAfterFlushRightOverSize = 3.0f;
// Flush-right lines (font size): below this, small running text shares its
// right edge when justified too, so the line must stand in a ragged-left
// block.
constexpr int kRaggedBlockCheckBelowSize = 14;
// Flush-right lines (points): all end within this of the rightmost.
constexpr float kFlushRightEndsWithinPoints = 2.0f;
// Flush-right lines (font size, points): their left edges spread over more
// than 8 points, 3 from size 16 on.
constexpr int kLargeTextFromSize = 16;
constexpr float kMinSmallTextLeftSpreadPoints = 8.0f;
constexpr float kMinLargeTextLeftSpreadPoints = 3.0f;
}  // namespace thresholds

constexpr float kFloatMax = std::numeric_limits<float>::max();

float line_size_at_least_one(const geometry::RewriteLine& line) {
    return edge_max(representative_font_size(line.glyphs), 1.0f);
}

bool holds_nonblank_glyph(const GlyphLineBox& box) {
    for (const Glyph* g : box.glyphs) {
        if (!trim_white_space(g->unicode).empty()) return true;
    }
    return false;
}

std::optional<float> side_figure_left_edge(std::span<const Region* const> regions, const PageInfo* info,
                                           float baseline, float size) {
    // The figure must stand in the right part of the page, measured from the
    // page's own left edge: a media box that does not start at x = 0 (such as
    // one centred on the origin) moves its right part with it.
    float limit = thresholds::kSideFigureLeftLimitPoints;
    if (info != nullptr) {
        const float left = edge_min(info->media_box[0], info->media_box[2]);
        const float right = edge_max(info->media_box[0], info->media_box[2]);
        limit = left + thresholds::kSideFigureLeftLimitOverPageWidth * (right - left);
    }
    std::optional<float> least;
    for (const Region* r : regions) {
        if (!draws_as_path(*r)) continue;
        const float x0 = edge_min(r->bbox[0], r->bbox[2]);
        const float x1 = edge_max(r->bbox[0], r->bbox[2]);
        const float y0 = edge_min(r->bbox[1], r->bbox[3]);
        const float y1 = edge_max(r->bbox[1], r->bbox[3]);
        const float w = x1 - x0;
        const float h = y1 - y0;
        if (x0 >= limit && w >= thresholds::kMinSideFigureWidthPoints && w <= thresholds::kMaxSideFigureWidthPoints &&
            h >= thresholds::kMinSideFigureHeightPoints && h >= thresholds::kMinSideFigureHeightOverWidth * w &&
            y1 >= baseline - thresholds::kSideFigureReachAboveBaselineOverSize * size && y0 <= baseline + size) {
            least = least ? edge_min(*least, x0) : x0;
        }
    }
    return least;
}

struct InkSpan {
    float left = 0.0f;
    float right = 0.0f;
};

// The stretch of the box's inked glyphs, between gaps wider than `gap`, that
// holds x0 to x1; none when no stretch holds both.
std::optional<InkSpan> ink_span_around(const GlyphLineBox& box, float x0, float x1, float gap) {
    std::vector<InkSpan> inks;
    for (const Glyph* g : box.glyphs) {
        if (trim_white_space(g->unicode).empty()) continue;
        inks.push_back({edge_min(g->matrix[4], g->bbox[0]), edge_max(g->matrix[4], g->bbox[2])});
    }
    stable_merge_sort(inks, [](const InkSpan& a, const InkSpan& b) { return total_order_key(a.left) < total_order_key(b.left); });
    std::optional<InkSpan> open;
    for (const InkSpan& ink : inks) {
        if (open && ink.left - open->right > gap) {
            if (open->left <= x0 && open->right >= x1) return open;
            open.reset();
        }
        if (!open) {
            open = ink;
        } else {
            open->right = edge_max(open->right, ink.right);
        }
    }
    if (open && open->left <= x0 && open->right >= x1) return open;
    return std::nullopt;
}

}  // namespace

std::optional<float> right_aligned_block_edge(std::span<const GlyphLineBox> page_boxes, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return std::nullopt;
    const float s = representative_font_size(line.glyphs);
    std::vector<float> lefts;
    for (const GlyphLineBox& box : page_boxes) {
        if (std::fabs(box.x1 - line.x1) <= thresholds::kSharedRightEdgePoints &&
            box.x1 - box.x0 >= thresholds::kMinEdgeBoxWidthOverSize * box.size && holds_nonblank_glyph(box)) {
            lefts.push_back(box.x0);
        }
    }
    if (lefts.size() < thresholds::kMinRightAlignedBoxes) return std::nullopt;
    float lo = lefts.front();
    float hi = lefts.front();
    for (float x : lefts) {
        lo = edge_min(lo, x);
        hi = edge_max(hi, x);
    }
    if (hi - lo <= thresholds::kMinRaggedLeftSpreadOverSize * edge_max(s, 1.0f)) return std::nullopt;
    std::size_t at_left = 0;
    for (float x : lefts) {
        if (std::fabs(x - lo) <= thresholds::kSharedLeftEdgePoints) ++at_left;
    }
    if (2 * at_left <= lefts.size()) return line.x1;
    return std::nullopt;
}

std::optional<float> paragraph_extends_right_of_line(std::span<const GlyphLineBox> page_boxes,
                                                     const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return std::nullopt;
    const float s = line_size_at_least_one(line);
    std::vector<const GlyphLineBox*> boxes;
    for (const GlyphLineBox& box : page_boxes) {
        if (std::fabs(box.x0 - line.x0) <= thresholds::kSameLeftEdgePoints &&
            std::fabs(box.size - s) <= thresholds::kStackSizeTolerance * s &&
            box.x1 - box.x0 <= thresholds::kMaxStackBoxWidthOverSize * s) {
            boxes.push_back(&box);
        }
    }
    if (boxes.size() < 2) return std::nullopt;
    sort_line_boxes_by_baseline(boxes);
    std::size_t anchor = boxes.size();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (std::fabs(boxes[i]->baseline - line.baseline) <= thresholds::kSameBaselinePoints) {
            anchor = i;
            break;
        }
    }
    if (anchor == boxes.size()) return std::nullopt;
    const auto links = [&](std::size_t upper) {
        const float step = boxes[upper]->baseline - boxes[upper + 1]->baseline;
        return step > 0.0f && step <= thresholds::kMaxNextLineStepOverSize * s;
    };
    std::size_t first = anchor;
    while (first > 0 && links(first - 1)) --first;
    std::size_t last = anchor;
    while (last + 1 < boxes.size() && links(last)) ++last;
    if (last - first + 1 < thresholds::kMinStackLines) return std::nullopt;
    float x = line.x1;
    for (std::size_t i = first; i <= last; ++i) x = edge_max(x, boxes[i]->x1);
    if (x > line.x1 + thresholds::kMinReachPastLineOverSize * s) return x;
    return std::nullopt;
}

std::optional<float> heading_line_column_right(std::span<const GlyphLineBox> page_boxes,
                                               const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return std::nullopt;
    const float s = line_size_at_least_one(line);
    float right = kFloatMax;
    bool found = false;
    float column = line.x1;
    for (const GlyphLineBox& box : page_boxes) {
        const float drop = line.baseline - box.baseline;
        if (std::fabs(drop) <= thresholds::kSameBaselinePoints) {
            if (box.x0 > line.x1 + 0.5f) right = edge_min(right, box.x0 - s);
        } else if (drop > thresholds::kSameBaselinePoints && drop <= thresholds::kMaxHeadingTextDropOverSize * s &&
                   std::fabs(box.x0 - line.x0) <= thresholds::kSameLeftEdgePoints) {
            column = edge_max(column, box.x1);
            found = true;
        }
    }
    column = edge_min(column, right);
    if (found && column > line.x1 + thresholds::kMinReachPastLineOverSize * s) return column;
    return std::nullopt;
}

bool line_starts_at_column_left_edge(std::span<const GlyphLineBox> page_boxes, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    const float s = line_size_at_least_one(line);
    float least = kFloatMax;
    for (const GlyphLineBox& box : page_boxes) {
        if (box.x1 - box.x0 >= thresholds::kMinWideBoxOverSize * s && std::fabs(box.x1 - line.x1) > s) {
            least = edge_min(least, box.x0);
        }
    }
    return std::fabs(line.x0 - least) <= thresholds::kSharedLeftEdgePoints;
}

namespace {

// The nearest lines above and below `line` (more than half a size and at
// most `max_rise` away) whose ink around [x0, x1] `accept` takes: the part
// of a box between gaps wider than a size, since the boxes of two columns a
// narrow gutter apart run into one another.
struct SpansAround {
    std::optional<InkSpan> above;
    std::optional<InkSpan> below;
};

template <typename Accept>
SpansAround nearest_spans_around(std::span<const GlyphLineBox> page_boxes, const geometry::RewriteLine& line, float s,
                                 float max_rise, float x0, float x1, Accept accept) {
    SpansAround out;
    float above_rise = kFloatMax;
    float below_drop = kFloatMax;
    for (const GlyphLineBox& box : page_boxes) {
        const float rise = box.baseline - line.baseline;
        if (!(std::fabs(rise) > 0.5f * s && std::fabs(rise) <= max_rise)) continue;
        if (rise > 0 ? !(rise < above_rise) : !(-rise < below_drop)) continue;
        const std::optional<InkSpan> span = ink_span_around(box, x0, x1, s);
        if (!span || !accept(*span)) continue;
        if (rise > 0) {
            out.above = span;
            above_rise = rise;
        } else {
            out.below = span;
            below_drop = -rise;
        }
    }
    return out;
}

// The nearest boxes with text above and below `line` that overlap it, more
// than half a size and at most 1.8 × s away: the lines next to it in its
// block, if any.
struct BoxesAround {
    const GlyphLineBox* above = nullptr;
    const GlyphLineBox* below = nullptr;
};

BoxesAround nearest_boxes_around(std::span<const GlyphLineBox> page_boxes, const geometry::RewriteLine& line,
                                 float s) {
    BoxesAround out;
    for (const GlyphLineBox& box : page_boxes) {
        if (!(box.x0 < line.x1 && box.x1 > line.x0) || !holds_nonblank_glyph(box)) continue;
        const float rise = box.baseline - line.baseline;
        if (rise > 0.5f * s && rise <= thresholds::kMaxNextLineStepOverSize * s &&
            (out.above == nullptr || rise < out.above->baseline - line.baseline)) {
            out.above = &box;
        }
        if (rise < -0.5f * s && rise >= -thresholds::kMaxNextLineStepOverSize * s &&
            (out.below == nullptr || rise > out.below->baseline - line.baseline)) {
            out.below = &box;
        }
    }
    return out;
}

}  // namespace

bool line_centred_in_column(std::span<const GlyphLineBox> page_boxes, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    const float s = line_size_at_least_one(line);
    const auto [above, below] =
        nearest_spans_around(page_boxes, line, s, kFloatMax, line.x0, line.x1, [&](const InkSpan& span) {
            return span.right - span.left >= thresholds::kMinWideBoxOverSize * s && span.left < line.x0 - s &&
                   span.right > line.x1 + s;
        });
    if (!above && !below) return false;
    float left = kFloatMax;
    float right = -kFloatMax;
    for (const std::optional<InkSpan>& span : {above, below}) {
        if (!span) continue;
        left = edge_min(left, span->left);
        right = edge_max(right, span->right);
    }
    return std::fabs((line.x0 + line.x1) * 0.5f - (left + right) * 0.5f) <=
           std::fmax(0.5f * s, thresholds::kMinCentreTolerancePoints);
}

bool line_fills_column(std::span<const GlyphLineBox> page_boxes, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    const float s = line_size_at_least_one(line);
    if (!(line.x1 - line.x0 >= thresholds::kMinWideBoxOverSize * s)) return false;
    // A heading stands a blank row or two from the column's text; the
    // column's line may end a little short of the line on either side.
    const auto [above, below] = nearest_spans_around(
        page_boxes, line, s, thresholds::kMaxColumnNeighbourRiseOverSize * s, line.x0 + s, line.x1 - s,
        [&](const InkSpan& span) { return span.right - span.left >= thresholds::kMinWideBoxOverSize * s; });
    if (!above && !below) return false;
    for (const std::optional<InkSpan>& span : {above, below}) {
        if (span && !(std::fabs(span->left - line.x0) <= s && std::fabs(span->right - line.x1) <= s)) return false;
    }
    return true;
}

bool line_fills_column(PageContext& context, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    return line_fills_column(context.line_boxes(line.glyphs.front()->page_index), line);
}

bool line_centred_in_column(PageContext& context, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    return line_centred_in_column(context.line_boxes(line.glyphs.front()->page_index), line);
}

bool line_centred_in_stack(std::span<const GlyphLineBox> page_boxes, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    const float s = line_size_at_least_one(line);
    const auto [above, below] = nearest_boxes_around(page_boxes, line, s);
    if (above == nullptr && below == nullptr) return false;
    const float centre = (line.x0 + line.x1) * 0.5f;
    for (const GlyphLineBox* box : {above, below}) {
        if (box == nullptr) continue;
        if (!(std::fabs((box->x0 + box->x1) * 0.5f - centre) <=
              std::fmax(thresholds::kStackCentreToleranceOverSize * s, 1.0f))) {
            return false;
        }
        // Lines of a paragraph share their edges; centred lines of other
        // widths start apart, if only by a point.
        if (!(std::fabs(box->x0 - line.x0) > std::fmax(thresholds::kStackStartToleranceOverSize * s, 1.0f))) {
            return false;
        }
    }
    return true;
}

bool line_flush_left_in_stack(std::span<const GlyphLineBox> page_boxes, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    const float s = line_size_at_least_one(line);
    const auto [above, below] = nearest_boxes_around(page_boxes, line, s);
    // A centred line shares its start with a line of another width only by
    // chance; a line of a flush-left stack shares it by design.
    for (const GlyphLineBox* box : {above, below}) {
        if (box != nullptr &&
            std::fabs(box->x0 - line.x0) <= std::fmax(thresholds::kStackStartToleranceOverSize * s, 1.0f) &&
            std::fabs(box->x1 - line.x1) > std::fmax(0.5f * s, thresholds::kMinEndTolerancePoints)) {
            return true;
        }
    }
    return false;
}

bool line_flush_left_in_stack(PageContext& context, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    return line_flush_left_in_stack(context.line_boxes(line.glyphs.front()->page_index), line);
}

bool line_opens_indented_paragraph(std::span<const GlyphLineBox> page_boxes, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    const float s = line_size_at_least_one(line);
    const GlyphLineBox* below = nearest_boxes_around(page_boxes, line, s).below;
    if (below == nullptr || !(below->x1 - below->x0 >= thresholds::kMinWideBoxOverSize * s)) return false;
    const float indent = line.x0 - below->x0;
    return std::fabs(below->x1 - line.x1) <= std::fmax(0.5f * s, thresholds::kMinEndTolerancePoints) &&
           indent > 0.5f * s && indent <= thresholds::kMaxFirstLineIndentOverSize * s;
}

bool line_opens_indented_paragraph(PageContext& context, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    return line_opens_indented_paragraph(context.line_boxes(line.glyphs.front()->page_index), line);
}

bool line_centred_in_stack(PageContext& context, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    return line_centred_in_stack(context.line_boxes(line.glyphs.front()->page_index), line);
}

std::optional<float> right_aligned_block_edge(PageContext& context, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return std::nullopt;
    return right_aligned_block_edge(context.line_boxes(line.glyphs.front()->page_index), line);
}

std::optional<float> right_aligned_block_edge(std::span<const Glyph> glyphs, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return std::nullopt;
    return right_aligned_block_edge(collect_page_text_runs(glyphs, line.glyphs.front()->page_index), line);
}

std::optional<float> paragraph_extends_right_of_line(PageContext& context, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return std::nullopt;
    return paragraph_extends_right_of_line(context.line_boxes(line.glyphs.front()->page_index), line);
}

std::optional<float> paragraph_extends_right_of_line(std::span<const Glyph> glyphs, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return std::nullopt;
    return paragraph_extends_right_of_line(collect_page_text_runs(glyphs, line.glyphs.front()->page_index), line);
}

bool line_starts_at_column_left_edge(PageContext& context, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    return line_starts_at_column_left_edge(context.line_boxes(line.glyphs.front()->page_index), line);
}

bool line_starts_at_column_left_edge(std::span<const Glyph> glyphs, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    return line_starts_at_column_left_edge(collect_page_text_runs(glyphs, line.glyphs.front()->page_index), line);
}

bool find_column_gap(std::span<const Glyph* const> line_glyphs, std::span<const Glyph* const> around, float size,
                     std::span<const Glyph* const> symbols) {
    if (line_glyphs.size() < thresholds::kMinColumnGapLineGlyphs) return false;
    const float s = size;
    std::vector<const Glyph*> sorted(line_glyphs.begin(), line_glyphs.end());
    sort_origin_x(sorted);
    std::vector<float> gaps;
    gaps.reserve(sorted.size() - 1);
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        gaps.push_back(glyph_box_left(*sorted[i + 1]) - glyph_box_right(*sorted[i]));
    }
    std::vector<float> ordered = gaps;
    float m = geometry::upper_median(ordered);
    if (m < 0.0f) m = 0.0f;
    const float wide = edge_max(2.0f * s, thresholds::kMinWideColumnGapPoints);
    const float t =
        edge_min(edge_max(thresholds::kColumnGapOverSize * s, thresholds::kColumnGapOverMedianGap * m), wide);
    const std::vector<bool> stretched = find_stretched_word_spaces(sorted, gaps, s, t);
    const float word_space = median_word_space(gaps, s, t);
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        const float gap = gaps[i];
        if (!(gap > t) || stretched[i]) continue;
        const std::span<const Glyph* const> left_part(sorted.data(), i + 1);
        // The line's space between two sentences, as segmentation keeps it.
        if (is_sentence_space(left_part, *sorted[i + 1], gap, s, word_space)) continue;
        if (gap <= wide && ends_with_separate_short_number(left_part)) continue;
        if (short_line_caption_kind(left_part, gap, s)) continue;
        const Glyph& left = *sorted[i];
        const Glyph& right = *sorted[i + 1];
        const float inner_left = glyph_box_right(left) + 0.5f;
        const float inner_right = glyph_box_left(right) - 0.5f;
        bool bridged = false;
        for (const Glyph* g : around) {
            const float centre = (g->bbox[0] + g->bbox[2]) / 2.0f;
            const float dy = std::fabs(g->matrix[5] - left.matrix[5]);
            const bool sign = g->unmapped || g->unicode.empty();
            if (centre > inner_left && centre < inner_right && (dy > thresholds::kBridgeOffBaselinePoints || sign) &&
                dy < thresholds::kMaxBridgeDropOverSize * s) {
                bridged = true;
                break;
            }
        }
        // A symbol drawn without text (a relation sign of a formula) stands
        // in the gap on the line itself: the gap is the formula's, no column's.
        for (const Glyph* g : symbols) {
            if (bridged) break;
            const float centre = (g->bbox[0] + g->bbox[2]) / 2.0f;
            const float dy = std::fabs(g->matrix[5] - left.matrix[5]);
            bridged = centre > inner_left && centre < inner_right && dy < thresholds::kMaxBridgeDropOverSize * s;
        }
        if (!bridged) return true;
    }
    return false;
}

std::optional<float> find_side_figure_left_edge(const ExtractedDocument& document, std::uint32_t page,
                                                float baseline, float size) {
    std::vector<const Region*> regions;
    for (const Region& r : document.regions) {
        if (r.page_index == page) regions.push_back(&r);
    }
    const PageInfo* info = nullptr;
    for (const PageInfo& p : document.pages) {
        if (p.index == page) {
            info = &p;
            break;
        }
    }
    return side_figure_left_edge(regions, info, baseline, size);
}

std::optional<float> find_side_figure_left_edge(const PageContext& context, std::uint32_t page, float baseline,
                                                float size) {
    return side_figure_left_edge(context.page_regions(page), context.page_info(page), baseline, size);
}

std::vector<std::uint32_t> collect_distinct_page_indices(std::span<const Glyph* const> glyphs) {
    std::vector<std::uint32_t> pages;
    pages.reserve(glyphs.size());
    for (const Glyph* g : glyphs) pages.push_back(g->page_index);
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

namespace {

// The page's glyphs with visible text on the line's baseline (within 0.5 ×
// s) that are not among `segment`.
// With `textless_ink`, a glyph drawn without text (a formula set in a font
// that maps none of its signs) counts as well: its ink is as much there.
std::vector<const Glyph*> other_text_on_line(PageContext& context, std::uint32_t page,
                                             std::span<const Glyph* const> segment,
                                             const geometry::RewriteLine& line, float size,
                                             bool textless_ink = false) {
    std::vector<std::uint32_t> own;
    own.reserve(segment.size());
    for (const Glyph* g : segment) own.push_back(g->id);
    std::sort(own.begin(), own.end());
    std::vector<const Glyph*> out;
    for (const Glyph* g : context.page_glyphs(page)) {
        const bool drawn_without_text = textless_ink && geometry::is_drawn_without_text(*g);
        if (!drawn_without_text && (g->invisible || trim_white_space(g->unicode).empty())) continue;
        if (!(std::fabs(g->matrix[5] - line.baseline) <= 0.5f * size)) continue;
        if (!std::binary_search(own.begin(), own.end(), g->id)) out.push_back(g);
    }
    return out;
}

}  // namespace

std::optional<float> find_text_after_line(PageContext& context, std::uint32_t page,
                                          std::span<const Glyph* const> segment, const geometry::RewriteLine& line,
                                          float size, float right) {
    std::optional<float> found;
    for (const Glyph* g : other_text_on_line(context, page, segment, line, size)) {
        const float left = glyph_box_left(*g);
        if (left >= line.x1 - 0.5f && left < right) found = found ? edge_min(*found, left) : left;
    }
    return found;
}

bool has_text_before_line(PageContext& context, std::uint32_t page, std::span<const Glyph* const> segment,
                          const geometry::RewriteLine& line, float size, float left) {
    for (const Glyph* g : other_text_on_line(context, page, segment, line, size)) {
        if (glyph_box_left(*g) >= left - 0.5f && glyph_box_right(*g) <= line.x0 + 0.5f) return true;
    }
    return false;
}

bool has_ink_before_line(PageContext& context, std::uint32_t page, std::span<const Glyph* const> segment,
                         const geometry::RewriteLine& line, float size, float left) {
    for (const Glyph* g : other_text_on_line(context, page, segment, line, size, true)) {
        if (glyph_box_left(*g) >= left - 0.5f && glyph_box_right(*g) <= line.x0 + 0.5f) return true;
    }
    return false;
}

namespace {

// The boxes of a page, other than those on `baseline`, that end within 2.5
// of `x1` (at least 0.8 × their size wide, with text): how many, and the
// least left edge among them and `x0`.
struct RightEdgeSharers {
    std::size_t count = 0;
    float least = 0.0f;
};

// A running head may end a little inside the text's edge (set in a bar
// whose edge is the text's): within half its size of the edge it ends there.
float right_edge_tolerance(float s) { return std::fmax(thresholds::kSharedRightEdgePoints, 0.5f * s); }

RightEdgeSharers right_edge_sharers(std::span<const GlyphLineBox> boxes, float baseline, float x0, float x1,
                                    float s) {
    RightEdgeSharers out{.count = 0, .least = x0};
    for (const GlyphLineBox& box : boxes) {
        if (std::fabs(box.baseline - baseline) <= 0.5f * s) continue;
        if (std::fabs(box.x1 - x1) <= right_edge_tolerance(s) &&
            box.x1 - box.x0 >= thresholds::kMinEdgeBoxWidthOverSize * box.size && holds_nonblank_glyph(box)) {
            ++out.count;
            out.least = edge_min(out.least, box.x0);
        }
    }
    return out;
}

}  // namespace

std::optional<float> single_line_flush_right_edge(PageContext& context, std::span<const Glyph* const> segment,
                                                  const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return std::nullopt;
    const std::uint32_t page = line.glyphs.front()->page_index;
    const float s = line_size_at_least_one(line);
    const std::vector<GlyphLineBox>& boxes = context.line_boxes(page);
    // Two lines ending together may do so by chance; three make an edge.
    RightEdgeSharers sharers = right_edge_sharers(boxes, line.baseline, line.x0, line.x1, s);
    if (sharers.count < 2) {
        // A running head over a page of short lines (the last of the
        // references) ends where it ends on the pages around, whose text
        // shows the edge: the line in its place on the page two before or
        // after (the same side of a spread), else one before or after.
        const std::size_t pages = context.document().pages.size();
        for (const std::int64_t step : {-2, 2, -1, 1}) {
            const std::int64_t other = static_cast<std::int64_t>(page) + step;
            if (other < 0 || other >= static_cast<std::int64_t>(pages)) continue;
            const std::vector<GlyphLineBox>& around = context.line_boxes(static_cast<std::uint32_t>(other));
            bool found = false;
            for (const GlyphLineBox& box : around) {
                if (!(std::fabs(box.baseline - line.baseline) <= 0.5f * s) ||
                    !(std::fabs(box.x1 - line.x1) <= right_edge_tolerance(s)) ||
                    !holds_nonblank_glyph(box)) {
                    continue;
                }
                const RightEdgeSharers there = right_edge_sharers(around, box.baseline, line.x0, box.x1, s);
                if (there.count >= 2) {
                    sharers = there;
                    found = true;
                    break;
                }
            }
            if (found) break;
        }
    }
    if (sharers.count < 2 || !(line.x0 - sharers.least > thresholds::kMinFlushRightIndentOverSize * s)) {
        return std::nullopt;
    }
    // Text just before it on its baseline (a run-in label, a formula) makes
    // it the rest of a line; a head on the other side of the page does not.
    if (has_text_before_line(context, page, segment, line, s,
                             line.x0 - thresholds::kTextBeforeFlushRightOverSize * s)) {
        return std::nullopt;
    }
    // Nor is a run-in label ("• Preceding fitting (PNF): This is ...") that
    // happens to end where other lines end: its paragraph goes on just after
    // it, and set flush right its translation would leave the item's mark
    // and the room between them behind.
    if (find_text_after_line(context, page, segment, line, s,
                             line.x1 + thresholds::kTextAfterFlushRightOverSize * s)) {
        return std::nullopt;
    }
    if (line_flush_left_in_stack(boxes, line)) return std::nullopt;
    return line.x1;
}

namespace {

bool in_ragged_left_block(PageContext& context, const geometry::RewriteLine& line) {
    if (line.glyphs.empty() || !right_aligned_block_edge(context, line)) return false;
    std::vector<float> lefts;
    for (const GlyphLineBox& box : context.line_boxes(line.glyphs.front()->page_index)) {
        if (std::fabs(box.x1 - line.x1) <= thresholds::kSharedRightEdgePoints &&
            box.x1 - box.x0 >= thresholds::kMinEdgeBoxWidthOverSize * box.size) {
            lefts.push_back(box.x0);
        }
    }
    return no_left_edge_shared_by_a_third(lefts);
}

}  // namespace

std::optional<float> flush_right_lines_edge(PageContext& context, std::span<const geometry::RewriteLine> lines,
                                            float size) {
    if (lines.empty()) return std::nullopt;
    if (lines.size() == 1) {
        const geometry::RewriteLine& line = lines.front();
        if (line_starts_at_column_left_edge(context, line)) return std::nullopt;
        // A line that starts where the line above or below it starts (an
        // option of a stack of options, an item of a flush-left list) is set
        // from that edge, whatever other lines of the page end where it ends.
        if (line_flush_left_in_stack(context, line)) return std::nullopt;
        if (size < thresholds::kRaggedBlockCheckBelowSize && !in_ragged_left_block(context, line)) return std::nullopt;
        return right_aligned_block_edge(context, line);
    }
    float max_right = lines.front().x1;
    float min_left = lines.front().x0;
    float max_left = lines.front().x0;
    for (const geometry::RewriteLine& line : lines) {
        max_right = edge_max(max_right, line.x1);
        min_left = edge_min(min_left, line.x0);
        max_left = edge_max(max_left, line.x0);
    }
    bool aligned = true;
    for (const geometry::RewriteLine& line : lines) {
        aligned = aligned && std::fabs(line.x1 - max_right) <= thresholds::kFlushRightEndsWithinPoints;
    }
    const float threshold = size < thresholds::kLargeTextFromSize ? thresholds::kMinSmallTextLeftSpreadPoints
                                                                  : thresholds::kMinLargeTextLeftSpreadPoints;
    if (!aligned || !(max_left - min_left > threshold)) return std::nullopt;
    if (size < thresholds::kRaggedBlockCheckBelowSize && !in_ragged_left_block(context, lines.front())) {
        return std::nullopt;
    }
    return max_right;
}

}  // namespace zvk::rewrite
