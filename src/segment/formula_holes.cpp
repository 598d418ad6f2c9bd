#include "segment/formula_holes.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "base/text.h"
#include "segment/attach_passes.h"
#include "segment/glyph_order.h"
#include "segment/math_glyphs.h"
#include "segment/record_order.h"
#include "segment/text_line.h"

namespace zvk {

namespace {

// Thresholds of filling the holes inline formulas leave in text lines.
// Distances are in multiples of the line's glyph size ("OverSize"); counts
// in glyphs; ratios bare.
namespace thresholds {
// A script piece holds up to this many inked glyphs ("2", "-1", "(3)")...
constexpr int kMaxScriptPieceInked = 3;
// ...or up to this many ("CMB", "max") for a script standing alone.
constexpr int kMaxAloneScriptPieceInked = 4;
// A formula symbol up to this many times the line's size (a big operator, a
// radical) stands on the line (ratio).
constexpr float kMaxSymbolSizeRatio = 1.25f;
// The band of a line's own glyphs, scripts and symbols: from this many sizes
// below its baseline...
constexpr float kLineBandBelowOverSize = 0.6f;
// ...to this many sizes above it.
constexpr float kLineBandAboveOverSize = 0.9f;
// Lines share a band on one baseline at one size as the attaching passes
// band them (attach_passes.h).
// A gap between this many sizes...
constexpr float kMinWordGapOverSize = 0.15f;
// ...and this many is a word space of the line.
constexpr float kMaxWordGapOverSize = 3.0f;
// A hole may stay open by this many of the line's median word spaces.
constexpr float kOpenOverWordGap = 1.5f;
// A piece fills a hole's span within this many sizes of slack.
constexpr float kSpanSlackOverSize = 0.3f;
}  // namespace thresholds


// A cluster of more glyphs than this is no piece of an inline formula.
constexpr std::size_t kMaxPieceGlyphs = 16;
// How far a piece may sit from the line, in the line's sizes: a numerator,
// an upper limit or a radical's index above, a denominator or a lower limit
// below.
constexpr float kReachAbove = 1.2f;
constexpr float kReachBelow = 1.0f;
// A gap wider than this (in the line's sizes) between two inked glyphs of a
// line is a hole a formula may have left.
constexpr float kMinHole = 0.5f;
// The widest stretch of a hole that its filling may leave open: a space or
// two around a relation sign.
constexpr float kMaxOpen = 0.8f;

// A script and the glyph it belongs to, or an accent and the letters beside
// it, stand at most this far apart (in the line's sizes): less than a thin
// space, and far less than any gutter.
constexpr float kMaxTouch = 0.15f;


std::size_t ascii_letter_count(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return n;
}

float size_of(const Glyph& g) { return edge_max(g.font_size, 1.0f); }

bool is_formula_font_glyph(const Glyph& g) { return g.math_font || is_math_font_name(g.font_name) || is_vector_font_glyph(g); }

// An exponent, an index or a prescript in a text font: script characters,
// one to three inked glyphs with at most one letter ("2", "-1", "(3)",
// "n"), or up to four ("CMB", "max") for a script standing alone.
bool is_script_piece(std::span<const Glyph* const> glyphs, bool alone) {
    if (!is_script_glyphs(glyphs)) return false;
    std::size_t inked = 0;
    std::size_t letters = 0;
    for (const Glyph* g : glyphs) {
        if (is_blank(*g)) continue;
        ++inked;
        letters += ascii_letter_count(g->unicode);
    }
    return (inked <= thresholds::kMaxScriptPieceInked && letters <= 1) || (alone && inked <= thresholds::kMaxAloneScriptPieceInked);
}

struct Piece {
    std::size_t line = 0;
    std::vector<const Glyph*> glyphs;
    float left = 0.0f;
    float right = 0.0f;
    float low = 0.0f;   // lowest baseline of its glyphs
    float high = 0.0f;  // highest baseline of its glyphs
    float size = 0.0f;  // largest size of its glyphs
};

struct LineInfo {
    float size = 1.0f;
    float baseline = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    bool measured = false;
};

LineInfo measure(const GlyphRun& line) {
    LineInfo info;
    if (const std::optional<LineExtents> ext = line_extent_stats(line)) {
        info.size = edge_max(ext->size, 1.0f);
        info.baseline = ext->baseline;
        info.left = ext->left;
        info.right = ext->right;
        info.measured = std::isfinite(ext->baseline) && std::isfinite(ext->left) && std::isfinite(ext->right);
    }
    return info;
}

// The clusters of a line: its glyphs in box-left order, cut where the next
// glyph starts more than half its size right of the cluster so far. Those
// that may be formula pieces are kept: a cluster of math-font or
// vector-font glyphs, or a short script in a text font ("2", "-1", "(3)";
// a subscript of up to four letters when nothing of its line stands within
// a size of it). A word of small type (a caption, a note, a reference)
// stands a word space from the next one and is no piece.
void collect_pieces(std::size_t index, const GlyphRun& line, std::vector<Piece>& pieces) {
    if (line.empty()) return;
    GlyphRun sorted = line;
    sort_line_glyphs_by_box_left(sorted);
    std::vector<std::pair<std::size_t, std::size_t>> clusters;
    std::size_t start = 0;
    float reach = glyph_box_right(*sorted.front());
    for (std::size_t k = 1; k <= sorted.size(); ++k) {
        if (k < sorted.size() && glyph_box_left(*sorted[k]) - reach <= 0.5f * size_of(*sorted[k])) {
            reach = edge_max(reach, glyph_box_right(*sorted[k]));
            continue;
        }
        clusters.emplace_back(start, k);
        if (k < sorted.size()) {
            start = k;
            reach = glyph_box_right(*sorted[k]);
        }
    }
    for (std::size_t c = 0; c < clusters.size(); ++c) {
        const auto [first, last] = clusters[c];
        if (last - first > kMaxPieceGlyphs) continue;
        Piece piece;
        piece.line = index;
        piece.glyphs.assign(sorted.begin() + static_cast<std::ptrdiff_t>(first),
                            sorted.begin() + static_cast<std::ptrdiff_t>(last));
        piece.left = glyph_box_left(*piece.glyphs.front());
        piece.right = glyph_box_right(*piece.glyphs.front());
        piece.low = piece.glyphs.front()->matrix[5];
        piece.high = piece.low;
        bool math = false;
        for (const Glyph* g : piece.glyphs) {
            piece.left = edge_min(piece.left, glyph_box_left(*g));
            piece.right = edge_max(piece.right, glyph_box_right(*g));
            piece.low = edge_min(piece.low, g->matrix[5]);
            piece.high = edge_max(piece.high, g->matrix[5]);
            piece.size = edge_max(piece.size, g->font_size);
            math = math || is_formula_font_glyph(*g);
        }
        if (!std::isfinite(piece.left) || !std::isfinite(piece.right) || !std::isfinite(piece.low)) continue;
        const float clear = edge_max(piece.size, 1.0f);
        const bool alone = (c == 0 || piece.left - glyph_box_right(*sorted[clusters[c - 1].second - 1]) >= clear) &&
                           (c + 1 == clusters.size() || glyph_box_left(*sorted[clusters[c + 1].first]) - piece.right >= clear);
        if (math || is_script_piece(piece.glyphs, alone)) pieces.push_back(std::move(piece));
    }
}

// Every inked glyph of the piece could stand in a formula set on a line of
// size e at baseline b.
bool fits_line(const Piece& piece, float e, float b) {
    bool inked = false;
    for (const Glyph* g : piece.glyphs) {
        if (is_blank(*g)) continue;
        inked = true;
        const float y = g->matrix[5];
        if (!(y >= b - kReachBelow * e && y <= b + kReachAbove * e)) return false;
        if (g->font_size <= formula_holes_thresholds::kMaxScriptSizeRatio * e) continue;
        // A symbol at the line's size (a big operator, a radical) stands on
        // the line, not where the line above or below has its glyphs.
        const bool symbol = is_formula_font_glyph(*g) && g->font_size <= thresholds::kMaxSymbolSizeRatio * e;
        if (!symbol || !(y >= b - thresholds::kLineBandBelowOverSize * e && y <= b + thresholds::kLineBandAboveOverSize * e)) return false;
    }
    return inked;
}

class PageFold {
public:
    PageFold(std::vector<GlyphRun>& lines, std::span<const Glyph* const> unmapped)
        : lines_(lines), unmapped_(unmapped.begin(), unmapped.end()) {
        std::erase_if(unmapped_, [](const Glyph* g) {
            return !std::isfinite(g->matrix[5]) || !std::isfinite(glyph_box_left(*g)) || !std::isfinite(glyph_box_right(*g));
        });
        std::stable_sort(unmapped_.begin(), unmapped_.end(),
                         [](const Glyph* a, const Glyph* b) { return a->matrix[5] < b->matrix[5]; });
        info_.reserve(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            info_.push_back(measure(lines[i]));
            collect_pieces(i, lines[i], pieces_);
        }
        piece_taken_.assign(pieces_.size(), false);
        line_banded_.assign(lines.size(), false);
        line_gone_.assign(lines.size(), false);
        // Pieces by their lowest baseline and lines by theirs: a hole looks
        // only at those within reach of its line.
        for (std::size_t p = 0; p < pieces_.size(); ++p) pieces_by_low_.push_back(p);
        std::stable_sort(pieces_by_low_.begin(), pieces_by_low_.end(),
                         [&](std::size_t a, std::size_t b) { return pieces_[a].low < pieces_[b].low; });
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (info_[i].measured) lines_by_baseline_.push_back(i);
        }
        std::stable_sort(lines_by_baseline_.begin(), lines_by_baseline_.end(),
                         [&](std::size_t a, std::size_t b) { return info_[a].baseline < info_[b].baseline; });
        host_.resize(pieces_.size());
        for (std::size_t p = 0; p < pieces_.size(); ++p) host_[p] = host_of(pieces_[p]);
    }

    std::vector<FilledHoles> run() {
        // The larger lines claim their pieces first: a numerator of one size
        // never takes the pieces of the text line around it.
        std::vector<std::size_t> order = lines_by_baseline_;
        std::sort(order.begin(), order.end());
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return info_[a].size > info_[b].size; });
        holes_.assign(lines_.size(), {});
        bool any = false;
        for (std::size_t j : order) {
            if (line_banded_[j] || line_gone_[j]) continue;
            any = fill_band(j) || any;
        }
        if (!any) return std::vector<FilledHoles>(lines_.size());
        std::vector<FilledHoles> out;
        std::vector<GlyphRun> kept;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (lines_[i].empty()) continue;
            kept.push_back(std::move(lines_[i]));
            out.push_back(std::move(holes_[i]));
        }
        lines_ = std::move(kept);
        return out;
    }

private:
    // The line a piece sits nearest to, by baseline, among the larger lines
    // whose extent holds its middle: a numerator or a limit stacked over a
    // formula belongs to that line, not to the line above or below it.
    std::optional<std::size_t> host_of(const Piece& piece) const {
        const float mid_y = 0.5f * (piece.low + piece.high);
        const float mid_x = 0.5f * (piece.left + piece.right);
        const float reach = 2.0f * kReachAbove * edge_max(piece.size, 1.0f) / formula_holes_thresholds::kMaxScriptSizeRatio;
        std::optional<std::size_t> best;
        float best_d = 0.0f;
        auto first = std::lower_bound(lines_by_baseline_.begin(), lines_by_baseline_.end(), mid_y - reach,
                                      [&](std::size_t k, float y) { return info_[k].baseline < y; });
        for (auto it = first; it != lines_by_baseline_.end() && info_[*it].baseline <= mid_y + reach; ++it) {
            const std::size_t k = *it;
            if (k == piece.line || !(info_[k].size > piece.size)) continue;
            const std::optional<float> y = local_baseline(lines_[k], mid_x, info_[k].size);
            if (!y) continue;
            const float d = std::fabs(mid_y - *y);
            if (!best || d < best_d || (d == best_d && k < *best)) {
                best = k;
                best_d = d;
            }
        }
        return best;
    }

    // The baseline of the line's inked glyph at its size nearest to x,
    // within two sizes of it: a glyph line may hold the lines of two
    // columns, each on a baseline of its own, and the scripts and stacked
    // pieces of its formulas stand off its baseline.
    static std::optional<float> local_baseline(const GlyphRun& line, float x, float size) {
        std::optional<float> y;
        float best = 2.0f * size;
        for (const Glyph* g : line) {
            if (is_blank(*g) || !(g->font_size >= formula_holes_thresholds::kMaxScriptSizeRatio * size)) continue;
            const float d = edge_max(edge_max(glyph_box_left(*g) - x, x - glyph_box_right(*g)), 0.0f);
            if (d <= best && (!y || d < best)) {
                best = d;
                y = g->matrix[5];
            }
        }
        return y;
    }

    // The piece sits no farther from the band's baseline than from its own
    // host line: the script of the line above or below, set into a word
    // space of this line, stays with its own.
    bool nearest_to_band(std::size_t p, const std::vector<std::size_t>& band, float b) const {
        if (!host_[p] || std::binary_search(band.begin(), band.end(), *host_[p])) return true;
        const Piece& piece = pieces_[p];
        const float mid_y = 0.5f * (piece.low + piece.high);
        const std::size_t host = *host_[p];
        const std::optional<float> y = local_baseline(lines_[host], 0.5f * (piece.left + piece.right), info_[host].size);
        return !y || std::fabs(mid_y - b) <= std::fabs(mid_y - *y);
    }

    // The lines on line j's baseline at its size (j among them, in line
    // order) that no earlier band holds.
    std::vector<std::size_t> band_of(std::size_t j) const {
        const float e = info_[j].size;
        const float b = info_[j].baseline;
        std::vector<std::size_t> band;
        auto first = std::lower_bound(lines_by_baseline_.begin(), lines_by_baseline_.end(), b - attach_passes_thresholds::kSameBandOverSize * e,
                                      [&](std::size_t k, float y) { return info_[k].baseline < y; });
        for (auto it = first; it != lines_by_baseline_.end() && info_[*it].baseline <= b + attach_passes_thresholds::kSameBandOverSize * e; ++it) {
            const std::size_t k = *it;
            if (k != j && (line_banded_[k] || line_gone_[k])) continue;
            if (k != j && !(info_[k].size >= attach_passes_thresholds::kMinSameSizeRatio * e && info_[k].size <= attach_passes_thresholds::kMaxSameSizeRatio * e)) continue;
            band.push_back(k);
        }
        std::sort(band.begin(), band.end());
        return band;
    }

    // The holes of the band's ink, left to right: gaps wider than half a
    // size, and any gap between two of its lines. A filled hole joins the
    // lines on its two sides and takes its pieces in.
    bool fill_band(std::size_t j) {
        const float e = info_[j].size;
        const float b = info_[j].baseline;
        const std::vector<std::size_t> band = band_of(j);
        for (std::size_t k : band) line_banded_[k] = true;
        std::vector<std::pair<const Glyph*, std::size_t>> ink;
        for (std::size_t k : band) {
            for (const Glyph* g : lines_[k]) {
                if (!is_blank(*g)) ink.emplace_back(g, k);
            }
        }
        if (ink.size() < 2) return false;
        std::stable_sort(ink.begin(), ink.end(), [](const auto& x, const auto& y) {
            return total_order_key(glyph_box_left(*x.first)) < total_order_key(glyph_box_left(*y.first));
        });
        // Union of the band's lines joined through filled holes.
        std::vector<std::size_t> root(band.size());
        for (std::size_t i = 0; i < band.size(); ++i) root[i] = i;
        auto slot = [&](std::size_t line) {
            return static_cast<std::size_t>(std::lower_bound(band.begin(), band.end(), line) - band.begin());
        };
        auto find = [&](std::size_t i) {
            while (root[i] != i) i = root[i] = root[root[i]];
            return i;
        };
        // A justified line stretches its spaces: the filling may leave open
        // what the line leaves between its words.
        std::vector<float> word_gaps;
        for (std::size_t k = 1; k < ink.size(); ++k) {
            if (ink[k].second != ink[k - 1].second) continue;
            const float gap = glyph_box_left(*ink[k].first) - glyph_box_right(*ink[k - 1].first);
            if (gap > thresholds::kMinWordGapOverSize * e && gap < thresholds::kMaxWordGapOverSize * e) word_gaps.push_back(gap);
        }
        float open = kMaxOpen * e;
        if (!word_gaps.empty()) {
            auto mid = word_gaps.begin() + static_cast<std::ptrdiff_t>(word_gaps.size() / 2);
            std::nth_element(word_gaps.begin(), mid, word_gaps.end());
            open = edge_max(open, thresholds::kOpenOverWordGap * *mid);
        }
        std::vector<std::vector<const Piece*>> taken(band.size());
        std::vector<std::tuple<float, float, std::size_t>> filled_spans;
        bool filled = false;
        float reach = glyph_box_right(*ink.front().first);
        std::size_t reach_line = ink.front().second;
        const Glyph* reach_glyph = ink.front().first;
        for (std::size_t k = 1; k < ink.size(); ++k) {
            const auto& [g, line] = ink[k];
            const float left = glyph_box_left(*g);
            const bool across = line != reach_line;
            if (left - reach > kMinHole * e || (across && left > reach - 0.5f * e)) {
                std::vector<const Piece*> found;
                // The walk ends a line at every unmapped sign, so a formula
                // with accents comes here as lines that abut. Two lines are
                // one, with nothing to fill between them, where a script
                // touches a glyph of the line's size across them (that
                // glyph's index or exponent), or an accent over the glyph on
                // one side touches the glyph on the other.
                const bool script_touch = across && left - reach <= kMaxTouch * e &&
                                          is_script_beside(*g, e, b) != is_script_beside(*reach_glyph, e, b) &&
                                          (is_script_beside(*g, e, b) ? *reach_glyph : *g).font_size >= formula_holes_thresholds::kMaxScriptSizeRatio * e;
                const bool accent_touch = across && !script_touch && accent_between(*reach_glyph, *g, e, b);
                if (script_touch || accent_touch || fill_hole(band, reach, left, e, b, open, !across, found)) {
                    const std::size_t a = find(slot(reach_line));
                    const std::size_t c = find(slot(line));
                    root[std::max(a, c)] = std::min(a, c);
                    filled_spans.emplace_back(reach, left, std::min(a, c));
                    auto& list = taken[std::min(a, c)];
                    list.insert(list.end(), found.begin(), found.end());
                    filled = true;
                }
            }
            if (!(glyph_box_right(*g) <= reach)) {
                reach = edge_max(reach, glyph_box_right(*g));
                reach_line = line;
                reach_glyph = g;
            }
        }
        // Pieces stacked over the formula glyphs of a line (a numerator over
        // a denominator that stands on the line already, a limit under a
        // sum) go into the line they sit nearest to.
        auto first = std::lower_bound(pieces_by_low_.begin(), pieces_by_low_.end(), b - kReachBelow * e,
                                      [&](std::size_t p, float y) { return pieces_[p].low < y; });
        for (auto it = first; it != pieces_by_low_.end() && pieces_[*it].low <= b + kReachAbove * e; ++it) {
            const std::size_t p = *it;
            const Piece& piece = pieces_[p];
            if (piece_taken_[p] || line_gone_[piece.line] || !host_[p]) continue;
            if (!std::binary_search(band.begin(), band.end(), *host_[p])) continue;
            if (std::binary_search(band.begin(), band.end(), piece.line) || !fits_line(piece, e, b)) continue;
            bool stacked = false;
            for (const Glyph* g : lines_[*host_[p]]) {
                if (is_blank(*g) || !is_formula_font_glyph(*g)) continue;
                if (edge_min(piece.right, glyph_box_right(*g)) - edge_max(piece.left, glyph_box_left(*g)) > 0.0f) {
                    stacked = true;
                    break;
                }
            }
            if (!stacked) continue;
            piece_taken_[p] = true;
            taken[find(slot(*host_[p]))].push_back(&piece);
            filled_spans.emplace_back(piece.left, piece.right, slot(*host_[p]));
            filled = true;
        }
        if (!filled) return false;
        for (const auto& [l, r, i] : filled_spans) holes_[band[find(i)]].emplace_back(l, r);
        // Each joined set goes into its first line: its other lines' glyphs,
        // then its pieces, taken out of the lines they came from.
        for (std::size_t i = 0; i < band.size(); ++i) {
            const std::size_t r = find(i);
            if (r == i) continue;
            GlyphRun& into = lines_[band[r]];
            into.insert(into.end(), lines_[band[i]].begin(), lines_[band[i]].end());
            lines_[band[i]].clear();
            line_gone_[band[i]] = true;
            auto& list = taken[r];
            list.insert(list.end(), taken[i].begin(), taken[i].end());
            taken[i].clear();
        }
        for (std::size_t i = 0; i < band.size(); ++i) {
            for (const Piece* p : taken[i]) {
                GlyphRun& source = lines_[p->line];
                std::erase_if(source, [&](const Glyph* g) {
                    return std::find(p->glyphs.begin(), p->glyphs.end(), g) != p->glyphs.end();
                });
                if (source.empty()) line_gone_[p->line] = true;
                GlyphRun& into = lines_[band[find(i)]];
                into.insert(into.end(), p->glyphs.begin(), p->glyphs.end());
            }
        }
        return true;
    }

    // Whether an unmapped sign stands over one of the two glyphs (over at
    // least half of the sign's width) and within kMaxTouch sizes of the
    // other: an accent over a letter, the two glyphs side by side.
    bool accent_between(const Glyph& before, const Glyph& after, float e, float b) const {
        const float touch = kMaxTouch * e;
        auto low = std::lower_bound(unmapped_.begin(), unmapped_.end(), b - thresholds::kLineBandBelowOverSize * e,
                                    [](const Glyph* g, float y) { return g->matrix[5] < y; });
        for (auto it = low; it != unmapped_.end() && (*it)->matrix[5] <= b + thresholds::kLineBandAboveOverSize * e; ++it) {
            const float gl = glyph_box_left(**it);
            const float gr = glyph_box_right(**it);
            const float half = 0.5f * (gr - gl);
            if (!(half > 0.0f)) continue;
            auto over = [&](const Glyph& q) {
                return edge_min(gr, glyph_box_right(q)) - edge_max(gl, glyph_box_left(q)) >= half;
            };
            if (over(after) && gl - glyph_box_right(before) <= touch) return true;
            if (over(before) && glyph_box_left(after) - gr <= touch) return true;
        }
        return false;
    }

    // Whether the pieces and unmapped glyphs within [l, r] fill the hole;
    // when they do, the pieces are noted as taken.
    // A hole inside one line may also be filled by unmapped glyphs alone: a
    // sign no font maps to text, not a column gap.
    bool fill_hole(const std::vector<std::size_t>& band, float l, float r, float e, float b, float open,
                   bool signs_alone, std::vector<const Piece*>& taken) {
        std::vector<std::pair<float, float>> spans;
        std::vector<std::size_t> candidates;
        const float slack = thresholds::kSpanSlackOverSize * e;
        auto first = std::lower_bound(pieces_by_low_.begin(), pieces_by_low_.end(), b - kReachBelow * e,
                                      [&](std::size_t p, float y) { return pieces_[p].low < y; });
        for (auto it = first; it != pieces_by_low_.end() && pieces_[*it].low <= b + kReachAbove * e; ++it) {
            const std::size_t p = *it;
            const Piece& piece = pieces_[p];
            if (piece_taken_[p] || line_gone_[piece.line]) continue;
            if (std::binary_search(band.begin(), band.end(), piece.line)) continue;
            if (!(piece.left >= l - slack && piece.right <= r + slack)) continue;
            if (fits_line(piece, e, b)) candidates.push_back(p);
        }
        // A limit sits nearer to its big operator than to the line, and the
        // operator fills the hole with it: a piece whose host is another
        // piece of the hole belongs here too.
        std::vector<std::size_t> piece_lines;
        for (std::size_t p : candidates) piece_lines.push_back(pieces_[p].line);
        std::sort(piece_lines.begin(), piece_lines.end());
        std::vector<std::size_t> found;
        for (std::size_t p : candidates) {
            const bool with_operator = host_[p] && std::binary_search(piece_lines.begin(), piece_lines.end(), *host_[p]);
            if (!with_operator && !nearest_to_band(p, band, b)) continue;
            spans.emplace_back(pieces_[p].left, pieces_[p].right);
            found.push_back(p);
        }
        if (found.empty() && !signs_alone) return false;
        std::sort(found.begin(), found.end());
        bool signs = false;
        auto low = std::lower_bound(unmapped_.begin(), unmapped_.end(), b - thresholds::kLineBandBelowOverSize * e,
                                    [](const Glyph* g, float y) { return g->matrix[5] < y; });
        for (auto it = low; it != unmapped_.end() && (*it)->matrix[5] <= b + thresholds::kLineBandAboveOverSize * e; ++it) {
            const float gl = glyph_box_left(**it);
            const float gr = glyph_box_right(**it);
            if (gr > l - 0.5f && gl < r + 0.5f) {
                spans.emplace_back(gl, gr);
                signs = true;
            }
        }
        if (found.empty() && !signs) return false;
        std::sort(spans.begin(), spans.end());
        float reach = l;
        for (const auto& [a, z] : spans) {
            if (a - reach > open) return false;
            reach = edge_max(reach, z);
        }
        if (!(r - reach <= open)) return false;
        for (std::size_t p : found) {
            piece_taken_[p] = true;
            taken.push_back(&pieces_[p]);
        }
        return true;
    }

    std::vector<GlyphRun>& lines_;
    std::vector<const Glyph*> unmapped_;  // by baseline
    std::vector<LineInfo> info_;
    std::vector<Piece> pieces_;
    std::vector<bool> piece_taken_;
    std::vector<bool> line_banded_;
    std::vector<bool> line_gone_;
    std::vector<std::size_t> pieces_by_low_;
    std::vector<std::size_t> lines_by_baseline_;
    std::vector<std::optional<std::size_t>> host_;
    std::vector<FilledHoles> holes_;
};

}  // namespace

bool is_script_beside(const Glyph& g, float e, float b) {
    if (is_blank(g) || !(g.font_size <= formula_holes_thresholds::kMaxScriptSizeRatio * e)) return false;
    const float dy = g.matrix[5] - b;
    return (dy >= formula_holes_thresholds::kMinRaisedOverSize * e && dy <= formula_holes_thresholds::kMaxRaisedOverSize * e) || (-dy >= formula_holes_thresholds::kMinLoweredOverSize * e && -dy <= formula_holes_thresholds::kMaxLoweredOverSize * e);
}

std::vector<FilledHoles> fold_formula_pieces_into_lines(std::vector<GlyphRun>& lines,
                                                        std::span<const Glyph* const> unmapped) {
    if (lines.size() < 2) return std::vector<FilledHoles>(lines.size());
    return PageFold(lines, unmapped).run();
}

void join_runs_across_filled_holes(std::vector<GlyphRun>& runs, const FilledHoles& holes) {
    for (const auto& [l, r] : holes) {
        std::vector<std::size_t> reaching;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const bool reaches = std::any_of(runs[i].begin(), runs[i].end(), [&](const Glyph* g) {
                return glyph_box_right(*g) >= l - 0.5f && glyph_box_left(*g) <= r + 0.5f;
            });
            if (reaches) reaching.push_back(i);
        }
        if (reaching.size() < 2) continue;
        GlyphRun& into = runs[reaching.front()];
        for (std::size_t k = 1; k < reaching.size(); ++k) {
            GlyphRun& from = runs[reaching[k]];
            into.insert(into.end(), from.begin(), from.end());
            from.clear();
        }
        sort_line_glyphs_by_box_left(into);
        std::erase_if(runs, [](const GlyphRun& run) { return run.empty(); });
    }
}

}  // namespace zvk
