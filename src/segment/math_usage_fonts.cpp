#include "segment/math_usage_fonts.h"

#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"

namespace zvk {

namespace {

namespace thresholds {
// A math italic of a paper sets dozens of variables; a font with fewer lone
// letters than this (an initial, a label or two) is not judged.
constexpr std::size_t kMinLoneLetters = 8;
// Share of a font's letters standing alone: a third to nearly all of a math
// italic's (products such as "nq" and names of several letters set the
// rest), while prose sets only "a" and "I" alone, well under a twentieth of
// its letters, and a text italic of emphasis fewer still.
constexpr float kMinLoneLetterShare = 0.3f;
// Glyphs of one word: the next starts within this many sizes of where the
// one before it ended (a word space of TeX is a third of the size)...
constexpr float kMaxWordGapOverSize = 0.2f;
// ... and overlaps it by no more than this many sizes (a kern).
constexpr float kMaxWordOverlapOverSize = 0.15f;
// On one baseline: within this many sizes (a script is set further off).
constexpr float kMaxBaselineOffsetOverSize = 0.2f;
}  // namespace thresholds

// A font is known by its object where it has one; fonts inline in a
// resource dictionary fall back to their resource name.
using FontKey = std::pair<std::optional<ObjectId>, std::string>;

FontKey font_key(const Glyph& g) {
    if (g.font_object) return {g.font_object, {}};
    return {std::nullopt, g.font_resource};
}

// The reader names a font with no /BaseFont by its resource name.
bool is_nameless_font(const Glyph& g) { return g.font_name == g.font_resource; }

bool is_letter_glyph(const Glyph& g) {
    return g.unicode.size() == 1 && is_ascii_letter(static_cast<unsigned char>(g.unicode[0]));
}

// `next` continues the word of `prev`: same font, same baseline, starting
// about where `prev` ends.
bool continues_word(const Glyph& prev, const Glyph& next) {
    if (prev.page_index != next.page_index || prev.font_resource != next.font_resource ||
        prev.font_object != next.font_object) {
        return false;
    }
    const float size = std::fabs(next.font_size) > 0.0f ? std::fabs(next.font_size) : 1.0f;
    if (!(std::fabs(next.matrix[5] - prev.matrix[5]) <= thresholds::kMaxBaselineOffsetOverSize * size)) return false;
    const float gap = next.matrix[4] - (prev.matrix[4] + prev.advance[0]);
    return gap <= thresholds::kMaxWordGapOverSize * size && gap >= -thresholds::kMaxWordOverlapOverSize * size;
}

struct LetterCounts {
    std::size_t letters = 0;
    std::size_t lone = 0;
};

}  // namespace

void mark_math_usage_fonts(std::span<Glyph> glyphs) {
    std::map<FontKey, LetterCounts> counts;
    // Runs in drawing order: a dvips page draws a word's glyphs one after the
    // other, and a variable's script in another font ends its run.
    std::size_t start = 0;
    while (start < glyphs.size()) {
        std::size_t end = start + 1;
        while (end < glyphs.size() && continues_word(glyphs[end - 1], glyphs[end])) ++end;
        const Glyph& first = glyphs[start];
        if (is_nameless_font(first)) {
            LetterCounts& c = counts[font_key(first)];
            for (std::size_t i = start; i < end; ++i) c.letters += is_letter_glyph(glyphs[i]) ? 1 : 0;
            if (end - start == 1 && is_letter_glyph(first)) ++c.lone;
        }
        start = end;
    }
    for (Glyph& g : glyphs) {
        if (!is_nameless_font(g)) continue;
        const auto found = counts.find(font_key(g));
        if (found == counts.end()) continue;
        const LetterCounts& c = found->second;
        g.math_font = c.lone >= thresholds::kMinLoneLetters &&
                      static_cast<float>(c.lone) >= thresholds::kMinLoneLetterShare * static_cast<float>(c.letters);
    }
}

}  // namespace zvk
