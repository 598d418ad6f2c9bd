#include "rewrite/placement/folio_leader_tests.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/text.h"
#include "geometry/glyph_classes.h"

namespace zvk::rewrite {

namespace {

// Thresholds of telling a page number from other text. Lengths are in bytes,
// which count characters here (every accepted character is ASCII).
namespace thresholds {
// Folio (bytes): a page number or roman numeral is at most this long; one of
// digits only at most three digits.
constexpr int kMaxFolioBytes = 6;
constexpr int kMaxFolioDigits = 3;
}  // namespace thresholds

}  // namespace

bool is_dot_leader_run(const TextRun& run) { return geometry::is_dot_leader_text(run.text); }

bool is_folio_text(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    // Every accepted character is ASCII, so bytes count characters; a longer
    // or non-ASCII text fails one of the tests below.
    if (t.empty() || t.size() > thresholds::kMaxFolioBytes) return false;
    if (t.size() <= thresholds::kMaxFolioDigits && is_all_ascii_digits(t)) return true;
    const auto roman = [](char c) {
        return std::string_view("cdilmvx").find(ascii_lower_char(c)) != std::string_view::npos;
    };
    return t.size() >= 2 && std::all_of(t.begin(), t.end(), roman);
}

bool is_folio_only_run(const TextRun& run, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index) {
    if (!is_folio_text(run.text) || run.source_glyph_ids.empty()) return false;
    for (const std::uint32_t id : run.source_glyph_ids) {
        const auto position = index.position(id);
        if (!position || *position >= glyphs.size()) return false;
        const std::string_view t = trim_white_space(glyphs[*position].unicode);
        if (!t.empty() && !is_folio_text(t) && !geometry::is_single_numeral_char(t)) return false;
    }
    return true;
}

}  // namespace zvk::rewrite
