#include "rewrite/placement/subscript_digits.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/math_blocks.h"
#include "rewrite/placement/text_filters.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {
namespace {

using DigitSet = std::array<bool, 10>;

// The single character of a text, when it has exactly one.
std::optional<char32_t> single_char(std::string_view text) {
    std::optional<char32_t> found;
    for (const Utf8Step step : Utf8Range(text)) {
        if (found) return std::nullopt;
        found = step.scalar;
    }
    return found;
}

// Digits drawn small and a little below the nearest line of the segment.
// Which digits, not where: the translation moves them anyway.
DigitSet learn_subscript_digits(std::span<const Glyph* const> glyphs) {
    DigitSet learnt{};
    const float q = edge_max(geometry::typical_glyph_size(glyphs), 1.0f);
    const std::vector<float> baselines = geometry::cluster_baselines(glyphs, q);
    for (const Glyph* g : glyphs) {
        const std::optional<char32_t> c = single_char(trim_white_space(g->unicode));
        if (!c || !is_ascii_digit(*c) || !(g->font_size <= 0.84f * q)) continue;
        const float y = g->matrix[5];
        std::optional<float> nearest;
        float nearest_distance = 0.0f;
        for (const float b : baselines) {
            const float distance = std::fabs(b - y);
            if (!(distance <= 0.85f * q)) continue;
            if (!nearest || distance < nearest_distance) {
                nearest = b;
                nearest_distance = distance;
            }
        }
        if (!nearest) continue;
        const float d = *nearest - y;  // positive below the line
        if (0.08f * q < d && d < 0.55f * q) learnt[*c - U'0'] = true;
    }
    return learnt;
}

// Where the following text closes up on a re-set digit, punctuation keeps a
// little air: the small digit otherwise seems to touch it.
bool is_close_up_punctuation(char32_t c) {
    if ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E)) {
        return true;
    }
    switch (c) {
        case 0xFF01: case 0xFF0C: case 0xFF1A: case 0xFF1B: case 0xFF1F: case 0x3001: case 0x3002:
            return true;
        default:
            return false;
    }
}

// A learnt digit right after a lone letter. Two digits that stand before an
// ideographic space are a formula slot's number, never a subscript.
bool is_candidate(std::span<const char32_t> chars, std::size_t i, const DigitSet& learnt) {
    const char32_t c = chars[i];
    if (!is_ascii_digit(c) || !learnt[c - U'0']) return false;
    if (!is_ascii_letter(chars[i - 1])) return false;
    if (i >= 2 && is_ascii_letter(chars[i - 2])) return false;
    const bool slot_number = i + 2 < chars.size() && is_ascii_digit(chars[i + 1]) && chars[i + 2] == 0x3000;
    return !slot_number;
}

float gap_at(const TextRun& run, std::size_t k) { return k < run.gap_adjustments.size() ? run.gap_adjustments[k] : 0.0f; }

void restore_in_run(TextRun& run, const DigitSet& learnt, const SubsetFont& font, std::vector<TextRun>& added) {
    std::vector<char32_t> chars;
    std::vector<std::string> pieces;
    for (const Utf8Step step : Utf8Range(run.text)) {
        chars.push_back(step.scalar);
        pieces.emplace_back(run.text.substr(step.offset, step.length));
    }
    const std::size_t n = chars.size();
    if (n < 2 || run.advances.size() != n) return;
    std::vector<bool> candidate(n, false);
    bool any = false;
    for (std::size_t i = 1; i < n; ++i) {
        candidate[i] = is_candidate(chars, i, learnt);
        any = any || candidate[i];
    }
    if (!any) return;

    const float small_size = edge_max(0.62f * run.font_size, 0.5f);
    const bool ids_per_char = run.output_glyph_ids.size() == n;
    const bool flags_per_char = run.marker_flags.size() == n;
    std::vector<float> small_advance(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        if (!candidate[i]) continue;
        // The pen position the digit had at full size, on the run as it was.
        TextRun digit = slice_text_run(run, pieces, i, i + 1, text_run_char_x(run, n, i));
        digit.font_size = small_size;
        digit.advances = collect_char_advances(digit.text, font, small_size);
        small_advance[i] = digit.advances.front();
        if (!ids_per_char) digit.output_glyph_ids = collect_text_glyph_ids(digit.text, font);
        digit.baseline = run.baseline - 0.24f * run.font_size;
        digit.marker_flags = {0};
        added.push_back(std::move(digit));
    }

    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < n; ++i) {
        if (!candidate[i]) kept.push_back(i);
    }
    // Each gap between kept neighbours takes the old gaps it spans and the
    // small digit's advance, so the text after a digit moves left by what the
    // digit lost in width.
    std::vector<float> gaps;
    for (std::size_t j = 0; j + 1 < kept.size(); ++j) {
        float gap = 0.0f;
        for (std::size_t k = kept[j]; k < kept[j + 1]; ++k) gap += gap_at(run, k);
        bool spans_digit = false;
        for (std::size_t k = kept[j]; k < kept[j + 1]; ++k) {
            if (!candidate[k]) continue;
            gap += small_advance[k];
            spans_digit = true;
        }
        if (spans_digit && is_close_up_punctuation(chars[kept[j + 1]])) gap += 0.22f * run.font_size;
        gaps.push_back(gap);
    }
    std::string text = chars_at_positions(pieces, kept);
    std::vector<float> advances;
    std::vector<std::uint16_t> ids;
    std::vector<std::uint8_t> flags;
    for (const std::size_t k : kept) {
        advances.push_back(run.advances[k]);
        if (ids_per_char) ids.push_back(run.output_glyph_ids[k]);
        flags.push_back(flags_per_char ? run.marker_flags[k] : std::uint8_t{0});
    }
    if (!ids_per_char) ids = collect_text_glyph_ids(text, font);
    run.text = std::move(text);
    run.advances = std::move(advances);
    run.output_glyph_ids = std::move(ids);
    run.marker_flags = std::move(flags);
    run.gap_adjustments = std::move(gaps);
}

}  // namespace

void restore_subscript_digits(std::vector<TextRun>& runs, std::span<const Glyph* const> glyphs,
                              const SubsetFont& font) {
    const DigitSet learnt = learn_subscript_digits(glyphs);
    bool any = false;
    for (const bool b : learnt) any = any || b;
    if (!any) return;
    std::vector<TextRun> added;
    for (TextRun& run : runs) restore_in_run(run, learnt, font, added);
    for (TextRun& digit : added) runs.push_back(std::move(digit));
}

}  // namespace zvk::rewrite
