#include "segment/line_width.h"

#include <algorithm>

#include "segment/glyph_order.h"

namespace zvk {

namespace {

// Thresholds of the typical line width of a page. Ranks are in quarters of
// the page's lines.
namespace thresholds {
// The typical width is the one this many quarters up the sorted widths (the
// upper quartile): short last lines and headings pull it down no more.
constexpr int kTypicalWidthQuarters = 3;
constexpr int kQuarters = 4;
}  // namespace thresholds

}  // namespace

std::map<std::uint32_t, float> typical_line_width_by_page(std::map<std::uint32_t, std::vector<float>> widths) {
    std::map<std::uint32_t, float> typical;
    for (auto& [page, list] : widths) {
        if (list.empty()) continue;
        std::sort(list.begin(), list.end(), [](float a, float b) { return total_order_key(a) < total_order_key(b); });
        const std::size_t n = list.size();
        typical.emplace(page, list[std::min(n - 1, thresholds::kTypicalWidthQuarters * n / thresholds::kQuarters)]);
    }
    return typical;
}

}  // namespace zvk
