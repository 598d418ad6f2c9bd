/*
 * Measures how thick a glyph's upright strokes are and judges from many such measurements whether
 * a face is a bold cut. narrowest_ink_run cuts the contours with one horizontal line and returns
 * the narrowest stretch of nonzero winding, which for the letters is_stem_letter_name accepts is
 * the stem. stems_read_bold compares the lower median of those widths with kBoldStemEm. No state
 * is shared.
 */
#include "font/stem_weight.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace zvk::font {

bool is_stem_letter_name(std::string_view name) {
    static constexpr std::array<std::string_view, 11> kStemLetters = {"l", "i", "n", "h", "m", "u",
                                                                      "d", "b", "p", "q", "r"};
    return std::ranges::find(kStemLetters, name) != kStemLetters.end();
}

std::optional<double> narrowest_ink_run(const std::vector<OutlineContour>& contours) {
    double low = 0.0, high = 0.0;
    bool any = false;
    for (const auto& contour : contours) {
        if (contour.size() < 2) continue;
        for (const OutlinePoint& p : contour) {
            if (!any) low = high = p.y, any = true;
            low = std::min(low, p.y);
            high = std::max(high, p.y);
        }
    }
    // An empty or flat outline leaves no height to draw the line through.
    if (!any || !(high > low)) return std::nullopt;
    // A little below the middle: an n's arch and an h's shoulder join their
    // stems above the middle, a p's and b's bowls close around it.
    const double y = low + 0.45 * (high - low);

    // Each edge that crosses the line, with the way it winds.
    std::vector<std::pair<double, int>> crossings;
    for (const auto& contour : contours) {
        if (contour.size() < 2) continue;
        for (std::size_t i = 0; i < contour.size(); ++i) {
            const OutlinePoint& a = contour[i];
            const OutlinePoint& b = contour[(i + 1) % contour.size()];
            // The half-open test counts a vertex on the line once and skips horizontal edges, so
            // the division below never has a zero b.y - a.y.
            const bool up = a.y <= y && y < b.y;
            const bool down = b.y <= y && y < a.y;
            if (!up && !down) continue;
            const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            crossings.emplace_back(x, up ? 1 : -1);
        }
    }
    // Sorted by x, the winding can be summed from left to right.
    std::ranges::sort(crossings, [](const auto& l, const auto& r) { return l.first < r.first; });
    std::optional<double> narrowest;
    int winding = 0;
    double start = 0.0;
    for (const auto& [x, turn] : crossings) {
        const int next = winding + turn;
        // A run opens where the winding leaves zero and closes where it returns: crossings at 10
        // (+1) and 22 (-1) give a run of 12.
        if (winding == 0 && next != 0) start = x;
        if (winding != 0 && next == 0) {
            const double run = x - start;
            if (run > 0.0 && (!narrowest || run < *narrowest)) narrowest = run;
        }
        winding = next;
    }
    return narrowest;
}

bool stems_read_bold(std::vector<double> stems) {
    std::erase_if(stems, [](double s) { return !std::isfinite(s); });
    if (stems.empty()) return false;
    std::ranges::sort(stems);
    // For stems {0.08, 0.10, 0.12, 0.14} this reads index 1, 0.10, which is below 0.11, so not
    // bold.
    return stems[(stems.size() - 1) / 2] >= kBoldStemEm;  // the lower median
}

}  // namespace zvk::font
