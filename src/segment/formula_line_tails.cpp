#include "segment/formula_line_tails.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/ascii.h"
#include "segment/attach_passes.h"
#include "segment/glyph_order.h"
#include "segment/math_glyphs.h"
#include "segment/noise_text.h"
#include "segment/page_buckets.h"

namespace zvk {

namespace {

constexpr float kSameSize = 0.15f;
constexpr float kOnBaseline = 0.05f;
constexpr float kPieceReach = 0.9f;
constexpr float kOpenStretch = 0.8f;
constexpr float kSmallGlyph = 0.85f;
// Past this many sizes a gap is no formula's width, whatever fills it.
constexpr float kWidestGap = 6.0f;

bool finite_line(const TextLine& line) {
    return std::isfinite(line.y) && std::isfinite(line.x0) && std::isfinite(line.x1) && std::isfinite(line.size);
}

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
        const bool lower = word.size() >= 4 && std::all_of(word.begin(), word.end(), [](char c) {
            return c >= 'a' && c <= 'z';
        });
        found = found || lower || (word.size() >= 2 && is_english_function_word(word));
        word.clear();
    };
    const Glyph* previous = nullptr;
    for (const Glyph* g : glyphs) {
        const bool gap = previous != nullptr && g->bbox[0] - previous->bbox[2] > 0.2f * edge_max(g->font_size, 1.0f);
        const bool letter = g->unicode.size() == 1 && is_ascii_letter(static_cast<unsigned char>(g->unicode[0]));
        if (gap || math(*g) || !letter) end_word();
        if (!math(*g) && letter) word += g->unicode;
        previous = g;
    }
    end_word();
    return found;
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

}  // namespace zvk
