/*
 * Tells glyphs of formulas from text. A font counts as math when its ASCII upper-cased name
 * contains one of the listed words, or when the glyph's math_font flag is set. A math-font glyph
 * still reads as text when its trimmed text is a footnote mark or a numeric symbol. MathGlyphTest
 * runs the same test but repeats the name check only when the font changes.
 */
#include "segment/math_glyphs.h"

#include <array>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "base/text.h"
#include "segment/glyph_order.h"
#include "segment/text_predicates.h"

namespace zvk {

namespace {

// Matched as substrings, so a sized name such as CMMI10 counts.
constexpr std::array<std::string_view, 7> kMathFontWords = {"CMMI", "CMSY", "CMEX", "MSAM", "MSBM", "STIX", "MATH"};

// Marks that math fonts also set for footnotes and sections.
constexpr std::array<std::string_view, 8> kTextMarks = {
    "\u2217", "\u2020", "\u2021", "\u22C6", "\u00A7", "\u00B6", "#", "*",
};

constexpr std::size_t kMaxShortMathGlyphs = 6;
constexpr float kShortMathWidthInSizes = 6.0f;

// The text half of is_math_glyph, for a glyph set in a math font.
bool is_math_text_in_math_font(std::string_view unicode) {
    std::string_view trimmed = trim_white_space(unicode);
    for (std::string_view mark : kTextMarks) {
        if (trimmed == mark) return false;
    }
    return !is_numeric_symbol_text(unicode);
}

}  // namespace

bool is_math_font_name(std::string_view font_name) {
    const AsciiUpper upper(font_name);
    for (std::string_view word : kMathFontWords) {
        if (upper.contains(word)) return true;
    }
    return false;
}

bool is_math_glyph(const Glyph& glyph) {
    return (glyph.math_font || is_math_font_name(glyph.font_name)) && is_math_text_in_math_font(glyph.unicode);
}

bool MathGlyphTest::operator()(const Glyph& glyph) {
    // The view in font_ points into the previous glyph's name, so this comparison reads that
    // glyph's storage.
    if (!known_ || glyph.font_name != font_) {
        font_ = glyph.font_name;
        math_font_ = is_math_font_name(font_);
        known_ = true;
    }
    return (glyph.math_font || math_font_) && is_math_text_in_math_font(glyph.unicode);
}

bool is_vector_font_glyph(const Glyph& glyph) {
    return AsciiUpper(glyph.font_name).contains("VECT") && !holds_ascii_letter(glyph.unicode);
}

bool is_short_math_line(const TextLine& line) {
    // Written as a negated <= so a NaN width fails too. A line of size 10 may be up to 60 wide.
    if (!(line.x1 - line.x0 <= kShortMathWidthInSizes * edge_max(line.size, 1.0f))) return false;
    if (line.glyphs.empty() || line.glyphs.size() > kMaxShortMathGlyphs) return false;
    bool any_math = false;
    for (const Glyph* g : line.glyphs) {
        if (is_math_glyph(*g) || is_vector_font_glyph(*g)) {
            any_math = true;
        } else if (holds_ascii_letter(g->unicode)) {
            return false;
        }
    }
    return any_math;
}

}  // namespace zvk
