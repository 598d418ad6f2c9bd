#include "rewrite/placement/wrapped_headings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/ascii.h"
#include "base/stable_sort.h"
#include "base/text.h"
#include "geometry/glyph_classes.h"
#include "layout/fit.h"
#include "rewrite/placement/centred_boxes.h"
#include "rewrite/placement/source_lines.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of setting a section heading over two lines and of the column
// under it. Distances are in points or in multiples of the font size, ratios
// bare.
namespace thresholds {
// Multiples of the size: a glyph whose baseline lies more than this under a
// line's stands below that line.
constexpr float kLineBelowOverSize = 0.35f;
// Multiples of a glyph's size: how far a glyph reaches over and under its
// baseline (the top of what keeps its place, the foot of a line that moves).
constexpr float kGlyphHeightOverSize = 0.8f;
constexpr float kGlyphDepthOverSize = 0.2f;
// Multiples of the size: baselines further apart than this are two lines.
constexpr float kNextLineOverSize = 0.45f;
// Ratio of pitch to size: a pitch under the heading outside these bounds is
// no paragraph's leading (a gap or lines set close), the default holds.
constexpr float kMinSourceLeading = 1.05f;
constexpr float kMaxSourceLeading = 1.6f;
// Multiples of the size and points: the room a column's last line keeps
// over a path or image drawn under it.
constexpr float kRegionClearanceOverSize = 0.2f;
constexpr float kRegionClearancePoints = 2.0f;
// Ratio of sizes: a heading set over two lines shrinks to no less than this
// of its size, by steps of this ratio.
constexpr float kMinShrinkRatio = 0.8f;
constexpr float kShrinkStepRatio = 0.94f;
// Points: sizes closer than this are one size (ends the shrinking).
constexpr float kSizeStepPoints = 0.01f;
}  // namespace thresholds


// The leading of a heading set over two lines when the text under it tells
// none: the pitch a typesetter gives a line of that size.
constexpr float kDefaultLeading = 1.2f;

// The least a column's text keeps from the bottom edge of its page.
constexpr float kFootMargin = 72.0f;

bool is_visible_text(const Glyph& g) { return !g.invisible && !trim_white_space(g.unicode).empty(); }

bool within(const Glyph& g, float left, float right) {
    return glyph_left_edge(g) < right && glyph_right_edge(g) > left;
}

bool is_own(const Glyph& g, std::span<const Glyph* const> heading) {
    return std::ranges::find(heading, &g) != heading.end();
}

struct ColumnBelow {
    float stop = -std::numeric_limits<float>::infinity();  // the top of what keeps its place
    float last_baseline = std::numeric_limits<float>::quiet_NaN();  // the lowest line that moves
    float last_size = 0.0f;
    float first_baseline = std::numeric_limits<float>::quiet_NaN();
    float first_size = 0.0f;
    float second_baseline = std::numeric_limits<float>::quiet_NaN();
};

// The text under the heading in [left, right] down to the first thing that
// keeps its place: a path or image under the heading, or a glyph that the
// translation keeps in its source drawing (a formula, a table).
ColumnBelow text_under_heading(const PageContext& context, std::span<const Glyph* const> heading, float baseline,
                               float size, float left, float right) {
    const std::uint32_t page = heading.front()->page_index;
    const float below = baseline - thresholds::kLineBelowOverSize * size;
    float stop = -std::numeric_limits<float>::infinity();
    for (const Region* r : context.page_regions(page)) {
        const Box& b = r->bbox;
        if (!(std::fmin(b[0], b[2]) < right && std::fmax(b[0], b[2]) > left)) continue;
        const float top = std::fmax(b[1], b[3]);
        // A box around the heading and its column holds the text; it stops
        // the column at its bottom edge, which room_below_block measures.
        if (top < below) stop = std::fmax(stop, top);
    }
    const std::span<const Glyph* const> glyphs = context.page_glyphs(page);
    for (const Glyph* g : glyphs) {
        if (!is_visible_text(*g) || is_own(*g, heading) || !within(*g, left, right)) continue;
        if (g->disposition.state != DispositionState::KeptOriginal || !(g->matrix[5] < below)) continue;
        stop = std::fmax(stop, g->matrix[5] + thresholds::kGlyphHeightOverSize * g->font_size);
    }
    ColumnBelow column;
    column.stop = stop;
    for (const Glyph* g : glyphs) {
        if (!is_visible_text(*g) || is_own(*g, heading) || !within(*g, left, right)) continue;
        if (g->disposition.state == DispositionState::KeptOriginal) continue;
        const float y = g->matrix[5];
        if (!(y < below) || !(y - thresholds::kGlyphDepthOverSize * g->font_size > stop)) continue;
        if (std::isnan(column.last_baseline) || y < column.last_baseline) {
            column.last_baseline = y;
            column.last_size = g->font_size;
        }
        if (std::isnan(column.first_baseline) ||
            y > column.first_baseline + thresholds::kNextLineOverSize * column.first_size) {
            column.second_baseline = column.first_baseline;
            column.first_baseline = y;
            column.first_size = g->font_size;
        } else if (y < column.first_baseline - thresholds::kNextLineOverSize * column.first_size &&
                   (std::isnan(column.second_baseline) || y > column.second_baseline)) {
            column.second_baseline = y;
        }
    }
    return column;
}

// The pitch over the size of the first two lines under the heading, where
// they read as lines of one paragraph; else the default.
float source_leading(const ColumnBelow& column) {
    if (std::isnan(column.second_baseline) || !(column.first_size > 0.0f)) return kDefaultLeading;
    const float ratio = (column.first_baseline - column.second_baseline) / column.first_size;
    return ratio >= thresholds::kMinSourceLeading && ratio <= thresholds::kMaxSourceLeading ? ratio : kDefaultLeading;
}

}  // namespace

std::optional<float> numbered_title_start(const geometry::RewriteLine& line, std::string_view text) {
    std::vector<const Glyph*> glyphs(line.glyphs.begin(), line.glyphs.end());
    stable_merge_sort(glyphs, [](const Glyph* a, const Glyph* b) {
        return total_order_key(a->matrix[4]) < total_order_key(b->matrix[4]);
    });
    std::string number;
    std::size_t k = 0;
    for (; k < glyphs.size(); ++k) {
        const std::string_view c = glyphs[k]->unicode;
        if (c.size() != 1 || !(is_ascii_digit(c.front()) || (c.front() == '.' && !number.empty()))) break;
        number += c.front();
    }
    while (!number.empty() && number.back() == '.') number.pop_back();
    while (k < glyphs.size() && trim_white_space(glyphs[k]->unicode).empty()) ++k;
    if (number.empty() || k == glyphs.size() || k == 0) return std::nullopt;
    const std::string_view opened = trim_leading_white_space(text);
    if (!opened.starts_with(number)) return std::nullopt;
    std::string_view rest = opened.substr(number.size());
    if (rest.starts_with('.')) rest.remove_prefix(1);
    if (rest.empty() || trim_leading_white_space(rest).size() == rest.size()) return std::nullopt;
    return glyphs[k]->matrix[4];
}

float column_room_under_heading(const PageContext& context, std::span<const Glyph* const> heading, float baseline,
                                float left, float right, float page_y0) {
    if (heading.empty()) return 0.0f;
    float size = 1.0f;
    for (const Glyph* g : heading) size = std::fmax(size, g->font_size);
    const ColumnBelow column = text_under_heading(context, heading, baseline, size, left, right);
    if (std::isnan(column.last_baseline)) return 0.0f;
    const std::uint32_t page = heading.front()->page_index;
    const float last_size = std::fmax(column.last_size, 1.0f);
    // Room ends at the page's lowest text here; a column that is itself the
    // lowest text is measured by the rule below.
    const float room = room_below_block(context.page_glyphs(page), context.page_regions(page), heading, left, right,
                                        column.last_baseline, last_size, page_y0,
                                        column.last_baseline);
    if (room > 0.0f) return room;
    // A column that ends the page's text (the last page of a paper, a page
    // of one column) has the room down to the page's foot, an inch above its
    // edge, less what is drawn under it there.
    for (const Glyph* g : context.page_glyphs(page)) {
        if (is_visible_text(*g) && !is_own(*g, heading) &&
            g->matrix[5] < column.last_baseline - thresholds::kLineBelowOverSize * last_size) {
            return 0.0f;
        }
    }
    float limit = page_y0 + kFootMargin;
    for (const Region* r : context.page_regions(page)) {
        const Box& b = r->bbox;
        if (!(std::fmin(b[0], b[2]) < right && std::fmax(b[0], b[2]) > left)) continue;
        const float top = std::fmax(b[1], b[3]);
        const float bottom = std::fmin(b[1], b[3]);
        if (!(bottom < column.last_baseline)) continue;
        limit =
            std::fmax(limit, (top <= column.last_baseline ? top : bottom) +
                                 thresholds::kRegionClearanceOverSize * last_size + thresholds::kRegionClearancePoints);
    }
    return std::fmax(column.last_baseline - limit, 0.0f);
}

std::optional<WrappedHeading> wrap_section_heading(const PageContext& context, const geometry::RewriteLine& line,
                                                   std::string_view text, const SubsetFont& font, float start_size,
                                                   float left, float right, float hang, float page_y0,
                                                   const DigitPairWidthMap& digit_pairs) {
    const std::span<const Glyph* const> heading = line.glyphs;
    const float width = right - left;
    if (heading.empty() || !(start_size > 0.0f) || !std::isfinite(start_size) || !(width > 0.0f)) return std::nullopt;
    if (!geometry::is_numbered_section_heading(line_text_by_x(heading), heading)) return std::nullopt;
    const std::uint32_t page = heading.front()->page_index;
    float size = 1.0f;
    for (const Glyph* g : heading) size = std::fmax(size, g->font_size);
    const ColumnBelow column = text_under_heading(context, heading, line.baseline, size, left, right);
    const float leading = source_leading(column);
    // The second line goes into the free room under the heading, or the
    // text under it moves down by a line into the free room at its foot.
    const float own_room = room_below_block(context.page_glyphs(page), context.page_regions(page), heading, left,
                                            right, line.baseline, size, page_y0, line.baseline);
    const float pushed_room = column_room_under_heading(context, heading, line.baseline, left, right, page_y0);
    const float room = std::fmax(own_room, pushed_room);
    const float floor = thresholds::kMinShrinkRatio * start_size;
    for (float s = start_size; s + thresholds::kSizeStepPoints >= floor;) {
        const std::optional<std::vector<std::string>> lines =
            wrap_text_at_size(text, font, s, width, std::fmax(width - hang, s), false, digit_pairs);
        if (lines && lines->size() == 2 && leading * s <= room) return WrappedHeading{*lines, s, leading * s};
        const float next = std::fmax(thresholds::kShrinkStepRatio * s, floor);
        if (!(s - next >= thresholds::kSizeStepPoints)) break;
        s = next;
    }
    return std::nullopt;
}

std::optional<BlockShift> heading_column_push(const PageContext& context, std::span<const Glyph* const> segment,
                                              std::span<const TextRun> runs, float page_y0) {
    if (segment.empty() || runs.empty()) return std::nullopt;
    // Most segments are set on as many lines as their source: a run lower
    // than every source glyph by half a line is what to look further for.
    float source_low = segment.front()->matrix[5];
    for (const Glyph* g : segment) source_low = std::fmin(source_low, g->matrix[5]);
    if (std::ranges::none_of(runs, [&](const TextRun& r) { return r.baseline < source_low - 0.5f * r.font_size; })) {
        return std::nullopt;
    }
    const std::vector<geometry::RewriteLine> lines = geometry::group_glyphs_into_rewrite_lines(segment);
    if (lines.size() != 1 || lines.front().glyphs.empty()) return std::nullopt;
    const geometry::RewriteLine& line = lines.front();
    if (!geometry::is_numbered_section_heading(line_text_by_x(line.glyphs), line.glyphs)) return std::nullopt;
    const std::uint32_t page = line.glyphs.front()->page_index;
    float lowest = line.baseline;
    float left = line.x0;
    float right = line.x1;
    for (const TextRun& run : runs) {
        if (run.page_index != page || !std::isfinite(run.baseline) || !std::isfinite(run.x)) continue;
        lowest = std::fmin(lowest, run.baseline);
        float end = run.x;
        for (const float a : run.advances) end += a;
        left = std::fmin(left, run.x);
        right = std::fmax(right, end);
    }
    const float depth = line.baseline - lowest;
    float size = 1.0f;
    for (const Glyph* g : line.glyphs) size = std::fmax(size, g->font_size);
    if (!(depth > 0.5f) || !std::isfinite(depth)) return std::nullopt;
    const float own_room = room_below_block(context.page_glyphs(page), context.page_regions(page), segment, left,
                                            right, line.baseline, size, page_y0, line.baseline);
    if (depth <= own_room) return std::nullopt;
    const ColumnBelow column = text_under_heading(context, segment, line.baseline, size, left, right);
    if (std::isnan(column.last_baseline)) return std::nullopt;
    BlockShift push;
    for (const Glyph* g : segment) push.glyph_ids.insert(g->id);
    push.page_index = page;
    push.y = line.baseline;
    push.shift = depth;
    push.x0 = left;
    push.x1 = right;
    push.floor = column.stop;
    return push;
}

}  // namespace zvk::rewrite
