#include "geometry/spanning_signs.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "geometry/glyph_classes.h"
#include "geometry/textless_signs.h"
#include "segment/hanging_glyphs.h"

namespace zvk::geometry {

namespace {

// TeX's \Big radical and brackets stand 1.8 sizes tall and \bigg ones 2.4:
// enough for a numerator over a denominator. Display operators and the
// stacked pieces of a taller bracket reach further and are built up with
// limits and lines that a slot on one line cannot hold.
constexpr float kTwoLevelHeight = 2.5f;
// The fraction's pieces are script-size glyphs.
constexpr float kPieceSize = 0.85f;
// How far into the sign's box a piece may start (a radicand is set against
// the radical's edge) and how far out (a narrow denominator is centred under
// a wide numerator).
constexpr float kInside = 0.1f;
constexpr float kReach = 1.5f;
// A piece stands over or under the line by at least a wobble.
constexpr float kLevel = 0.08f;

float box_left(const Glyph& g) { return std::fmin(g.matrix[4], std::fmin(g.bbox[0], g.bbox[2])); }
float box_right(const Glyph& g) { return std::fmax(g.matrix[4], std::fmax(g.bbox[0], g.bbox[2])); }

bool finite_glyph(const Glyph& g) {
    return std::isfinite(g.matrix[4]) && std::isfinite(g.matrix[5]) && std::isfinite(g.bbox[0]) &&
           std::isfinite(g.bbox[1]) && std::isfinite(g.bbox[2]) && std::isfinite(g.bbox[3]);
}

}  // namespace

bool is_two_level_sign(const Glyph& sign) {
    if (!is_redrawable_sign(sign) || !is_math_extension_font_name(sign.font_name) || is_carried_sign(sign)) {
        return false;
    }
    const float height = std::fabs(sign.bbox[3] - sign.bbox[1]);
    return height <= kTwoLevelHeight * sign.font_size;
}

std::vector<const Glyph*> spanned_fraction(const Glyph& sign, std::span<const Glyph* const> glyphs) {
    if (!is_two_level_sign(sign)) return {};
    const float size = sign.font_size;
    const float bottom = std::fmin(sign.bbox[1], sign.bbox[3]);
    const float top = std::fmax(sign.bbox[1], sign.bbox[3]);
    const float line = seated_baseline(sign);
    const float left = box_left(sign);
    const float right = box_right(sign);
    // Side 0 after the sign, side 1 before it.
    std::vector<const Glyph*> pieces[2];
    bool over[2] = {false, false};
    bool under[2] = {false, false};
    for (const Glyph* g : glyphs) {
        if (g == &sign || g->id == sign.id || g->page_index != sign.page_index || !finite_glyph(*g)) continue;
        if (is_unmapped_glyph(*g) || trim_white_space(g->unicode).empty()) continue;
        if (!(g->font_size <= kPieceSize * size)) continue;
        const float y = g->matrix[5];
        if (!(bottom < y && y < top)) continue;
        int side = -1;
        if (box_left(*g) >= right - kInside * size && box_left(*g) <= right + kReach * size) {
            side = 0;
        } else if (box_right(*g) <= left + kInside * size && box_right(*g) >= left - kReach * size) {
            side = 1;
        }
        if (side < 0) continue;
        pieces[side].push_back(g);
        if (y - line >= kLevel * size) over[side] = true;
        if (line - y >= kLevel * size) under[side] = true;
    }
    for (int side = 0; side < 2; ++side) {
        if (over[side] && under[side]) return pieces[side];
    }
    return {};
}

}  // namespace zvk::geometry
