/*
 * Helpers over extracted glyphs: keys that tie a glyph to the object and byte range of its source,
 * hashed for unordered containers; a check that a glyph set holds every glyph of its sources;
 * recognition of contents page numbers and dotted section numbers; substitute characters for a
 * missing glyph; and a diagnostic listing of lines kept untranslated. Several predicates go
 * through is_kept_for, which needs both the KeptOriginal state and the keep reason in the
 * disposition payload. report_kept_lines groups kept glyphs by page and by half-point baseline and
 * appends one message per nonblank line to the document's diagnostics.
 */
#include "geometry/geometry_predicates.h"

#include <cmath>
#include <limits>
#include <map>
#include <unordered_set>
#include <utility>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/char_substitutes.h"
#include "geometry/glyph_classes.h"

namespace zvk::geometry {

namespace {

// Thresholds of the predicates over glyphs kept or recognised in the
// rewrite. Distances are in multiples of the line's size.
namespace thresholds {
// A contents line's page number stands on the line's baseline when within
// this distance of it (multiples of the size, at least 1 point).
constexpr float kMaxPageNumberBaselineOffset = 0.55f;
}  // namespace thresholds

// Prefix of each diagnostic written by report_kept_lines; the line's trimmed text follows it.
constexpr std::string_view kKeptLineMessage = "kept the original line because the translation did not fit: ";

bool is_kept_for(const Glyph& glyph, KeepReason reason) {
    return glyph.disposition.state == DispositionState::KeptOriginal && is_keep_word(glyph.disposition.payload, reason);
}

// Not empty, ASCII digits and full stops only, holding a full stop.
bool is_dotted_digits(std::string_view text) {
    if (text.find('.') == std::string_view::npos) return false;
    for (char c : text) {
        if (c != '.' && !is_ascii_digit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace

std::size_t OperatorKeyHash::operator()(const OperatorKey& key) const {
    // Object number and generation are packed into one 64-bit value: the number above the low 16
    // bits, the generation in them.
    std::size_t h = std::hash<std::uint64_t>{}((std::uint64_t{key.object_number} << 16) | key.generation);
    // The byte offsets are mixed in the way of boost::hash_combine, with the golden-ratio constant
    // and shifts.
    h ^= std::hash<std::uint64_t>{}(key.byte_start) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= std::hash<std::uint64_t>{}(key.byte_end) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

std::optional<OperatorKey> operator_key_of(const GlyphSource& source) {
    // A key needs an object id and a nonempty byte range; without one,
    // glyphs_cover_their_operators fails.
    if (!source.object_id || !(source.byte_start < source.byte_end)) return std::nullopt;
    return OperatorKey{source.object_id->number, source.object_id->generation, source.byte_start, source.byte_end};
}

bool glyphs_cover_their_operators(std::span<const Glyph* const> glyphs, const OperatorGlyphs& operator_glyphs) {
    // An empty set covers trivially.
    if (glyphs.empty()) return true;
    std::unordered_set<std::uint32_t> ids;
    for (const Glyph* g : glyphs) ids.insert(g->id);
    // Glyphs of one operation share its list: each list is checked once.
    std::unordered_set<OperatorKey, OperatorKeyHash> checked;
    for (const Glyph* g : glyphs) {
        const std::optional<OperatorKey> key = operator_key_of(g->source);
        // One glyph without a key, or with a key the map lacks, fails the whole set.
        if (!key) return false;
        auto it = operator_glyphs.find(*key);
        if (it == operator_glyphs.end()) return false;
        if (!checked.insert(*key).second) continue;
        for (std::uint32_t id : it->second) {
            if (!ids.contains(id)) return false;
        }
    }
    return true;
}

bool is_toc_page_number_glyph(const Glyph& glyph) {
    if (!is_kept_for(glyph, KeepReason::Toc)) return false;
    return is_single_numeral_char(glyph.unicode);
}

bool has_toc_page_number_near_baseline(std::span<const float> page_number_baselines, float baseline, float size) {
    // The tolerance scales with size but never drops below 0.55: size 10 gives 5.5, size 0.5 is
    // raised to 1 and gives 0.55.
    const float t = thresholds::kMaxPageNumberBaselineOffset * std::fmax(size, 1.0f);
    for (const float y : page_number_baselines) {
        if (std::fabs(y - baseline) <= t) return true;
    }
    return false;
}

bool is_dotted_number_text(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    bool digit = false;
    // "..." alone fails here for lack of a digit; "1.2" passes, while "12" fails later for lack of
    // a full stop.
    for (char c : trimmed) digit = digit || is_ascii_digit(static_cast<unsigned char>(c));
    return digit && is_dotted_digits(trimmed);
}

bool starts_with_section_number(std::string_view text) {
    const std::vector<std::string_view> words = split_white_space_words(text);
    if (words.empty()) return false;
    std::string_view word = words.front();
    while (!word.empty() && word.back() == '.') word.remove_suffix(1);
    return is_dotted_digits(word);
}

std::vector<char32_t> substitute_chars_for_text(char32_t c) {
    // Candidates keep this order: missing-glyph substitutes, then the folded Latin letter, then
    // the plain ASCII letter and its Latin form; nothing is deduplicated.
    std::vector<char32_t> candidates = substitute_chars_for_missing_glyph(c);
    if (auto folded = fold_latin_letter_to_ascii(c)) candidates.push_back(*folded);
    if (auto plain = ascii_for_styled_letter(c)) {
        candidates.push_back(*plain);
        if (auto latin = greek_letter_to_latin(*plain)) candidates.push_back(*latin);
    }
    return candidates;
}

std::int32_t kept_line_key(float y) {
    // std::lround of NaN or of a value beyond the range is undefined: both
    // are settled before rounding.
    const double twice = 2.0 * static_cast<double>(y);
    // Twice y rounded groups baselines by half points: y = 100.26 gives 200.52, key 201.
    if (std::isnan(twice)) return 0;
    const double rounded = std::round(twice);
    // Infinite or huge values clamp to the int32 bounds.
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(rounded);
}

void report_kept_lines(ExtractedDocument& document) {
    // The ordered map yields diagnostics by page, then by ascending key.
    std::map<std::pair<std::uint32_t, std::int32_t>, std::string> lines;
    for (const Glyph& g : document.glyphs) {
        // matrix[5] is the vertical translation of the glyph's matrix, its baseline.
        if (is_kept_for(g, KeepReason::LineKept)) lines[{g.page_index, kept_line_key(g.matrix[5])}] += g.unicode;
    }
    for (const auto& [key, text] : lines) {
        const std::string_view trimmed = trim_white_space(text);
        // Lines of white space only give no diagnostic.
        if (trimmed.empty()) continue;
        document.diagnostics.push_back({key.first, std::string(kKeptLineMessage) + std::string(trimmed)});
    }
}

}  // namespace zvk::geometry
