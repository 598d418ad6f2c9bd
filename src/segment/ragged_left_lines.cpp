#include "segment/ragged_left_lines.h"

#include <cmath>
#include <cstddef>
#include <map>

#include "segment/paragraph_merge.h"

namespace zvk {

namespace {

// Thresholds of telling a block set ragged-left (flush right). Distances are
// in points or in multiples of the glyph size ("OverSize"); counts in lines;
// ratios bare.
namespace thresholds {
// Lines of the block differ in size by at most the paragraph's size
// difference (paragraph_merge.h).
// A ragged-left block holds this many lines or more...
constexpr int kMinBlockLines = 3;
// ...whose left edges spread more than this many sizes.
constexpr float kMinLeftSpreadOverSize = 4.0f;
// Left edges within this many points are shared...
constexpr float kSameLeftPoints = 3.0f;
// ...and a left edge shared by more than a third (lines divided by this) of
// the lines makes the block flush left.
constexpr int kSharedLeftDivisor = 3;
// Two lines of the block differ in size by at most this many sizes.
constexpr float kMaxPairSizeDiffOverSize = 0.05f;
}  // namespace thresholds


// Lines narrower than this many sizes say nothing of a block's edges (a
// lone mark, a page number); the block must hold one line of running text.
constexpr float kMinBlockLineWidth = 0.8f;
constexpr float kMinLongestLine = 15.0f;

bool marks_block(const std::vector<TextLine>& lines, const std::vector<std::size_t>& page, const TextLine& line) {
    const float s = line.size >= 1.0f ? line.size : 1.0f;
    std::size_t count = 0;
    float lo = line.x0;
    float hi = line.x0;
    float longest = 0.0f;
    std::vector<float> lefts;
    for (const std::size_t j : page) {
        const TextLine& other = lines[j];
        const float w = other.x1 - other.x0;
        if (!(std::fabs(other.x1 - line.x1) <= 2.0f) || !(std::fabs(other.size - line.size) <= paragraph_merge_thresholds::kMaxSizeDiffOverSize * s)) continue;
        if (!(w >= kMinBlockLineWidth * s) || !other.ends_row) continue;
        lefts.push_back(other.x0);
        lo = std::fmin(lo, other.x0);
        hi = std::fmax(hi, other.x0);
        longest = std::fmax(longest, w);
        ++count;
    }
    if (count < thresholds::kMinBlockLines || !(longest >= kMinLongestLine * s) || !(hi - lo > thresholds::kMinLeftSpreadOverSize * s)) return false;
    return no_left_edge_shared_by_a_third(lefts);
}

}  // namespace

bool no_left_edge_shared_by_a_third(std::span<const float> lefts) {
    for (const float x : lefts) {
        std::size_t shared = 0;
        for (const float other : lefts) shared += std::fabs(other - x) <= thresholds::kSameLeftPoints ? 1 : 0;
        if (thresholds::kSharedLeftDivisor * shared > lefts.size()) return false;
    }
    return true;
}

bool is_ragged_left_pair(const TextLine& prev, const TextLine& next) {
    if (!prev.ragged_left || !next.ragged_left || prev.page_index != next.page_index) return false;
    const float c = std::fmax(prev.size, next.size);
    if (!(std::fabs(prev.size - next.size) <= thresholds::kMaxPairSizeDiffOverSize * c)) return false;
    if (!shares_font(prev, next)) return false;
    return std::fabs(prev.x1 - next.x1) <= 2.0f;
}

void mark_ragged_left_lines(std::vector<TextLine>& lines) {
    std::map<std::uint32_t, std::vector<std::size_t>> pages;
    for (std::size_t i = 0; i < lines.size(); ++i) pages[lines[i].page_index].push_back(i);
    std::vector<bool> marked(lines.size(), false);
    for (const auto& [page, members] : pages) {
        for (const std::size_t i : members) {
            const TextLine& line = lines[i];
            marked[i] = line.ends_row && line.x1 - line.x0 >= kMinBlockLineWidth * line.size &&
                        marks_block(lines, members, line);
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i].ragged_left = marked[i];
}

}  // namespace zvk
