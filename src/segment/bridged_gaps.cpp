#include "segment/bridged_gaps.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "segment/glyph_order.h"
#include "segment/line_groups.h"
#include "segment/line_joins.h"
#include "segment/line_text.h"
#include "segment/paragraph_merge.h"
#include "segment/record_order.h"
#include "segment/text_line.h"

namespace zvk {

namespace {

// Thresholds of bridging a gap that cut one line in two. Distances are in
// multiples of the glyph size ("OverSize"); ratios bare.
namespace thresholds {
// A run's baseline is that of its first glyph of this share of its size or
// more (ratio): scripts and marks stand off it.
constexpr float kMinBaselineGlyphRatio = 0.9f;
// A space wider than this many sizes is a word space.
constexpr float kMinWordSpaceOverSize = 0.18f;
// Runs whose baselines lie within this many sizes stand on one baseline.
constexpr float kSameBaselineOverSize = 0.1f;
}  // namespace thresholds


// Sizes within this share of each other are the same.
constexpr float kSameSizeShare = 0.15f;
// A neighbour's ink covers at least this share of the gap: words cross it.
constexpr float kMinCoverShare = 0.4f;
// The widest word space, in sizes: a lone space of a justified line
// stretches this far at most; the parts of a display formula (two
// fractions' numerators) stand further apart.
constexpr float kMaxSpaceSizes = 6.0f;

bool same_size(float a, float b) { return std::fabs(a - b) <= kSameSizeShare * edge_max(a, b); }

struct RunExtent {
    float left = 0.0f;
    float right = 0.0f;
    bool inked = false;
};

RunExtent run_extent(const GlyphRun& run) {
    RunExtent e;
    for (const Glyph* g : run) {
        if (trim_white_space(g->unicode).empty()) continue;
        const float l = glyph_box_left(*g);
        const float r = glyph_box_right(*g);
        e.left = e.inked ? edge_min(e.left, l) : l;
        e.right = e.inked ? edge_max(e.right, r) : r;
        e.inked = true;
    }
    return e;
}

// The baseline of the run's first non-blank glyph at 0.9 of `size` or
// larger (no script); NaN when it has none.
float run_baseline(const GlyphRun& run, float size) {
    for (const Glyph* g : run) {
        if (!trim_white_space(g->unicode).empty() && g->font_size >= thresholds::kMinBaselineGlyphRatio * size) return g->matrix[5];
    }
    return NAN;
}

// The width of [lo, hi] that the line's glyph boxes cover.
float covered(const LineInk& line, float lo, float hi) {
    float total = 0.0f;
    float reached = lo;
    for (const auto& [l, r] : line.boxes) {
        if (l >= hi) break;
        const float from = edge_max(l, reached);
        const float to = edge_min(r, hi);
        if (to > from) {
            total += to - from;
            reached = to;
        }
    }
    return total;
}

bool bridges(const LineInk& n, const LineInk& self, float start, float end, float lo, float hi) {
    if (n.boxes.empty() || !same_size(n.size, self.size)) return false;
    const float s = self.size;
    if (!(n.left <= start + s) || !(n.right >= end - s)) return false;
    return covered(n, lo, hi) >= kMinCoverShare * (hi - lo);
}

// The word of the run at its end (or at its start): its glyphs from there
// up to the first blank glyph or word space.
std::string edge_word(const GlyphRun& run, bool at_end) {
    std::vector<const Glyph*> word;
    const auto take = [&word, at_end](const Glyph* g) {
        if (trim_white_space(g->unicode).empty()) return !word.empty();
        if (!word.empty() && (at_end ? space_between(*g, *word.back()) : space_between(*word.back(), *g))) return true;
        word.push_back(g);
        return false;
    };
    if (at_end) {
        for (auto g = run.rbegin(); g != run.rend() && !take(*g);) ++g;
        std::reverse(word.begin(), word.end());
    } else {
        for (auto g = run.begin(); g != run.end() && !take(*g);) ++g;
    }
    std::string text;
    for (const Glyph* g : word) text += g->unicode;
    return text;
}

// Every word space inside the runs (a gap of over 0.18 of the size between
// neighbouring inked glyphs) is at least half of `gap`: a justified line
// stretches its spaces alike, so a line whose one wide space stands among
// spaces of the usual width sets apart what follows it (a name flush right).
bool spaces_alike(const GlyphRun& a, const GlyphRun& b, float gap, float size) {
    const Glyph* prev = nullptr;
    for (const GlyphRun* run : {&a, &b}) {
        prev = nullptr;
        for (const Glyph* g : *run) {
            if (trim_white_space(g->unicode).empty()) continue;
            if (prev != nullptr) {
                const float space = glyph_box_left(*g) - glyph_box_right(*prev);
                if (space > thresholds::kMinWordSpaceOverSize * size && space < 0.5f * gap) return false;
            }
            prev = g;
        }
    }
    return true;
}

}  // namespace

LineInk measure_line_ink(std::span<const Glyph* const> line) {
    LineInk ink;
    ink.size = edge_max(representative_font_size(line), 1.0f);
    bool first = true;
    for (const Glyph* g : line) {
        if (trim_white_space(g->unicode).empty()) continue;
        const float l = glyph_box_left(*g);
        const float r = glyph_box_right(*g);
        if (first) {
            ink.baseline = g->matrix[5];
            ink.left = l;
            ink.right = r;
            first = false;
        } else {
            ink.left = edge_min(ink.left, l);
            ink.right = edge_max(ink.right, r);
        }
        ink.boxes.emplace_back(l, r);
    }
    std::stable_sort(ink.boxes.begin(), ink.boxes.end(),
                     [](const auto& a, const auto& b) { return total_order_key(a.first) < total_order_key(b.first); });
    return ink;
}

void join_bridged_runs(std::vector<GlyphRun>& runs, std::span<const LineInk> lines, std::size_t self) {
    if (runs.size() < 2 || self >= lines.size()) return;
    const LineInk& line = lines[self];
    const float s = line.size;
    // Lines one line above or below: the other column's lines may stand
    // nearer, so every one of them is asked.
    std::vector<const LineInk*> above;
    std::vector<const LineInk*> below;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k == self || lines[k].boxes.empty()) continue;
        const float dy = lines[k].baseline - line.baseline;
        const float d = std::fabs(dy);
        if (!(d >= line_groups_thresholds::kMinLineStepOverSize * s && d <= line_groups_thresholds::kMaxLineStepOverSize * s)) continue;
        (dy > 0.0f ? above : below).push_back(&lines[k]);
    }
    if (above.empty() || below.empty()) return;
    const auto bridged = [&](const std::vector<const LineInk*>& side, float start, float end, float lo, float hi) {
        return std::any_of(side.begin(), side.end(),
                           [&](const LineInk* n) { return bridges(*n, line, start, end, lo, hi); });
    };
    std::size_t i = 0;
    while (i + 1 < runs.size()) {
        const RunExtent a = run_extent(runs[i]);
        const RunExtent b = run_extent(runs[i + 1]);
        const bool side_by_side = a.inked && b.inked && a.right < b.left && b.left - a.right <= kMaxSpaceSizes * s;
        // Only beside a formula or a web address, which cannot break and
        // so leave the line's spaces stretched: columns set close together
        // cross each other's gutter with the ink of their ragged line ends.
        const bool formula =
            math_line(runs[i]) || math_line(runs[i + 1]) ||
            ((is_url_like_word(edge_word(runs[i], true)) || is_url_like_word(edge_word(runs[i + 1], false))) &&
             spaces_alike(runs[i], runs[i + 1], b.left - a.right, s));
        // On one baseline: the numerators of two fractions side by side
        // stand on a line of their own too, but apart.
        const bool one_baseline = std::fabs(run_baseline(runs[i], s) - run_baseline(runs[i + 1], s)) <= thresholds::kSameBaselineOverSize * s;
        if (side_by_side && formula && one_baseline && same_size(representative_font_size(runs[i]), s) &&
            same_size(representative_font_size(runs[i + 1]), s) &&
            bridged(above, a.left, b.right, a.right, b.left) && bridged(below, a.left, b.right, a.right, b.left)) {
            runs[i].insert(runs[i].end(), runs[i + 1].begin(), runs[i + 1].end());
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            continue;
        }
        ++i;
    }
}

}  // namespace zvk
