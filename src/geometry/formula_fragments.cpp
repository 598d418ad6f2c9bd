#include "geometry/formula_fragments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "font/font_style.h"
#include "geometry/glyph_classes.h"

namespace zvk::geometry {
namespace {

// Thresholds of whether a segment is a piece of a display formula rather
// than prose. Distances are in multiples of the larger of two neighbours'
// sizes; sizes are ratios of the largest; word lengths in letters.
namespace thresholds {
// A word of this many letters that is no operator name is English prose
// (letters): "a", "of" may be variables.
constexpr int kMinEnglishWordLetters = 3;
// Letters well below the largest size are scripts (the "comp" of an index,
// the "max" of a bound): they spell no prose word (ratio of the largest).
constexpr float kMinProseSizeOverLargest = 0.85f;
// Two letters of one word: baselines this close, and this little white
// between them (multiples of the size).
constexpr float kMaxWordBaselineOffset = 0.2f;
constexpr float kMaxLetterGap = 0.25f;
// A size that holds this many letter glyphs (a paragraph's worth, more than
// a lead-in line before a display holds), and this many times the letters of
// every larger size together, is the size of the unit's prose: a larger sign
// beside it (a math-font eta, a drop capital) does not make its words
// scripts (glyphs; ratio).
constexpr int kMinBodyLetters = 80;
constexpr int kMinBodyLettersOverLarger = 4;
// Only a sign at most this many times the prose's size is set beside the
// prose; a unit holding a display-size sign (a tall delimiter, a large
// operator) holds a display, and is measured against that sign.
constexpr float kMaxInlineSignOverBody = 1.5f;
}  // namespace thresholds

// Operator names set upright inside formulas; three letters of them are no
// English word.
constexpr std::array<std::string_view, 24> kOperatorNames = {
    "log", "exp", "sin", "cos", "tan", "cot", "sec", "csc", "sinh", "cosh", "tanh", "max",
    "min", "sup", "inf", "lim", "det", "arg", "dim", "ker", "deg", "gcd", "argmax", "argmin"};

bool is_math_sign(char32_t c) {
    return (c >= 0x0391 && c <= 0x03A9) || (c >= 0x03B1 && c <= 0x03C9) || (c >= 0x03D0 && c <= 0x03F6) ||
           (c >= 0x2190 && c <= 0x22FF) || (c >= 0x27C0 && c <= 0x27EF) || (c >= 0x2A00 && c <= 0x2AFF) ||
           (c >= 0x1D400 && c <= 0x1D7FF) || c == U'=' || c == U'<' || c == U'>' || c == U'\u00B1' ||
           c == U'\u00D7' || c == U'\u00F7' || c == U'\u00AC' || c == U'\u2202' || c == U'\u2032';
}

// The ASCII letters a text stands for when it is made of letters only
// (ligatures such as U+FB01 spell theirs out); empty otherwise.
std::string letters_of(std::string_view text) {
    static constexpr std::array<std::string_view, 7> kLigatures = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    std::string out;
    for (const Utf8Step step : Utf8Range(text)) {
        const char32_t c = step.valid ? step.scalar : 0xFFFD;
        if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
            out += ascii_lower_char(static_cast<char>(c));
        } else if (c >= 0xFB00 && c <= 0xFB06) {
            out += kLigatures[c - 0xFB00];
        } else {
            return {};
        }
    }
    return out;
}

bool is_english_word(const std::string& word) {
    return word.size() >= thresholds::kMinEnglishWordLetters &&
           std::find(kOperatorNames.begin(), kOperatorNames.end(), word) == kOperatorNames.end();
}

// The unit's first glyph when it is a drop capital: an upper-case ASCII
// letter whose word goes on in lower-case letters set smaller ("T" "he").
const Glyph* opening_capital(std::span<const Glyph* const> glyphs) {
    const Glyph* first = nullptr;
    for (const Glyph* g : glyphs) {
        const std::string_view text = trim_white_space(g->unicode);
        if (text.empty()) continue;
        if (first == nullptr) {
            if (text.size() != 1 || !(text[0] >= 'A' && text[0] <= 'Z')) return nullptr;
            first = g;
            continue;
        }
        const bool goes_on = text[0] >= 'a' && text[0] <= 'z' && g->font_size < first->font_size;
        return goes_on ? first : nullptr;
    }
    return nullptr;
}

// The size that letters are measured against to tell scripts from words: the
// size of most letters when they are plainly the unit's body (enough of them,
// far more than at every larger size, and nothing but a drop capital drawn at
// display size),
// else the largest size drawn. A paragraph of 8-point prose with a
// 9.7-point math-font eta reads at 8 points; an index's "comp" beside its
// 10-point base stays a script.
float reference_size(std::span<const Glyph* const> glyphs) {
    const Glyph* capital = opening_capital(glyphs);
    float largest = 0.0f;
    // The largest glyph but a drop capital: a display's sign or letter. A
    // capital several lines tall that opens the unit's first word is no
    // display.
    float largest_drawn = 0.0f;
    std::vector<std::pair<float, int>> letters_by_size;
    for (const Glyph* g : glyphs) {
        const std::string_view text = trim_white_space(g->unicode);
        if (text.empty()) continue;
        largest = std::max(largest, g->font_size);
        if (g != capital) largest_drawn = std::max(largest_drawn, g->font_size);
        if (letters_of(text).empty()) continue;
        auto it = std::find_if(letters_by_size.begin(), letters_by_size.end(),
                               [&](const auto& e) { return e.first == g->font_size; });
        if (it == letters_by_size.end()) {
            letters_by_size.emplace_back(g->font_size, 1);
        } else {
            ++it->second;
        }
    }
    const auto body = std::max_element(letters_by_size.begin(), letters_by_size.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (body == letters_by_size.end() || body->second < thresholds::kMinBodyLetters) return largest;
    int larger = 0;
    for (const auto& [size, count] : letters_by_size) {
        if (size > body->first) larger += count;
    }
    if (body->second < thresholds::kMinBodyLettersOverLarger * larger) return largest;
    if (largest_drawn > thresholds::kMaxInlineSignOverBody * body->first) return largest;
    return body->first;
}

}  // namespace

bool reads_as_formula_fragment(std::span<const Glyph* const> glyphs) {
    // Letters well below the prose's size are scripts (the "comp" of an
    // index, the "max" of a bound): they spell no prose word.
    const float prose_size = reference_size(glyphs);
    bool sign = false;
    std::string word;
    const Glyph* last = nullptr;  // the last letter glyph of the word being read
    MathFontNameTest math_font;
    for (const Glyph* g : glyphs) {
        const std::string_view text = trim_white_space(g->unicode);
        if (text.empty()) continue;
        const std::string letters =
            g->font_size < thresholds::kMinProseSizeOverLargest * prose_size ? std::string() : letters_of(text);
        if (letters.empty()) {
            if (is_english_word(word)) return false;
            word.clear();
            last = nullptr;
        } else {
            const float unit = std::max(1.0f, std::max(g->font_size, last != nullptr ? last->font_size : 0.0f));
            const bool joins = last != nullptr && last->font_name == g->font_name &&
                               std::fabs(last->matrix[5] - g->matrix[5]) <= thresholds::kMaxWordBaselineOffset * unit &&
                               std::min(g->matrix[4], g->bbox[0]) - std::max(last->matrix[4], last->bbox[2]) <=
                                   thresholds::kMaxLetterGap * unit;
            if (!joins) {
                if (is_english_word(word)) return false;
                word.clear();
            }
            word += letters;
            last = g;
        }
        if (sign || is_footnote_marker_text(text)) continue;
        const bool italic_letter = !letters_of(text).empty() && is_italic_style(classify_font_name(g->font_name));
        if (italic_letter || has_formula_skip_reason(*g, math_font)) {
            sign = true;
            continue;
        }
        for (const Utf8Step step : Utf8Range(text)) {
            if (step.valid && is_math_sign(step.scalar)) sign = true;
        }
    }
    return sign && !is_english_word(word);
}

}  // namespace zvk::geometry
