/*
 * Finds the number, unit or variable that a raised sign-and-digits group belongs to. The scripts
 * are put in x order and checked as one sign followed by digit glyphs, each with its baseline
 * above the line's. The line glyph right before the sign is then taken as the end of the term. The
 * term is widened leftward over touching glyphs of the same font that hold only letters and
 * digits.
 */
#include "geometry/signed_exponents.h"

#include <algorithm>
#include <string_view>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/glyph_classes.h"
#include "geometry/measures.h"
#include "segment/glyph_order.h"

namespace zvk::geometry {

namespace {

float left_of(const Glyph& g) { return edge_min(g.matrix[4], g.bbox[0]); }
float right_of(const Glyph& g) { return edge_max(g.matrix[4], g.bbox[2]); }

// A letter of a unit or a variable, or a digit of a number: ASCII, Greek
// (Ω, μ) or the micro sign.
bool is_term_character(char32_t c) { return is_ascii_alnum(c) || is_greek_letter(c) || c == 0xB5; }

// Empty text gives false, so a blank glyph never joins a term.
bool only_term_characters(std::string_view t) {
    if (t.empty()) return false;
    for (const Utf8Step step : Utf8Range(t)) {
        if (!is_term_character(step.scalar)) return false;
    }
    return true;
}

}  // namespace

bool is_exponent_sign(char32_t c) { return c == U'-' || c == U'+' || c == 0x2212; }

std::vector<const Glyph*> signed_exponent_term(std::span<const Glyph* const> scripts,
                                               std::span<const Glyph* const> line, float baseline, float size) {
    // A sign alone or a digit alone is no signed exponent: at least two glyphs are needed.
    if (scripts.size() < 2) return {};
    std::vector<const Glyph*> ordered(scripts.begin(), scripts.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const Glyph* a, const Glyph* b) {
        return total_order_key(a->matrix[4]) < total_order_key(b->matrix[4]);
    });
    const std::optional<char32_t> sign = single_scalar(trim_white_space(ordered.front()->unicode));
    if (!sign || !is_exponent_sign(*sign)) return {};
    for (std::size_t k = 1; k < ordered.size(); ++k) {
        if (!is_all_ascii_digits(trim_white_space(ordered[k]->unicode))) return {};
    }
    for (const Glyph* g : ordered) {
        // The negated test also turns away a NaN baseline or glyph position.
        if (!(g->matrix[5] > baseline)) return {};
    }
    // The line glyph nearest before the sign, blank or not: a word space
    // between them parts a note or a number of its own from the term.
    const Glyph& first = *ordered.front();
    std::size_t end = 0;
    while (end < line.size() && total_order_key(line[end]->matrix[4]) < total_order_key(first.matrix[4])) ++end;
    // When no line glyph stands before the sign, there is nothing for the exponent to belong to.
    if (end == 0) return {};
    const Glyph& base = *line[end - 1];
    const std::string_view base_text = trim_white_space(base.unicode);
    if (base_text.empty() || !is_term_character(last_scalar(base_text))) return {};
    const float gap = left_of(first) - right_of(base);
    if (!(-measures_thresholds::kMaxOverlap * size <= gap && gap <= measures_thresholds::kMaxTouchingGap * size)) {
        return {};
    }
    // Walks left from the base glyph. This gap test has no overlap bound, so overlapping glyphs of
    // the term still join. For mm−1 with both m set in one font and touching, start reaches the
    // first m and {m, m} comes back.
    std::size_t start = end - 1;
    while (start > 0) {
        const Glyph& before = *line[start - 1];
        if (before.font_name != base.font_name || !only_term_characters(trim_white_space(before.unicode))) break;
        if (!(left_of(*line[start]) - right_of(before) <= measures_thresholds::kMaxTouchingGap * size)) break;
        --start;
    }
    return {line.begin() + static_cast<std::ptrdiff_t>(start), line.begin() + static_cast<std::ptrdiff_t>(end)};
}

}  // namespace zvk::geometry
