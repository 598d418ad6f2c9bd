#include "font/type3_em.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "base/pdf_syntax.h"
#include "font/decode.h"
#include "font/standard_metrics.h"

namespace zvk::font {

namespace {

// Skips white space and comments before a token.
std::size_t skip_to_token(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (is_pdf_white_space(c)) {
            ++at;
        } else if (c == '%') {
            while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
        } else {
            break;
        }
    }
    return at;
}

// The regular token at `at` (up to white space or a delimiter).
std::string_view token_at(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && !is_pdf_white_space(static_cast<unsigned char>(text[end])) &&
           !is_pdf_delimiter(static_cast<unsigned char>(text[end]))) {
        ++end;
    }
    return text.substr(at, end - at);
}

std::optional<float> number_token(std::string_view token) {
    // from_chars reads no leading '+', which PDF numbers may carry.
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc{} || end != token.data() + token.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Times-Roman's width in em of a character that is one ASCII letter or
// digit; nothing for any other text.
std::optional<float> reference_width(const std::string& text) {
    static constexpr std::array<const char*, 10> kDigitNames{"zero", "one", "two",   "three", "four",
                                                             "five", "six", "seven", "eight", "nine"};
    static const StandardFontMetrics* const times = standard_font_metrics("Times-Roman");
    if (times == nullptr || text.size() != 1) return std::nullopt;
    const char c = text.front();
    std::optional<float> width;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        width = standard_glyph_width(*times, text);
    } else if (c >= '0' && c <= '9') {
        width = standard_glyph_width(*times, kDigitNames[static_cast<std::size_t>(c - '0')]);
    }
    if (!width || !(*width > 0.0f)) return std::nullopt;
    return *width / 1000.0f;
}

// The lower median: deterministic for an even count.
float lower_median(std::vector<float> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The em in text space for size 1 that the glyph widths give, horizontally:
// by the letters and digits against Times-Roman, or else by the median
// advance of all glyphs.
std::optional<float> em_by_widths(const PdfFont& font) {
    std::vector<float> ratios;
    std::vector<float> advances;
    for (std::uint32_t code = 0; code < 256; ++code) {
        if (!font.widths->map.contains(code)) continue;
        const DecodedChar decoded = decode_char_code(font, code, std::string(1, static_cast<char>(code)));
        const float advance = std::fabs(decoded.advance);
        if (!(advance > 0.0f) || !std::isfinite(advance)) continue;
        advances.push_back(advance);
        if (!decoded.unicode) continue;
        if (auto reference = reference_width(*decoded.unicode)) ratios.push_back(advance / *reference);
    }
    if (ratios.size() >= type3_em_thresholds::kMinReferenceGlyphs) return lower_median(std::move(ratios));
    if (advances.empty()) return std::nullopt;
    return lower_median(std::move(advances)) / type3_em_thresholds::kTypicalAdvance;
}

}  // namespace

std::optional<float> procedure_ink_middle(std::string_view procedure) {
    std::array<float, 6> operands{};
    std::size_t at = 0;
    for (float& operand : operands) {
        at = skip_to_token(procedure, at);
        const std::string_view token = token_at(procedure, at);
        const auto value = number_token(token);
        if (token.empty() || !value) return std::nullopt;
        operand = *value;
        at += token.size();
    }
    at = skip_to_token(procedure, at);
    if (token_at(procedure, at) != "d1") return std::nullopt;
    return (operands[3] + operands[5]) / 2.0f;
}

float type3_em_height(const PdfFont& font) {
    if (!font.type3) return 1.0f;
    const Matrix& m = font.font_matrix;
    if (!(m[3] != 0.0f) || !std::isfinite(m[3])) return 1.0f;
    const float ink_side = font.type3->ink_below_origin ? -1.0f : 1.0f;
    const float up = std::copysign(1.0f, m[3]) * ink_side;
    const auto across = em_by_widths(font);
    const float factor = type3_em_thresholds::kMatrixEmFactor;
    if (!across || !(m[0] != 0.0f) || (*across >= 1.0f / factor && *across <= factor)) return up;
    // The widths measure the em across; the matrix carries it upright.
    const float height = *across / std::fabs(m[0]) * std::fabs(m[3]);
    if (!std::isfinite(height) || !(height > 0.0f)) return up;
    return up * height;
}

}  // namespace zvk::font
