#include "segment/line_runs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/glyph_order.h"
#include "segment/line_text.h"
#include "segment/record_order.h"
#include "segment/running_measures.h"
#include "segment/text_line.h"

namespace zvk {

namespace {

// Thresholds of cutting a glyph line into runs at column gaps and second rows.
// Distances are in points or in multiples of the run's representative glyph
// size ("OverSize"); ratios bare.
namespace thresholds {
// Glyphs of one page number stand closer than this (multiples of the larger
// glyph size): a wider gap parts two tokens.
constexpr float kMaxNumberGapOverSize = 0.18f;
// A contents entry's page number has at most this many digits (bytes).
constexpr int kMaxShortNumberDigits = 3;
// The column-gap measure T0 is twice the run's size but never below this
// (points): a gap under it is a word space or a tab, never the gutter of columns.
constexpr float kMinColumnGapPoints = 24.0f;
// The text before a gap ends in a glyph at least this share of the run's size
// (ratio): a note marker or a script ends no line.
constexpr float kMinLastGlyphOverSize = 0.9f;
// Glyphs of a tail share one baseline within this many glyph sizes.
constexpr float kTailBaselineOverSize = 0.05f;
// A tail stands a third of a size (size divided by this) or more off the
// baseline of the text before it.
constexpr float kTailBaselineOffsetDivisor = 3.0f;
// The median gap of a run is trusted from this many glyphs on (glyphs).
constexpr int kMinMedianGapGlyphs = 4;
// The gap measure reaches this many times the upper median gap (ratio).
constexpr float kMedianGapReach = 3.5f;
// The gap measure T is never below this many glyph sizes: a word space
// stretched by justification stays in its line.
constexpr float kMinWordGapReachOverSize = 1.25f;
// A caption's label ("Figure 3.") is narrower than this many glyph sizes.
constexpr float kMaxCaptionWidthOverSize = 12.0f;
// A glyph of at most this share of the run's size is small (a script or a
// note); the small glyphs must also stand this share of a size clear of
// the next normal glyph to start a run of their own.
constexpr float kMaxSmallGlyphOverSize = 0.8f;
// A gap wider than this many glyph sizes is a word space (narrower ones are
// kerning or letter spacing).
constexpr float kMinWordSpaceOverSize = 0.15f;
// A line's spaces agree when at least this many of them are alike...
constexpr int kMinAlikeSpaces = 3;
// ...and this many times the alike ones reach twice all spaces: two thirds.
constexpr int kAlikeSpacesThirds = 3;
// A stretch of wide alike gaps counts as stretched word spaces with this many
// gaps or more (gaps).
constexpr int kMinStretchedSpaces = 3;
// An underfull line of a narrow column stretches its word spaces up to this
// many glyph sizes.
constexpr float kMaxStretchedSpaceOverSize = 2.5f;
// This many alike gaps in a row are too many to be a table's columns by
// chance (gaps)...
constexpr int kManyStretchedSpaces = 4;
// ...so they may reach up to this many glyph sizes.
constexpr float kMaxManyStretchedSpaceOverSize = 3.0f;
// Wide gaps are alike when the widest is at most this many times the
// narrowest (ratio).
constexpr float kAlikeWideGapRatio = 1.05f;
// A single letter after a gap starts a new run only past this many glyph
// sizes: a variable set apart in running text stays.
constexpr float kMinLoneLetterGapOverSize = 1.25f;
// Text on a baseline of its own is the next column only after a line of this
// many glyph sizes (columns set close together whose baselines nearly meet).
constexpr float kMinLineBeforeOtherBaselineOverSize = 8.0f;
// A short tail after a gap (a page number, a reference) is narrower than
// this many glyph sizes...
constexpr float kMaxShortTailOverSize = 8.0f;
// ...and follows a line of at least this many glyph sizes.
constexpr float kMinLineBeforeShortTailOverSize = 12.0f;
// A space after a full stop is kept with this many glyph sizes of text on
// each side.
constexpr float kMinSentenceSideOverSize = 4.0f;
// A gap within this many points of the widest gap of a row is the widest.
constexpr float kWidestGapSlackPoints = 0.05f;
// A second-widest or median small gap of at most this many points counts as
// none.
constexpr float kNoGapPoints = 0.05f;
// Wide table rows: the widest gap cuts with this many glyph sizes of text on
// each side...
constexpr float kMinWideRowSideOverSize = 12.0f;
// ...in a row at least this many glyph sizes wide.
constexpr float kMinWideRowOverSize = 38.0f;
// The widest gap of a row stands out when it is this many times the second
// widest (ratio).
constexpr float kMinWidestOverSecondGap = 1.45f;
// A table cell on either side of a cut is at least this many glyph sizes wide.
constexpr float kMinCellOverSize = 4.0f;
// A gap between cells of a wide row is at least this many glyph sizes...
constexpr float kMinCellGapOverSize = 1.15f;
// ...and this many times the median of the row's small gaps (ratio).
constexpr float kMinCellGapOverSmallGaps = 3.0f;
// A wide row's widest gap cuts after a head of this many glyph sizes.
constexpr float kMinRowHeadOverSize = 18.0f;
// A row of this many glyph sizes or more is long...
constexpr float kMinLongRowOverSize = 24.0f;
// ...and its widest gap cuts after this many glyph sizes of text...
constexpr float kMinLongRowHeadOverSize = 16.0f;
// ...with this many glyph sizes after it...
constexpr float kMinLongRowTailOverSize = 3.0f;
// ...when the gap is this many glyph sizes or more.
constexpr float kMinLongRowGapOverSize = 1.25f;
// Brackets alone after a gap (an equation's number) part from a line of this
// many glyph sizes...
constexpr float kMinBeforeBracketsOverSize = 8.0f;
// ...across a gap of this many glyph sizes.
constexpr float kMinBracketGapOverSize = 1.15f;
// Glyphs within these shares of the line's median size are body glyphs...
constexpr float kMinBodySizeRatio = 0.85f;
constexpr float kMaxBodySizeRatio = 1.15f;
// ...and glyphs at or beyond these shares are off-size, maybe a second row
// set in another size on the same line.
constexpr float kMinOffSizeRatio = 1.2f;
constexpr float kMaxOffSizeRatio = 0.72f;
// Baselines further apart than this many median sizes are other baselines.
constexpr float kOtherBaselineOverSize = 0.1f;
// An off-size glyph overlaps a body glyph when their boxes share more than
// this many points.
constexpr float kMinInterleaveOverlapPoints = 0.4f;
// Off-size glyphs closer than this many median sizes form one cluster.
constexpr float kMaxClusterGapOverSize = 1.25f;
}  // namespace thresholds


// A second row needs this many glyphs in each row to be told apart at all.
constexpr std::size_t kMinRowGlyphs = 8;
// Glyphs of one cluster of a second row overlap body glyphs this often.
constexpr std::size_t kMinInterleaved = 4;
// The whole-run rules for wide table rows read the gap statistics of the run
// and only trust them with this many glyphs.
constexpr std::size_t kMinWideRowGlyphs = 40;
// A contents entry is narrow where its page number ends it.
constexpr float kMaxShortNumberEntryWidth = 140.0f;
// A tail whose size differs from the line's by more than this share is set
// apart from it.
constexpr float kOtherSizeShare = 0.05f;
constexpr std::size_t kTailSizeGlyphs = 32;
// A tail on a baseline of its own is told from a script by this many glyphs.
constexpr std::size_t kMinBaselineTailGlyphs = 4;


bool is_single_ascii_letter(const Glyph& g) {
    std::string_view t = trim_white_space(g.unicode);
    return t.size() == 1 && is_ascii_letter(t[0]);
}

bool is_bracket_text(const Glyph& g) {
    std::string_view t = trim_white_space(g.unicode);
    if (t.empty()) return false;
    for (char c : t) {
        if (c != '(' && c != ')' && c != '[' && c != ']' && c != '{' && c != '}') return false;
    }
    return true;
}

// The widest space between two sentences of a justified line, in the line's
// sizes: TeX stretches the space after a full stop three times as much as a
// word space, so in a narrow column it can pass the column-gap measure.
constexpr float kMaxSentenceSpace = 1.6f;
// On a line whose word spaces are stretched too, the space after a full stop
// grows with them: up to this many of the line's word spaces (and 2 sizes).
constexpr float kSentenceSpaceInWordSpaces = 6.0f;
// The word spaces of a justified line agree within this share of their width.
constexpr float kAlikeSpaceShare = 0.05f;

// The text ends a sentence: its last non-blank character is a full stop,
// question or exclamation mark, colon or semicolon.
bool ends_sentence_text(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.empty()) return false;
    const char c = t.back();
    return c == '.' || c == '?' || c == '!' || c == ':' || c == ';';
}

bool starts_upper_case_letter(const Glyph& g) {
    const std::string_view t = trim_white_space(g.unicode);
    return !t.empty() && t[0] >= 'A' && t[0] <= 'Z';
}

// The token test of ends_with_separate_short_number over glyphs that end in a
// non-blank glyph (glyphs[end - 1]).
bool short_number_ends(std::span<const Glyph* const> glyphs, std::size_t end) {
    if (end == 0) return false;
    std::size_t bytes = 0;
    std::size_t first = end;
    for (std::size_t j = end; j-- > 0;) {
        std::string_view t = trim_white_space(glyphs[j]->unicode);
        if (t.empty()) break;
        if (first < end) {
            const Glyph& next = *glyphs[j + 1];
            const float gap = glyph_box_left(next) - glyph_box_right(*glyphs[j]);
            if (gap > thresholds::kMaxNumberGapOverSize * edge_max(edge_max(glyphs[j]->font_size, next.font_size), 1.0f)) break;
        }
        bytes += t.size();
        // Longer tokens or other characters can only stay no number.
        if (bytes > thresholds::kMaxShortNumberDigits) return false;
        for (char c : t) {
            if (c < '0' || c > '9') return false;
        }
        first = j;
    }
    return bytes >= 1 && first > 0;
}

float glyphs_width(std::span<const Glyph* const> glyphs) {
    float left = glyph_box_left(*glyphs.front());
    float right = glyph_box_right(*glyphs.front());
    for (const Glyph* g : glyphs.subspan(1)) {
        left = edge_min(left, glyph_box_left(*g));
        right = edge_max(right, glyph_box_right(*g));
    }
    return right - left;
}

// The gap statistics and suffix extents of one run, computed once so that
// each glyph's decision costs no pass over the run.
struct RunMeasures {
    std::vector<float> gaps;        // gaps[i]: before glyph i (gaps[0] unused)
    std::vector<float> rest_width;  // width of glyph i and all after it
    std::vector<bool> bracket_tail;  // glyph i and all after it are brackets
    float s = 1.0f;
    float t0 = thresholds::kMinColumnGapPoints;
    float t = thresholds::kMinColumnGapPoints;
    // 3.5 times the upper median gap (not below 0) with four glyphs or more;
    // none with fewer, where T is T0.
    std::optional<float> median_reach;
    float g1 = 0.0f;
    float g2 = 0.0f;
    float width = 0.0f;
    float ms = 0.0f;
    float word_space = 0.0f;  // median_word_space of the gaps
};

// The representative size of the tail's first glyphs (at most 32: the
// test runs at every wide gap of a row, and a row may hold thousands)
// differs from `size` by more than a twentieth of the larger.
bool other_size_tail(std::span<const Glyph* const> tail, float size) {
    const float t = representative_font_size(tail.first(std::min<std::size_t>(tail.size(), kTailSizeGlyphs)));
    return std::fabs(t - size) > kOtherSizeShare * edge_max(t, size);
}

// The tail's first glyphs (at most 32, and at least four of them not
// blank) stand on one baseline of their own, a third of a size or more off
// the baseline of the text before the gap (its last glyph at the run's size
// or larger, past a note marker or a script): the next column's line, which
// only the glyph grouping's baseline tolerance put on this one. A script, a
// tall formula sign or a fraction's numerator goes back to the line's
// baseline after a few glyphs.
bool other_baseline_tail(std::span<const Glyph* const> before, std::span<const Glyph* const> tail, float size) {
    const Glyph* last = nullptr;
    for (auto g = before.rbegin(); g != before.rend() && last == nullptr; ++g) {
        if (!trim_white_space((*g)->unicode).empty() && (*g)->font_size >= thresholds::kMinLastGlyphOverSize * size) last = *g;
    }
    if (last == nullptr) return false;
    std::size_t seen = 0;
    float base = 0.0f;
    for (const Glyph* g : tail.first(std::min<std::size_t>(tail.size(), kTailSizeGlyphs))) {
        if (trim_white_space(g->unicode).empty()) continue;
        if (seen == 0) {
            base = g->matrix[5];
        } else if (!(std::fabs(g->matrix[5] - base) <= thresholds::kTailBaselineOverSize * size)) {
            return false;
        }
        ++seen;
    }
    return seen >= kMinBaselineTailGlyphs && std::fabs(base - last->matrix[5]) >= size / thresholds::kTailBaselineOffsetDivisor;
}

RunMeasures measure_run(const GlyphRun& run, std::span<const MarkAfter> marks) {
    const std::size_t n = run.size();
    RunMeasures m;
    m.s = representative_font_size(run);
    m.t0 = edge_max(2.0f * m.s, thresholds::kMinColumnGapPoints);
    m.t = m.t0;
    m.gaps.assign(n, 0.0f);
    for (std::size_t i = 1; i < n; ++i) {
        float from = glyph_box_right(*run[i - 1]);
        // A note mark set apart stands in the space after its word: the
        // space starts where the mark ends.
        for (const MarkAfter& mark : marks) {
            if (mark.base == run[i - 1] && mark.right > from && mark.right < glyph_box_left(*run[i])) from = mark.right;
        }
        m.gaps[i] = glyph_box_left(*run[i]) - from;
    }
    std::vector<float> sorted(m.gaps.begin() + 1, m.gaps.end());
    // Floats with equal total-order keys have the same bits, so any sort by
    // that key gives the same list; no stable one is needed.
    std::sort(sorted.begin(), sorted.end(), total_less);
    if (n >= thresholds::kMinMedianGapGlyphs) {
        const float median = sorted[sorted.size() / 2];
        m.median_reach = thresholds::kMedianGapReach * edge_max(median, 0.0f);
        m.t = edge_min(m.t0, edge_max(thresholds::kMinWordGapReachOverSize * m.s, *m.median_reach));
    }
    m.g1 = sorted.back();
    m.g2 = sorted.size() >= 2 ? sorted[sorted.size() - 2] : 0.0f;
    m.rest_width.assign(n, 0.0f);
    m.bracket_tail.assign(n + 1, true);
    float left = glyph_box_left(*run[n - 1]);
    float right = glyph_box_right(*run[n - 1]);
    for (std::size_t i = n; i-- > 0;) {
        left = edge_min(left, glyph_box_left(*run[i]));
        right = edge_max(right, glyph_box_right(*run[i]));
        m.rest_width[i] = right - left;
        m.bracket_tail[i] = m.bracket_tail[i + 1] && is_bracket_text(*run[i]);
    }
    m.width = m.rest_width[0];
    m.word_space = median_word_space(std::span<const float>(m.gaps).subspan(1), m.s, m.t);
    if (n >= kMinWideRowGlyphs) {
        std::vector<float> small_gaps;
        for (float g : sorted) {
            if (g < m.s) small_gaps.push_back(g);
        }
        m.ms = small_gaps.empty() ? 0.0f : small_gaps[small_gaps.size() / 2];
    }
    return m;
}

// The run being grown: a slice [start, end) of the run with its running
// extents, size and last non-blank glyph.
class CurrentRun {
public:
    explicit CurrentRun(const GlyphRun& run) : run_(run) {}

    void restart(std::size_t start) {
        start_ = start;
        end_ = start;
        sizes_.clear();
        nonblank_end_ = start;
        caption_checked_end_ = static_cast<std::size_t>(-1);
    }

    void append() {
        const Glyph& g = *run_[end_];
        if (end_ == start_) {
            left_ = glyph_box_left(g);
            right_ = glyph_box_right(g);
        } else {
            left_ = edge_min(left_, glyph_box_left(g));
            right_ = edge_max(right_, glyph_box_right(g));
        }
        sizes_.add(g.font_size);
        if (!trim_white_space(g.unicode).empty()) nonblank_end_ = end_ + 1;
        ++end_;
    }

    std::size_t start() const { return start_; }
    std::size_t count() const { return end_ - start_; }
    float width() const { return right_ - left_; }
    float size() const { return sizes_.value(); }
    std::span<const Glyph* const> glyphs() const {
        return std::span<const Glyph* const>(run_).subspan(start_, end_ - start_);
    }

    bool ends_with_short_number() const {
        return short_number_ends(std::span<const Glyph* const>(run_).subspan(start_), nonblank_end_ - start_);
    }

    // short_line_caption_kind of the slice, remembered until it grows.
    bool is_caption(float gap, float size) {
        if (count() == 0 || gap > edge_max(2.0f * size, thresholds::kMinColumnGapPoints)) return false;
        if (!(width() < thresholds::kMaxCaptionWidthOverSize * size)) return false;
        if (caption_checked_end_ != end_) {
            // Short slices only (the width test above): their text is built
            // afresh, spaced as the line's will be.
            caption_ = caption_kind(line_text_from_glyphs(glyphs())).has_value();
            caption_checked_end_ = end_;
        }
        return caption_;
    }

private:
    const GlyphRun& run_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    float left_ = 0.0f;
    float right_ = 0.0f;
    RunningFontSize sizes_;
    std::size_t nonblank_end_ = 0;
    std::size_t caption_checked_end_ = static_cast<std::size_t>(-1);
    bool caption_ = false;
};

// A small glyph after a gap starts a new run when the small glyphs that
// follow it stand clear of the next normal glyph.
bool starts_small_run(const GlyphRun& run, std::size_t i, float gap, float sc, bool lo) {
    const float limit = thresholds::kMaxSmallGlyphOverSize * sc;
    if (!(gap > 0.5f * sc && run[i]->font_size <= limit) || !lo) return false;
    float r = glyph_right_edge(*run[i]);
    std::size_t j = i + 1;
    while (j < run.size() && run[j]->font_size <= limit) {
        r = edge_max(r, glyph_right_edge(*run[j]));
        ++j;
    }
    return j == run.size() || glyph_left_edge(*run[j]) - r > limit;
}

}  // namespace

namespace {

// The line's word space when its spaces agree: of its gaps wider than 0.15 ×
// size and at most `threshold`, three or more, and two thirds of them or
// more, lie within 5 % of their median; 0 otherwise. A line that joins two
// columns, or a table's row of cells, spaces its parts apart by other widths.
float alike_word_space(std::span<const float> gaps, float size, float threshold) {
    const float median = median_word_space(gaps, size, threshold);
    if (!(median > 0.0f)) return 0.0f;
    std::size_t spaces = 0;
    std::size_t alike = 0;
    for (const float g : gaps) {
        if (!(g > thresholds::kMinWordSpaceOverSize * size && g <= threshold)) continue;
        ++spaces;
        if (std::fabs(g - median) <= kAlikeSpaceShare * median) ++alike;
    }
    return alike >= thresholds::kMinAlikeSpaces && thresholds::kAlikeSpacesThirds * alike >= 2 * spaces ? median : 0.0f;
}

}  // namespace

float median_word_space(std::span<const float> gaps, float size, float threshold) {
    std::vector<float> spaces;
    for (const float g : gaps) {
        if (g > thresholds::kMinWordSpaceOverSize * size && g <= threshold) spaces.push_back(g);
    }
    if (spaces.empty()) return 0.0f;
    std::sort(spaces.begin(), spaces.end(), total_less);
    return spaces[spaces.size() / 2];
}

bool is_sentence_space(std::span<const Glyph* const> before, const Glyph& after, float gap, float size,
                       float word_space) {
    const float limit = edge_max(kMaxSentenceSpace * size, edge_min(2.0f * size, kSentenceSpaceInWordSpaces * word_space));
    if (!(gap <= limit) || !starts_upper_case_letter(after)) return false;
    for (auto g = before.rbegin(); g != before.rend(); ++g) {
        if (!trim_white_space((*g)->unicode).empty()) return ends_sentence_text((*g)->unicode);
    }
    return false;
}

bool ends_with_separate_short_number(std::span<const Glyph* const> glyphs) {
    std::size_t end = glyphs.size();
    while (end > 0 && trim_white_space(glyphs[end - 1]->unicode).empty()) --end;
    return short_number_ends(glyphs, end);
}

std::optional<CaptionKind> short_line_caption_kind(std::span<const Glyph* const> glyphs, float gap, float size) {
    if (glyphs.empty() || gap > edge_max(2.0f * size, thresholds::kMinColumnGapPoints)) return std::nullopt;
    if (!(glyphs_width(glyphs) < thresholds::kMaxCaptionWidthOverSize * size)) return std::nullopt;
    return caption_kind(line_text_from_glyphs(glyphs));
}

std::vector<bool> find_stretched_word_spaces(std::span<const Glyph* const> glyphs, std::span<const float> gaps,
                                             float size, float threshold) {
    std::vector<bool> stretched(gaps.size(), false);
    if (glyphs.size() != gaps.size() + 1) return stretched;
    std::vector<std::size_t> wide;
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        if (gaps[i] > threshold) wide.push_back(i);
    }
    // The wide gaps in line order, taken in stretches of alike ones: a line
    // of one column may share its baseline with the next column's line, and
    // the gutter between them is no word space of either.
    const auto word_spaces = [&](std::size_t from, std::size_t to, float lo, float hi) {
        // An underfull line of a narrow column stretches past 2.5 sizes; four
        // or more alike gaps in a row are too many to be a table's columns
        // by chance, so they may reach up to 3 sizes.
        if (to - from < thresholds::kMinStretchedSpaces || !(hi <= thresholds::kMaxStretchedSpaceOverSize * size || (to - from >= thresholds::kManyStretchedSpaces && hi < thresholds::kMaxManyStretchedSpaceOverSize * size))) return false;
        for (std::size_t i = wide[from]; i <= wide[to - 1]; ++i) {
            if (gaps[i] > 0.5f * lo && gaps[i] <= threshold) return false;
        }
        for (std::size_t k = from; k < to; ++k) {
            const std::string_view before = trim_white_space(glyphs[wide[k]]->unicode);
            const std::string_view after = trim_white_space(glyphs[wide[k] + 1]->unicode);
            if (before.empty() || after.empty()) return false;
            if (!is_ascii_letter(before.back()) && before.back() != ',') return false;
            if (!(after.front() >= 'a' && after.front() <= 'z')) return false;
        }
        return true;
    };
    std::size_t from = 0;
    while (from < wide.size()) {
        float lo = gaps[wide[from]];
        float hi = lo;
        std::size_t to = from + 1;
        while (to < wide.size()) {
            const float g = gaps[wide[to]];
            if (!(edge_max(hi, g) <= thresholds::kAlikeWideGapRatio * edge_min(lo, g))) break;
            lo = edge_min(lo, g);
            hi = edge_max(hi, g);
            ++to;
        }
        if (word_spaces(from, to, lo, hi)) {
            for (std::size_t k = from; k < to; ++k) stretched[wide[k]] = true;
        }
        from = to;
    }
    // Two word spaces side by side (one each side of a note mark, or of
    // something that draws nothing, before a citation) make a gap of twice
    // the line's space. Stretched past half a size, that double passes the
    // threshold; TeX stretches every space of the line alike, so when the
    // line's spaces agree the double is told from a table's gap by its width.
    const float word = alike_word_space(gaps, size, threshold);
    if (word > 0.0f) {
        for (const std::size_t i : wide) {
            if (std::fabs(gaps[i] - 2.0f * word) <= kAlikeSpaceShare * 2.0f * word &&
                !trim_white_space(glyphs[i]->unicode).empty() && !trim_white_space(glyphs[i + 1]->unicode).empty()) {
                stretched[i] = true;
            }
        }
    }
    return stretched;
}

namespace {

bool blank_glyph(const Glyph& g) { return is_white_space_only(g.unicode); }

// Whether the glyphs hold a spacing accent (combining_mark_of) and, besides
// blanks, nothing else.
bool only_spacing_accents(std::span<const Glyph* const> glyphs) {
    bool any = false;
    for (const Glyph* g : glyphs) {
        if (blank_glyph(*g)) continue;
        const std::optional<char32_t> c = single_scalar(g->unicode);
        if (!c || combining_mark_of(*c) == 0) return false;
        any = true;
    }
    return any;
}

// The right edge of the glyphs' ink: of those that are not blank (NaN where
// all are).
float ink_right(std::span<const Glyph* const> glyphs) {
    float right = std::numeric_limits<float>::quiet_NaN();
    for (const Glyph* g : glyphs) {
        if (!blank_glyph(*g)) right = edge_max(right, glyph_box_right(*g));
    }
    return right;
}

// The glyphs from the first on up to the first whose box starts `white` or
// more past the ink before it.
std::span<const Glyph* const> ink_stretch(std::span<const Glyph* const> glyphs, float white) {
    float right = std::numeric_limits<float>::quiet_NaN();
    std::size_t end = 0;
    for (; end < glyphs.size(); ++end) {
        const Glyph& g = *glyphs[end];
        if (blank_glyph(g)) continue;
        if (end > 0 && glyph_box_left(g) - right >= white) break;
        right = edge_max(right, glyph_box_right(g));
    }
    return glyphs.first(end);
}

}  // namespace

std::vector<GlyphRun> split_line_at_column_gaps(GlyphRun run, std::span<const float> gutters,
                                                std::span<const MarkAfter> marks) {
    const std::size_t n = run.size();
    if (n < 2) return {std::move(run)};
    if (!gutters.empty()) {
        // The page's column gutters cut first, and each column's piece is
        // measured on its own: a line of two columns is no wide table row,
        // and a justified line's stretched space in one column is no gap.
        std::vector<GlyphRun> out;
        GlyphRun piece;
        std::size_t next_gutter = 0;
        for (const Glyph* g : run) {
            bool passed = false;
            while (next_gutter < gutters.size() && glyph_box_left(*g) >= gutters[next_gutter]) {
                passed = true;
                ++next_gutter;
            }
            if (passed && !piece.empty()) {
                for (GlyphRun& part : split_line_at_column_gaps(std::move(piece), {}, marks)) {
                    out.push_back(std::move(part));
                }
                piece.clear();
            }
            piece.push_back(g);
        }
        for (GlyphRun& part : split_line_at_column_gaps(std::move(piece), {}, marks)) out.push_back(std::move(part));
        return out;
    }
    const RunMeasures m = measure_run(run, marks);
    const float s = m.s;
    // stretched[i]: the gap before glyph i + 1.
    const std::vector<bool> stretched =
        find_stretched_word_spaces(run, std::span<const float>(m.gaps).subspan(1), s, m.t);
    std::vector<GlyphRun> out;
    CurrentRun cur(run);
    cur.restart(0);
    // Gutters at or left of the first glyph cut nothing.
    std::size_t next_gutter = 0;
    auto passes_gutter = [&](const Glyph& h) {
        bool passed = false;
        while (next_gutter < gutters.size() && glyph_box_left(h) >= gutters[next_gutter]) {
            passed = true;
            ++next_gutter;
        }
        return passed;
    };
    passes_gutter(*run[0]);
    cur.append();
    for (std::size_t i = 1; i < n; ++i) {
        if (passes_gutter(*run[i])) {
            // A column gutter of the page: cut whatever the gap measures say.
            auto slice = cur.glyphs();
            out.emplace_back(slice.begin(), slice.end());
            cur.restart(i);
            cur.append();
            continue;
        }
        const float g = m.gaps[i];
        const float cur_w = cur.width();
        const bool tn = g <= m.t0 && cur.count() >= 2 && cur_w <= kMaxShortNumberEntryWidth && cur.ends_with_short_number();
        const float sc = cur.size();
        const bool lo = is_single_ascii_letter(*run[i]) ? g >= thresholds::kMinLoneLetterGapOverSize * sc : true;
        const bool small = starts_small_run(run, i, g, sc, lo);
        const float rest_w = m.rest_width[i];
        // Text after a gap wider than a word space of the line so far (T
        // measured in that text's own size), set in another size, heads the
        // next column (a heading beside a paragraph's line): it is no
        // short tail, and a T raised by its own larger size keeps it no more.
        const float t_here = m.median_reach ? edge_min(m.t0, edge_max(thresholds::kMinWordGapReachOverSize * sc, *m.median_reach)) : m.t0;
        const std::span<const Glyph* const> tail = std::span<const Glyph* const>(run).subspan(i);
        // Or, after a line of text and a gap of half a size or more, text on
        // a baseline of its own: columns set close together whose baselines
        // nearly meet.
        const bool apart = (g > t_here && other_size_tail(tail, sc)) ||
                           (g >= 0.5f * sc && cur_w >= thresholds::kMinLineBeforeOtherBaselineOverSize * s && other_baseline_tail(cur.glyphs(), tail, sc));
        const bool short_tail = g <= m.t0 && rest_w < thresholds::kMaxShortTailOverSize * s && cur_w >= thresholds::kMinLineBeforeShortTailOverSize * s;
        const bool sentence_space = cur_w >= thresholds::kMinSentenceSideOverSize * s && rest_w >= thresholds::kMinSentenceSideOverSize * s &&
                                    is_sentence_space(cur.glyphs(), *run[i], g, sc, m.word_space);
        const bool keep = !apart && (g <= m.t || short_tail || sentence_space);
        bool cut = !keep && !cur.is_caption(g, s);
        if (n >= kMinWideRowGlyphs) {
            // Wide table rows: the widest gap of a long row is a column gap
            // when it stands out from the others.
            if (g >= s && g + thresholds::kWidestGapSlackPoints >= m.g1 && cur_w >= thresholds::kMinWideRowSideOverSize * s && m.width >= thresholds::kMinWideRowOverSize * s && rest_w >= thresholds::kMinWideRowSideOverSize * s &&
                (m.g2 <= thresholds::kNoGapPoints || g >= thresholds::kMinWidestOverSecondGap * m.g2)) {
                cut = true;
            }
            if (rest_w >= thresholds::kMinCellOverSize * s && g >= thresholds::kMinCellGapOverSize * s && cur_w >= thresholds::kMinCellOverSize * s && m.width >= thresholds::kMinWideRowOverSize * s &&
                !cur.is_caption(g, s) && (m.ms <= thresholds::kNoGapPoints || g >= thresholds::kMinCellGapOverSmallGaps * m.ms)) {
                cut = true;
            }
            const bool d2 = g >= 2.0f * m.g2 || m.g2 <= thresholds::kNoGapPoints;
            const bool e = cur_w >= thresholds::kMinRowHeadOverSize * s && g >= 2.0f * s && g + thresholds::kWidestGapSlackPoints >= m.g1 && rest_w >= thresholds::kMinCellOverSize * s;
            const bool f = g + thresholds::kWidestGapSlackPoints >= m.g1 && m.width >= thresholds::kMinLongRowOverSize * s && cur_w >= thresholds::kMinLongRowHeadOverSize * s && rest_w >= thresholds::kMinLongRowTailOverSize * s &&
                           g >= thresholds::kMinLongRowGapOverSize * s;
            if (d2 && (e || f)) cut = true;
        }
        if (cur_w >= thresholds::kMinBeforeBracketsOverSize * s && g >= thresholds::kMinBracketGapOverSize * s && m.bracket_tail[i]) cut = true;
        if (small) cut = true;
        if ((stretched[i - 1] || sentence_space) && !apart && !small) cut = false;
        // A spacing accent stands over the letter it marks or right beside
        // it; accents alone on their side of a size or more of white (the
        // hats of a formula in the next column, a narrow gutter away, up to
        // the next such white) mark another line's letters, and
        // attach_accent_lines takes them there. Blanks between do not
        // narrow that white.
        if (!cut && !blank_glyph(*run[i]) && glyph_box_left(*run[i]) - ink_right(cur.glyphs()) >= sc &&
            (only_spacing_accents(cur.glyphs()) || only_spacing_accents(ink_stretch(tail, sc)))) {
            cut = true;
        }
        if (cut && !tn) {
            auto slice = cur.glyphs();
            out.emplace_back(slice.begin(), slice.end());
            cur.restart(i);
        }
        cur.append();
    }
    auto slice = cur.glyphs();
    out.emplace_back(slice.begin(), slice.end());
    return out;
}

std::vector<GlyphRun> split_line_runs(GlyphRun line, std::span<const float> gutters,
                                      std::span<const MarkAfter> marks) {
    sort_line_glyphs_by_box_left(line);
    auto one_run = [&line, gutters, marks]() { return split_line_at_column_gaps(std::move(line), gutters, marks); };
    if (line.size() < kMinRowGlyphs) return one_run();
    std::vector<float> sizes;
    for (const Glyph* g : line) {
        if (g->font_size >= 1.0f) sizes.push_back(g->font_size);
    }
    if (sizes.empty()) return one_run();
    std::sort(sizes.begin(), sizes.end());
    const float d = edge_max(sizes[sizes.size() / 2], 1.0f);

    std::vector<std::size_t> body;
    std::vector<std::size_t> off;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const float ratio = line[i]->font_size / d;
        if (ratio >= thresholds::kMinBodySizeRatio && ratio <= thresholds::kMaxBodySizeRatio) body.push_back(i);
        if (ratio >= thresholds::kMinOffSizeRatio || ratio <= thresholds::kMaxOffSizeRatio) off.push_back(i);
    }
    if (body.size() < kMinRowGlyphs) return one_run();
    sort_glyph_positions_by_left_edge(off, line);

    // The edges and baselines of the body glyphs, read once: each off-size
    // glyph is compared with all of them.
    std::vector<float> body_left(body.size());
    std::vector<float> body_right(body.size());
    std::vector<float> body_base(body.size());
    float low_base = 0.0f;
    float high_base = 0.0f;
    bool any_base = false;
    for (std::size_t k = 0; k < body.size(); ++k) {
        const Glyph& b = *line[body[k]];
        body_left[k] = glyph_left_edge(b);
        body_right[k] = glyph_right_edge(b);
        body_base[k] = b.matrix[5];
        // A NaN baseline differs from none, so it can never make a glyph
        // count and stays out of the range.
        if (std::isnan(b.matrix[5])) continue;
        low_base = any_base ? std::min(low_base, b.matrix[5]) : b.matrix[5];
        high_base = any_base ? std::max(high_base, b.matrix[5]) : b.matrix[5];
        any_base = true;
    }
    const float apart = thresholds::kOtherBaselineOverSize * d;
    // Whether some body glyph overlaps `a` by more than 0.4 units on another
    // baseline. When every body baseline lies within 0.1 × D of a's (a row of
    // one baseline), none can: the difference is largest at the ends of the
    // range, and float subtraction keeps that order.
    auto interleaves = [&](const Glyph& a) {
        const float base = a.matrix[5];
        if (!any_base || (std::fabs(base - low_base) <= apart && std::fabs(base - high_base) <= apart)) return false;
        const float left = glyph_left_edge(a);
        const float right = glyph_right_edge(a);
        for (std::size_t k = 0; k < body.size(); ++k) {
            const float overlap = edge_min(right, body_right[k]) - edge_max(left, body_left[k]);
            if (overlap > thresholds::kMinInterleaveOverlapPoints && std::fabs(base - body_base[k]) > apart) return true;
        }
        return false;
    };

    std::vector<bool> marked(line.size(), false);
    std::size_t cluster_start = 0;
    for (std::size_t k = 0; k <= off.size(); ++k) {
        const bool boundary = k == off.size() ||
                              (k > 0 && glyph_left_edge(*line[off[k]]) - glyph_right_edge(*line[off[k - 1]]) > thresholds::kMaxClusterGapOverSize * d);
        if (!boundary) continue;
        if (k > cluster_start) {
            std::size_t interleaved = 0;
            for (std::size_t c = cluster_start; c < k; ++c) {
                if (interleaves(*line[off[c]])) ++interleaved;
            }
            if (interleaved >= kMinInterleaved) {
                for (std::size_t c = cluster_start; c < k; ++c) marked[off[c]] = true;
            }
        }
        cluster_start = k;
    }

    GlyphRun main_row;
    GlyphRun second_row;
    for (std::size_t i = 0; i < line.size(); ++i) (marked[i] ? second_row : main_row).push_back(line[i]);
    if (main_row.size() < kMinRowGlyphs || second_row.empty()) return one_run();
    std::vector<GlyphRun> runs = split_line_at_column_gaps(std::move(main_row), gutters, marks);
    for (GlyphRun& run : split_line_at_column_gaps(std::move(second_row), gutters, marks)) runs.push_back(std::move(run));
    return runs;
}

}  // namespace zvk
