#include "segment/attach_passes.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/ascii.h"
#include "base/greek_letters.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/block_predicates.h"
#include "segment/formula_holes.h"
#include "segment/glyph_lines.h"
#include "segment/glyph_order.h"
#include "segment/line_text.h"
#include "segment/math_glyphs.h"
#include "segment/page_buckets.h"
#include "segment/text_predicates.h"
#include "segment/text_trims.h"

namespace zvk {

namespace {

// Thresholds of attaching note marks, scripts and formula pieces to the line
// they belong to. Distances are in multiples of the host line's glyph size
// ("OverSize"); ratios bare.
namespace thresholds {
// Note markers, exponents and indexes stand in the script band of
// formula_holes.h; a formula piece stands below its line's baseline from the
// least drop of an index there to this many sizes.
constexpr float kMaxMathPieceOffsetOverSize = 0.7f;
// Unmapped glyphs that bridge a gap stand on or a little above the left
// line's baseline: from this many sizes below it...
constexpr float kBridgeBelowOverSize = 0.3f;
// ...to this many sizes above it.
constexpr float kBridgeAboveOverSize = 0.7f;
// A bridged gap may stay open by at most this many sizes.
constexpr float kMaxBridgeOpenOverSize = 0.8f;
// A note mark lies by its glyph's right edge when its origin is within this
// many sizes of it.
constexpr float kMarkBesideOverSize = 1.6f;
// A mark stands inside a line's ink when the line's glyphs reach within this
// many sizes of it on both sides: a word space or less, never a column gap.
constexpr float kInkReachOverSize = 0.5f;
// A list item's mark drawn on a baseline of its own (a form filler sets the
// bullet a point off its text's: more than the line walk's
// kMaxBaselineMovePoints) stands within this many sizes of the text's
// baseline: far less than the space between two lines...
constexpr float kMaxListMarkOffsetOverSize = 0.25f;
// ...and before the text's left edge, at most this many sizes away (a
// bullet and its tab)...
constexpr float kMaxListMarkGapOverSize = 3.0f;
// ...or with its box reaching at most this many sizes into the text.
constexpr float kListMarkOverlapOverSize = 0.1f;
}  // namespace thresholds


constexpr std::size_t kMaxMarkerGlyphs = 16;
constexpr std::size_t kMathTargetLetters = 16;
// A script line holds at most this many glyphs, or this many more when they
// are reference numbers (digits parted by commas and dashes).
constexpr std::size_t kMaxScriptGlyphs = 8;
constexpr std::size_t kMaxCitationGlyphs = 16;
// An accent line holds at most this many glyphs.
constexpr std::size_t kMaxAccentGlyphs = 8;

// Every glyph a spacing accent (a dot, a tilde, a hat drawn as a glyph of
// its own).
bool is_accent_line(const TextLine& line) {
    return !line.glyphs.empty() && std::all_of(line.glyphs.begin(), line.glyphs.end(), [](const Glyph* g) {
        const std::optional<char32_t> c = single_scalar(g->unicode);
        return c && combining_mark_of(*c) != 0;
    });
}

// Each mark of m lies near a glyph of p: by p's glyph's right edge, or
// within one size of its span.
bool marks_near_glyphs(const TextLine& m, const TextLine& p, float e) {
    for (const Glyph* g : m.glyphs) {
        const float gx = g->matrix[4];
        bool near = false;
        for (const Glyph* q : p.glyphs) {
            const float right = glyph_box_right(*q);
            if (std::fabs(gx - right) <= thresholds::kMarkBesideOverSize * e || (q->matrix[4] - e <= gx && gx <= right + e)) {
                near = true;
                break;
            }
        }
        if (!near) return false;
    }
    return true;
}

// The baseline distance of m to p when m is a note marker of p.
std::optional<float> marker_distance(const TextLine& m, const TextLine& p) {
    const float e = edge_max(p.size, 1.0f);
    const float dy = m.y - p.y;
    if (!(formula_holes_thresholds::kMinRaisedOverSize * e <= dy && dy <= formula_holes_thresholds::kMaxRaisedOverSize * e)) return std::nullopt;
    if (!(m.size <= formula_holes_thresholds::kMaxScriptSizeRatio * e) || !(m.x0 >= p.x0 - e) || !(m.x1 <= p.x1 + e) || !(p.x1 - p.x0 >= e)) {
        return std::nullopt;
    }
    if (!marks_near_glyphs(m, p, e)) return std::nullopt;
    return dy;
}

std::optional<float> math_distance(const TextLine& m, const TextLine& p) {
    const float e = edge_max(p.size, 1.0f);
    const float d = std::fabs(m.y - p.y);
    if (!(formula_holes_thresholds::kMinLoweredOverSize * e <= d && d <= thresholds::kMaxMathPieceOffsetOverSize * e)) return std::nullopt;
    if (!(m.x0 >= p.x0 - e) || !(m.x1 <= p.x1 + e)) return std::nullopt;
    return d;
}

// A character an exponent or an index is written with: a letter, Latin or
// Greek (a transpose, an index set Γ, an ε), a digit, a sign, a bracket, a
// slash, a prime, a star, the en dash of a range.
bool is_script_char(char32_t c) {
    if (is_ascii_letter(c) || is_greek_letter(c) || is_ascii_digit(c)) return true;
    switch (c) {
        case U'+': case U'-': case U'=': case U'(': case U')': case U',': case U'.': case U'/': case U'\'': case U'*':
        case U'\u2212': case U'\u2032': case U'\u2217': case U'\u2013':
            return true;
        default:
            return false;
    }
}

// A character of a list of reference numbers set as a superscript
// ("16,18,21" or "27\u201329,36\u201338"): a digit, a comma, a dash.
bool is_citation_char(char32_t c) { return is_ascii_digit(c) || c == U',' || c == U'-' || c == U'\u2013'; }

// The baseline distance of m to p when m is an exponent or index of p: set
// at most 0.85 of p's size, 0.12 to 0.9 sizes above or 0.08 to 0.6 below
// p's baseline, and touching one of p's glyphs: it starts within half a size
// of a glyph's right edge (the base it belongs to) or ends within half a
// size of a glyph's left edge (a base whose glyph maps to no text and so
// stands in no line). Touching is all the horizontal test asks: a line cut
// at the gap the script left (the base alone, "10" of "10^-25") is narrower
// than its script.
// Whether m is set as p's script (p's size e): 0.12 to 0.9 sizes above p's
// baseline or 0.08 to 0.6 below, each glyph at most 0.85 of p's size.
bool in_script_band(const TextLine& m, const TextLine& p, float e) {
    const float dy = m.y - p.y;
    const bool raised = formula_holes_thresholds::kMinRaisedOverSize * e <= dy && dy <= formula_holes_thresholds::kMaxRaisedOverSize * e;
    const bool lowered = formula_holes_thresholds::kMinLoweredOverSize * e <= -dy && -dy <= formula_holes_thresholds::kMaxLoweredOverSize * e;
    if (!raised && !lowered) return false;
    return std::ranges::all_of(m.glyphs, [&](const Glyph* g) {
        return g->font_size <= formula_holes_thresholds::kMaxScriptSizeRatio * e;
    });
}

std::optional<float> script_distance(const TextLine& m, const TextLine& p) {
    const float e = edge_max(p.size, 1.0f);
    const float dy = m.y - p.y;
    if (!in_script_band(m, p, e)) return std::nullopt;
    for (const Glyph* q : p.glyphs) {
        if (std::fabs(m.x0 - glyph_box_right(*q)) <= 0.5f * e || std::fabs(glyph_box_left(*q) - m.x1) <= 0.5f * e) {
            return std::fabs(dy);
        }
    }
    return std::nullopt;
}

// Whether g stands inside the ink of line p (glyph size e): a glyph of p that
// is not a space starts left of g's middle and ends at most half a size
// before g starts, and one ends right of its middle and starts at most half
// a size after g ends. A mark set between two letters of a word ("Feliway®,",
// "12ʰ15ᵐ"), or over them (an arrow over a vector's name), is so; one beside
// a column gap or past the line's end is not.
bool inside_line_ink(const Glyph& g, const TextLine& p, float e) {
    const float left = glyph_box_left(g), right = glyph_box_right(g);
    const float middle = 0.5f * (left + right);
    const float reach = thresholds::kInkReachOverSize * e;
    bool before = false, after = false;
    for (const Glyph* q : p.glyphs) {
        if (trim_white_space(q->unicode).empty()) continue;
        const float ql = glyph_box_left(*q), qr = glyph_box_right(*q);
        before = before || (ql < middle && qr >= left - reach);
        after = after || (qr > middle && ql <= right + reach);
        if (before && after) return true;
    }
    return false;
}

// The baseline distance of m to p when m is a mark set inside p's ink: in
// the script band of p (0.12 to 0.9 sizes above its baseline or 0.08 to 0.6
// below), every glyph at most 0.85 of p's size and inside p's ink.
std::optional<float> inside_mark_distance(const TextLine& m, const TextLine& p) {
    const float e = edge_max(p.size, 1.0f);
    if (!in_script_band(m, p, e)) return std::nullopt;
    for (const Glyph* g : m.glyphs) {
        if (!inside_line_ink(*g, p, e)) return std::nullopt;
    }
    return std::fabs(m.y - p.y);
}

// Whether the text holds two letters in a row: a word ("of water", "VS"), the
// start of a line of text of its own, where a mark holds a sign or lone
// letters parted by the line's glyphs ("h m s" of "12h15m55s").
bool holds_word(std::string_view text) {
    bool letter_before = false;
    for (Utf8Step step : Utf8Range(text)) {
        const bool letter = count_letters(text.substr(step.offset, step.length)) > 0;
        if (letter && letter_before) return true;
        letter_before = letter;
    }
    return false;
}

// A line of one glyph, a bullet mark or a symbol font's private-use mark.
bool is_list_mark_line(const TextLine& line) {
    const Glyph* mark = nullptr;
    for (const Glyph* g : line.glyphs) {
        if (trim_white_space(g->unicode).empty()) continue;
        if (mark != nullptr) return false;
        mark = g;
    }
    if (mark == nullptr) return false;
    const std::string_view t = trim_white_space(mark->unicode);
    const Utf8Step step = utf8_decode_at(t, 0);
    if (!step.valid || step.length != t.size()) return false;
    return is_bullet_mark(step.scalar) || (step.scalar >= 0xE000 && step.scalar <= 0xF8FF);
}

// How far a list mark's baseline lies from a line of text it stands just
// before, on that line's baseline as kMaxListMarkOffsetOverSize allows;
// none for any other line.
std::optional<float> list_mark_distance(const TextLine& m, const TextLine& p) {
    const float s = p.size;
    if (!(s > 0.0f) || count_letters(p.text) == 0 || starts_with_bullet(p.text)) return std::nullopt;
    // A mark on its text's baseline that stands apart from it was cut off
    // at its gap, a column's or a hanging indent's, and the list passes
    // read it so; only a mark the walk cut off by its baseline comes back.
    const float d = std::fabs(m.y - p.y);
    if (!(d > kMaxBaselineMovePoints && d <= thresholds::kMaxListMarkOffsetOverSize * s)) return std::nullopt;
    const float gap = p.x0 - m.x1;
    if (!(gap >= -thresholds::kListMarkOverlapOverSize * s && gap <= thresholds::kMaxListMarkGapOverSize * s)) {
        return std::nullopt;
    }
    return d;
}

// The nearest eligible line of `candidates` (ascending indices), the earlier
// on a tie.
template <typename Distance>
std::optional<std::size_t> nearest(std::size_t index, const std::vector<TextLine>& lines,
                                   const std::vector<std::size_t>& candidates, const std::vector<bool>& eligible,
                                   Distance distance) {
    const TextLine& m = lines[index];
    std::optional<std::size_t> best;
    float best_d = 0.0f;
    for (std::size_t j : candidates) {
        if (j == index || !eligible[j] || lines[j].page_index != m.page_index) continue;
        std::optional<float> d = distance(m, lines[j]);
        if (d && (!best || *d < best_d)) {
            best = j;
            best_d = *d;
        }
    }
    return best;
}

}  // namespace

std::optional<std::size_t> chain_root(std::span<const std::optional<std::size_t>> targets, std::size_t i) {
    if (!targets[i]) return std::nullopt;
    std::size_t t = *targets[i];
    for (std::size_t steps = 0; targets[t] && steps < targets.size(); ++steps) t = *targets[t];
    if (targets[t]) return std::nullopt;
    return t;
}

void take_glyphs(TextLine& into, const TextLine& from) {
    into.glyphs.insert(into.glyphs.end(), from.glyphs.begin(), from.glyphs.end());
    sort_origin_x(into.glyphs);
    into.text = line_text_from_glyphs(into.glyphs);
    if (auto ext = line_extent_stats(into.glyphs)) {
        into.x0 = ext->left;
        into.x1 = ext->right;
        into.y = ext->baseline;
        into.size = ext->size;
    }
}

namespace {

// With `keep_baseline` the targets keep their baselines: a script never
// moves its line's, even where it outnumbers a short base ("10" and "-25").
void attach(std::vector<TextLine>& lines, const std::vector<std::optional<std::size_t>>& targets,
            bool keep_baseline = false) {
    std::vector<bool> moved(lines.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!targets[i]) continue;
        const float y = lines[*targets[i]].y;
        take_glyphs(lines[*targets[i]], lines[i]);
        if (keep_baseline) lines[*targets[i]].y = y;
        moved[i] = true;
        any = true;
    }
    if (!any) return;
    std::size_t k = 0;
    std::erase_if(lines, [&](const TextLine&) { return moved[k++]; });
}

// Which lines a pass moves, and which may take them: any other line, or only
// those with enough letters to be running text.
struct Roles {
    std::vector<bool> source;
    std::vector<bool> eligible;
    bool any_source = false;
};

Roles roles_of(const std::vector<TextLine>& lines, bool (*is_source)(const TextLine&), bool needs_letters) {
    Roles roles;
    roles.source.resize(lines.size());
    roles.eligible.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        roles.source[i] = is_source(lines[i]);
        roles.any_source = roles.any_source || roles.source[i];
        roles.eligible[i] = !roles.source[i] && (!needs_letters || count_ascii_letters(lines[i].text) >= kMathTargetLetters);
    }
    return roles;
}

template <typename Distance>
void attach_pass(std::vector<TextLine>& lines, bool (*is_source)(const TextLine&), bool needs_letters,
                 Distance distance, bool keep_baseline = false) {
    const Roles roles = roles_of(lines, is_source, needs_letters);
    if (!roles.any_source) return;
    std::vector<std::optional<std::size_t>> targets(lines.size());
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        for (std::size_t i : page.lines) {
            if (roles.source[i]) targets[i] = nearest(i, lines, page.lines, roles.eligible, distance);
        }
    }
    attach(lines, targets, keep_baseline);
}

}  // namespace

bool is_note_marker_line(const TextLine& line) {
    if (line.glyphs.empty() || line.glyphs.size() > kMaxMarkerGlyphs) return false;
    // A producer that sets the mark in its own small show often types the
    // word space after it there too ("9 " before a footnote's text): the
    // space is the mark's, and leaves it a mark.
    bool mark = false;
    for (const Glyph* g : line.glyphs) {
        if (trim_white_space(g->unicode).empty()) continue;
        if (!is_note_mark_text(g->unicode)) return false;
        mark = true;
    }
    return mark;
}

bool is_script_line(const TextLine& line) { return is_script_glyphs(line.glyphs); }

bool is_script_glyphs(std::span<const Glyph* const> glyphs) {
    if (glyphs.empty() || glyphs.size() > kMaxCitationGlyphs) return false;
    bool citation = true, parted = false;
    for (const Glyph* g : glyphs) {
        const std::string_view text = trim_white_space(g->unicode);
        if (text.empty()) return false;
        for (Utf8Step step : Utf8Range(text)) {
            if (!is_script_char(step.scalar)) return false;
            citation = citation && is_citation_char(step.scalar);
            parted = parted || !is_ascii_digit(step.scalar);
        }
    }
    // A list of reference numbers may run longer than any exponent.
    return glyphs.size() <= kMaxScriptGlyphs || (citation && parted);
}

bool is_citation_glyphs(std::span<const Glyph* const> glyphs) {
    bool digit = false;
    for (const Glyph* g : glyphs) {
        for (Utf8Step step : Utf8Range(trim_white_space(g->unicode))) {
            if (!is_citation_char(step.scalar)) return false;
            digit = digit || is_ascii_digit(step.scalar);
        }
    }
    return digit;
}

void attach_note_markers(std::vector<TextLine>& lines) {
    attach_pass(lines, is_note_marker_line, false, marker_distance);
}

void attach_list_marks(std::vector<TextLine>& lines) {
    attach_pass(lines, is_list_mark_line, false, list_mark_distance, true);
}

void attach_short_math_lines(std::vector<TextLine>& lines) {
    attach_pass(lines, is_short_math_line, true, math_distance);
}

namespace {

// Every line `is_candidate` takes goes to the nearest line by `distance`
// (any line may take it: the distance's own tests keep a line from taking
// one of its own size), and through chains to the line that stays: a script
// of a script (an index on an exponent), a mark inside a mark's ink (a prime
// on a raised letter). Each step of such a chain is smaller, so a chain ends
// within n steps, and one that does not (a loop) is left alone.
template <typename Candidate, typename Distance>
void attach_through_chains(std::vector<TextLine>& lines, Candidate is_candidate, Distance distance) {
    const std::size_t n = lines.size();
    std::vector<std::optional<std::size_t>> targets(n);
    bool any = false;
    const std::vector<bool> eligible(n, true);
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        for (std::size_t i : page.lines) {
            if (!is_candidate(lines[i])) continue;
            targets[i] = nearest(i, lines, page.lines, eligible, distance);
            any = any || targets[i].has_value();
        }
    }
    if (!any) return;
    std::vector<std::optional<std::size_t>> roots(n);
    for (std::size_t i = 0; i < n; ++i) roots[i] = chain_root(targets, i);
    attach(lines, roots, true);
}

}  // namespace

void attach_script_lines(std::vector<TextLine>& lines) {
    // A short line of script characters may take a script too (the base
    // "10" that the column-gap cut left alone).
    attach_through_chains(lines, is_script_line, script_distance);
}

void attach_accent_lines(std::vector<TextLine>& lines) {
    const std::size_t n = lines.size();
    std::vector<std::optional<std::size_t>> targets(n);
    bool any = false;
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        for (std::size_t i : page.lines) {
            const TextLine& accents = lines[i];
            if (accents.glyphs.size() > kMaxAccentGlyphs || !is_accent_line(accents)) continue;
            // The line every accent stands over a letter of, the nearest by
            // baseline (the earlier on a tie).
            std::optional<std::size_t> best;
            for (std::size_t c : page.lines) {
                if (c == i || is_accent_line(lines[c])) continue;
                const bool over_all = std::all_of(accents.glyphs.begin(), accents.glyphs.end(), [&](const Glyph* a) {
                    return std::any_of(lines[c].glyphs.begin(), lines[c].glyphs.end(), [&](const Glyph* letter) {
                        return accent_stands_over(*a, *letter);
                    });
                });
                if (!over_all) continue;
                if (!best || std::fabs(lines[c].y - accents.y) < std::fabs(lines[*best].y - accents.y)) best = c;
            }
            targets[i] = best;
            any = any || targets[i].has_value();
        }
    }
    if (any) attach(lines, targets, true);
}

void attach_inside_marks(std::vector<TextLine>& lines) {
    attach_through_chains(
        lines,
        [](const TextLine& m) {
            // A line of spaces alone is no mark: taken in, its glyphs would
            // part the words they stand between ("accom plishes").
            return !m.glyphs.empty() && m.glyphs.size() <= kMaxScriptGlyphs && !is_white_space_only(m.text) &&
                   !holds_word(m.text);
        },
        inside_mark_distance);
}

std::vector<const Glyph*> collect_unmapped_glyphs(std::span<const Glyph> glyphs) {
    std::vector<const Glyph*> out;
    for (const Glyph& g : glyphs) {
        if (!(g.unmapped || g.unicode.empty())) continue;
        if (!std::isfinite(g.matrix[5]) || !std::isfinite(glyph_box_left(g)) || !std::isfinite(glyph_box_right(g))) {
            continue;
        }
        out.push_back(&g);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Glyph* a, const Glyph* b) { return a->page_index < b->page_index; });
    return out;
}

namespace {

// The unmapped glyphs of one page, ordered by baseline, for the band lookups.
struct PageUnmapped {
    std::vector<const Glyph*> by_baseline;
};

// Whether the gap from `left` to `right` is bridged by the unmapped glyphs of
// `page` that stand on or a little above the left line's baseline.
bool gap_is_bridged(const TextLine& left, const TextLine& right, const PageUnmapped& page, float e) {
    const float a = left.x1;
    const float b = right.x0;
    if (!(b >= a - 0.5f)) return false;
    const float low = left.y - thresholds::kBridgeBelowOverSize * e;
    const float high = left.y + thresholds::kBridgeAboveOverSize * e;
    auto first = std::lower_bound(page.by_baseline.begin(), page.by_baseline.end(), low,
                                  [](const Glyph* g, float y) { return g->matrix[5] < y; });
    std::vector<std::pair<float, float>> boxes;
    for (auto it = first; it != page.by_baseline.end() && (*it)->matrix[5] <= high; ++it) {
        const float l = glyph_box_left(**it);
        const float r = glyph_box_right(**it);
        if (r > a - 0.5f && l < b + 0.5f) boxes.emplace_back(l, r);
    }
    if (boxes.empty()) return false;
    std::sort(boxes.begin(), boxes.end());
    const float open_limit = thresholds::kMaxBridgeOpenOverSize * e;
    float reach = a;
    for (const auto& [l, r] : boxes) {
        if (l > reach && !(l - reach <= open_limit)) return false;
        reach = std::max(reach, r);
    }
    return b <= reach || b - reach <= open_limit;
}

}  // namespace

void rejoin_across_unmapped(std::vector<TextLine>& lines, std::span<const Glyph* const> unmapped) {
    if (unmapped.empty() || lines.size() < 2) return;
    std::unordered_map<std::uint32_t, PageUnmapped> pages;
    for (const Glyph* g : unmapped) {
        if (std::isfinite(g->matrix[5])) pages[g->page_index].by_baseline.push_back(g);
    }
    for (auto& [page, u] : pages) {
        std::stable_sort(u.by_baseline.begin(), u.by_baseline.end(),
                         [](const Glyph* a, const Glyph* b) { return a->matrix[5] < b->matrix[5]; });
    }

    std::vector<bool> moved(lines.size(), false);
    bool any = false;
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        auto found = pages.find(page.page);
        if (found == pages.end()) continue;
        // Baseline bands: lines in baseline order (finite ones), a band
        // holding the lines within 0.1 sizes of its first line.
        std::vector<std::size_t> order;
        for (std::size_t i : page.lines) {
            if (std::isfinite(lines[i].y) && std::isfinite(lines[i].x0) && std::isfinite(lines[i].x1)) {
                order.push_back(i);
            }
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return total_order_key(lines[a].y) < total_order_key(lines[b].y);
        });
        for (std::size_t start = 0; start < order.size();) {
            const float band_y = lines[order[start]].y;
            const float band_e = edge_max(lines[order[start]].size, 1.0f);
            std::size_t end = start + 1;
            while (end < order.size() && lines[order[end]].y - band_y <= attach_passes_thresholds::kSameBandOverSize * band_e) ++end;
            if (end - start >= 2) {
                std::vector<std::size_t> band(order.begin() + static_cast<std::ptrdiff_t>(start),
                                              order.begin() + static_cast<std::ptrdiff_t>(end));
                std::stable_sort(band.begin(), band.end(), [&](std::size_t a, std::size_t b) {
                    return total_order_key(lines[a].x0) < total_order_key(lines[b].x0);
                });
                std::size_t into = band[0];
                for (std::size_t k = 1; k < band.size(); ++k) {
                    const std::size_t next = band[k];
                    const float e = edge_max(lines[into].size, 1.0f);
                    const bool same_size = lines[next].size >= attach_passes_thresholds::kMinSameSizeRatio * e && lines[next].size <= attach_passes_thresholds::kMaxSameSizeRatio * e;
                    const bool contents = lines[into].toc_trimmed || lines[next].toc_trimmed;
                    if (same_size && !contents && gap_is_bridged(lines[into], lines[next], found->second, e)) {
                        take_glyphs(lines[into], lines[next]);
                        moved[next] = true;
                        any = true;
                    } else {
                        into = next;
                    }
                }
            }
            start = end;
        }
    }
    if (!any) return;
    std::size_t k = 0;
    std::erase_if(lines, [&](const TextLine&) { return moved[k++]; });
}

}  // namespace zvk
