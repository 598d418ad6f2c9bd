#include "rewrite/placement/interlinear_lines.h"

#include <algorithm>
#include <cmath>

#include "layout/slots.h"
#include "geometry/measures.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

namespace {

// The translation starts at about half the line pitch: the gap between two
// lines of body text is about that high once their ascenders and
// descenders are counted.
constexpr float kStartPitchShare = 0.5f;
// Below 0.3 of the pitch, or 4 points, a Chinese line is no longer read
// comfortably; the English then stands alone. Between lines of ordinary
// leading that floor is not enough: ideographs squeezed to 4 or 5 points
// touch the English above and below, and neither language reads. Chinese
// that small is not drawn at all unless it is still 0.6 of the body size
// (a paper set in small type) or 6 points.
constexpr float kFloorPitchShare = 0.3f;
constexpr float kLeastSize = 4.0f;
constexpr float kLeastBodyShare = 0.6f;
constexpr float kReadableSize = 6.0f;
// Papers set at the same nominal sizes measure up to a few hundredths apart
// (TeX's magnifications, fonts scaled by the page): 10-point text at a
// 12-point pitch may come out at 9.96 on 11.95. The least size is met
// within this share of it, so that such a paper is not cut off at the edge.
constexpr float kLeastSizeSlack = 0.98f;
constexpr float kSizeStep = 0.25f;
// The most sizes tried from the start down: 256 points of quarter steps,
// more than the gap between any two lines of a real page offers. A page
// drawn a million times too large (its whole content under a cm of 1e6)
// would otherwise ask for millions of sizes, and past 2^24 quarters a step
// no longer changes the float: the list would grow until memory ran out.
constexpr std::size_t kMostSizes = 1024;

// Where the ink of an ideograph lies about its baseline, in ems; where the
// source's descenders reach below its baseline, in body sizes; and the foot
// of the room above a source line, just under the tops of its capitals and
// ascenders. The room reaches up to the baseline of the line above: at
// ordinary leading an ideograph cannot clear both lines, and it had better
// touch the few descenders of the line above than the lower-case letters of
// its own line, which every word has.
constexpr float kIdeographBottom = 0.12f;
constexpr float kIdeographTop = 0.88f;
constexpr float kDescender = 0.22f;
constexpr float kRoomFoot = 0.6f;

// A box rising less than this over a line is a script of the line itself.
constexpr float kScriptRise = 0.6f;

// A line further above than this is no neighbour: another column, or space
// left for a display formula between the two.
constexpr float kNeighbourPitches = 1.5f;

}  // namespace

std::optional<float> median_baseline_step(std::span<const std::vector<float>> columns) {
    std::vector<float> steps;
    for (const std::vector<float>& baselines : columns) {
        for (std::size_t i = 1; i < baselines.size(); ++i) {
            const float step = baselines[i - 1] - baselines[i];
            if (std::isfinite(step) && step > 0) steps.push_back(step);
        }
    }
    if (steps.empty()) return std::nullopt;
    return geometry::upper_median(steps);
}

float least_interlinear_size(float paper_body_size) {
    return std::min(kLeastBodyShare * paper_body_size, kReadableSize);
}

std::vector<float> interlinear_sizes(float pitch, float body_size, float paper_body_size) {
    std::vector<float> sizes;
    if (!std::isfinite(pitch) || !std::isfinite(body_size) || !std::isfinite(paper_body_size)) return sizes;
    const float start = std::min(kStartPitchShare * pitch, body_size);
    const float floor = std::max(std::max(kFloorPitchShare * pitch, kLeastSize),
                                 kLeastSizeSlack * least_interlinear_size(paper_body_size));
    if (!(start >= floor)) return sizes;
    for (float s = start; s > floor && sizes.size() < kMostSizes;) {
        sizes.push_back(s);
        const float next = s - kSizeStep;
        if (!(next < s)) break;  // a step below the float's resolution
        s = next;
    }
    sizes.push_back(floor);
    return sizes;
}

std::optional<float> baseline_above(std::span<const float> baselines, std::size_t i, float pitch) {
    if (i == 0 || i >= baselines.size()) return std::nullopt;
    const float step = baselines[i - 1] - baselines[i];
    if (step > 0 && step <= kNeighbourPitches * pitch) return baselines[i - 1];
    return std::nullopt;
}

float interlinear_baseline(float baseline, std::optional<float> above, float pitch, float body_size,
                           float font_size, float page_top) {
    const float line_above = above ? *above : baseline + pitch;
    const float gap_bottom = baseline + kRoomFoot * body_size;
    const float gap_top = line_above;
    const float ink_middle = 0.5f * (kIdeographTop - kIdeographBottom) * font_size;
    float y = 0.5f * (gap_bottom + gap_top) - ink_middle;
    if (y + kIdeographTop * font_size > page_top) y = page_top - kIdeographTop * font_size;
    return y;
}

std::optional<LineAbove> find_line_above(std::span<const GlyphLineBox> boxes, std::span<const Glyph* const> segment,
                                         float baseline, float left, float right, float body_size) {
    std::vector<std::uint32_t> sorted = collect_glyph_ids(segment);
    std::sort(sorted.begin(), sorted.end());
    const float lowest = baseline + kScriptRise * body_size;
    std::optional<LineAbove> found;
    for (const GlyphLineBox& box : boxes) {
        if (!(box.baseline > lowest) || !(box.x1 >= left) || !(box.x0 <= right)) continue;
        if (found && !(box.baseline < found->baseline)) continue;
        const bool own = std::any_of(box.glyphs.begin(), box.glyphs.end(), [&](const Glyph* g) {
            return std::binary_search(sorted.begin(), sorted.end(), g->id);
        });
        if (!own) found = LineAbove{box.baseline, box.size};
    }
    return found;
}

bool reaches_line_above(std::span<const float> baselines, float font_size, const LineAbove& above) {
    const float foot = above.baseline - kDescender * above.size;
    return std::any_of(baselines.begin(), baselines.end(),
                       [&](float y) { return y + kIdeographTop * font_size > foot; });
}

std::optional<InterlinearText> flow_interlinear_text(std::string_view text, std::span<const float> widths,
                                                     std::span<const float> sizes, const SubsetFont& font,
                                                     bool fixed_indent, float indent,
                                                     const DigitPairWidthMap& digit_pairs) {
    if (widths.empty()) return std::nullopt;
    std::vector<LineSlot> slots;
    slots.reserve(widths.size());
    for (const float w : widths) slots.push_back(LineSlot{.line_count = 1, .width = w});
    for (const float size : sizes) {
        const float first_indent = fixed_indent ? indent : indent * size;
        const auto flowed = flow_text_into_slots(text, slots, font, size, first_indent, false, digit_pairs);
        if (!flowed) continue;
        InterlinearText out;
        out.font_size = size;
        out.first_indent = first_indent;
        for (const std::vector<std::string>& slot : *flowed) {
            if (slot.empty()) break;
            out.lines.push_back(slot.front());
        }
        if (out.lines.empty()) continue;
        return out;
    }
    return std::nullopt;
}

}  // namespace zvk::rewrite
