#include "segment/tick_boxes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/text.h"

namespace zvk {

namespace {

// A tick box is square to this share of its side: a form's boxes are drawn
// square, a legend's swatch or a bar is not.
constexpr float kSquareSlack = 0.15f;
// Its side, in sizes of the line it opens: from the height of the line's
// small letters to a little over the line's size (a box of 10 before 9 pt
// text). A plot's marker beside a larger label falls short of it.
constexpr float kMinSideSizes = 0.6f;
constexpr float kMaxSideSizes = 1.6f;
// The line's first letter stands at most this many sizes right of the box:
// the box's label, not a word further along the row.
constexpr float kLabelGapSizes = 1.0f;
// The box's middle lies between this many sizes under the line's baseline
// and one size over it: beside the letters, not above or below the line.
constexpr float kBelowBaselineSizes = 0.25f;
constexpr float kAboveBaselineSizes = 1.0f;
// A drawing inside a tick box (its tick, an inner frame) is the box's own;
// edges may stand this far out of it.
constexpr float kInsideSlack = 0.5f;

struct Square {
    float x0, y0, x1, y1;
};

Square normalised(const Box& b) {
    return Square{std::fmin(b[0], b[2]), std::fmin(b[1], b[3]), std::fmax(b[0], b[2]), std::fmax(b[1], b[3])};
}

// Whether `line` is a line of words whose first letter stands right of the
// square, at the square's height, at a size that fits the square's side.
bool opens_line(const Square& box, const TextLine& line) {
    if (line.glyphs.empty() || !holds_ascii_letter(line.text)) return false;
    const float size = std::fabs(line.size);
    if (!(size > 0.0f)) return false;
    const float gap = line.x0 - box.x1;
    if (!(gap >= 0.0f && gap <= kLabelGapSizes * size)) return false;
    return tick_box_beside_letters({box.x0, box.y0, box.x1, box.y1}, size, line.y);
}

}  // namespace

bool tick_box_beside_letters(const Box& box, float size, float baseline) {
    const Square s = normalised(box);
    const float w = s.x1 - s.x0;
    const float h = s.y1 - s.y0;
    // Written so that a NaN makes no box.
    if (!(w > 0.0f && h > 0.0f && size > 0.0f)) return false;
    if (!(std::fabs(w - h) <= kSquareSlack * std::fmax(w, h))) return false;
    const float side = std::fmax(w, h);
    if (!(side >= kMinSideSizes * size && side <= kMaxSideSizes * size)) return false;
    const float middle = (s.y0 + s.y1) / 2.0f;
    return middle >= baseline - kBelowBaselineSizes * size && middle <= baseline + kAboveBaselineSizes * size;
}

std::vector<char> tick_box_regions(std::span<const Region* const> regions, const std::vector<TextLine>& lines,
                                   std::span<const std::size_t> page_lines) {
    std::vector<char> tick(regions.size(), 0);
    if (regions.empty() || page_lines.empty()) return tick;
    // The page's lines by baseline, so each square looks only at the lines
    // beside it: a plot may draw a hundred thousand square markers.
    std::vector<std::pair<float, const TextLine*>> by_y;
    float largest = 0.0f;
    for (const std::size_t l : page_lines) {
        const TextLine& line = lines[l];
        if (line.glyphs.empty() || std::isnan(line.y)) continue;
        by_y.emplace_back(line.y, &line);
        if (std::fabs(line.size) > largest) largest = std::fabs(line.size);
    }
    std::stable_sort(by_y.begin(), by_y.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const float max_side = kMaxSideSizes * largest;
    std::vector<Square> boxes;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const Square s = normalised(regions[i]->bbox);
        const float w = s.x1 - s.x0;
        const float h = s.y1 - s.y0;
        if (!(w > 0.0f && h > 0.0f) || w > max_side || h > max_side) continue;
        if (std::fabs(w - h) > kSquareSlack * std::fmax(w, h)) continue;
        // Baselines from one size under the middle (the largest size the
        // side allows) to a quarter of it over.
        const float middle = (s.y0 + s.y1) / 2.0f;
        const float reach = std::fmax(w, h) / kMinSideSizes;
        auto at = std::lower_bound(by_y.begin(), by_y.end(), middle - reach * kAboveBaselineSizes,
                                   [](const auto& e, float y) { return e.first < y; });
        for (; at != by_y.end() && at->first <= middle + reach * kBelowBaselineSizes; ++at) {
            if (opens_line(s, *at->second)) {
                tick[i] = 1;
                boxes.push_back(s);
                break;
            }
        }
    }
    if (boxes.empty()) return tick;
    // A box holding a region starts at most one box's height under it.
    std::stable_sort(boxes.begin(), boxes.end(), [](const Square& a, const Square& b) { return a.y0 < b.y0; });
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (tick[i]) continue;
        const Square s = normalised(regions[i]->bbox);
        if (std::isnan(s.y0) || std::isnan(s.y1)) continue;
        auto at = std::lower_bound(boxes.begin(), boxes.end(), s.y1 - max_side - kInsideSlack,
                                   [](const Square& b, float y) { return b.y0 < y; });
        for (; at != boxes.end() && at->y0 <= s.y0 + kInsideSlack; ++at) {
            const Square& b = *at;
            if (s.x0 >= b.x0 - kInsideSlack && s.x1 <= b.x1 + kInsideSlack && s.y1 <= b.y1 + kInsideSlack) {
                tick[i] = 1;
                break;
            }
        }
    }
    return tick;
}

}  // namespace zvk
