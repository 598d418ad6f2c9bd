#include "rewrite/placement/subscript_digits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

// Two digits the source stacked on one letter, a subscript under a
// superscript (χ²₄), in the order the segment's text writes them.
struct StackedPair {
    char32_t first = 0;
    char32_t second = 0;
    bool first_lowered = false;
};

struct Learnt {
    DigitSet lowered{};
    std::vector<StackedPair> stacked;
};

// The single character of a text, when it has exactly one.
std::optional<char32_t> single_char(std::string_view text) {
    std::optional<char32_t> found;
    for (const Utf8Step step : Utf8Range(text)) {
        if (found) return std::nullopt;
        found = step.scalar;
    }
    return found;
}

// A small digit glyph and how far its origin lies below its nearest line
// (negative above it).
struct SmallDigit {
    const Glyph* glyph = nullptr;
    char32_t digit = 0;
    float line = 0.0f;
    float below = 0.0f;
};

// Digits drawn small and a little below the nearest line of the segment, and
// pairs of small digits stacked one over the other on a line, the lower one
// such a subscript. Which digits, not where: the translation moves them
// anyway.
Learnt learn_subscript_digits(std::span<const Glyph* const> glyphs) {
    Learnt learnt;
    const float q = edge_max(geometry::typical_glyph_size(glyphs), 1.0f);
    const std::vector<float> baselines = geometry::cluster_baselines(glyphs, q);
    std::vector<SmallDigit> small;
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
        small.push_back({g, *c, *nearest, d});
        if (0.08f * q < d && d < 0.55f * q) learnt.lowered[*c - U'0'] = true;
    }
    for (const SmallDigit& low : small) {
        if (!(0.08f * q < low.below && low.below < 0.55f * q)) continue;
        for (const SmallDigit& high : small) {
            if (high.line != low.line || high.glyph->page_index != low.glyph->page_index) continue;
            if (!(-0.7f * q < high.below && high.below < -0.08f * q)) continue;
            const float dx = high.glyph->matrix[4] - low.glyph->matrix[4];
            if (!(std::fabs(dx) <= 0.3f * q)) continue;
            // The text writes them in position order, the lower first on a tie.
            if (dx >= 0.0f) {
                learnt.stacked.push_back({low.digit, high.digit, true});
            } else {
                learnt.stacked.push_back({high.digit, low.digit, false});
            }
        }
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

// A letter a script hangs on: Latin or Greek, plain or mathematical (the
// translation keeps a formula's χ or 𝜒 as it is).
bool is_script_base_letter(char32_t c) {
    return is_ascii_letter(c) || (c >= 0x391 && c <= 0x3C9 && c != 0x3A2) || c == 0x3D1 || c == 0x3D5 ||
           c == 0x3D6 || (c >= 0x1D400 && c <= 0x1D7CB);
}

bool after_lone_letter(std::span<const char32_t> chars, std::size_t i) {
    return is_script_base_letter(chars[i - 1]) && !(i >= 2 && is_script_base_letter(chars[i - 2]));
}

// A learnt digit right after a lone letter. Two digits that stand before an
// ideographic space are a formula slot's number, never a subscript.
bool is_candidate(std::span<const char32_t> chars, std::size_t i, const DigitSet& learnt) {
    const char32_t c = chars[i];
    if (!is_ascii_digit(c) || !learnt[c - U'0']) return false;
    if (!after_lone_letter(chars, i)) return false;
    const bool slot_number = i + 2 < chars.size() && is_ascii_digit(chars[i + 1]) && chars[i + 2] == 0x3000;
    return !slot_number;
}

// Exactly two digits after a lone letter that the source stacked: the pair
// found, or none.
const StackedPair* stacked_pair_at(std::span<const char32_t> chars, std::size_t i, const Learnt& learnt) {
    if (i + 1 >= chars.size() || !after_lone_letter(chars, i)) return nullptr;
    if (i + 2 < chars.size() && (is_ascii_digit(chars[i + 2]) || chars[i + 2] == 0x3000)) return nullptr;
    for (const StackedPair& pair : learnt.stacked) {
        if (pair.first == chars[i] && pair.second == chars[i + 1]) return &pair;
    }
    return nullptr;
}

float gap_at(const TextRun& run, std::size_t k) { return k < run.gap_adjustments.size() ? run.gap_adjustments[k] : 0.0f; }

// How a re-set digit is drawn: lowered under the line, or raised over it
// as the upper digit of a stacked pair.
enum class Script : std::uint8_t { none, lowered, raised };

void restore_in_run(TextRun& run, const Learnt& learnt, const SubsetFont& font, std::vector<TextRun>& added) {
    std::vector<char32_t> chars;
    std::vector<std::string> pieces;
    for (const Utf8Step step : Utf8Range(run.text)) {
        chars.push_back(step.scalar);
        pieces.emplace_back(run.text.substr(step.offset, step.length));
    }
    const std::size_t n = chars.size();
    if (n < 2 || run.advances.size() != n) return;
    std::vector<Script> script(n, Script::none);
    std::vector<bool> candidate(n, false);
    // Where each re-set digit goes: its own pen position, or for the second
    // digit of a stacked pair the first one's, over or under it.
    std::vector<std::size_t> pen(n, 0);
    bool any = false;
    for (std::size_t i = 1; i < n; ++i) {
        if (const StackedPair* pair = stacked_pair_at(chars, i, learnt)) {
            script[i] = pair->first_lowered ? Script::lowered : Script::raised;
            script[i + 1] = pair->first_lowered ? Script::raised : Script::lowered;
            pen[i] = i;
            pen[i + 1] = i;
            candidate[i] = candidate[i + 1] = any = true;
            ++i;
            continue;
        }
        if (is_candidate(chars, i, learnt.lowered)) {
            script[i] = Script::lowered;
            pen[i] = i;
            candidate[i] = any = true;
        }
    }
    if (!any) return;

    const float small_size = edge_max(0.62f * run.font_size, 0.5f);
    const bool ids_per_char = run.output_glyph_ids.size() == n;
    const bool flags_per_char = run.marker_flags.size() == n;
    std::vector<float> small_advance(n, 0.0f);
    // Each appended digit's letter (the character before its pen position)
    // and the letter's advance and gap: the digit stands right after it.
    struct Placed {
        std::size_t letter = 0;
        float after_letter = 0.0f;
    };
    std::vector<Placed> placed;
    for (std::size_t i = 0; i < n; ++i) {
        if (!candidate[i]) continue;
        const std::size_t letter = pen[i] - 1;
        placed.push_back({letter, run.advances[letter] + gap_at(run, letter)});
        TextRun digit = slice_text_run(run, pieces, i, i + 1, text_run_char_x(run, n, pen[i]));
        digit.font_size = small_size;
        digit.advances = collect_char_advances(digit.text, font, small_size);
        // Stacked digits take the room of the wider one, once.
        if (pen[i] == i) {
            small_advance[i] = digit.advances.front();
        } else {
            small_advance[pen[i]] = edge_max(small_advance[pen[i]], digit.advances.front());
        }
        if (!ids_per_char) digit.output_glyph_ids = collect_text_glyph_ids(digit.text, font);
        // Raised about as far as a superscript over a subscript sits in
        // print, clear of the lowered digit under it.
        digit.baseline = script[i] == Script::raised ? run.baseline + 0.36f * run.font_size
                                                     : run.baseline - 0.24f * run.font_size;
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
    // The digits go where their letters now stand: an earlier digit's
    // close-up has moved everything after it to the left.
    const std::size_t first_added = added.size() - placed.size();
    for (std::size_t d = 0; d < placed.size(); ++d) {
        const auto at = std::ranges::find(kept, placed[d].letter);
        const auto k = static_cast<std::size_t>(at - kept.begin());
        added[first_added + d].x = text_run_char_x(run, kept.size(), k) + placed[d].after_letter;
    }
}

}  // namespace

void restore_subscript_digits(std::vector<TextRun>& runs, std::span<const Glyph* const> glyphs,
                              const SubsetFont& font) {
    const Learnt learnt = learn_subscript_digits(glyphs);
    bool any = false;
    for (const bool b : learnt.lowered) any = any || b;
    if (!any) return;
    std::vector<TextRun> added;
    for (TextRun& run : runs) restore_in_run(run, learnt, font, added);
    for (TextRun& digit : added) runs.push_back(std::move(digit));
}

}  // namespace zvk::rewrite
