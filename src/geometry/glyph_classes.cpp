#include "geometry/glyph_classes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/utf8.h"
#include "font/font_style.h"
#include "segment/block_predicates.h"
#include "segment/text_trims.h"

namespace zvk::geometry {

namespace {

// Thresholds of the glyph and text classes the formula passes ask about.
// Sizes are in points or multiples of the largest glyph size; ratios bare;
// lengths in characters or bytes.
namespace thresholds {
// A glyph turned a quarter (ratio): the matrix's diagonal terms at most a
// quarter of the off-diagonal ones, which exceed a unit (the text of a
// chart's axis or of a rotated table).
constexpr float kMaxUprightOverTurned = 0.25f;
// A subset font's name opens with six random capitals and a plus
// (characters): "ABTXMI+Times" is no math font.
constexpr int kSubsetTagLength = 6;
// No prompt-section keyword is longer than this (bytes): longer texts need
// no copy.
constexpr int kLongestKeywordBytes = 12;
// A numbered section heading: at most this many characters, its glyphs'
// baselines within this share of its largest size of each other (one
// line), and bold or at least this large (points).
constexpr int kMaxHeadingCharacters = 80;
constexpr float kMaxHeadingBaselineSpread = 0.45f;
constexpr float kMinPlainHeadingSize = 12.0f;
}  // namespace thresholds

// TXMI, TXBMI and TXSY name the newtx math italics and symbols (NewTXMI,
// txmiaX, txsys) that set the variables, relations and minus signs of
// papers in Libertine or Times.
constexpr std::array<std::string_view, 13> kMathFontMarks = {
    "CMMI", "CMSY", "CMEX", "MSAM", "MSBM", "STIX", "CAMBRIAMATH", "LATINMODERNMATH", "SYMBOL", "MATH",
    "TXMI", "TXBMI", "TXSY",
};

constexpr std::array<std::string_view, 8> kFootnoteMarkers = {
    "*", "#", "\u00A7", "\u00B6", "\u2217", "\u2020", "\u2021", "\u22C6",
};

constexpr std::array<std::string_view, 9> kPromptKeywords = {
    "TEXT", "TONE", "INPUT", "OUTPUT", "EXAMPLE", "PERSONA", "CONTEXT", "INSTRUCTION", "OUTPUTFORMAT",
};

constexpr bool is_quote_mark(char32_t c) {
    switch (c) {
        case U'"': case U'\'': case 0x00AB: case 0x00BB: case 0x2018: case 0x2019: case 0x201C:
        case 0x201D: case 0x201E: case 0x275B: case 0x275C: case 0x275D: case 0x275E: case 0x300C:
        case 0x300D:
            return true;
        default:
            return false;
    }
}

bool is_plain_franklin_font(std::string_view font_name) {
    const AsciiUpper upper(font_name);
    return upper.contains("FRANKLIN") && !upper.contains("DEMI") && !upper.contains("ITAL");
}

}  // namespace

bool is_quarter_turned(const Matrix& m) {
    const float a = std::fabs(m[0]), b = std::fabs(m[1]), c = std::fabs(m[2]), d = std::fabs(m[3]);
    return b > 1.0f && c > 1.0f && a <= thresholds::kMaxUprightOverTurned * b &&
           d <= thresholds::kMaxUprightOverTurned * c;
}

bool MathFontNameTest::operator()(std::string_view name) {
    if (!known_ || name != name_) {
        name_ = name;
        known_ = true;
        math_ = is_math_font_name(name);
    }
    return math_;
}

bool is_math_extension_font_name(std::string_view name) {
    const std::string upper = ascii_upper(name);
    return upper.find("EXTENSION") != std::string::npos || upper.find("CMEX") != std::string::npos;
}

bool is_unmapped_glyph(const Glyph& glyph) { return glyph.unmapped || glyph.unicode.empty(); }

bool is_drawn_without_text(const Glyph& glyph) {
    return is_unmapped_glyph(glyph) && !glyph.invisible && !glyph.clipped;
}

namespace {

bool is_formula_glyph(const Glyph& glyph, bool math_font) {
    return math_font && !is_footnote_marker_text(glyph.unicode);
}

}  // namespace

bool has_formula_skip_reason(const Glyph& glyph, MathFontNameTest& math_font) {
    return !is_unmapped_glyph(glyph) && is_formula_glyph(glyph, math_font(glyph));
}

bool is_math_operator_glyph(const Glyph& glyph, MathFontNameTest& math_font) {
    const std::string_view t = trim_white_space(glyph.unicode);
    if (t.empty() || !has_formula_skip_reason(glyph, math_font)) return false;
    return std::none_of(t.begin(), t.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

std::optional<std::string_view> glyph_skip_reason(const Glyph& glyph) {
    if (is_unmapped_glyph(glyph)) return keep_word(KeepReason::Unmapped);
    if (is_formula_glyph(glyph, is_math_font_glyph(glyph))) return keep_word(KeepReason::Formula);
    if (glyph.vertical || is_quarter_turned(glyph.matrix)) return keep_word(KeepReason::Vertical);
    if (glyph.clipped && !glyph.clip_uncertain) return keep_word(KeepReason::Clipped);
    if (glyph.source.kind == GlyphSourceKind::AnnotationAppearance) return keep_word(KeepReason::Annotation);
    if (glyph.source.kind == GlyphSourceKind::Type3CharProc) return keep_word(KeepReason::Type3);
    return std::nullopt;
}

bool is_math_font_name(std::string_view name) {
    // The six capitals of a subset tag are random: "ABTXMI+Times" is no
    // math font.
    if (const auto plus = name.find('+'); plus == thresholds::kSubsetTagLength) name.remove_prefix(plus + 1);
    if (name.empty()) return false;
    const AsciiUpper upper(name);
    for (std::string_view mark : kMathFontMarks) {
        if (upper.contains(mark)) return true;
    }
    return false;
}

bool is_footnote_marker_text(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    for (std::string_view marker : kFootnoteMarkers) {
        if (trimmed == marker) return true;
    }
    return false;
}

bool is_quotes_only_text(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return false;
    for (Utf8Step step : Utf8Range(trimmed)) {
        if (!is_quote_mark(step.scalar)) return false;
    }
    return true;
}

bool is_plain_franklin_text(std::span<const Glyph* const> glyphs) {
    bool any_plain = false;
    for (const Glyph* g : glyphs) {
        if (trim_white_space(g->unicode).empty() || is_quotes_only_text(g->unicode)) continue;
        if (is_plain_franklin_font(g->font_name)) {
            any_plain = true;
        } else if (holds_ascii_letter(g->unicode)) {
            return false;  // a letter in a foreign face
        }
    }
    return any_plain;
}

bool all_glyphs_bold(std::span<const Glyph* const> glyphs) {
    for (const Glyph* g : glyphs) {
        if (!is_bold_style(classify_font_name(g->font_name))) return false;
    }
    return true;
}

std::vector<const Glyph*> collect_nonblank_text_items(std::span<const Glyph* const> glyphs) {
    std::vector<const Glyph*> items;
    for (const Glyph* g : glyphs) {
        if (!trim_white_space(g->unicode).empty()) items.push_back(g);
    }
    return items;
}

bool is_dot_leader_text(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return false;
    for (const Utf8Step step : Utf8Range(trimmed)) {
        switch (step.scalar) {
            case U'.': case 0x00B7: case 0x2022: case 0x2024: case 0x2026: case 0x2027: case 0x22C5:
                continue;
            default:
                return false;
        }
    }
    return true;
}

bool is_prompt_section_keyword(std::string_view text) {
    // No keyword is longer than 12 bytes: longer texts need no copy.
    if (text.size() > thresholds::kLongestKeywordBytes) return false;
    const std::string upper = ascii_upper(text);
    for (std::string_view keyword : kPromptKeywords) {
        if (upper == keyword) return true;
    }
    return false;
}

bool is_prompt_section_keyword_prefix(std::string_view upper_text) {
    for (std::string_view keyword : kPromptKeywords) {
        if (keyword.starts_with(upper_text)) return true;
    }
    return false;
}

std::string collect_ascii_letters(std::span<const Glyph* const> glyphs) {
    std::string letters;
    for (const Glyph* g : glyphs) letters += keep_ascii_letters(g->unicode);
    return letters;
}

bool is_single_numeral_char(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.size() != 1) return false;
    switch (ascii_lower_char(trimmed[0])) {
        case 'c': case 'd': case 'i': case 'l': case 'm': case 'v': case 'x': return true;
        default: return is_ascii_digit(trimmed[0]);
    }
}

bool is_arrow_sign_text(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    return t == "\u2190" || t == "\u2192" || t == "\u2194" || t == "\u21d0" || t == "\u21d2" || t == "\u21d4" ||
           t == "\u21a6";
}

bool is_bullet_glyph(const Glyph& glyph) {
    const std::string_view t = trim_white_space(glyph.unicode);
    // Only one character can be a bullet: most glyphs end here, before the
    // font name is upper-cased.
    if (t.empty() || count_scalar_values(t) != 1) return false;
    if (starts_with_bullet(t)) return t != "-";
    if (t == "-") return false;
    const AsciiUpper upper(glyph.font_name);
    return upper.contains("DINGBAT") || upper.contains("WINGDING");
}

std::string join_text_pieces(std::string_view first, std::string_view second) {
    first = trim_trailing_white_space(first);
    second = trim_leading_white_space(second);
    if (first.empty()) return std::string(second);
    if (second.empty()) return std::string(first);
    char32_t last = 0;
    for (const Utf8Step step : Utf8Range(first)) last = step.valid ? step.scalar : 0;
    const Utf8Step head = utf8_decode_at(second, 0);
    std::string joined(first);
    if (!(is_cjk_ideograph(last) && head.valid && is_cjk_ideograph(head.scalar))) joined.push_back(' ');
    joined.append(second);
    return joined;
}

namespace {

bool is_heading_number_break(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// "1 Intro", "12 Intro", "2.1 Intro": the number and the break after it,
// then a text that does not start with a digit.
bool reads_as_numbered_heading_text(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && i < 2 && is_ascii_digit(static_cast<unsigned char>(t[i]))) ++i;
    if (i == 0) return false;
    if (i < t.size() && t[i] == '.') {
        std::size_t j = i + 1;
        while (j < t.size() && is_ascii_digit(static_cast<unsigned char>(t[j]))) ++j;
        if (j == i + 1) return false;
        i = j;
    }
    if (i >= t.size() || !is_heading_number_break(t[i])) return false;
    const std::string_view rest = trim_leading_white_space(t.substr(i));
    return !rest.empty() && !is_ascii_digit(static_cast<unsigned char>(rest[0]));
}

}  // namespace

bool is_numbered_section_heading(std::string_view text, std::span<const Glyph* const> glyphs) {
    const std::string_view t = trim_white_space(text);
    if (t.empty() || t.find("\u27E6") != std::string_view::npos ||
        count_scalar_values(t) > thresholds::kMaxHeadingCharacters) {
        return false;
    }
    if (t.ends_with('.') || t.ends_with("\u3002")) return false;
    if (!reads_as_numbered_heading_text(t)) return false;
    const std::vector<const Glyph*> items = collect_nonblank_text_items(glyphs);
    if (items.empty()) return false;
    float size = 1.0f;
    float top = -std::numeric_limits<float>::infinity();
    float bottom = std::numeric_limits<float>::infinity();
    for (const Glyph* g : items) {
        size = std::fmax(size, g->font_size);
        top = std::fmax(top, g->matrix[5]);
        bottom = std::fmin(bottom, g->matrix[5]);
    }
    if (top - bottom > thresholds::kMaxHeadingBaselineSpread * size) return false;
    return all_glyphs_bold(items) || size >= thresholds::kMinPlainHeadingSize;
}

}  // namespace zvk::geometry
