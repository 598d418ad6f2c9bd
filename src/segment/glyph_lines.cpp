#include "segment/glyph_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

#include "base/interrupt.h"
#include "base/text.h"
#include "segment/attach_passes.h"
#include "segment/baseline_bands.h"
#include "segment/bridged_gaps.h"
#include "segment/cell_edges.h"
#include "segment/column_gutters.h"
#include "segment/covered_copies.h"
#include "segment/formula_holes.h"
#include "segment/gap_marks.h"
#include "segment/glyph_order.h"
#include "segment/hanging_glyphs.h"
#include "segment/record_order.h"
#include "segment/running_measures.h"
#include "segment/script_bases.h"
#include "segment/text_line.h"

namespace zvk {

namespace {

// Thresholds of grouping glyphs in content order into lines. Distances are in
// points or in multiples of a glyph or line size ("OverSize"); ratios bare.
namespace thresholds {
// A glyph size within these shares of the line's size is in its band
// (ratio).
constexpr float kMinSizeBandRatio = 0.65f;
constexpr float kMaxSizeBandRatio = 1.8f;
// A glyph this many times larger or smaller than the line is of another size:
// the stray tolerance takes the smaller of the two (ratio).
constexpr float kOtherSizeRatio = 1.8f;
// A lone letter needs a gap of this many sizes to start a new line.
constexpr float kMinLoneLetterGapOverSize = 1.25f;
// A glyph of at most this share of the line's size after a gap...
constexpr float kMaxSmallGlyphRatio = 0.8f;
// ...of more than this many sizes starts a new line.
constexpr float kMinSmallGlyphGapOverSize = 0.35f;
// After a carriage return, a glyph within this many points of the line's left
// edge...
constexpr float kMaxReturnIndentPoints = 8.0f;
// ...and larger than this share of its size starts the next line.
constexpr float kMinReturnSizeRatio = 0.85f;
// A drop capital is one to this many big glyphs.
constexpr int kMaxDropCapitalGlyphs = 3;
// A drop capital's glyphs are this many times the text's size or more.
constexpr float kMinDropCapitalRatio = 1.8f;
// Text beside a drop capital runs more than this many sizes below its baseline.
constexpr float kDropCapitalBaselineOverSize = 0.55f;
// A stacked script stands this many sizes off the baseline or more, on
// either side: the script band's least rise (formula_holes.h), held for a
// lowered script too, so an index stacked under an exponent drops further
// than the band's least drop.
constexpr float kMinScriptOffsetOverSize = 0.12f;
// A glyph under a cluster overlaps it by more than this many sizes.
constexpr float kMinUnderOverlapOverSize = 0.1f;
// A glyph whose own width is at most this many sizes is drawn over its
// neighbour: an overlay's width in its font is zero (or less, which the box
// holds as zero), and the text matrix's rounding leaves a few thousandths.
constexpr float kMaxOverlayWidthOverSize = 0.02f;
// A line of more than this many times kMaxScriptClusterGlyphs is no line of
// scripts.
constexpr int kScriptLineFactor = 4;
// Two glyphs of text size whose baselines lie this many line sizes apart or
// more stand on two lines when they overlap across: the least step from one
// line to the next (line_groups.h). Raised accents and scripts stand well
// within it.
constexpr float kMinStackedLinesOverSize = 0.7f;
// Glyphs overlap across by more than this many line sizes to stand on top of
// each other, not merely touch.
constexpr float kMinStackedOverlapOverSize = 0.1f;
}  // namespace thresholds


// A carriage return moves left by more than this.
constexpr float kReturnDistance = 24.0f;
// A script cluster holds at most this many glyphs (a list of reference
// numbers); a line of more than four times as many is no line of scripts.
constexpr std::size_t kMaxScriptClusterGlyphs = 16;

bool is_single_ascii_letter(const Glyph& g) {
    std::string_view t = trim_white_space(g.unicode);
    return t.size() == 1 && ((t[0] >= 'a' && t[0] <= 'z') || (t[0] >= 'A' && t[0] <= 'Z'));
}

// max(size, 1), a NaN size counting as 1.
float line_size_of(const Glyph& g) { return edge_max(g.font_size, 1.0f); }

bool in_size_band(float d, float t) {
    const float ratio = d / t;
    return ratio >= thresholds::kMinSizeBandRatio && ratio <= thresholds::kMaxSizeBandRatio;
}

// The glyph line being walked, with the measures every glyph asks for kept as
// it grows.
class GlyphLine {
public:
    bool empty() const { return glyphs_.empty(); }
    std::size_t size() const { return glyphs_.size(); }
    const Glyph& front() const { return *glyphs_.front(); }
    const Glyph& back() const { return *glyphs_.back(); }
    const Glyph& glyph(std::size_t i) const { return *glyphs_[i]; }
    float left() const { return left_; }
    float right() const { return right_; }
    float font_size() const { return sizes_.value(); }

    void add(const Glyph* g) {
        if (glyphs_.empty()) {
            left_ = glyph_box_left(*g);
            right_ = glyph_box_right(*g);
            min_d_ = max_d_ = line_size_of(*g);
            nan_baseline_ = false;
            low_baseline_ = high_baseline_ = g->matrix[5];
        } else {
            left_ = edge_min(left_, glyph_box_left(*g));
            right_ = edge_max(right_, glyph_box_right(*g));
            min_d_ = std::min(min_d_, line_size_of(*g));
            max_d_ = std::max(max_d_, line_size_of(*g));
            low_baseline_ = std::min(low_baseline_, g->matrix[5]);
            high_baseline_ = std::max(high_baseline_, g->matrix[5]);
        }
        nan_baseline_ = nan_baseline_ || std::isnan(g->matrix[5]);
        glyphs_.push_back(g);
        sizes_d_.push_back(line_size_of(*g));
        baseline_keys_.push_back(total_order_key(g->matrix[5]));
        sizes_.add(g->font_size);
        baselines_.add(g->matrix[5]);
    }

    // The upper median of the baselines of the glyphs whose size lies within
    // [0.65, 1.8] × t, or of all glyphs when none does. The band test is
    // monotone in the size, so when the smallest and largest sizes pass (or
    // neither can) the kept median of all baselines answers; only a line that
    // mixes sizes in and out of the band is counted through.
    float band_baseline(float t) const {
        const bool low_in = in_size_band(min_d_, t);
        const bool high_in = in_size_band(max_d_, t);
        if (low_in && high_in) return baselines_.upper_median();
        // Total-order keys compare as plain integers; the key of a negative
        // float flips its low 31 bits, so flipping them back restores it.
        std::vector<std::int32_t>& kept = scratch_;
        kept.clear();
        for (std::size_t i = 0; i < sizes_d_.size(); ++i) {
            if (in_size_band(sizes_d_[i], t)) kept.push_back(baseline_keys_[i]);
        }
        if (kept.empty()) return baselines_.upper_median();
        auto mid = kept.begin() + static_cast<std::ptrdiff_t>(kept.size() / 2);
        std::nth_element(kept.begin(), mid, kept.end());
        return std::bit_cast<float>(*mid < 0 ? *mid ^ 0x7FFFFFFF : *mid);
    }

    // Whether `baseline` lies more than `tolerance` from the band baseline
    // for size t. That baseline is one of the line's, so when the baseline
    // is within the tolerance of both the lowest and the highest (the
    // difference only grows towards the ends of the range, float subtraction
    // keeping that order) the answer needs no median: a line on one baseline
    // never counts through its glyphs.
    bool strays(float baseline, float t, float tolerance) const {
        if (!nan_baseline_ && std::fabs(baseline - low_baseline_) <= tolerance &&
            std::fabs(baseline - high_baseline_) <= tolerance) {
            return false;
        }
        return std::fabs(baseline - band_baseline(t)) > tolerance;  // a NaN difference keeps the line
    }

    // Whether h, of text size, would stand on top of a glyph of text size of
    // the line a line step or more above or below it: then the two are
    // lines of their own. A walk by baseline meets the lines of every column
    // in turn, and each glyph is held only to the median baseline of those
    // gathered before it; in a tight table that median drifts down a line at
    // a time, and the next line of a cell, under 0.9 of a size below the
    // first, joins it and gets its letters sorted in among the first's.
    // Scripts and raised accents stand less far off, and a text-size
    // fraction's parts stray from the median on their own. Only a line whose
    // baselines already span a step counts through its glyphs.
    bool stacks_over(const Glyph& h, float t) const {
        const float step = thresholds::kMinStackedLinesOverSize * t;
        const float y = h.matrix[5];
        if (!(std::fabs(y - low_baseline_) >= step || std::fabs(y - high_baseline_) >= step)) return false;
        const float text = formula_holes_thresholds::kMaxScriptSizeRatio * t;
        if (!(h.font_size > text)) return false;
        const float left = glyph_box_left(h);
        const float right = glyph_box_right(h);
        const float overlap = thresholds::kMinStackedOverlapOverSize * t;
        for (const Glyph* q : glyphs_) {
            if (!(q->font_size > text) || !(std::fabs(y - q->matrix[5]) >= step) || is_blank(*q)) continue;
            if (edge_min(right, glyph_box_right(*q)) - edge_max(left, glyph_box_left(*q)) > overlap) return true;
        }
        return false;
    }

    std::vector<const Glyph*> take() {
        std::vector<const Glyph*> out = std::move(glyphs_);
        glyphs_.clear();
        sizes_d_.clear();
        baseline_keys_.clear();
        sizes_.clear();
        baselines_.clear();
        return out;
    }

private:
    std::vector<const Glyph*> glyphs_;
    // max(size, 1) and the baseline's total-order key of each glyph, in
    // order, read together where
    // a mixed line counts through its glyphs.
    std::vector<float> sizes_d_;
    std::vector<std::int32_t> baseline_keys_;
    mutable std::vector<std::int32_t> scratch_;
    RunningFontSize sizes_;
    RunningOrder baselines_;
    float left_ = 0.0f;
    float right_ = 0.0f;
    float min_d_ = 1.0f;
    float max_d_ = 1.0f;
    // The range of the baselines; a NaN baseline leaves the range without
    // meaning and switches the shortcut off.
    float low_baseline_ = 0.0f;
    float high_baseline_ = 0.0f;
    bool nan_baseline_ = false;
};

// How far from a line's baseline a glyph may stand and still join it: half
// the line's size, or half the glyph's when one is more than 1.8 times the
// other.
float stray_tolerance(float line_size, const Glyph& h) {
    const float d = line_size_of(h);
    float t = line_size;
    if (d > thresholds::kOtherSizeRatio * t || t > thresholds::kOtherSizeRatio * d) t = edge_min(t, d);
    return t / 2.0f;
}

// Whether h, a glyph that maps to no text, is an overlay on the line being
// walked: a math font's negation slash laid over "=", "∈" or an arrow, or an
// accent drawn as a glyph of its own, has no width of its own (the pen
// stays where it was) and stands on the line's baseline. It is part of the
// sign it marks, not a sign between two pieces of text: cutting there
// leaves "but P1 -cite" as a piece of formula with no sentence around it,
// read as recognition noise, and sets the rest of the sentence apart as a
// paragraph of its own. Like any unmapped glyph it stays out of the line's
// text; the next glyph with text is judged against the line as if the
// overlay were not there.
bool overlays_line(const GlyphLine& line, const Glyph& h) {
    if (line.empty() || h.page_index != line.back().page_index) return false;
    const float width = glyph_box_right(h) - glyph_box_left(h);
    const bool no_width = width <= thresholds::kMaxOverlayWidthOverSize * line_size_of(h);  // NaN: a width unknown
    return no_width && !line.strays(h.matrix[5], line.font_size(), stray_tolerance(line.font_size(), h));
}

// Whether h starts a new line by its horizontal position (steps on gaps,
// carriage returns and drop capitals).
bool breaks_horizontally(const GlyphLine& line, const Glyph& h) {
    const float w = line.font_size();
    const float left = glyph_box_left(h);
    const float v = left - line.right();
    // A lone letter needs a wider gap to start a new line.
    const bool lo = is_single_ascii_letter(h) ? v >= thresholds::kMinLoneLetterGapOverSize * w : true;
    const bool gap_break = lo && h.font_size <= thresholds::kMaxSmallGlyphRatio * w && v > thresholds::kMinSmallGlyphGapOverSize * w;
    const bool carriage_return =
        glyph_box_left(line.back()) - left > kReturnDistance &&
        (left <= line.left() + 1.0f || (left <= line.left() + thresholds::kMaxReturnIndentPoints && h.font_size > thresholds::kMinReturnSizeRatio * w));
    // A return to the line's start must also land near the baseline of the
    // glyphs it returns over, as any glyph must near the line's: a line
    // walked across columns ends on another column's baseline, and a raised
    // note mark at the start of the first column's next line may sit on that
    // one, a good part of a size under the first column's.
    const bool moved = std::fabs(h.matrix[5] - line.back().matrix[5]) > kMaxBaselineMovePoints ||
                       (carriage_return &&
                        std::fabs(h.matrix[5] - line.front().matrix[5]) > stray_tolerance(line.font_size(), h)) ||
                       gap_break;
    const bool usual = carriage_return ? moved : gap_break;
    if (line.size() <= thresholds::kMaxDropCapitalGlyphs) {
        // A drop capital: one to three big glyphs that the text beside them
        // runs past at a lower baseline.
        bool big = true;
        for (std::size_t i = 0; i < line.size(); ++i) big = big && line.glyph(i).font_size >= thresholds::kMinDropCapitalRatio * h.font_size;
        if (big) return usual || std::fabs(h.matrix[5] - line.front().matrix[5]) > thresholds::kDropCapitalBaselineOverSize * h.font_size;
    }
    return usual;
}


// Whether a glyph of a line of size e and baseline `base` (NaN where no
// glyph of text size stands by) is a script on the other side of that
// baseline than a script on baseline y: an exponent over an index (or an
// index under an exponent) shares its place, not its side. Small text of
// the line's own baseline (a column of notes beside the body) is no script.
bool stacked_script(const Glyph& q, float e, float base, float y) {
    if (!(q.font_size <= formula_holes_thresholds::kMaxScriptSizeRatio * e)) return false;
    const float off = q.matrix[5] - base;
    return std::fabs(off) >= thresholds::kMinScriptOffsetOverSize * e && off * (y - base) < 0.0f;
}

// The baseline of `line` (of size e) where a script at [left, right] stands:
// that of its nearest glyph of text size. A walk by baseline may carry two
// columns whose baselines differ by a few points on one line; the line's
// own baseline is then the other column's. NaN where the line has none.
float baseline_beside(const GlyphRun& line, float e, float left, float right) {
    float best = NAN;
    float best_d = 0.0f;
    for (const Glyph* q : line) {
        if (is_blank(*q) || !(q->font_size > formula_holes_thresholds::kMaxScriptSizeRatio * e)) continue;
        const float d = edge_max(0.0f, edge_max(glyph_box_left(*q) - right, left - glyph_box_right(*q)));
        if (!std::isnan(best) && !(d < best_d)) continue;
        best = q->matrix[5];
        best_d = d;
    }
    return best_d <= e ? best : NAN;
}

// Whether the glyphs [left, right] of a script on baseline y fill a hole
// inside `line` (of size e, baseline `base` beside the script): an inked
// glyph of the line ends within half a size of the script's left, another
// starts less than a size after its right (a justified line stretches the
// word space after a note), and no inked glyph of it but a script stacked
// with it lies under the script. A gap of a full size or more after the
// script is left to the gutter rules.
bool fills_hole(const GlyphRun& line, float e, float left, float right, float base, float y) {
    bool before = false;
    bool after = false;
    for (const Glyph* q : line) {
        const float ql = glyph_box_left(*q);
        const float qr = glyph_box_right(*q);
        const bool blank = is_blank(*q);
        const bool under = edge_min(qr, right) - edge_max(ql, left) > thresholds::kMinUnderOverlapOverSize * e;
        if (!blank && under && !stacked_script(*q, e, base, y)) return false;
        before = before || (!blank && std::fabs(left - qr) <= 0.5f * e);
        after = after || (!blank && ql >= left && ql - right >= -0.5f * e && ql - right < e);
    }
    return before && after;
}

// The baseline-first walk sets a raised exponent or reference list (and a
// lowered index) apart as a line of its own, and leaves a hole where it
// stood in its line. Inside a line of text such a hole reads as a column gap
// to the gutter and gap rules: the line is cut there and the words after the
// script go with the next column. Each cluster of script glyphs (a script
// line may hold the scripts of several places on the baseline) that fills a
// hole of another line of the page -- 0.12 to 0.9 of its size above or 0.08
// to 0.6 below it, every glyph at most 0.85 of its size, the nearest such
// line by baseline -- goes back into that line before the page is cut. A
// script at a line's end leaves no hole and is left to the attach passes.
void fold_scripts_into_holes(std::vector<GlyphRun>& lines) {
    std::vector<float> sizes(lines.size());
    std::vector<float> baselines(lines.size());
    float largest_size = 1.0f;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::optional<LineExtents> ext = line_extent_stats(lines[i]);
        sizes[i] = edge_max(ext ? ext->size : 0.0f, 1.0f);
        baselines[i] = ext ? ext->baseline : NAN;
        largest_size = edge_max(largest_size, sizes[i]);
    }
    // The lines by baseline: a script can belong only to a line within 0.9 of
    // that line's size of its own baseline, so it looks at those within the
    // largest size, not at every line of the page.
    std::vector<std::size_t> by_baseline;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (std::isfinite(baselines[i])) by_baseline.push_back(i);
    }
    std::sort(by_baseline.begin(), by_baseline.end(),
              [&](std::size_t a, std::size_t b) { return baselines[a] < baselines[b]; });
    std::vector<std::size_t> near;
    std::vector<GlyphRun> taken(lines.size());
    bool any = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() > thresholds::kScriptLineFactor * kMaxScriptClusterGlyphs) continue;
        if (lines[i].empty()) continue;
        GlyphRun sorted = lines[i];
        sort_line_glyphs_by_box_left(sorted);
        GlyphRun kept;
        // The line's best home for a cluster: the nearest line by baseline
        // whose hole it fills.
        auto home_of = [&](std::span<const Glyph* const> cluster) -> std::optional<std::size_t> {
            if (!is_script_glyphs(cluster)) return std::nullopt;
            float left = glyph_box_left(*cluster.front());
            float right = glyph_box_right(*cluster.front());
            float largest = 0.0f;
            for (const Glyph* g : cluster) {
                left = edge_min(left, glyph_box_left(*g));
                right = edge_max(right, glyph_box_right(*g));
                largest = std::max(largest, g->font_size);
            }
            const float y = cluster.front()->matrix[5];
            std::optional<std::size_t> best;
            float best_d = 0.0f;
            const float reach = largest_size;
            const auto first = std::lower_bound(by_baseline.begin(), by_baseline.end(), y - reach,
                                                [&](std::size_t j, float v) { return baselines[j] < v; });
            const auto last = std::upper_bound(first, by_baseline.end(), y + reach,
                                               [&](float v, std::size_t j) { return v < baselines[j]; });
            near.assign(first, last);
            std::sort(near.begin(), near.end());  // in line order: the first of equals wins
            for (const std::size_t j : near) {
                if (j == i || lines[j].size() <= cluster.size()) continue;
                const float e = sizes[j];
                const float beside = baseline_beside(lines[j], e, left, right);
                const float dy = y - (std::isnan(beside) ? baselines[j] : beside);
                const bool raised = formula_holes_thresholds::kMinRaisedOverSize * e <= dy && dy <= formula_holes_thresholds::kMaxRaisedOverSize * e;
                const bool lowered = formula_holes_thresholds::kMinLoweredOverSize * e <= -dy && -dy <= formula_holes_thresholds::kMaxLoweredOverSize * e;
                if ((!raised && !lowered) || !(largest <= formula_holes_thresholds::kMaxScriptSizeRatio * e)) continue;
                if (best && !(std::fabs(dy) < best_d)) continue;
                if (!fills_hole(lines[j], e, left, right, beside, y)) continue;
                best = j;
                best_d = std::fabs(dy);
            }
            return best;
        };
        // Clusters: glyphs parted by at most half a size.
        std::vector<std::size_t> cuts{0};
        for (std::size_t k = 1; k < sorted.size(); ++k) {
            if (glyph_box_left(*sorted[k]) - glyph_box_right(*sorted[k - 1]) > 0.5f * line_size_of(*sorted[k])) {
                cuts.push_back(k);
            }
        }
        cuts.push_back(sorted.size());
        for (std::size_t c = 0; c + 1 < cuts.size();) {
            // A list of note numbers set with word spaces ("25 28–31") is
            // one marker: its clusters, parted by less than a size, go into
            // their line together or, when together they fill no hole, each
            // on its own. Split, the words after the list would read as
            // the next column.
            std::size_t d = c + 1;
            while (d + 1 < cuts.size() && is_citation_glyphs({sorted.data() + cuts[c], cuts[d] - cuts[c]}) &&
                   is_citation_glyphs({sorted.data() + cuts[d], cuts[d + 1] - cuts[d]}) &&
                   glyph_box_left(*sorted[cuts[d]]) - glyph_box_right(*sorted[cuts[d] - 1]) <
                       line_size_of(*sorted[cuts[d]])) {
                ++d;
            }
            if (d > c + 1) {
                const std::span<const Glyph* const> list(sorted.data() + cuts[c], cuts[d] - cuts[c]);
                if (const auto best = home_of(list)) {
                    taken[*best].insert(taken[*best].end(), list.begin(), list.end());
                    any = true;
                    c = d;
                    continue;
                }
            }
            const std::span<const Glyph* const> cluster(sorted.data() + cuts[c], cuts[c + 1] - cuts[c]);
            if (const auto best = home_of(cluster)) {
                taken[*best].insert(taken[*best].end(), cluster.begin(), cluster.end());
                any = true;
            } else {
                kept.insert(kept.end(), cluster.begin(), cluster.end());
            }
            ++c;
        }
        if (kept.size() != lines[i].size()) {
            // The glyphs that stay keep the order they had.
            GlyphRun rest;
            for (const Glyph* g : lines[i]) {
                if (std::find(kept.begin(), kept.end(), g) != kept.end()) rest.push_back(g);
            }
            lines[i] = std::move(rest);
        }
    }
    if (!any) return;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        lines[j].insert(lines[j].end(), taken[j].begin(), taken[j].end());
    }
    std::erase_if(lines, [](const GlyphRun& line) { return line.empty(); });
}

}  // namespace

std::vector<GlyphRun> group_glyph_lines(std::span<const Glyph> glyphs, std::span<const Region> regions) {
    // The boxes of the painted paths, by page: a table's vertical rules
    // among them mark where its rows' cells end.
    // The stroked boxes among them are kept apart too: where a form draws
    // each cell as a box of its own, the side two boxes share is the rule.
    std::vector<std::pair<std::uint32_t, Box>> paths;
    std::vector<std::pair<std::uint32_t, Box>> stroked;
    for (const Region& r : regions) {
        if (draws_as_path(r)) paths.emplace_back(r.page_index, r.bbox);
        if (r.stroked_rectangle) stroked.emplace_back(r.page_index, r.bbox);
    }
    auto by_page = [](std::vector<std::pair<std::uint32_t, Box>>& list) {
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    };
    by_page(paths);
    by_page(stroked);
    auto boxes_on = [](const std::vector<std::pair<std::uint32_t, Box>>& list, std::uint32_t page) {
        auto first = std::partition_point(list.begin(), list.end(), [&](const auto& p) { return p.first < page; });
        std::vector<Box> boxes;
        for (auto it = first; it != list.end() && it->first == page; ++it) boxes.push_back(it->second);
        return boxes;
    };

    // Lines are found from the drawings on top; the glyphs they cover join
    // them when the lines are cut (covered_copies.h).
    const CoveredCopies copies(glyphs);
    std::vector<const Glyph*> order;
    order.reserve(glyphs.size());
    for (const Glyph& g : glyphs) {
        if (!copies.covered(g)) order.push_back(&g);
    }
    sort_reading_order(order);
    order_close_baselines_by_x(order);

    // The glyphs that map to no text, by page: they stand in no line, but
    // they still fill the place of a sign inside a formula.
    std::vector<const Glyph*> unmapped;
    for (const Glyph* g : order) {
        if (g->unmapped || g->unicode.empty()) unmapped.push_back(g);
    }
    auto unmapped_on = [&](std::uint32_t page) {
        auto first = std::partition_point(unmapped.begin(), unmapped.end(),
                                          [&](const Glyph* g) { return g->page_index < page; });
        auto last = std::partition_point(first, unmapped.end(), [&](const Glyph* g) { return g->page_index == page; });
        return std::span<const Glyph* const>(first, last);
    };

    std::vector<GlyphRun> runs;
    // The glyph lines of the page being walked: its column gutters are found
    // over all of them before any is cut into runs.
    std::vector<GlyphRun> page_lines;
    auto end_page = [&]() {
        if (page_lines.empty()) return;
        // An interrupted call drops the segmentation: no page's lines are
        // cut any more.
        if (interrupted()) {
            page_lines.clear();
            return;
        }
        const std::span<const Glyph* const> page_unmapped = unmapped_on(page_lines.front().front()->page_index);
        fold_hanging_glyphs_into_lines(page_lines);
        const std::vector<DelimiterSpan> delimiters = fold_scripts_onto_their_bases(page_lines, page_unmapped);
        fold_scripts_into_holes(page_lines);
        std::vector<FilledHoles> holes = fold_formula_pieces_into_lines(page_lines, page_unmapped);
        // A big delimiter between a formula and its exponent is a filled
        // hole of the line the exponent went to.
        for (const DelimiterSpan& d : delimiters) {
            for (std::size_t i = 0; i < page_lines.size(); ++i) {
                if (std::find(page_lines[i].begin(), page_lines[i].end(), d.script) == page_lines[i].end()) continue;
                holes[i].emplace_back(d.left, d.right);
                break;
            }
        }
        const std::vector<std::vector<float>> gutters = find_page_gutters(page_lines);
        const std::uint32_t page = page_lines.front().front()->page_index;
        const std::vector<Box> page_paths = boxes_on(paths, page);
        std::vector<Box> rules = vertical_rules_of(page_paths);
        std::ranges::copy(shared_box_sides(boxes_on(stroked, page)), std::back_inserter(rules));
        const std::vector<std::vector<float>> cells = find_cell_edges(page_lines, rules, page_paths);
        const std::vector<std::vector<MarkAfter>> marks = find_lone_marks_after_bases(page_lines);
        std::vector<LineInk> inks;
        inks.reserve(page_lines.size());
        for (const GlyphRun& l : page_lines) inks.push_back(measure_line_ink(l));
        for (std::size_t i = 0; i < page_lines.size(); ++i) {
            std::vector<GlyphRun> line_runs = split_line_runs(std::move(page_lines[i]), gutters[i], marks[i]);
            join_runs_across_filled_holes(line_runs, holes[i]);
            join_bridged_runs(line_runs, inks, i);
            // A table's column edges cut the runs further, after the line
            // was measured whole: a cut at a cell's edge must not change how
            // the rest of the line is read. After the joins too: a filled
            // form draws its tick inside a box of the row as a small glyph
            // of a symbol font that maps to no text, which fills the row's
            // gap as a formula's sign fills a hole in its line, yet the box
            // parts the row.
            line_runs = cut_runs_at_cell_edges(std::move(line_runs), cells[i]);
            for (GlyphRun& run : line_runs) {
                runs.push_back(std::move(run));
            }
        }
        page_lines.clear();
    };
    GlyphLine line;
    auto end_line = [&]() {
        if (line.empty()) return;
        if (!page_lines.empty() && page_lines.back().front()->page_index != line.front().page_index) end_page();
        page_lines.push_back(line.take());
    };
    for (const Glyph* h : order) {
        if (h->unmapped || h->unicode.empty()) {
            if (!overlays_line(line, *h)) end_line();
            continue;
        }
        if (line.size() >= kMaxGlyphLineGlyphs) end_line();
        if (!line.empty()) {
            const float size = line.font_size();
            const float t = stray_tolerance(size, *h);
            if (h->page_index != line.back().page_index || line.strays(h->matrix[5], size, t) ||
                (!is_blank(*h) && line.stacks_over(*h, size))) {
                end_line();
            }
        }
        if (!line.empty() && breaks_horizontally(line, *h)) end_line();
        line.add(h);
    }
    end_line();
    end_page();
    copies.put_back(runs);
    return runs;
}

}  // namespace zvk
