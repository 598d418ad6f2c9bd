#include "rewrite/placement/segment_keep_reasons.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/measures.h"
#include "geometry/rewrite_lines.h"
#include "rewrite/placement/centred_boxes.h"
#include "rewrite/placement/fitting_stages.h"
#include "rewrite/placement/translation_acceptance.h"
#include "segment/glyph_order.h"
#include "segment/text_line.h"

namespace zvk::rewrite {

namespace {

// Thresholds of the reasons a segment keeps its source drawing: folios,
// tight slots, addresses. Distances are in points, the page band as a share
// of the page's height, counts in characters or letters.
namespace thresholds {
// Characters (count): a page number has at most this many digits, or two
// to this many Roman letters.
constexpr int kMaxPageNumberDigits = 3;
constexpr int kMaxRomanPageNumberLetters = 6;
// Points: a folio is no wider than this.
constexpr float kMaxFolioWidthPoints = 48.0f;
// Share of the page's height: a folio stands within this band of the top
// or bottom edge.
constexpr float kFolioBandOfPageHeight = 0.12f;
// Characters (count): an address shorter than this is no address the
// segment is made of.
constexpr int kMinUrlChars = 12;
// Letters (count): a segment with at most this many ASCII letters beside its
// address is mostly address.
constexpr int kMaxLettersBesideUrl = 8;
// Points: a segment no wider than this has no room for a translation.
constexpr float kMaxTightWidthPoints = 44.0f;
}  // namespace thresholds


constexpr std::string_view kPlaceholderOpen = "\u27E6";

bool is_roman_letter(char c) {
    return std::string_view("cdilmvx").find(ascii_lower_char(c)) != std::string_view::npos;
}

bool reads_as_page_number(std::string_view t) {
    if (!t.empty() && t.size() <= thresholds::kMaxPageNumberDigits &&
        std::ranges::all_of(t, [](char c) { return c >= '0' && c <= '9'; })) {
        return true;
    }
    // A single Roman letter is far more often a variable or an initial.
    return t.size() >= 2 && t.size() <= thresholds::kMaxRomanPageNumberLetters &&
           std::ranges::all_of(t, is_roman_letter);
}

float glyphs_width(std::span<const Glyph* const> glyphs) {
    const geometry::XRange range = geometry::glyph_x_range(glyphs);
    return range.x1 - range.x0;
}

bool font_lacks_a_char(std::string_view text, const SubsetFont& font) {
    for (const Utf8Step step : Utf8Range(text)) {
        if (!font_draws_char(font, static_cast<std::uint32_t>(step.scalar))) return true;
    }
    return false;
}

constexpr std::string_view kPlaceholderClose = "\u27E7";

// The text without its placeholder tokens (an open mark to its close mark,
// or to the end where none closes it).
std::string without_placeholders(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t open = text.find(kPlaceholderOpen); open != std::string_view::npos;
         open = text.find(kPlaceholderOpen, at)) {
        out.append(text.substr(at, open - at));
        const std::size_t close = text.find(kPlaceholderClose, open);
        if (close == std::string_view::npos) return out;
        at = close + kPlaceholderClose.size();
    }
    out.append(text.substr(at));
    return out;
}

std::size_t count_visible_scalars(std::string_view text) {
    std::size_t n = 0;
    for (const Utf8Step step : Utf8Range(text)) {
        if (!is_unicode_white_space(step.scalar)) ++n;
    }
    return n;
}

}  // namespace

bool is_mostly_formula(std::span<const Glyph* const> segment_glyphs, std::string_view source) {
    std::size_t drawn = 0;
    for (const Glyph* g : segment_glyphs) drawn += count_visible_scalars(g->unicode);
    const std::size_t spelled = count_visible_scalars(without_placeholders(source));
    return 2 * spelled < drawn;
}

bool is_folio_glyph_text(std::span<const Glyph* const> glyphs) {
    if (glyphs.empty()) return false;
    std::string text;
    for (const Glyph* g : glyphs) text += g->unicode;
    if (!reads_as_page_number(trim_white_space(text))) return false;
    return glyphs_width(glyphs) <= thresholds::kMaxFolioWidthPoints;
}

bool is_folio_near_page_edge(std::span<const Glyph* const> glyphs, const Box& page_box) {
    if (!is_folio_glyph_text(glyphs)) return false;
    float top = 0.0f;
    for (const Glyph* g : glyphs) top = edge_max(top, g->matrix[5]);
    const float y0 = page_box[1];
    const float y1 = page_box[3];
    const float band = std::max(y1 - y0, 1.0f) * thresholds::kFolioBandOfPageHeight;
    return band > y1 - top || band > top - y0;
}

bool source_is_mostly_url(std::string_view source) {
    const std::string lowered = ascii_lower(source);
    std::size_t start = lowered.find("http://");
    if (start == std::string::npos) start = lowered.find("https://");
    if (start == std::string::npos) return false;
    std::size_t end = lowered.size();
    for (const Utf8Step step : Utf8Range(std::string_view(lowered).substr(start))) {
        if (is_unicode_white_space(step.scalar)) {
            end = start + step.offset;
            break;
        }
    }
    if (end - start < thresholds::kMinUrlChars) return false;
    const std::size_t all = count_ascii_letters(lowered);
    const std::size_t in_url = count_ascii_letters(std::string_view(lowered).substr(start, end - start));
    return all - std::min(all, in_url) <= thresholds::kMaxLettersBesideUrl;
}

std::string_view failed_fit_keep_reason(std::span<const Glyph* const> segment_glyphs, std::string_view text,
                                        std::string_view source, const SubsetFont& font,
                                        const PageContext& context) {
    // A unit that is mostly formula is a formula kept in its source; a
    // paragraph that only names a symbol or two is prose left in English,
    // for whatever reason the rest of the rules find. Its placeholders are
    // slots, not characters the font must hold.
    if (text.find(kPlaceholderOpen) != std::string_view::npos && is_mostly_formula(segment_glyphs, source)) {
        return keep_word(KeepReason::MathBlock);
    }
    if (const std::string letters = without_placeholders(text); !letters.empty() && font_lacks_a_char(letters, font)) {
        return keep_word(KeepReason::MissingGlyph);
    }
    if (is_folio_glyph_text(segment_glyphs)) return keep_word(KeepReason::Folio);
    if (glyphs_width(segment_glyphs) <= thresholds::kMaxTightWidthPoints) return keep_word(KeepReason::Tight);
    if (source_is_mostly_url(source)) return keep_word(KeepReason::Url);
    const std::vector<geometry::RewriteLine> lines = geometry::group_glyphs_into_rewrite_lines(segment_glyphs);
    if (lines.size() == 1 && !lines.front().glyphs.empty()) {
        const geometry::RewriteLine& line = lines.front();
        const float size = std::max(representative_font_size(line.glyphs), 1.0f);
        const std::uint32_t page = segment_glyphs.front()->page_index;
        const FittingPage box = fitting_page_box(context, page);
        const bool centred = find_centred_line_box(context, line, segment_glyphs, size, box.box[0], box.box[2])
                                 .has_value();
        return centred ? keep_word(KeepReason::LineKept) : keep_word(KeepReason::Overflow);
    }
    return keep_word(KeepReason::Overflow);
}

}  // namespace zvk::rewrite
