#include "segment/column_gutters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <span>

#include "base/text.h"
#include "segment/glyph_order.h"
#include "segment/record_order.h"
#include "segment/text_line.h"

namespace zvk {

namespace {

// A gutter recurs on at least this many lines.
constexpr std::size_t kMinGutterLines = 3;
// Lines without ink in a gutter (a paragraph's last line, a line that
// unmapped glyphs cut off, a heading in one column) are passed over, at most
// this many in a row.
constexpr std::size_t kMaxPassedOver = 8;
// Two lines of one gutter lie at most this many times their font size apart
// (one passed-over baseline between them included).
constexpr float kMaxLineDistance = 3.0f;
// A gap is as wide as this share of the line's font size before it can be a
// gutter: wider than the word spaces of justified text.
constexpr float kMinGutterShare = 1.0f;
// The ranges of a gutter's gaps overlap by this share of the font size.
constexpr float kMinOverlapShare = 0.5f;
// Text stands on both sides of a gutter, reaching this many times the font
// size from it before the next wide gap: a bullet, an equation number or a stacked index beside a
// formula is set apart by a wide gap too, but is no column.
constexpr float kMinColumnSizes = 4.0f;
// A gap on a line of its own is a gutter when the page's nearby lines (this
// many sizes of baseline away) end their ink at its left edge and begin it at
// its right edge, each within kEdgeShare of a size, at least kMinEdgeLines
// times on either side: two columns whose lines stand on different baselines
// but for one, where the walk took both into one line.
constexpr float kEdgeLineDistance = 3.0f;
constexpr float kEdgeShare = 0.5f;
constexpr std::size_t kMinEdgeLines = 2;
// A column of running text beside a list of symbols and their meanings set
// on its baselines: every row's gap after the column holds the gutter, but
// the text after it (a symbol, then a wide gap, then its meaning) is short.
// The column's lines end at one x (justified, within kEdgeShare of a size)
// on kMinGutterLines or more lines near one another; an equation number's
// gap follows formulas that end where they end.
// A contents entry's dot leaders end at one x too: this many dots before the
// gap make it an entry's, as does a bare number after it.
constexpr std::size_t kMinLeaderDots = 3;
// A gutter narrower than a size (two blocks set side by side under figures,
// their captions a few points apart) is told from a word space by three
// things together: it is at least this share of the font size...
constexpr float kMinNarrowGutterShare = 0.5f;
// ...and this many times the median word space of the text on either side
// of it (every space of a justified line is stretched alike, so its widest
// space is no such gap; the two blocks are justified apart)...
constexpr float kMinNarrowOverWordSpaces = 1.5f;
// ...and the text after it starts at one x on every line of the chain, within
// this many points: the left edge of a block set flush left or justified. The
// stretched spaces of a justified paragraph fall at other places on every line.
constexpr float kAlignedStartPoints = 0.5f;
// Gaps wider than this share of the size are word spaces of the line when
// its median word space is taken (narrower ones are kerning).
constexpr float kMinWordSpaceShare = 0.15f;
// A gap of kMinNarrowGutterShare of a size or more with a column's text
// (kMinColumnSizes) on one side of it is a gutter on a line of its own when
// the lines near it (kEdgeLineDistance) show a clear strip: none has ink
// in the gap's middle, and kMinEdgeLines or more on each side have their
// ink edge level with the gap's edge. The line's own text after the gap
// need be no column's: a column's line meets a table's short cell (a row
// number) or an equation number on one baseline; or the two columns stand
// less than a size apart. The level edges and the clear middle are taken
// within this share of the gap (and kEdgeShare of a size at most), so that
// a narrow gap's edges stay apart.
constexpr float kStripEdgeShare = 0.25f;

struct Gap {
    float lo = 0.0f;  // right edge of the ink before the gap
    float hi = 0.0f;  // box left of the inked glyph after it
};

// The side of a gap whose text reaches no column's width (kMinColumnSizes)
// when the other side's does.
enum class ShortSide { none, left, right };

struct LineGaps {
    std::vector<Gap> gaps;   // gutter candidates: disjoint, ascending
    // Every clear gap with a column's text before it, whatever follows it:
    // ascending.
    std::vector<Gap> after_column;
    std::vector<Gap> clear;  // every gap at least as wide, same order
    // Narrow gutter candidates (kMinNarrowGutterShare of a size up to a
    // size, wide for the line's word spaces, text on both sides): disjoint,
    // ascending.
    std::vector<Gap> narrow;
    // For each narrow candidate, where the second word after it starts (the
    // right edge of the first word space past it; the ink's right edge when
    // there is none).
    std::vector<float> narrow_next;
    // Gaps of kMinNarrowGutterShare of a size or more, clear of blanks, with
    // a column's text on at least one side: ascending.
    std::vector<Gap> one_sided;
    // For each of them, the side whose text is short.
    std::vector<ShortSide> one_sided_short;
    // Every gap between the line's inked glyphs: ascending, disjoint.
    std::vector<Gap> holes;
    float size = 1.0f;
    float baseline = 0.0f;
    float ink_left = 0.0f;
    float ink_right = 0.0f;
    bool inked = false;
};

// Whether the glyphs in [from, to) of a line in box-left order spell only
// a number, or those before `from` end in dot leaders: a column of numbers
// (a contents page's, a table's) beside entries set to one width, no
// column of text.
bool number_or_entry(std::span<const Glyph* const> sorted, std::size_t from, std::size_t to) {
    bool digits = false;
    bool other = false;
    for (std::size_t i = from; i < to; ++i) {
        for (const char c : trim_white_space(sorted[i]->unicode)) {
            if (c >= '0' && c <= '9') {
                digits = true;
            } else if (c != '.' && c != ',') {
                other = true;
            }
        }
    }
    if (digits && !other) return true;
    std::size_t dots = 0;
    for (std::size_t i = from; i-- > 0 && dots < kMinLeaderDots;) {
        const std::string_view t = trim_white_space(sorted[i]->unicode);
        if (t.empty()) continue;
        if (t != ".") break;
        ++dots;
    }
    return dots >= kMinLeaderDots;
}

LineGaps measure_line(const GlyphRun& line) {
    LineGaps out;
    out.size = representative_font_size(line);
    std::vector<const Glyph*> sorted = line;
    sort_line_glyphs_by_box_left(sorted);
    const float min_gap = kMinGutterShare * out.size;
    float right = 0.0f;
    // The width that blank glyphs cover right of the ink so far.
    float blank = 0.0f;
    // Gaps between the inked glyphs that are clear of blanks (narrow
    // candidates) and all word spaces, in order.
    std::vector<Gap> open;
    std::vector<Gap> spaces;
    // Where the glyphs after each clear gap start in `sorted`.
    std::vector<std::size_t> clear_after;
    // Gaps clear of blanks from kMinNarrowGutterShare of a size on.
    std::vector<Gap> apart;
    for (std::size_t at = 0; at < sorted.size(); ++at) {
        const Glyph* g = sorted[at];
        const float left = glyph_box_left(*g);
        if (trim_white_space(g->unicode).empty()) {
            if (out.inked) blank += std::max(0.0f, glyph_box_right(*g) - std::max(left, right));
            continue;
        }
        if (!out.inked) {
            out.inked = true;
            out.baseline = g->matrix[5];
            out.ink_left = left;
            right = glyph_box_right(*g);
            continue;
        }
        // A space glyph left at the end of a column line does not close
        // the gutter; a row of them, as code and plain-text tables align
        // their columns with, fills the gap like text.
        const float gap = left - right;
        if (gap >= min_gap && blank < 0.5f * gap) {
            out.clear.push_back({right, left});
            clear_after.push_back(at);
        }
        if (gap > kMinWordSpaceShare * out.size) spaces.push_back({right, left});
        if (gap >= kMinNarrowGutterShare * out.size && gap < min_gap && blank < 0.5f * gap) open.push_back({right, left});
        if (gap >= kMinNarrowGutterShare * out.size && blank < 0.5f * gap) apart.push_back({right, left});
        if (gap > 0.0f) out.holes.push_back({right, left});
        // Every earlier glyph counts: a wide glyph may reach past a later one.
        right = edge_max(right, glyph_box_right(*g));
        blank = 0.0f;
    }
    out.ink_right = right;
    const float reach = kMinColumnSizes * out.size;
    // The text beside the gap runs up to the next wide gap on either side.
    for (std::size_t k = 0; k < out.clear.size(); ++k) {
        const Gap& gap = out.clear[k];
        const float start = k == 0 ? out.ink_left : out.clear[k - 1].hi;
        const float end = k + 1 == out.clear.size() ? out.ink_right : out.clear[k + 1].lo;
        if (gap.lo - start >= reach && end - gap.hi >= reach) out.gaps.push_back(gap);
        const std::size_t from = clear_after[k];
        const std::size_t to = k + 1 == out.clear.size() ? sorted.size() : clear_after[k + 1];
        if (gap.lo - start >= reach && !number_or_entry(sorted, from, to)) out.after_column.push_back(gap);
    }
    // The text beside a gap that is no clear gap itself runs up to the next
    // wide gap on either side: the loose word spaces of a column's line, or
    // the space after a caption's label at the start of a block, end none.
    const auto text_beside = [&out](const Gap& gap) {
        float start = out.ink_left;
        float end = out.ink_right;
        for (const Gap& other : out.clear) {
            if (other.hi <= gap.lo) start = std::max(start, other.hi);
            if (other.lo >= gap.hi) end = std::min(end, other.lo);
        }
        return Gap{start, end};
    };
    for (const Gap& gap : apart) {
        const Gap text = text_beside(gap);
        const bool column_left = gap.lo - text.lo >= reach;
        const bool column_right = text.hi - gap.hi >= reach;
        if (!column_left && !column_right) continue;
        out.one_sided.push_back(gap);
        out.one_sided_short.push_back(column_left == column_right ? ShortSide::none
                                      : column_left                ? ShortSide::right
                                                                   : ShortSide::left);
    }
    if (open.empty()) return out;
    // The median width of the word spaces wholly left (or right) of x.
    const auto median_space = [&spaces](float x, bool left) {
        std::vector<float> widths;
        for (const Gap& space : spaces) {
            if (left ? space.hi <= x : space.lo >= x) widths.push_back(space.hi - space.lo);
        }
        if (widths.empty()) return 0.0f;
        std::sort(widths.begin(), widths.end());
        return widths[widths.size() / 2];
    };
    // A narrow gap bounds a column on both sides (text_beside).
    for (const Gap& gap : open) {
        const float word_space = std::max(median_space(gap.lo, true), median_space(gap.hi, false));
        if (!(gap.hi - gap.lo >= kMinNarrowOverWordSpaces * word_space)) continue;
        const Gap text = text_beside(gap);
        if (!(gap.lo - text.lo >= reach && text.hi - gap.hi >= reach)) continue;
        out.narrow.push_back(gap);
        float next = out.ink_right;
        for (const Gap& space : spaces) {
            if (space.lo >= gap.hi) {
                next = space.hi;
                break;
            }
        }
        out.narrow_next.push_back(next);
    }
    return out;
}

// The gap between the line's ink that holds [lo, hi] whole, with ink on both
// sides of it; none when the range lies beside the ink.
const Gap* clear_gap_holding(const LineGaps& line, float lo, float hi) {
    if (hi <= line.ink_left || lo >= line.ink_right) return nullptr;
    auto it = std::upper_bound(line.clear.begin(), line.clear.end(), lo,
                               [](float x, const Gap& g) { return x < g.hi; });
    if (it != line.clear.end() && it->lo <= lo && hi <= it->hi) return &*it;
    return nullptr;
}

// Whether the line has no ink in [lo, hi]: the range lies beside the line's
// ink or inside one of its gaps.
bool clear_of_ink(const LineGaps& line, float lo, float hi) {
    if (hi <= line.ink_left || lo >= line.ink_right) return true;
    return clear_gap_holding(line, lo, hi) != nullptr;
}

// The gap of `line` that overlaps [lo, hi] by at least `min_overlap`, or
// none. The gaps are disjoint and ascending, so the first whose right end
// lies past lo + min_overlap is the only one to look at first; a later one
// overlaps only when that one does not reach far enough.
const Gap* overlapping_gap(const LineGaps& line, float lo, float hi, float min_overlap) {
    auto it = std::upper_bound(line.gaps.begin(), line.gaps.end(), lo + min_overlap,
                               [](float x, const Gap& g) { return x < g.hi; });
    for (; it != line.gaps.end() && it->lo <= hi - min_overlap; ++it) {
        if (std::min(hi, it->hi) - std::max(lo, it->lo) >= min_overlap) return &*it;
    }
    return nullptr;
}

// Whether the lines near line i (by baseline) show the column edges of its
// gap: lines whose ink ends at the gap's left edge, and lines whose ink
// begins at its right edge, none of them reaching into the gap. A stretched
// space between two sentences, or any other wide word space, has the other
// lines of its column running across it instead.
bool column_edges_beside(std::span<const LineGaps> measured, std::size_t i, const Gap& gap) {
    const LineGaps& line = measured[i];
    const float reach = kEdgeLineDistance * line.size;
    const float tolerance = kEdgeShare * line.size;
    std::size_t ends = 0;
    std::size_t starts = 0;
    for (std::size_t j = 0; j < measured.size(); ++j) {
        const LineGaps& other = measured[j];
        if (j == i || !other.inked || !(std::fabs(other.baseline - line.baseline) <= reach)) continue;
        if (std::fabs(other.ink_right - gap.lo) <= tolerance && other.ink_left < gap.lo) ++ends;
        if (std::fabs(other.ink_left - gap.hi) <= tolerance && other.ink_right > gap.hi) ++starts;
    }
    return ends >= kMinEdgeLines && starts >= kMinEdgeLines;
}

// Adds `more` to a line's ascending cuts, each place once.
void add_cuts(std::vector<float>& cuts, std::span<const float> more) {
    if (more.empty()) return;
    cuts.insert(cuts.end(), more.begin(), more.end());
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
}

// Where a line's ink stands beside the strip [lo, hi]: the right edge of
// its ink left of the strip and the left edge of its ink right of it (NaN
// on a side without ink). A line with ink in the strip crosses it, and so
// does one whose gap there is narrower than its size (kMinGutterShare) and
// no cut of its own (`cuts`): the loose word spaces of a justified line
// may fall at a gutter's place by chance. A line whose gap there is wider
// but no cut tells nothing: a row of a list or a table repeats the gap of
// the line looked at (a bullet and its item, an entry and its page
// number), and a line of two things set apart (a formula's number and a
// table's cell) is cut by its own measures later.
struct StripSides {
    float left = std::numeric_limits<float>::quiet_NaN();
    float right = std::numeric_limits<float>::quiet_NaN();
    bool crosses = false;
    // The edges of a wide gap with no cut that holds the strip (NaN when
    // there is none).
    Gap uncut{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
};

StripSides strip_sides(const LineGaps& line, std::span<const float> cuts, float lo, float hi) {
    StripSides out;
    if (hi <= line.ink_left) {
        out.right = line.ink_left;
        return out;
    }
    if (lo >= line.ink_right) {
        out.left = line.ink_right;
        return out;
    }
    auto hole = std::upper_bound(line.holes.begin(), line.holes.end(), lo,
                                 [](float x, const Gap& g) { return x < g.hi; });
    const bool held = hole != line.holes.end() && hole->lo <= lo && hi <= hole->hi;
    if (!held) {
        out.crosses = true;
        return out;
    }
    if (std::ranges::none_of(cuts, [&](float c) { return c > hole->lo && c <= hole->hi; })) {
        out.crosses = hole->hi - hole->lo < kMinGutterShare * line.size;
        if (!out.crosses) out.uncut = *hole;
        return out;
    }
    out.left = hole->lo;
    out.right = hole->hi;
    return out;
}

// Whether the lines near line i (by baseline) leave a clear strip at its
// gap: none crosses the gap's middle (strip_sides), and on each side
// kMinEdgeLines or more have their ink edge level with the gap's edge: a
// column's justified right edge on the left, the next column's flush left
// edge on the right. A wide space of a justified line has its column's
// other lines running across it; a list item's label has the item's lines
// level with the gap after it on one side only.
// When the text on one side of the gap is short (`short_side`: an equation
// number, a table's row number), that side is sparse: its kin stand a
// displayed formula or a cell of several lines away, and the lines near it
// end short of the edge or meet the other column on its baselines. Then
// the column's side may show its edge near the gap on lines that meet the
// short side's column too (their wide uncut gap holds the strip and is
// level with the gap's edge on the column's side), and the short side's
// level edges are looked for on past the near lines, each way until a line
// crosses the strip or the page's lines break off (kMaxLineDistance sizes
// between two of them). A list item's label finds no such kin: the other
// labels stand on their items' lines, which tell nothing.
// `by_baseline` holds the inked lines with a number for a baseline, in
// ascending order of it: only those within reach are looked at, so that a
// page of thousands of table cells costs no pass over all of them per gap,
// and the walk past them stops as soon as it has found the edges.
bool clear_strip_beside(std::span<const LineGaps> measured, std::span<const std::vector<float>> cuts,
                        std::span<const std::size_t> by_baseline, std::size_t i, const Gap& gap,
                        ShortSide short_side) {
    const LineGaps& line = measured[i];
    const float reach = kEdgeLineDistance * line.size;
    const float tolerance = std::min(kEdgeShare * line.size, kStripEdgeShare * (gap.hi - gap.lo));
    std::size_t ends = 0;
    std::size_t starts = 0;
    // Lines whose uncut wide gap holds the strip and is level with the gap
    // on the column's side.
    std::size_t column_rows = 0;
    const auto baseline_of = [&](std::size_t j) { return measured[j].baseline; };
    const auto from = std::ranges::lower_bound(by_baseline, line.baseline - reach, std::less<float>{}, baseline_of);
    auto to = from;
    for (; to != by_baseline.end() && measured[*to].baseline <= line.baseline + reach; ++to) {
        const std::size_t j = *to;
        const LineGaps& other = measured[j];
        if (j == i) continue;
        const StripSides sides = strip_sides(other, cuts[j], gap.lo + tolerance, gap.hi - tolerance);
        if (sides.crosses) return false;
        if (std::fabs(sides.left - gap.lo) <= tolerance) ++ends;
        if (std::fabs(sides.right - gap.hi) <= tolerance) ++starts;
        if (short_side == ShortSide::left ? std::fabs(sides.uncut.hi - gap.hi) <= tolerance
                                          : std::fabs(sides.uncut.lo - gap.lo) <= tolerance) {
            ++column_rows;
        }
    }
    if (ends >= kMinEdgeLines && starts >= kMinEdgeLines) return true;
    // The column's side must be level near the gap; only the short side's
    // kin may stand farther.
    if (short_side == ShortSide::none) return false;
    if ((short_side == ShortSide::left ? starts : ends) + column_rows < kMinEdgeLines) return false;
    std::size_t& found = short_side == ShortSide::left ? ends : starts;
    // Looks at one line past the near ones; false when the walk that way
    // ends at it.
    float last = 0.0f;
    const auto look = [&](std::size_t j) {
        const LineGaps& other = measured[j];
        if (!(std::fabs(other.baseline - last) <= kMaxLineDistance * std::max(line.size, other.size))) return false;
        last = other.baseline;
        const StripSides sides = strip_sides(other, cuts[j], gap.lo + tolerance, gap.hi - tolerance);
        if (sides.crosses) return false;
        const float edge = short_side == ShortSide::left ? sides.left : sides.right;
        if (std::fabs(edge - (short_side == ShortSide::left ? gap.lo : gap.hi)) <= tolerance) ++found;
        return found < kMinEdgeLines;
    };
    // The near lines hold line i itself, so neither walk starts from none.
    last = measured[*std::prev(to)].baseline;
    for (auto at = to; at != by_baseline.end() && look(*at); ++at) {
    }
    if (found >= kMinEdgeLines) return true;
    last = measured[*from].baseline;
    for (auto at = from; at != by_baseline.begin() && look(*std::prev(at)); --at) {
    }
    return found >= kMinEdgeLines;
}

// The narrow gap of `line` whose text after it starts within
// kAlignedStartPoints of `start` and that overlaps [lo, hi]; none otherwise.
const Gap* aligned_narrow_gap(const LineGaps& line, float start, float lo, float hi) {
    for (const Gap& gap : line.narrow) {
        if (std::fabs(gap.hi - start) <= kAlignedStartPoints && gap.lo < hi && gap.hi > lo) return &gap;
    }
    return nullptr;
}

// Walks down from gap k of line i, whose range is [lo, hi], gathering the
// chain of a gutter: each later line within kMaxLineDistance of the chain's
// last either holds a gap `find` picks (its index in `gaps_of(line)`, which
// narrows the range to the overlap), or has no ink in the range and is
// passed over, at most kMaxPassedOver in a row; any other line ends it.
template <typename Find, typename GapsOf>
void walk_gap_chain(std::span<const LineGaps> measured, std::size_t i, std::size_t k, float& lo, float& hi,
                    std::vector<std::pair<std::size_t, std::size_t>>& chain, Find find, GapsOf gaps_of) {
    chain.assign(1, {i, k});
    std::size_t passed_over = 0;
    for (std::size_t j = i + 1; j < measured.size() && passed_over <= kMaxPassedOver; ++j) {
        const LineGaps& line = measured[j];
        const LineGaps& last = measured[chain.back().first];
        if (!line.inked) {
            ++passed_over;
            continue;
        }
        if (!(std::fabs(line.baseline - last.baseline) <= kMaxLineDistance * std::max(last.size, line.size))) break;
        if (const std::optional<std::size_t> held = find(line)) {
            const Gap& gap = gaps_of(line)[*held];
            lo = std::max(lo, gap.lo);
            hi = std::min(hi, gap.hi);
            chain.emplace_back(j, *held);
            passed_over = 0;
            continue;
        }
        if (clear_of_ink(line, lo, hi)) {
            ++passed_over;
            continue;
        }
        break;
    }
}

// Cuts at narrow gutters: a narrow candidate gap whose text after it starts
// at one x on three or more lines near one another, lines with no ink in
// the common range passed over. Appends each chain line's cut to `cuts`.
void add_narrow_gutters(std::span<const LineGaps> measured, std::vector<std::vector<float>>& cuts) {
    std::vector<std::vector<bool>> used(measured.size());
    for (std::size_t i = 0; i < measured.size(); ++i) used[i].assign(measured[i].narrow.size(), false);
    std::vector<std::pair<std::size_t, std::size_t>> chain;
    for (std::size_t i = 0; i < measured.size(); ++i) {
        for (std::size_t k = 0; k < measured[i].narrow.size(); ++k) {
            if (used[i][k]) continue;
            const float start = measured[i].narrow[k].hi;
            float lo = measured[i].narrow[k].lo;
            float hi = start;
            walk_gap_chain(measured, i, k, lo, hi, chain, [&](const LineGaps& line) -> std::optional<std::size_t> {
                const Gap* gap = aligned_narrow_gap(line, start, lo, hi);
                if (gap == nullptr) return std::nullopt;
                return static_cast<std::size_t>(gap - line.narrow.data());
            }, [](const LineGaps& line) -> const std::vector<Gap>& { return line.narrow; });
            if (chain.size() < kMinGutterLines) continue;
            // Rows whose words line up past the gap too (a table's, or rows
            // repeating one pattern) show no gutter of two blocks: beside a
            // gutter, each block's lines break into words at their own places.
            const float next = measured[i].narrow_next[k];
            const bool words_line_up = std::ranges::all_of(chain, [&](const auto& link) {
                return std::fabs(measured[link.first].narrow_next[link.second] - next) <= kAlignedStartPoints;
            });
            if (words_line_up) continue;
            for (const auto& [line_index, gap_index] : chain) {
                used[line_index][gap_index] = true;
                cuts[line_index].push_back(measured[line_index].narrow[gap_index].hi);
            }
        }
    }
}

// Cuts at gutters after a justified column: gaps after a column's text whose
// left edges lie at one x and whose ranges overlap, on kMinGutterLines or
// more lines near one another, lines with no ink in the common range passed
// over. Appends each chain line's cut to `cuts`.
void add_margin_gutters(std::span<const LineGaps> measured, std::vector<std::vector<float>>& cuts) {
    std::vector<std::vector<bool>> used(measured.size());
    for (std::size_t i = 0; i < measured.size(); ++i) used[i].assign(measured[i].after_column.size(), false);
    std::vector<std::pair<std::size_t, std::size_t>> chain;
    for (std::size_t i = 0; i < measured.size(); ++i) {
        const LineGaps& first = measured[i];
        const float tolerance = kEdgeShare * first.size;
        const float min_overlap = kMinOverlapShare * first.size;
        for (std::size_t k = 0; k < first.after_column.size(); ++k) {
            if (used[i][k]) continue;
            const float edge = first.after_column[k].lo;
            float lo = edge;
            float hi = first.after_column[k].hi;
            walk_gap_chain(measured, i, k, lo, hi, chain, [&](const LineGaps& line) -> std::optional<std::size_t> {
                const auto held = std::ranges::find_if(line.after_column, [&](const Gap& gap) {
                    return std::fabs(gap.lo - edge) <= tolerance &&
                           std::min(hi, gap.hi) - std::max(lo, gap.lo) >= min_overlap;
                });
                if (held == line.after_column.end()) return std::nullopt;
                return static_cast<std::size_t>(held - line.after_column.begin());
            }, [](const LineGaps& line) -> const std::vector<Gap>& { return line.after_column; });
            if (chain.size() < kMinGutterLines) continue;
            for (const auto& [line_index, gap_index] : chain) {
                used[line_index][gap_index] = true;
                cuts[line_index].push_back(measured[line_index].after_column[gap_index].hi);
            }
        }
    }
}

}  // namespace

std::vector<std::vector<float>> find_page_gutters(std::span<const GlyphRun> lines) {
    std::vector<LineGaps> measured;
    measured.reserve(lines.size());
    for (const GlyphRun& line : lines) measured.push_back(measure_line(line));
    // marked[i][k]: gap k of line i is a gutter.
    std::vector<std::vector<bool>> marked(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) marked[i].assign(measured[i].gaps.size(), false);

    std::vector<std::pair<std::size_t, const Gap*>> chain;
    // Lines the chain passed over whose ink stands on both sides of a gap
    // that holds the gutter: a column line beside a short one (a
    // paragraph's last word, a short heading at the top of the next
    // column), too short to be a gutter candidate of its own.
    std::vector<std::pair<std::size_t, const Gap*>> beside;
    std::vector<std::vector<float>> extra(lines.size());
    for (std::size_t i = 0; i < measured.size(); ++i) {
        const LineGaps& first = measured[i];
        const float min_overlap = kMinOverlapShare * first.size;
        for (std::size_t k = 0; k < first.gaps.size(); ++k) {
            if (marked[i][k]) continue;
            float lo = first.gaps[k].lo;
            float hi = first.gaps[k].hi;
            chain.assign(1, {i, &first.gaps[k]});
            beside.clear();
            std::size_t passed_over = 0;
            for (std::size_t j = i + 1; j < measured.size() && passed_over <= kMaxPassedOver; ++j) {
                const LineGaps& line = measured[j];
                const LineGaps& last = measured[chain.back().first];
                const float reach = kMaxLineDistance * std::max(last.size, line.size);
                if (!line.inked) {
                    ++passed_over;
                    continue;
                }
                // A NaN distance ends the chain.
                if (!(std::fabs(line.baseline - last.baseline) <= reach)) break;
                if (const Gap* gap = overlapping_gap(line, lo, hi, min_overlap)) {
                    lo = std::max(lo, gap->lo);
                    hi = std::min(hi, gap->hi);
                    chain.emplace_back(j, gap);
                    passed_over = 0;
                    continue;
                }
                if (clear_of_ink(line, lo, hi)) {
                    if (const Gap* gap = clear_gap_holding(line, lo, hi)) beside.emplace_back(j, gap);
                    ++passed_over;
                    continue;
                }
                break;
            }
            if (chain.size() < kMinGutterLines) continue;
            // The chain grows downwards from its first candidate: the lines
            // above it (the top line of a column beside a short heading)
            // are looked at now.
            passed_over = 0;
            for (std::size_t j = i; j-- > 0 && passed_over <= kMaxPassedOver;) {
                const LineGaps& line = measured[j];
                if (!line.inked) {
                    ++passed_over;
                    continue;
                }
                const float reach = kMaxLineDistance * std::max(first.size, line.size);
                if (!(std::fabs(line.baseline - first.baseline) <= reach)) break;
                if (!clear_of_ink(line, lo, hi)) break;
                if (const Gap* gap = clear_gap_holding(line, lo, hi)) beside.emplace_back(j, gap);
                ++passed_over;
            }
            for (const auto& [line_index, gap] : chain) {
                const std::size_t gap_index = static_cast<std::size_t>(gap - measured[line_index].gaps.data());
                marked[line_index][gap_index] = true;
            }
            // The chain's range only narrows: a gap that held it when the
            // line was passed over holds it still.
            for (const auto& [line_index, gap] : beside) {
                if (gap->lo <= lo && hi <= gap->hi) extra[line_index].push_back(gap->hi);
            }
        }
    }

    std::vector<std::vector<float>> cuts(lines.size());
    add_narrow_gutters(measured, extra);
    add_margin_gutters(measured, extra);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t k = 0; k < measured[i].gaps.size(); ++k) {
            const Gap& gap = measured[i].gaps[k];
            if (marked[i][k] || column_edges_beside(measured, i, gap)) {
                cuts[i].push_back(gap.hi);
            }
        }
        std::sort(cuts[i].begin(), cuts[i].end());
        add_cuts(cuts[i], extra[i]);
    }
    // A line the gutters above left whole is cut where the lines around it,
    // as cut so far, leave a clear strip: a column's line that meets a short
    // cell or a line of the other column on one baseline, too short or too
    // loosely spaced to join a chain of its own.
    std::vector<std::size_t> by_baseline;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (measured[i].inked && std::isfinite(measured[i].baseline)) by_baseline.push_back(i);
    }
    std::ranges::stable_sort(by_baseline, std::less<float>{}, [&](std::size_t i) { return measured[i].baseline; });
    std::vector<std::vector<float>> strips(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!std::isfinite(measured[i].size) || !std::isfinite(measured[i].baseline)) continue;
        for (std::size_t k = 0; k < measured[i].one_sided.size(); ++k) {
            const Gap& gap = measured[i].one_sided[k];
            if (std::ranges::binary_search(cuts[i], gap.hi)) continue;
            if (clear_strip_beside(measured, cuts, by_baseline, i, gap, measured[i].one_sided_short[k])) {
                strips[i].push_back(gap.hi);
            }
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) add_cuts(cuts[i], strips[i]);
    return cuts;
}

}  // namespace zvk
