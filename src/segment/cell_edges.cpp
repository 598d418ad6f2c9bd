#include "segment/cell_edges.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <iterator>
#include <set>

#include "base/text.h"
#include "base/utf8.h"
#include "segment/form_rows.h"
#include "segment/glyph_order.h"
#include "segment/line_text.h"
#include "segment/list_items.h"
#include "segment/math_glyphs.h"
#include "segment/record_order.h"
#include "segment/text_line.h"
#include "segment/text_predicates.h"
#include "segment/tick_boxes.h"

namespace zvk {

namespace {

// A vertical rule is under this many points thick (a table's hairline or a
// rule drawn as a thin box; a cell's filled background is wider)...
constexpr float kMaxRuleThickness = 2.0f;
// ...at least this many points tall...
constexpr float kMinRuleLength = 3.0f;
// ...and this many times as tall as it is thick.
constexpr float kMinRuleAspect = 3.0f;
// A rule runs through a line when it spans the line's band from this share
// of a size over the baseline up to this share: the lower half of the
// letters, which no cell's rule stops short of.
constexpr float kRuleBandLow = 0.2f;
constexpr float kRuleBandHigh = 0.5f;
// The glyph boxes before a rule may reach this share of a size over it: text
// set flush right against the cell's edge overhangs it by its side bearing.
constexpr float kRuleOverhang = 0.15f;
// The text after a cell's rule starts at least this share of a size right
// of it: the cell's padding.
constexpr float kRulePadding = 0.1f;
// A cell's gap without a rule is this share of a size wide or more...
constexpr float kMinCellGapShare = 0.5f;
// ...and this many times the median word space on either side of it: the
// stretched spaces of a justified line are alike, and the wider space after
// a sentence (or a double space) is at most twice the others.
constexpr float kMinCellGapOverWordSpaces = 2.5f;
// Gaps wider than this share of the size are word spaces (narrower ones are
// kerning).
constexpr float kMinWordSpaceShare = 0.15f;
// A cell before the edge holds this many letters or more; fewer make a
// label or a mark.
constexpr std::size_t kMinCellLetters = 2;
// Cells of one column start at one x within this many points: the left edge
// of text set flush left in each cell.
constexpr float kAlignedStartPoints = 0.5f;
// A column's edge lines up on this many rows.
constexpr std::size_t kMinColumnRows = 3;
// Lines of one table follow each other at most this many sizes apart.
constexpr float kMaxRowDistance = 3.0f;
// Lines without ink at the edge (a long cell's further lines) are passed
// over, at most this many in a row: a cell of a dozen lines beside its row's
// short ones.
constexpr std::size_t kMaxPassedOver = 12;

// Signs that open the right side of an equation or a formula's next term:
// text after a gap that starts with one is no cell.
constexpr std::string_view kFormulaSigns[] = {"=", "<", ">", "+", "-", "*", "/", "|", "~", "^",
                                              "\u2212", "\u00b1", "\u00d7", "\u00f7", "\u2264", "\u2265",
                                              "\u2248", "\u2260", "\u2261", "\u2208", "\u2192", "\u21d2"};

struct CellGap {
    float lo = 0.0f;       // right edge of the ink before the gap
    float hi = 0.0f;       // box left of the inked glyph after it
    std::size_t after = 0;  // index (in the line's sorted inked glyphs) of that glyph
};

struct LineCells {
    std::vector<const Glyph*> ink;  // inked glyphs, by box left
    std::vector<CellGap> gaps;      // every gap between them, ascending
    std::vector<bool> candidate;    // per gap: may be a cell edge without a rule
    float size = 1.0f;
    float baseline = 0.0f;
    float ink_left = 0.0f;
    float ink_right = 0.0f;
};

bool starts_with_letter(const Glyph& g) {
    const std::string_view t = trim_white_space(g.unicode);
    return !t.empty() && count_letters(t.substr(0, utf8_decode_at(t, 0).length)) == 1;
}

bool starts_formula_sign(const Glyph& g) {
    const std::string_view t = trim_white_space(g.unicode);
    return std::ranges::any_of(kFormulaSigns, [&](std::string_view sign) { return t.starts_with(sign); });
}

// The text before a gap (from the line's start or an earlier wide gap) is a
// list item's label, a number or a mark (a bullet, a section number, a
// reference's "[12]" or "[Wad87]", a word processor's second-level bullet
// set as the letter "o"): the gap after it is a hanging indent's, lined up
// on every item.
bool is_label_piece(std::span<const Glyph* const> piece) {
    const std::string text(trim_white_space(line_text_from_glyphs(piece)));
    if (count_letters(text) < kMinCellLetters) return true;
    // A reference's key in brackets ("[Wad87]") before its entry.
    if (text.starts_with('[') && text.ends_with(']') && text.find(' ') == std::string::npos) return true;
    const std::optional<std::size_t> label = item_label_length(text + " A");
    // A letter's label ("(a)", "(iv)") is ASCII: its length in bytes.
    return label.has_value() && *label >= text.size();
}

// For each k, the median of the word spaces among widths[0, k) (0 when there
// are none): kept in two ordered halves as the widths come, so a long line
// costs n log n, not a sort per gap.
std::vector<float> running_medians(std::span<const float> widths, float min_space) {
    std::vector<float> out(widths.size(), 0.0f);
    std::multiset<float> low;   // the smaller half, its largest the median
    std::multiset<float> high;  // the larger half
    for (std::size_t k = 0; k < widths.size(); ++k) {
        out[k] = low.empty() ? 0.0f : *low.rbegin();
        const float w = widths[k];
        if (!(w > min_space)) continue;
        if (low.empty() || w <= *low.rbegin()) {
            low.insert(w);
        } else {
            high.insert(w);
        }
        // The median stands at index size / 2 of the sorted widths: low
        // holds that many plus one.
        const std::size_t want = (low.size() + high.size()) / 2 + 1;
        while (low.size() > want) {
            high.insert(*low.rbegin());
            low.erase(std::prev(low.end()));
        }
        while (low.size() < want) {
            low.insert(*high.begin());
            high.erase(high.begin());
        }
    }
    return out;
}

LineCells measure_line(const GlyphRun& line) {
    LineCells out;
    out.size = representative_font_size(line);
    std::vector<const Glyph*> sorted = line;
    sort_line_glyphs_by_box_left(sorted);
    float right = 0.0f;
    // The right end of the blank glyphs after the ink so far.
    float blank_right = 0.0f;
    std::vector<float> blanks;  // per gap: the right end of its blanks
    for (const Glyph* g : sorted) {
        const float left = glyph_box_left(*g);
        if (trim_white_space(g->unicode).empty()) {
            if (!out.ink.empty()) blank_right = edge_max(blank_right, glyph_box_right(*g));
            continue;
        }
        if (out.ink.empty()) {
            out.baseline = g->matrix[5];
            out.ink_left = left;
            right = glyph_box_right(*g);
        } else {
            out.gaps.push_back({right, left, out.ink.size()});
            blanks.push_back(blank_right);
            // Every earlier glyph counts: a wide glyph may reach past a later one.
            right = edge_max(right, glyph_box_right(*g));
        }
        out.ink.push_back(g);
        blank_right = right;
    }
    out.ink_right = right;
    out.candidate.assign(out.gaps.size(), false);
    const float min_gap = kMinCellGapShare * out.size;
    // The word spaces left of each gap, and (walking back) right of it.
    std::vector<float> widths;
    widths.reserve(out.gaps.size());
    for (const CellGap& gap : out.gaps) widths.push_back(gap.hi - gap.lo);
    const std::vector<float> left_spaces = running_medians(widths, kMinWordSpaceShare * out.size);
    std::reverse(widths.begin(), widths.end());
    const std::vector<float> right_spaces = running_medians(widths, kMinWordSpaceShare * out.size);
    // Where the text before each gap starts: the line's ink, or the last gap
    // wide enough to be a cell's.
    std::size_t piece_start = 0;
    for (std::size_t k = 0; k < out.gaps.size(); ++k) {
        const CellGap& gap = out.gaps[k];
        const float width = gap.hi - gap.lo;
        if (!(width >= min_gap)) continue;
        const std::size_t start = piece_start;
        piece_start = gap.after;
        // Blanks that run up to the text after the gap align it (code, a
        // plain-text table); a cell's trailing space leaves its gap open.
        if (!(gap.hi - std::max(gap.lo, blanks[k]) >= 0.5f * width)) continue;
        const Glyph& before = *out.ink[gap.after - 1];
        const Glyph& after = *out.ink[gap.after];
        if (is_math_glyph(before) || is_math_glyph(after) || starts_formula_sign(after)) continue;
        // A column of numbers is a grid's, which the table rules read row
        // by row: only text cells (a word opens them) are cut here.
        if (!starts_with_letter(after)) continue;
        // The piece may follow a column gutter: a list in the page's second
        // column shares its baseline with the first column's line.
        if (is_label_piece(std::span<const Glyph* const>(out.ink).subspan(start, gap.after - start))) continue;
        // The word spaces on the side with the narrower ones; a side with
        // none (a cell of one word) tells nothing.
        const float left_space = left_spaces[k];
        const float right_space = right_spaces[out.gaps.size() - 1 - k];
        const float side = left_space > 0.0f && right_space > 0.0f ? std::min(left_space, right_space)
                                                                   : std::max(left_space, right_space);
        if (!(width >= kMinCellGapOverWordSpaces * side)) continue;
        out.candidate[k] = true;
    }
    return out;
}

// Whether the line has no ink in [lo, hi]: the range lies beside the line's
// ink or inside one of its gaps.
bool clear_of_ink(const LineCells& line, float lo, float hi) {
    if (line.ink.empty() || hi <= line.ink_left || lo >= line.ink_right) return true;
    // Both ends of the gaps ascend (the ink's right edge only grows), so
    // the first gap reaching hi is the only one that may hold the range.
    auto it = std::lower_bound(line.gaps.begin(), line.gaps.end(), hi,
                               [](const CellGap& g, float x) { return g.hi < x; });
    return it != line.gaps.end() && it->lo <= lo;
}

// Where the second word after `gap` starts: the right end of the first
// word space past it, or the line's ink end when there is none.
float second_word_start(const LineCells& line, const CellGap& gap) {
    for (auto it = line.gaps.begin() + static_cast<std::ptrdiff_t>(&gap - line.gaps.data()) + 1; it != line.gaps.end(); ++it) {
        if (it->hi - it->lo > kMinWordSpaceShare * line.size) return it->hi;
    }
    return line.ink_right;
}

// The candidate gap of `line` whose text after it starts within
// kAlignedStartPoints of `start`; none otherwise.
const CellGap* aligned_gap(const LineCells& line, float start) {
    auto it = std::lower_bound(line.gaps.begin(), line.gaps.end(), start - kAlignedStartPoints,
                               [](const CellGap& g, float x) { return g.hi < x; });
    for (; it != line.gaps.end() && it->hi <= start + kAlignedStartPoints; ++it) {
        if (line.candidate[static_cast<std::size_t>(it - line.gaps.begin())]) return &*it;
    }
    return nullptr;
}

// Cuts where the text after a candidate gap starts at one x on rows near
// one another.
void add_aligned_edges(std::span<const LineCells> measured, std::vector<std::vector<float>>& cuts) {
    std::vector<std::vector<bool>> used(measured.size());
    for (std::size_t i = 0; i < measured.size(); ++i) used[i].assign(measured[i].gaps.size(), false);
    std::vector<std::pair<std::size_t, const CellGap*>> chain;
    for (std::size_t i = 0; i < measured.size(); ++i) {
        for (std::size_t k = 0; k < measured[i].gaps.size(); ++k) {
            if (!measured[i].candidate[k] || used[i][k]) continue;
            const float start = measured[i].gaps[k].hi;
            float lo = measured[i].gaps[k].lo;
            chain.assign(1, {i, &measured[i].gaps[k]});
            std::size_t passed_over = 0;
            // The row before the next: a long cell's further lines, clear
            // of the edge, carry the column down to the next row.
            std::size_t last_index = i;
            for (std::size_t j = i + 1; j < measured.size() && passed_over <= kMaxPassedOver; ++j) {
                const LineCells& line = measured[j];
                const LineCells& last = measured[last_index];
                if (line.ink.empty()) {
                    ++passed_over;
                    continue;
                }
                // A NaN distance ends the chain.
                if (!(std::fabs(line.baseline - last.baseline) <= kMaxRowDistance * std::max(last.size, line.size))) break;
                last_index = j;
                if (const CellGap* gap = aligned_gap(line, start)) {
                    lo = std::max(lo, gap->lo);
                    chain.emplace_back(j, gap);
                    passed_over = 0;
                    continue;
                }
                if (clear_of_ink(line, lo, start)) {
                    ++passed_over;
                    continue;
                }
                break;
            }
            if (chain.size() < kMinColumnRows) continue;
            // Rows that copy one pattern (the same words set again and
            // again) show no cells: the second word after the edge starts at
            // one x on each. A column of cells holds a different text on
            // each row.
            const float next = second_word_start(measured[i], measured[i].gaps[k]);
            const bool copies = std::ranges::all_of(chain, [&](const auto& link) {
                return std::fabs(second_word_start(measured[link.first], *link.second) - next) <= kAlignedStartPoints;
            });
            if (copies) continue;
            for (const auto& [line_index, gap] : chain) {
                const LineCells& line = measured[line_index];
                used[line_index][static_cast<std::size_t>(gap - line.gaps.data())] = true;
                cuts[line_index].push_back(gap->hi);
            }
        }
    }
}

// The text of the word that opens after `gap`: its glyphs up to the next
// word space or the line's end.
std::string word_after(const LineCells& line, const CellGap& gap) {
    std::string word(line.ink[gap.after]->unicode);
    const std::size_t first = static_cast<std::size_t>(&gap - line.gaps.data()) + 1;
    for (std::size_t k = first; k < line.gaps.size(); ++k) {
        if (line.gaps[k].hi - line.gaps[k].lo > kMinWordSpaceShare * line.size) break;
        word += line.ink[line.gaps[k].after]->unicode;
    }
    return word;
}

// Cuts where a vertical rule runs through a gap of the line.
void add_ruled_edges(std::span<const LineCells> measured, std::span<const Box> rules,
                     std::vector<std::vector<float>>& cuts) {
    if (rules.empty()) return;
    for (std::size_t i = 0; i < measured.size(); ++i) {
        const LineCells& line = measured[i];
        if (line.gaps.empty()) continue;
        const float band_low = line.baseline + kRuleBandLow * line.size;
        const float band_high = line.baseline + kRuleBandHigh * line.size;
        const float overhang = kRuleOverhang * line.size;
        for (const Box& rule : rules) {
            if (!(rule[1] <= band_low && rule[3] >= band_high)) continue;
            const float x = 0.5f * (rule[0] + rule[2]);
            if (!(x > line.ink_left && x < line.ink_right)) continue;
            // The first gap whose right end reaches the rule (the gaps'
            // ends ascend) is the only one the rule may stand in.
            auto gap = std::lower_bound(line.gaps.begin(), line.gaps.end(), x - overhang,
                                        [](const CellGap& g, float v) { return g.hi < v; });
            if (gap == line.gaps.end() || !(gap->lo - overhang <= x)) continue;
            // A rule across a word (a chart's grid line through a label)
            // meets a gap no wider than kerning; a cell's text starts clear
            // of the rule before it, where a drawing's line that merely
            // meets a word's edge does not.
            if (!(gap->hi - gap->lo > kMinWordSpaceShare * line.size)) continue;
            if (!(x <= gap->hi - kRulePadding * line.size)) continue;
            // The rule stands between the two glyphs, not through one of
            // them; a rule between numbers parts a grid's cells, which the
            // table rules read row by row. A form's line number ("1i") in
            // the cell after a rule is no number of a grid: left in its
            // label's line, it went out with the label's translation and
            // was drawn in the label's box, across the rule.
            const Glyph& before = *line.ink[gap->after - 1];
            const Glyph& after = *line.ink[gap->after];
            const float before_mid = 0.5f * (glyph_box_left(before) + glyph_box_right(before));
            const float after_mid = 0.5f * (glyph_box_left(after) + glyph_box_right(after));
            if (before_mid < x && x < after_mid &&
                (starts_with_letter(after) || is_line_number_cell(word_after(line, *gap)))) {
                cuts[i].push_back(gap->hi);
            }
        }
    }
}

// Box characters a form sets in a symbol font for a tick box: the ballot
// boxes and the open and shadowed squares. A black square is a bullet or a
// separator between a line's items as often as a box, and a key's swatch.
bool is_box_glyph(const Glyph& g) {
    const std::string_view t = trim_white_space(g.unicode);
    if (t.empty() || utf8_decode_at(t, 0).length != t.size()) return false;
    switch (utf8_decode_at(t, 0).scalar) {
    case 0x25A1: case 0x25A2: case 0x25FB: case 0x2610: case 0x2611: case 0x2612: case 0x274F: case 0x2750:
    case 0x2751: case 0x2752: case 0x2B1C:
        return true;
    default:
        return false;
    }
}

// Whether the line's text before its `after`-th inked glyph leaves a
// bracket open: a box inside brackets is a key a sentence explains ("(□
// observed)", "squares (■) mark"), which reads on across it.
bool inside_brackets(const LineCells& line, std::size_t after) {
    int depth = 0;
    for (std::size_t k = 0; k < after; ++k) {
        for (const char c : line.ink[k]->unicode) {
            if (c == '(' || c == '[') ++depth;
            if ((c == ')' || c == ']') && depth > 0) --depth;
        }
    }
    return depth > 0;
}

// Whether a tick box standing in `gap` parts the line there: the text after
// it is an option's label or a field's line number (a word, not a sign or a
// number of a grid), no formula stands on either side, and no bracket
// around the box makes it a key inside a sentence.
bool box_parts_line(const LineCells& line, const CellGap& gap, const Glyph& before) {
    const Glyph& after = *line.ink[gap.after];
    if (is_math_glyph(before) || is_math_glyph(after)) return false;
    if (!(starts_with_letter(after) || is_line_number_cell(word_after(line, gap)))) return false;
    return !inside_brackets(line, gap.after);
}

// Cuts at the tick boxes inside a line. A form sets its options on one row
// with a box before each ("(a) □ Yes", "1 □ Rollover  2 □ QCD",
// "□ Single  □ Married"): the box is the edge of the option's cell
// as a ruled cell's side is, and a translation laid out across the row
// would be drawn over it. The text after the box opens a run of its own; a
// box drawn as a path stays in the drawing, and a box set as a character
// becomes a run of its own, which holds no words and stays where it is. A
// box that opens the line parts nothing: it is a list's mark or the tick
// box of the line's one option (tick_boxes.h).
void add_box_edges(std::span<const LineCells> measured, std::span<const Box> squares,
                   std::vector<std::vector<float>>& cuts) {
    for (std::size_t i = 0; i < measured.size(); ++i) {
        const LineCells& line = measured[i];
        if (line.gaps.empty()) continue;
        // Boxes set as characters: the glyph between two others of the line.
        for (std::size_t j = 1; j + 1 < line.ink.size(); ++j) {
            const Glyph& box = *line.ink[j];
            if (!is_box_glyph(box) || is_math_glyph(box)) continue;
            const CellGap& before = line.gaps[j - 1];
            const CellGap& after = line.gaps[j];
            if (!box_parts_line(line, after, *line.ink[j - 1])) continue;
            cuts[i].push_back(before.hi);
            cuts[i].push_back(after.hi);
        }
        // Boxes drawn as paths, by the middles that may stand beside the
        // line's letters (`squares` ascend by middle).
        const float overhang = kRuleOverhang * line.size;
        const float low = line.baseline - line.size;
        const float high = line.baseline + line.size;
        auto it = std::partition_point(squares.begin(), squares.end(),
                                       [&](const Box& b) { return 0.5f * (b[1] + b[3]) < low; });
        for (; it != squares.end() && 0.5f * ((*it)[1] + (*it)[3]) <= high; ++it) {
            const Box& b = *it;
            if (!tick_box_beside_letters(b, line.size, line.baseline)) continue;
            const float x0 = std::min(b[0], b[2]);
            const float x1 = std::max(b[0], b[2]);
            if (!(x0 > line.ink_left && x1 < line.ink_right)) continue;
            // The first gap whose right end reaches the box's right is the
            // only one that may hold it; a box over a word (a highlight, a
            // chart's marker on a label) meets no gap that wide.
            auto gap = std::lower_bound(line.gaps.begin(), line.gaps.end(), x1 - overhang,
                                        [](const CellGap& g, float v) { return g.hi < v; });
            if (gap == line.gaps.end() || !(gap->lo - overhang <= x0)) continue;
            if (!box_parts_line(line, *gap, *line.ink[gap->after - 1])) continue;
            cuts[i].push_back(gap->hi);
        }
    }
}

// The box with its left and bottom corner first, however it was drawn.
Box corners_in_order(const Box& b) {
    return {std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]), std::max(b[1], b[3])};
}

}  // namespace

std::vector<Box> vertical_rules_of(std::span<const Box> path_boxes) {
    std::vector<Box> out;
    for (const Box& b : path_boxes) {
        const float thickness = std::fabs(b[2] - b[0]);
        const float length = std::fabs(b[3] - b[1]);
        // Written so that a NaN makes no rule.
        if (thickness < kMaxRuleThickness && length >= kMinRuleLength && length >= kMinRuleAspect * thickness) {
            out.push_back(corners_in_order(b));
        }
    }
    return out;
}

std::vector<Box> shared_box_sides(std::span<const Box> stroked_boxes) {
    std::vector<Box> boxes;
    for (const Box& b : stroked_boxes) {
        const Box n = corners_in_order(b);
        // A box as thin as a rule is a rule already (vertical_rules_of);
        // written so that a NaN makes no box.
        if (n[2] - n[0] >= kMaxRuleThickness && n[3] - n[1] >= kMinRuleLength) boxes.push_back(n);
    }
    std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a[0] < b[0]; });
    std::vector<Box> out;
    for (const Box& a : boxes) {
        // The boxes whose left side stands on this one's right side, the
        // two strokes no further apart than a rule is thick.
        auto it = std::partition_point(boxes.begin(), boxes.end(),
                                       [&](const Box& b) { return b[0] < a[2] - kMaxRuleThickness; });
        for (; it != boxes.end() && (*it)[0] <= a[2] + kMaxRuleThickness; ++it) {
            const Box& b = *it;
            // Side by side, not one inside the other: a box drawn inside a
            // cell (a field, a tick box) may stand on the cell's side from
            // within.
            if (!(b[2] > a[2] + kMaxRuleThickness && b[0] > a[0] + kMaxRuleThickness)) continue;
            const float low = std::max(a[1], b[1]);
            const float high = std::min(a[3], b[3]);
            if (!(high - low >= kMinRuleLength)) continue;
            out.push_back({std::min(a[2], b[0]), low, std::max(a[2], b[0]), high});
        }
    }
    return out;
}

std::vector<std::vector<float>> find_cell_edges(std::span<const GlyphRun> lines, std::span<const Box> rules,
                                                std::span<const Box> path_boxes) {
    std::vector<LineCells> measured;
    measured.reserve(lines.size());
    for (const GlyphRun& line : lines) measured.push_back(measure_line(line));
    std::vector<std::vector<float>> cuts(lines.size());
    add_ruled_edges(measured, rules, cuts);
    // The boxes by middle, so each line looks only at those beside it: a
    // plot may draw a hundred thousand square markers.
    std::vector<Box> squares;
    for (const Box& b : path_boxes) {
        if (std::isfinite(b[1]) && std::isfinite(b[3])) squares.push_back(b);
    }
    std::stable_sort(squares.begin(), squares.end(),
                     [](const Box& a, const Box& b) { return a[1] + a[3] < b[1] + b[3]; });
    add_box_edges(measured, squares, cuts);
    add_aligned_edges(measured, cuts);
    for (std::vector<float>& line_cuts : cuts) {
        std::sort(line_cuts.begin(), line_cuts.end());
        line_cuts.erase(std::unique(line_cuts.begin(), line_cuts.end()), line_cuts.end());
    }
    return cuts;
}

std::vector<GlyphRun> cut_runs_at_cell_edges(std::vector<GlyphRun> runs, std::span<const float> edges) {
    if (edges.empty()) return runs;
    std::vector<GlyphRun> out;
    out.reserve(runs.size() + edges.size());
    for (GlyphRun& run : runs) {
        GlyphRun piece;
        // Edges at or left of the run's first glyph cut nothing.
        std::size_t next = 0;
        for (const Glyph* g : run) {
            bool passed = false;
            while (next < edges.size() && glyph_box_left(*g) >= edges[next]) {
                passed = true;
                ++next;
            }
            if (passed && !piece.empty()) out.push_back(std::move(piece));
            if (passed) piece.clear();
            piece.push_back(g);
        }
        if (!piece.empty()) out.push_back(std::move(piece));
    }
    return out;
}

}  // namespace zvk
