#include "rewrite/placement/single_line_pair.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "base/text.h"
#include "base/utf8.h"
#include "font/font_style.h"
#include "layout/block_classes.h"
#include "layout/measure.h"
#include "layout/wrap.h"
#include "geometry/measures.h"
#include "rewrite/placement/fitting_stages.h"
#include "rewrite/placement/line_runs.h"
#include "rewrite/placement/segment_style.h"
#include "rewrite/placement/toc_entry_line.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of setting a wrapped contents entry (a lead and its
// continuation) again as one block. Distances are in points or in multiples
// of the font size, sizes as ratios.
namespace thresholds {
// Points: sizes closer than this are one size (ends the shrinking).
constexpr float kSizeStepPoints = 0.01f;
// Points: a line this much wider than the room still fits (rounding of
// advances).
constexpr float kFitSlackPoints = 0.6f;
// Ratio of sizes: each step shrinks the size by this, down to the floor of
// this of the starting size.
constexpr float kShrinkStepRatio = 0.96f;
constexpr float kMinShrinkRatio = 0.85f;
// Multiples of the size: the room left clear before the page's right edge,
// and the least width the block is given whatever that leaves.
constexpr float kRightClearanceOverSize = 3.0f;
constexpr float kMinWidthOverSize = 6.0f;
// Multiples of the reached size: the source pitch between lead and
// continuation is held within these bounds.
constexpr float kMinPitchOverSize = 0.92f;
constexpr float kMaxPitchOverSize = 1.45f;
// Points: a shift of the continuation's line smaller than this moves
// nothing under it.
constexpr float kMinShiftPoints = 0.4f;
}  // namespace thresholds


// More lines than this would no longer read as the two lines they replace.
constexpr std::size_t kMaxPairLines = 4;

// The least left edge, NaN edges passed over; NaN when no glyph has a
// number there, so that such a segment never counts as placed somewhere.
float left_edge_of(std::span<const Glyph* const> glyphs) {
    float left = std::numeric_limits<float>::quiet_NaN();
    for (const Glyph* g : glyphs) left = edge_min(left, glyph_left_edge(*g));
    return left;
}

bool all_bold(std::span<const Glyph* const> glyphs) {
    return std::ranges::all_of(glyphs, [](const Glyph* g) { return is_bold_style(classify_font_name(g->font_name)); });
}

struct PairLines {
    std::vector<std::string> lines;
    float size = 0.0f;
};

// The largest size from s down to the floor at which the text fits one line,
// else the text wrapped at the floor size.
std::optional<PairLines> fit_pair_lines(std::string_view text, const SubsetFont& font, float s, float floor,
                                        float avail) {
    while (s + thresholds::kSizeStepPoints >= floor) {
        if (text_width(text, font, s) <= avail + thresholds::kFitSlackPoints) return PairLines{{std::string(text)}, s};
        const float next = std::max(floor, thresholds::kShrinkStepRatio * s);
        if (std::fabs(next - s) < thresholds::kSizeStepPoints) break;
        s = next;
    }
    std::optional<std::vector<std::string>> wrapped = wrap_text_lines(text, font, {}, floor, avail, avail);
    if (!wrapped || wrapped->empty() || wrapped->size() > kMaxPairLines) return std::nullopt;
    return PairLines{std::move(*wrapped), floor};
}

}  // namespace

bool place_single_line_pair(const WrappedTocEntry& pair, const TranslationRecord& head,
                            std::span<const Glyph* const> segment_glyphs, const SubsetFont& font,
                            std::string_view font_resource, const CjkSizeLadder& ladder, float skew,
                            PageContext& context, GlyphIdSet& placed_glyph_ids, std::vector<TextRun>& runs,
                            std::vector<BlockShift>& pair_shifts) {
    if (segment_glyphs.empty()) return false;
    // The block hangs from these two source baselines; an infinite partner
    // baseline would still give finite lines but a shift of no size.
    if (!std::isfinite(pair.lead_top) || !std::isfinite(pair.continuation_top)) return false;
    const std::string_view text = trim_white_space(pair.joined_text);
    if (text.empty() || !font_covers_text(text, font)) return false;

    const float left = left_edge_of(segment_glyphs);
    if (!std::isfinite(left)) return false;

    std::vector<float> sizes;
    sizes.reserve(segment_glyphs.size());
    for (const Glyph* g : segment_glyphs) sizes.push_back(g->font_size);
    const float size = std::max(geometry::upper_median(sizes), 1.0f);
    // A NaN or infinite source size gives no size to search from.
    if (!std::isfinite(size)) return false;
    const std::uint8_t block_class = classify_heading_block(1, all_bold(segment_glyphs), text, size);
    const float factor = class_size_scale(block_class, ladder, size);

    const float s = std::max(factor * size, 1.0f);
    const float floor = std::max(thresholds::kMinShrinkRatio * s, 1.0f);
    const float right = fitting_page_box(context, segment_glyphs.front()->page_index).box[2];
    const float avail =
        std::max(right - left - thresholds::kRightClearanceOverSize * s, thresholds::kMinWidthOverSize * s);
    std::optional<PairLines> laid = fit_pair_lines(text, font, s, floor, avail);
    if (!laid) return false;

    const float reached = laid->size;
    const float pitch = std::clamp(std::fabs(pair.lead_top - pair.continuation_top),
                                   thresholds::kMinPitchOverSize * reached, thresholds::kMaxPitchOverSize * reached);

    std::vector<std::uint32_t> source_ids = collect_glyph_ids(segment_glyphs);
    source_ids.insert(source_ids.end(), pair.continuation_glyph_ids.begin(), pair.continuation_glyph_ids.end());
    std::ranges::sort(source_ids);
    source_ids.erase(std::unique(source_ids.begin(), source_ids.end()), source_ids.end());

    const Glyph& first = *segment_glyphs.front();
    std::vector<float> baselines;
    baselines.reserve(laid->lines.size());
    for (std::size_t i = 0; i < laid->lines.size(); ++i) {
        baselines.push_back(pair.lead_top - static_cast<float>(i) * pitch);
    }
    const LineBlock block{.page_index = first.page_index,
                          .x = left,
                          .font_size = reached,
                          .skew = skew,
                          .fill_color = body_fill_color(segment_glyphs),
                          .font = font,
                          .font_resource = font_resource,
                          .source_glyph_ids = source_ids};
    std::vector<TextRun> built;
    build_line_runs(block, laid->lines, baselines, built);
    // The baselines come straight from the source lines: a NaN or infinite
    // one would put the block nowhere, and the head is better placed alone.
    if (!text_runs_are_finite(built)) return false;

    // Only the glyphs this block stands for count as placed: a display-formula
    // glyph of the head that was left out of its segment keeps its source.
    for (const Glyph* g : segment_glyphs) placed_glyph_ids.insert(g->id);
    placed_glyph_ids.insert(pair.continuation_glyph_ids.begin(), pair.continuation_glyph_ids.end());
    const float shift = pair.continuation_top - built.back().baseline;
    runs.insert(runs.end(), std::make_move_iterator(built.begin()), std::make_move_iterator(built.end()));
    if (std::fabs(shift) > thresholds::kMinShiftPoints) {
        BlockShift record;
        record.glyph_ids.insert(head.glyph_ids.begin(), head.glyph_ids.end());
        record.glyph_ids.insert(pair.continuation_glyph_ids.begin(), pair.continuation_glyph_ids.end());
        record.page_index = pair.page;
        record.y = pair.continuation_top;
        record.shift = shift;
        pair_shifts.push_back(std::move(record));
    }
    return true;
}

}  // namespace zvk::rewrite
