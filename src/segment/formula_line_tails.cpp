#include "segment/formula_line_tails.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/ascii.h"
#include "base/greek_letters.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/attach_passes.h"
#include "segment/glyph_order.h"
#include "segment/math_glyphs.h"
#include "segment/noise_text.h"
#include "segment/page_buckets.h"

namespace zvk {

namespace {

// Thresholds of telling a display formula's pieces from running text (more
// stand below). Distances are in multiples of the glyph size ("OverSize");
// counts in letters.
namespace thresholds {
// Four lower-case letters (this many) or more make a word of running text;
// operator names of a formula ("min", "log", "sup") are shorter.
constexpr int kMinTextWordLetters = 4;
// A gap of more than a fifth of the size (this many sizes) cuts a word.
constexpr float kMinWordGapOverSize = 0.2f;
// A line with this many text letters outside formula names is running text.
constexpr int kMinRunningTextLetters = 3;
}  // namespace thresholds


constexpr float kSameSize = 0.15f;
constexpr float kOnBaseline = 0.05f;
constexpr float kPieceReach = 0.9f;
constexpr float kOpenStretch = 0.8f;
constexpr float kSmallGlyph = 0.85f;
// Past this many sizes a gap is no formula's width, whatever fills it.
constexpr float kWidestGap = 6.0f;

// Every glyph at most kSmallGlyph of `s`: a numerator, a denominator, a
// script. (A NaN size is not small.)
bool is_small_line(const TextLine& line, float s) {
    return std::all_of(line.glyphs.begin(), line.glyphs.end(),
                       [&](const Glyph* g) { return g->font_size <= kSmallGlyph * s; });
}

// A glyph of the size `s` on baseline `y`: the line's own text after the
// formula that cut it.
bool holds_glyph_on(const TextLine& line, float y, float s) {
    return std::any_of(line.glyphs.begin(), line.glyphs.end(), [&](const Glyph* g) {
        return std::fabs(g->font_size - s) <= kSameSize * s && std::fabs(g->matrix[5] - y) <= kOnBaseline * s;
    });
}

// The glyph's box reaches within `s` of baseline `y` (a large radical hangs
// from an origin far above the line).
bool near_baseline(const Glyph& g, float y, float s) {
    const float low = edge_min(g.bbox[1], g.bbox[3]);
    const float high = edge_max(g.bbox[1], g.bbox[3]);
    return high >= y - s && low <= y + s;
}

// Whether the boxes [l, r] cover [a, b] with no open stretch wider than
// `open`.
bool covers(std::vector<std::pair<float, float>> boxes, float a, float b, float open) {
    std::sort(boxes.begin(), boxes.end());
    float reach = a;
    for (const auto& [l, r] : boxes) {
        if (!(l - reach <= open)) return false;
        reach = edge_max(reach, r);
    }
    return b - reach <= open;
}

bool holds_math_glyph(const TextLine& line) {
    MathGlyphTest math;
    return std::any_of(line.glyphs.begin(), line.glyphs.end(), [&](const Glyph* g) { return math(*g); });
}

// A word of running text among the piece's glyphs: letters outside the
// math fonts, cut at white space, at a math glyph and at a gap of a fifth of
// the size, that make an English function word or four lower-case letters
// or more ("then"). Operator names of a display formula ("min", "log",
// "sup") are shorter, and a display formula's pieces hold no such word.
bool holds_text_word(const TextLine& line) {
    std::vector<const Glyph*> glyphs = line.glyphs;
    sort_origin_x(glyphs);
    MathGlyphTest math;
    std::string word;
    bool found = false;
    const auto end_word = [&] {
        const bool lower = word.size() >= thresholds::kMinTextWordLetters && std::all_of(word.begin(), word.end(), [](char c) {
            return c >= 'a' && c <= 'z';
        });
        found = found || lower || (word.size() >= 2 && is_english_function_word(word));
        word.clear();
    };
    const Glyph* previous = nullptr;
    for (const Glyph* g : glyphs) {
        const bool gap = previous != nullptr && g->bbox[0] - previous->bbox[2] > thresholds::kMinWordGapOverSize * edge_max(g->font_size, 1.0f);
        const bool letter = g->unicode.size() == 1 && is_ascii_letter(static_cast<unsigned char>(g->unicode[0]));
        if (gap || math(*g) || !letter) end_word();
        if (!math(*g) && letter) word += g->unicode;
        previous = g;
    }
    end_word();
    return found;
}

// A display piece holds at most this many glyphs: a limit, a numerator, a
// script with the punctuation after it; a longer one stands against a bar
// of the display, the numerator or denominator of a fraction.
constexpr std::size_t kMaxPieceGlyphs = 12;
constexpr std::size_t kMaxFractionPartGlyphs = 32;
// An index or exponent of a math glyph is set at most kSmallGlyph of its
// size, at least this many of its sizes off its baseline, and this close
// after it (or after the script before it).
constexpr float kScriptShift = 0.08f;
constexpr float kScriptGap = 0.3f;
// How far from a display line's baseline its pieces stand, in its sizes: an
// upper limit or a tall numerator over it, a lower limit or a denominator
// under it.
constexpr float kPieceAbove = 1.4f;
constexpr float kPieceBelow = 1.3f;
// Where a fraction bar or a radical's overline of the display stands, in
// sizes over its baseline: about the math axis, or at the baseline for a
// denominator's radical. A table's rules lie under a row or a line above it.
constexpr float kBarLow = -0.1f;
constexpr float kBarHigh = 0.6f;
// A bar is at most this thick, in sizes.
constexpr float kBarThickness = 0.15f;
// A line of running text within this many sizes of a line's baseline, and
// this many sizes or less beside it, holds it in the sentence.
constexpr float kBesideText = 0.3f;
constexpr float kTextGap = 1.5f;
// A piece within this many sizes of a bar or a sign stands over or under it;
// a sign this many sizes tall or more is a big operator or bracket.
constexpr float kHoldReach = 0.5f;
constexpr float kPieceOnBaseline = 0.25f;
constexpr float kTallSign = 1.2f;
// A display fraction's numerator and denominator stand at least this many
// sizes off the baseline (TeX's display style sets them about 0.7 off it;
// an index or an exponent stands closer), and share at least this much of
// the narrower one's width.
constexpr float kStackedPartShift = 0.5f;
constexpr float kStackedPartOverlap = 0.5f;
// A fraction bar inside a line of words is at most this many sizes long: a
// display's fraction, not a rule under a heading or across a table.
constexpr float kWordedFractionBar = 8.0f;

// Letters (Latin or Greek) in glyphs outside the math fonts: the letters of
// running text.
std::size_t text_letters(const TextLine& line) {
    MathGlyphTest math;
    std::size_t n = 0;
    for (const Glyph* g : line.glyphs) {
        if (math(*g)) continue;
        for (Utf8Step step : Utf8Range(g->unicode)) {
            n += is_ascii_letter(step.scalar) || is_greek_letter(step.scalar);
        }
    }
    return n;
}

// The letters of running text a formula piece holds: text_letters but for
// the indices and exponents of its math glyphs, which a formula may set in
// a roman face (the "LS" of ρ_LS, the "s" of r_s) as it sets its digits.
std::size_t prose_letters(const TextLine& line) {
    std::vector<const Glyph*> glyphs = line.glyphs;
    sort_origin_x(glyphs);
    MathGlyphTest math;
    std::size_t n = 0;
    const Glyph* base = nullptr;  // the math glyph the scripts that follow belong to
    float reach = 0.0f;           // the right end of that glyph or of its last script
    for (const Glyph* g : glyphs) {
        if (math(*g)) {
            base = g;
            reach = glyph_box_right(*g);
            continue;
        }
        const bool script = base != nullptr && g->font_size <= kSmallGlyph * base->font_size &&
                            std::fabs(g->matrix[5] - base->matrix[5]) >= kScriptShift * base->font_size &&
                            glyph_box_left(*g) - reach <= kScriptGap * base->font_size;
        if (script) {
            reach = edge_max(reach, glyph_box_right(*g));
            continue;
        }
        base = nullptr;
        for (Utf8Step step : Utf8Range(g->unicode)) {
            n += is_ascii_letter(step.scalar) || is_greek_letter(step.scalar);
        }
    }
    return n;
}

// Whether the line may be a display's piece; one of more than
// kMaxPieceGlyphs glyphs must stand against a bar (is_long_piece).
bool is_display_piece(const TextLine& line) {
    if (line.glyphs.empty() || line.glyphs.size() > kMaxFractionPartGlyphs || line.toc_trimmed) return false;
    // "(3)": an equation's number, which its own rules place; a product of
    // brackets, "(r/r_s)(1 + r/r_s)", is a fraction's part.
    const std::string_view text = trim_white_space(line.text);
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')' &&
        text.find_first_of("()", 1) == text.size() - 1) {
        return false;
    }
    // A word of the sentence ("where", "and") is never a display's.
    if (holds_text_word(line)) return false;
    const std::size_t letters = prose_letters(line);
    return letters == 0 || (letters == 1 && holds_math_glyph(line));
}

bool is_long_piece(const TextLine& line) { return line.glyphs.size() > kMaxPieceGlyphs; }

bool is_display_line(const TextLine& line) {
    return !line.toc_trimmed && holds_math_glyph(line) && !holds_text_word(line);
}

// A line of running text: a word of the sentence, or letters of it that
// make no formula's name (an equation number's "A" does not count).
bool is_running_text(const TextLine& line) { return holds_text_word(line) || text_letters(line) >= thresholds::kMinRunningTextLetters; }

// The glyph boxes' lowest and highest edges.
std::pair<float, float> ink_band(const TextLine& line) {
    float low = line.y, high = line.y;
    for (const Glyph* g : line.glyphs) {
        low = edge_min(low, edge_min(g->bbox[1], g->bbox[3]));
        high = edge_max(high, edge_max(g->bbox[1], g->bbox[3]));
    }
    return {low, high};
}

// The distance between the stretches [a0, a1] and [b0, b1], 0 where they
// meet.
float apart(float a0, float a1, float b0, float b1) { return edge_max(0.0f, edge_max(b0 - a1, a0 - b1)); }

// Whether a piece p may go to line m: m is set larger, or as large and
// holds the display's axis where p does not (a fraction bar starts beside
// it a little over its baseline), or as large, both or neither on the axis,
// and starts left of it (on a tie, comes first). A display starts on its
// own baseline, unless with a fraction; numerators, limits and the
// punctuation after it stand right of that start, and a limit under a sum
// at its start is set smaller.
bool outranks(const TextLine& m, std::size_t mi, bool m_axis, const TextLine& p, std::size_t pi, bool p_axis) {
    if (m.size > (1.0f + kSameSize) * p.size) return true;
    if (!(std::fabs(m.size - p.size) <= kSameSize * p.size)) return false;
    if (m_axis != p_axis) return m_axis;
    return m.x0 < p.x0 || (m.x0 == p.x0 && mi < pi);
}

bool is_bar(const Region& region, float s) {
    if (!draws_as_path(region)) return false;
    const float width = std::fabs(region.bbox[2] - region.bbox[0]);
    const float height = std::fabs(region.bbox[3] - region.bbox[1]);
    return width >= 0.5f * s && height <= kBarThickness * s;
}

}  // namespace

void join_formula_line_tails(std::vector<TextLine>& lines, std::span<const Glyph* const> unmapped) {
    if (lines.size() < 2) return;
    std::unordered_map<std::uint32_t, std::vector<const Glyph*>> signs;
    for (const Glyph* g : unmapped) {
        if (std::isfinite(g->bbox[0]) && std::isfinite(g->bbox[2])) signs[g->page_index].push_back(g);
    }
    std::vector<bool> moved(lines.size(), false);
    bool any = false;
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        // Left to right, so a line takes the piece after it before that
        // piece could take the one after itself: a chain ends in its first
        // line.
        std::vector<std::size_t> order;
        for (std::size_t i : page.lines) {
            if (finite_line(lines[i])) order.push_back(i);
        }
        if (order.size() < 2) continue;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return total_order_key(lines[a].x0) < total_order_key(lines[b].x0);
        });
        const auto found = signs.find(page.page);
        for (std::size_t a : order) {
            if (moved[a]) continue;
            const float s = edge_max(lines[a].size, 1.0f);
            const float base = lines[a].y;
            for (bool grew = true; grew;) {
                grew = false;
                const float start = lines[a].x1;
                for (std::size_t b : order) {
                    const TextLine& piece = lines[b];
                    // The lines go by left edge: past the widest gap none
                    // is left to take.
                    if (piece.x0 - start > kWidestGap * s) break;
                    if (b == a || moved[b] || !(piece.x0 >= start - 0.5f) ||
                        !(std::fabs(piece.y - base) <= kPieceReach * s) || is_small_line(piece, s) ||
                        !holds_glyph_on(piece, base, s) || !holds_text_word(piece)) {
                        continue;
                    }
                    std::vector<std::pair<float, float>> boxes;
                    std::vector<std::size_t> parts;
                    // What shows the gap is a fraction's: a part set small
                    // with a math glyph over or under it. A sign alone, or an
                    // index after it (the "ℓ" of "ℓ1-norm", the "±" of "2.57
                    // ± .97"), cuts a line on its baseline, which the script
                    // and sign passes mend after the contents pass.
                    bool formula = false;
                    if (found != signs.end()) {
                        for (const Glyph* g : found->second) {
                            const float l = glyph_box_left(*g);
                            const float r = glyph_box_right(*g);
                            if (r > start && l < piece.x0 && near_baseline(*g, base, s)) boxes.emplace_back(l, r);
                        }
                    }
                    for (std::size_t c : order) {
                        const TextLine& part = lines[c];
                        if (!(part.x0 < piece.x0)) break;
                        if (c == a || c == b || moved[c] || !(part.x1 > start) ||
                            !(std::fabs(part.y - base) <= kPieceReach * s) ||
                            !(is_small_line(part, s) || (part.x0 >= start - 0.5f && part.x1 <= piece.x0 + 0.5f))) {
                            continue;
                        }
                        boxes.emplace_back(part.x0, part.x1);
                        parts.push_back(c);
                        formula = formula || (is_small_line(part, s) && holds_math_glyph(part));
                    }
                    if (!formula || boxes.empty() || !covers(std::move(boxes), start, piece.x0, kOpenStretch * s)) {
                        continue;
                    }
                    parts.push_back(b);
                    for (std::size_t c : parts) {
                        take_glyphs(lines[a], lines[c]);
                        moved[c] = true;
                    }
                    lines[a].y = base;
                    any = true;
                    grew = true;
                    break;
                }
            }
        }
    }
    if (!any) return;
    std::size_t k = 0;
    std::erase_if(lines, [&](const TextLine&) { return moved[k++]; });
}

void join_display_pieces(std::vector<TextLine>& lines, std::span<const Glyph* const> unmapped,
                         std::span<const Region> regions) {
    const std::size_t n = lines.size();
    if (n < 2) return;
    std::vector<bool> piece(n), display(n), prose(n);
    bool any_piece = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!finite_line(lines[i])) continue;
        piece[i] = is_display_piece(lines[i]);
        display[i] = is_display_line(lines[i]);
        prose[i] = !piece[i] && !display[i];
        any_piece = any_piece || piece[i];
    }
    if (!any_piece) return;
    // A formula set in a line of running text, cut off it where its glyphs
    // left the baseline, is no display: neither its pieces nor it join one.
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        for (std::size_t i : page.lines) {
            if (!piece[i] && !display[i]) continue;
            const float s = edge_max(lines[i].size, 1.0f);
            for (std::size_t c : page.lines) {
                if (c == i || !is_running_text(lines[c]) || !finite_line(lines[c])) continue;
                if (std::fabs(lines[c].y - lines[i].y) <= kBesideText * s &&
                    apart(lines[i].x0, lines[i].x1, lines[c].x0, lines[c].x1) <= kTextGap * s) {
                    piece[i] = display[i] = false;
                    break;
                }
            }
        }
    }
    std::unordered_map<std::uint32_t, std::vector<const Glyph*>> signs;
    for (const Glyph* g : unmapped) {
        if (std::isfinite(g->bbox[0]) && std::isfinite(g->bbox[2])) signs[g->page_index].push_back(g);
    }
    std::unordered_map<std::uint32_t, std::vector<const Region*>> bars;
    for (const Region& r : regions) {
        if (draws_as_path(r)) bars[r.page_index].push_back(&r);
    }
    std::vector<std::optional<std::size_t>> targets(n);
    bool any = false;
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        const auto page_signs = signs.find(page.page);
        const auto page_bars = bars.find(page.page);
        // Whether the stretch from a to b beside display line m is filled by
        // the display's own parts.
        const auto bridged = [&](std::size_t m, float a, float b) {
            const TextLine& line = lines[m];
            const float s = edge_max(line.size, 1.0f);
            std::vector<std::pair<float, float>> boxes;
            const auto add = [&](float l, float r) {
                if (r > a && l < b) boxes.emplace_back(l, r);
            };
            for (std::size_t c : page.lines) {
                const float dy = lines[c].y - line.y;
                if (!prose[c] && finite_line(lines[c]) && dy <= kPieceAbove * s && -dy <= kPieceBelow * s) {
                    add(lines[c].x0, lines[c].x1);
                }
            }
            if (page_signs != signs.end()) {
                for (const Glyph* g : page_signs->second) {
                    if (near_baseline(*g, line.y, s)) add(glyph_box_left(*g), glyph_box_right(*g));
                }
            }
            if (page_bars != bars.end()) {
                for (const Region* r : page_bars->second) {
                    const float y = 0.5f * (r->bbox[1] + r->bbox[3]);
                    if (is_bar(*r, s) && y >= line.y + kBarLow * s && y <= line.y + kBarHigh * s) {
                        add(edge_min(r->bbox[0], r->bbox[2]), edge_max(r->bbox[0], r->bbox[2]));
                    }
                }
            }
            return b - a <= kOpenStretch * s || covers(std::move(boxes), a, b, kOpenStretch * s);
        };
        // Running text between a piece and a display line: the piece stands
        // in another part of the page.
        const auto parted = [&](std::size_t p, std::size_t m) {
            const float low = edge_min(lines[p].y, lines[m].y);
            const float high = edge_max(lines[p].y, lines[m].y);
            for (std::size_t c : page.lines) {
                if (prose[c] && lines[c].y > low && lines[c].y < high && lines[c].x0 <= edge_max(lines[p].x1, lines[m].x1) &&
                    lines[c].x1 >= edge_min(lines[p].x0, lines[m].x0)) {
                    return true;
                }
            }
            return false;
        };
        // A bar of display line m's fraction over or under piece p, across
        // it.
        const auto at_bar = [&](std::size_t p, std::size_t m) {
            if (page_bars == bars.end()) return false;
            const TextLine& line = lines[m];
            const float s = edge_max(line.size, 1.0f);
            const auto [low, high] = ink_band(lines[p]);
            for (const Region* r : page_bars->second) {
                const float y = 0.5f * (r->bbox[1] + r->bbox[3]);
                const float l = edge_min(r->bbox[0], r->bbox[2]), rr = edge_max(r->bbox[0], r->bbox[2]);
                if (is_bar(*r, s) && y >= line.y + kBarLow * s && y <= line.y + kBarHigh * s &&
                    apart(lines[p].x0, lines[p].x1, l, rr) == 0.0f && apart(low, high, y, y) <= kHoldReach * s) {
                    return true;
                }
            }
            return false;
        };
        // A piece off the display line's baseline stands over or under a
        // part of it: a fraction bar, an integral or sum sign, a big
        // bracket, drawn unmapped or in a line of the band.
        const auto held = [&](std::size_t p, std::size_t m) {
            const TextLine& line = lines[m];
            const float s = edge_max(line.size, 1.0f);
            if (std::fabs(lines[p].y - line.y) <= kPieceOnBaseline * s) return true;
            if (at_bar(p, m)) return true;
            const auto [low, high] = ink_band(lines[p]);
            const float x0 = lines[p].x0, x1 = lines[p].x1;
            const auto near = [&](float l, float r, float b, float t) {
                return apart(x0, x1, l, r) <= kHoldReach * s && apart(low, high, b, t) <= kHoldReach * s;
            };
            if (page_signs != signs.end()) {
                for (const Glyph* g : page_signs->second) {
                    if (near_baseline(*g, line.y, s) &&
                        near(glyph_box_left(*g), glyph_box_right(*g), g->bbox[1], g->bbox[3])) {
                        return true;
                    }
                }
            }
            for (std::size_t c : page.lines) {
                if (c == p || prose[c]) continue;
                for (const Glyph* g : lines[c].glyphs) {
                    const float b = edge_min(g->bbox[1], g->bbox[3]), t = edge_max(g->bbox[1], g->bbox[3]);
                    if (t - b >= kTallSign * s && near_baseline(*g, line.y, s) &&
                        near(glyph_box_left(*g), glyph_box_right(*g), b, t)) {
                        return true;
                    }
                }
            }
            return false;
        };
        // A bar of the display over the line's baseline, starting beside
        // it or over it.
        const auto on_axis = [&](std::size_t i) {
            if (page_bars == bars.end()) return false;
            const TextLine& line = lines[i];
            const float s = edge_max(line.size, 1.0f);
            for (const Region* r : page_bars->second) {
                const float y = 0.5f * (r->bbox[1] + r->bbox[3]);
                const float l = edge_min(r->bbox[0], r->bbox[2]);
                if (is_bar(*r, s) && y >= line.y + kBarLow * s && y <= line.y + kBarHigh * s &&
                    l >= line.x0 - kOpenStretch * s && l <= line.x1 + kOpenStretch * s) {
                    return true;
                }
            }
            return false;
        };
        std::unordered_map<std::size_t, bool> axis;
        const auto axis_of = [&](std::size_t i) {
            auto [it, fresh] = axis.try_emplace(i, false);
            if (fresh) it->second = on_axis(i);
            return it->second;
        };
        for (std::size_t p : page.lines) {
            if (!piece[p]) continue;
            const TextLine& part = lines[p];
            std::optional<std::size_t> best;
            float best_d = 0.0f;
            for (std::size_t m : page.lines) {
                if (m == p || !display[m] || !outranks(lines[m], m, axis_of(m), part, p, axis_of(p))) continue;
                const TextLine& line = lines[m];
                const float s = edge_max(line.size, 1.0f);
                const float dy = part.y - line.y;
                if (!(dy <= kPieceAbove * s && -dy <= kPieceBelow * s) || !(part.size <= (1.0f + kSameSize) * s)) {
                    continue;
                }
                const float d = std::fabs(dy);
                if (best && !(d < best_d)) continue;
                const bool beside = part.x0 <= line.x1 && part.x1 >= line.x0;
                const bool joined = beside || (part.x0 > line.x1 ? bridged(m, line.x1, part.x0)
                                                                 : bridged(m, part.x1, line.x0));
                if (!joined || parted(p, m) || !held(p, m) || (is_long_piece(part) && !at_bar(p, m))) continue;
                best = m;
                best_d = d;
            }
            targets[p] = best;
            any = any || best.has_value();
        }
    }
    if (!any) return;
    // A piece taken by a piece goes on to the line that stays; a chain that
    // ends in none is left alone.
    std::vector<bool> moved(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<std::size_t> root = chain_root(targets, i);
        if (!root) continue;
        const std::size_t t = *root;
        const float y = lines[t].y;
        take_glyphs(lines[t], lines[i]);
        lines[t].y = y;
        moved[i] = true;
    }
    std::size_t k = 0;
    std::erase_if(lines, [&](const TextLine&) { return moved[k++]; });
}

namespace {

// The piece stands over (under) a glyph of the worded line that stands as
// far under (over) its baseline: a numerator over its denominator.
bool stacked_on_line(const TextLine& part, const TextLine& line, float s) {
    const float dy = part.y - line.y;
    for (const Glyph* g : line.glyphs) {
        const float other = g->matrix[5] - line.y;
        if (is_blank(*g) || !(other * dy < 0.0f) || !(std::fabs(other) >= kStackedPartShift * s)) continue;
        const float l = glyph_box_left(*g), r = glyph_box_right(*g);
        const float shared = edge_min(r, part.x1) - edge_max(l, part.x0);
        if (shared >= kStackedPartOverlap * edge_min(r - l, part.x1 - part.x0)) return true;
    }
    return false;
}

// A bar inside the worded line, at its axis, over or under the piece.
bool at_inner_bar(const TextLine& part, const TextLine& line, float s, std::span<const Region* const> bars) {
    const auto [low, high] = ink_band(part);
    for (const Region* r : bars) {
        const float y = 0.5f * (r->bbox[1] + r->bbox[3]);
        const float l = edge_min(r->bbox[0], r->bbox[2]), rr = edge_max(r->bbox[0], r->bbox[2]);
        if (is_bar(*r, s) && y >= line.y + kBarLow * s && y <= line.y + kBarHigh * s &&
            apart(part.x0, part.x1, l, rr) == 0.0f && apart(low, high, y, y) <= kHoldReach * s && l > line.x0 &&
            rr < line.x1 && rr - l <= kWordedFractionBar * s) {
            return true;
        }
    }
    return false;
}

}  // namespace

void keep_worded_display_fractions(std::vector<TextLine>& lines, std::span<const Region> regions,
                                   std::vector<SkippedGlyph>& skipped) {
    const std::size_t n = lines.size();
    if (n < 2) return;
    std::unordered_map<std::uint32_t, std::vector<const Region*>> bars;
    for (const Region& r : regions) {
        if (draws_as_path(r)) bars[r.page_index].push_back(&r);
    }
    std::vector<bool> kept(n, false);
    bool any = false;
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        const auto page_bars = bars.find(page.page);
        const std::span<const Region* const> on_page =
            page_bars == bars.end() ? std::span<const Region* const>{} : std::span<const Region* const>(page_bars->second);
        for (std::size_t p : page.lines) {
            const TextLine& part = lines[p];
            if (!finite_line(part) || !is_display_piece(part) || is_long_piece(part)) continue;
            for (std::size_t m : page.lines) {
                const TextLine& line = lines[m];
                if (m == p || !finite_line(line) || !holds_text_word(line) || !holds_math_glyph(line)) continue;
                const float s = edge_max(line.size, 1.0f);
                const float dy = std::fabs(part.y - line.y);
                if (!(dy >= kStackedPartShift * s && dy <= kPieceAbove * s) || !(part.size <= (1.0f + kSameSize) * s)) continue;
                if (!(part.x0 > line.x0 && part.x1 < line.x1)) continue;
                if (!stacked_on_line(part, line, s) && !at_inner_bar(part, line, s, on_page)) continue;
                kept[p] = kept[m] = true;
                any = true;
            }
        }
    }
    if (!any) return;
    for (std::size_t i = 0; i < n; ++i) {
        if (!kept[i]) continue;
        for (const Glyph* g : lines[i].glyphs) skipped.push_back({g->id, std::string(keep_word(KeepReason::Formula))});
    }
    std::size_t k = 0;
    std::erase_if(lines, [&](const TextLine&) { return kept[k++]; });
}

}  // namespace zvk
