#include "segment/bridged_gaps.h"

#include <algorithm>
#include <cmath>

#include "base/ascii.h"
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

// Stretched word spaces of one line differ by no more than this many sizes:
// a layout program widens them alike, and the glyph boxes' side bearings
// beside them differ by less.
constexpr float kAlikeSpaceSizes = 0.2f;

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

// The widest stretch of [lo, hi] that none of the line's glyph boxes
// covers.
float widest_white(const LineInk& line, float lo, float hi) {
    float widest = 0.0f;
    float reached = lo;
    for (const auto& [l, r] : line.boxes) {
        if (l >= hi) break;
        if (r <= reached) continue;
        widest = edge_max(widest, l - reached);
        reached = edge_max(reached, r);
    }
    return edge_max(widest, hi - reached);
}

// The line's text goes on across the gap as one sentence: the run before it
// ends in a letter or a comma, the run after it starts with a lower-case
// letter.
bool sentence_goes_on(const GlyphRun& a, const GlyphRun& b) {
    std::string_view before;
    for (auto g = a.rbegin(); g != a.rend() && before.empty(); ++g) before = trim_white_space((*g)->unicode);
    std::string_view after;
    for (auto g = b.begin(); g != b.end() && after.empty(); ++g) after = trim_white_space((*g)->unicode);
    if (before.empty() || after.empty()) return false;
    return (is_ascii_letter(static_cast<unsigned char>(before.back())) || before.back() == ',') &&
           after.front() >= 'a' && after.front() <= 'z';
}

// A neighbour line of `self`'s paragraph crosses [lo, hi] with words and no
// gutter: it starts where `self` starts or left of it (a glyph that maps to
// no text ends a glyph line, so `self` may start inside a word of its
// line), and every white of it inside the gap is no wider than a word space
// of a line that is not stretched itself (under a size, and under half the
// gap). Ending where `self` ends, it must cover the whole gap so;
// `last_line` lets it end short of the measure (a paragraph's last line),
// covering the gap as far as it reaches.
bool crosses_without_gutter(const LineInk& n, const LineInk& self, float lo, float hi, bool last_line) {
    if (n.boxes.empty() || !same_size(n.size, self.size)) return false;
    const float s = self.size;
    if (n.left > self.left + s || n.right > self.right + s) return false;
    const bool full = n.right >= self.right - s;
    if (!full && !last_line) return false;
    const float end = full ? hi : edge_min(hi, n.right);
    if (end <= lo) return true;
    return widest_white(n, lo, end) < edge_min(s, 0.5f * (hi - lo));
}

// Joins the runs of `line` across the stretched word spaces of a justified
// paragraph's line that has few of them (long words, or glyphs that draw no
// text): two or more gaps between runs side by side on one baseline at the
// line's size, no more than kMaxSpaceSizes wide and within kAlikeSpaceSizes
// of one another, each with the sentence going on across it, a line above
// running the measure and one below (or the paragraph's last line) with
// words across it and no gutter there. A layout program stretches every
// space of a justified line alike; a lone wide gap among narrow spaces is
// set on purpose (a name flush right), and a gap between columns or cells
// stays white over and under.
void join_stretched_word_spaces(std::vector<GlyphRun>& runs, const LineInk& line,
                                const std::vector<const LineInk*>& above, const std::vector<const LineInk*>& below) {
    const float s = line.size;
    // wide[i]: the gap after run i, where it is such a space.
    std::vector<float> wide(runs.size(), 0.0f);
    float lo = INFINITY;
    float hi = 0.0f;
    std::size_t count = 0;
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        const RunExtent a = run_extent(runs[i]);
        const RunExtent b = run_extent(runs[i + 1]);
        if (!(a.inked && b.inked && a.right < b.left && b.left - a.right <= kMaxSpaceSizes * s)) continue;
        if (!(std::fabs(run_baseline(runs[i], s) - run_baseline(runs[i + 1], s)) <= thresholds::kSameBaselineOverSize * s) ||
            !same_size(representative_font_size(runs[i]), s) || !same_size(representative_font_size(runs[i + 1]), s) ||
            !sentence_goes_on(runs[i], runs[i + 1])) {
            continue;
        }
        const auto crossed = [&](const std::vector<const LineInk*>& side, bool last_line) {
            return std::any_of(side.begin(), side.end(), [&](const LineInk* n) {
                return crosses_without_gutter(*n, line, a.right, b.left, last_line);
            });
        };
        if (!crossed(above, false) || !crossed(below, true)) continue;
        wide[i] = b.left - a.right;
        lo = edge_min(lo, wide[i]);
        hi = edge_max(hi, wide[i]);
        ++count;
    }
    if (count < 2 || hi - lo > kAlikeSpaceSizes * s) return;
    for (std::size_t i = runs.size() - 1; i-- > 0;) {
        if (!(wide[i] > 0.0f)) continue;
        runs[i].insert(runs[i].end(), runs[i + 1].begin(), runs[i + 1].end());
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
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
    join_stretched_word_spaces(runs, line, above, below);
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
