#include "segment/block_predicates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/captions.h"
#include "segment/glyph_order.h"
#include "segment/line_joins.h"
#include "segment/paragraph_merge.h"
#include "segment/text_predicates.h"
#include "segment/text_trims.h"
#include "segment/toc_lines.h"

namespace zvk {

namespace {

// Thresholds of the tests on lines and blocks (paragraph continuation, page
// numbers, section numbers, centred blocks). Distances are in points or in
// multiples of the glyph size ("OverSize"); counts in characters, letters,
// digits, groups or lines.
namespace thresholds {
// A coded name ("A1", "ABC12") has one to this many capitals before its one
// or two digits.
constexpr int kMaxCodedNameCaps = 3;
// Lines of one paragraph stand from this many sizes...
constexpr float kMinLineGapOverSize = 0.6f;
// ...to this many sizes apart.
constexpr float kMaxLineGapOverSize = 1.8f;
// Lines of one paragraph (or either side of a break) differ in size by at
// most this many sizes.
constexpr float kMaxSizeDiffOverSize = 0.35f;
// A next line starts at most this many sizes right of the line above (less
// one size of outdent).
constexpr float kMaxIndentOverSize = 0.4f;
// A lowercase next line with this many letters goes on the paragraph.
constexpr int kMinContinuedLetters = 6;
// A page number token is at most this many characters long.
constexpr int kMaxPageNumberChars = 6;
// A page number line is at most this many points wide.
constexpr float kMaxPageNumberWidthPoints = 48.0f;
// A group of a section number holds up to this many digits.
constexpr int kMaxSectionGroupDigits = 3;
// A bare section number has two to this many groups ("1.2", "1.2.3.4").
constexpr int kMaxSectionGroups = 4;
// A section number takes at most this many groups after its first.
constexpr int kMaxFurtherGroups = 3;
// A one-line block of this many letters is substantial.
constexpr int kMinSubstantialLetters = 40;
// A centred block of names holds more than this many commas.
constexpr int kMinCentredCommas = 3;
// From this many lines on, a block whose lines after the first start alike is
// no centred block.
constexpr int kMinAlignedLines = 3;
// Left edges within this many sizes start alike.
constexpr float kMaxAlignedSpreadOverSize = 0.45f;
// A justified block's left edges spread at most this many sizes (an indent)...
constexpr float kMaxJustifiedLeftSpreadOverSize = 2.5f;
// ...and its right edges at most this many.
constexpr float kMaxJustifiedRightSpreadOverSize = 0.6f;
// A centred block's left edges spread more than this many sizes...
constexpr float kMinCentredLeftSpreadOverSize = 1.2f;
// ...while its centres spread at most this many.
constexpr float kMaxCentredSpreadOverSize = 3.0f;
}  // namespace thresholds


bool is_bullet_char(char32_t c) {
    switch (c) {
    case 0x2022: case 0x2023: case 0x2027: case 0x2013: case 0x2014: case 0x00B7: case 0x2219:
    case 0x25A0: case 0x25AA: case 0x25C9: case 0x25CB: case 0x25CE: case 0x25CF: case 0x25E6:
    case 0x25EF:
        return true;
    default:
        return c >= 0xE000 && c <= 0xF8FF;
    }
}

constexpr std::array<std::string_view, 12> kEnvironmentLabels = {
    "note", "proof", "lemma", "claim", "remark", "theorem",
    "example", "corollary", "definition", "assumption", "proposition", "observation",
};

// The number of ASCII digits at `pos`, at most `limit`.
std::size_t digits_at(std::string_view text, std::size_t pos, std::size_t limit) {
    std::size_t n = 0;
    while (pos + n < text.size() && n < limit && is_ascii_digit(text[pos + n])) ++n;
    return n;
}

// The glyphs' own test lines are the line's glyphs; a formula line on either
// side of a break never continues.
bool is_formula_line(const TextLine& line) { return math_line(line.glyphs); }

}  // namespace

float pair_size(float a, float b) { return edge_max(edge_max(a, b), 1.0f); }

bool ends_sentence(std::string_view text) {
    std::string_view t = trim_trailing_white_space(text);
    if (t.size() <= 1) return false;
    switch (last_scalar(t)) {
    case U'.': case U'!': case U'?': case 0x3002: case 0xFF01: case 0xFF1F:
        return true;
    default:
        return false;
    }
}

bool starts_with_bullet(std::string_view text) {
    std::string_view t = trim_leading_white_space(text);
    if (t.empty()) return false;
    Utf8Step first = utf8_decode_at(t, 0);
    if (first.valid && is_bullet_char(first.scalar)) return true;
    if (first.scalar != U'-') return false;
    if (t.size() == 1) return true;
    Utf8Step second = utf8_decode_at(t, 1);
    return second.valid && is_unicode_white_space(second.scalar);
}

bool is_coded_name(std::string_view word) {
    std::size_t caps = 0;
    while (caps < word.size() && word[caps] >= 'A' && word[caps] <= 'Z') ++caps;
    const std::size_t digits = word.size() - caps;
    return caps >= 1 && caps <= thresholds::kMaxCodedNameCaps && digits >= 1 && digits <= 2 && is_all_ascii_digits(word.substr(caps));
}

std::size_t closing_attribution_start(std::string_view text) {
    const std::string_view t = trim_trailing_white_space(text);
    std::size_t word_start = t.size();
    while (word_start > 0 && (is_ascii_letter(static_cast<unsigned char>(t[word_start - 1])) ||
                              is_ascii_digit(static_cast<unsigned char>(t[word_start - 1])))) {
        --word_start;
    }
    if (!is_coded_name(t.substr(word_start))) return std::string_view::npos;
    const std::string_view before = trim_trailing_white_space(t.substr(0, word_start));
    static constexpr std::string_view kEnDash = "\u2013";
    static constexpr std::string_view kEmDash = "\u2014";
    if (!before.ends_with(kEnDash) && !before.ends_with(kEmDash)) return std::string_view::npos;
    const std::size_t dash = before.size() - kEnDash.size();
    const std::string_view lead = trim_leading_white_space(before.substr(0, dash));
    if (!lead.empty() && !is_unicode_white_space(last_scalar(before.substr(0, dash)))) return std::string_view::npos;
    return static_cast<std::size_t>(before.data() - text.data()) + dash;
}

bool continues_paragraph(const TextLine& prev, const TextLine& next) {
    if (prev.page_index != next.page_index) return false;
    const float s = pair_size(prev.size, next.size);
    const float gap = prev.y - next.y;
    if (!(gap >= thresholds::kMinLineGapOverSize * s && gap <= thresholds::kMaxLineGapOverSize * s)) return false;
    if (!(std::fabs(prev.size - next.size) <= thresholds::kMaxSizeDiffOverSize * s)) return false;
    if (!(prev.x0 - s <= next.x0 + thresholds::kMaxIndentOverSize * s)) return false;
    if (ends_sentence(prev.text)) return false;
    if (!starts_with_ascii_lowercase(trim_leading_white_space(next.text))) return false;
    return count_letters(next.text) >= thresholds::kMinContinuedLetters;
}

bool is_environment_label(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size()) {
        Utf8Step step = utf8_decode_at(text, end);
        if (step.valid && is_unicode_white_space(step.scalar)) break;
        end += step.length;
    }
    const std::string word = ascii_lower(trim_to_ascii_letters(text.substr(0, end)));
    for (std::string_view label : kEnvironmentLabels) {
        if (word == label) return true;
    }
    return false;
}

std::uint8_t line_end_kind(std::string_view text) {
    std::string_view t = trim_trailing_white_space(text);
    if (t.empty()) return kLineEndNone;
    if (t.ends_with("->")) return 2;
    switch (last_scalar(t)) {
    case 0x2192: case 0x2794:
        return 2;
    case U'.': case U'?':
        return 0;
    case U':':
        return 1;
    default:
        return kLineEndNone;
    }
}

bool starts_upper_case(std::string_view text) {
    for (char c : text) {
        if (is_ascii_letter(c)) return c >= 'A' && c <= 'Z';
    }
    return false;
}

bool is_page_number_token(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (t.empty() || count_scalar_values(t) > thresholds::kMaxPageNumberChars) return false;
    return is_all_ascii_digits(t) || is_roman_numeral(t);
}

bool is_narrow_page_number(const TextLine& line) {
    return line.x1 - line.x0 <= thresholds::kMaxPageNumberWidthPoints && is_page_number_token(line.text);
}

bool starts_with_licensed_to(std::string_view text) {
    std::string_view t = trim_white_space(text);
    return t.size() >= 11 && ascii_lower(t.substr(0, 11)) == "licensed to";
}

bool is_publication_note(std::string_view text) {
    const std::string t = ascii_lower(trim_white_space(text));
    if (t == "published" || t == "preprint") return true;
    if (t.starts_with("under review") || t.starts_with("proceedings of")) return true;
    std::string_view rest = trim_leading_digits_and_space(t);
    return rest == "chapter" || rest.starts_with("chapter ");
}

bool is_bare_section_number(std::string_view text) {
    std::string_view t = trim_white_space(text);
    while (!t.empty() && t.back() == '.') t.remove_suffix(1);
    std::size_t pos = 0;
    int groups = 0;
    while (true) {
        const std::size_t n = digits_at(t, pos, thresholds::kMaxSectionGroupDigits);
        if (n == 0 || n > 2) return false;
        pos += n;
        ++groups;
        if (pos == t.size()) break;
        if (t[pos] != '.') return false;
        ++pos;
    }
    return groups >= 2 && groups <= thresholds::kMaxSectionGroups;
}

std::optional<SectionNumberSplit> split_section_number(std::string_view text) {
    std::size_t pos = digits_at(text, 0, 2);
    if (pos == 0) return std::nullopt;
    int further = 0;
    while (further < thresholds::kMaxFurtherGroups && pos + 1 < text.size() && text[pos] == '.') {
        const std::size_t n = digits_at(text, pos + 1, 2);
        if (n == 0) break;
        pos += 1 + n;
        ++further;
    }
    if (pos < text.size() && text[pos] == '.') ++pos;
    if (pos >= text.size() || text[pos] != ' ') return std::nullopt;
    return SectionNumberSplit{further > 0, trim_white_space(text.substr(pos + 1))};
}

bool is_non_body_line(const TextLine& line) {
    std::string_view t = trim_white_space(line.text);
    if (t.empty()) return true;
    if (is_publication_note(t)) return true;
    if (caption_kind(t).has_value()) return true;
    if (starts_with_licensed_to(t)) return true;
    if (is_narrow_page_number(line)) return true;
    for (std::size_t i = 0; i < t.size();) {
        Utf8Step step = utf8_decode_at(t, i);
        if (!is_ascii_digit(step.scalar) && !(step.valid && is_unicode_white_space(step.scalar))) return false;
        i += step.length;
    }
    return true;
}

bool is_substantial_block(std::span<const TextLine> lines) {
    if (lines.size() > 1) return true;
    std::size_t letters = 0;
    for (const TextLine& line : lines) letters += count_letters(line.text);
    return letters >= thresholds::kMinSubstantialLetters;
}

bool is_centered_comma_block(std::span<const TextLine> lines) {
    if (lines.size() <= 1) return false;
    std::size_t commas = 0;
    for (const TextLine& line : lines) {
        for (char c : line.text) commas += c == ',' ? 1 : 0;
    }
    if (commas <= thresholds::kMinCentredCommas) return false;
    float s = 1.0f;
    for (const TextLine& line : lines) s = edge_max(s, line.size);
    // Spreads over a range of lines; NaN coordinates are passed over.
    struct Spread {
        float lo = 0.0f, hi = 0.0f;
        bool any = false;
        void add(float v) {
            if (std::isnan(v)) return;
            if (!any) { lo = hi = v; any = true; return; }
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        float width() const { return any ? hi - lo : 0.0f; }
    };
    Spread x0, x1, centre, x0_after_first;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        x0.add(lines[i].x0);
        x1.add(lines[i].x1);
        centre.add((lines[i].x0 + lines[i].x1) / 2.0f);
        if (i > 0) x0_after_first.add(lines[i].x0);
    }
    if (lines.size() >= thresholds::kMinAlignedLines && x0_after_first.width() <= thresholds::kMaxAlignedSpreadOverSize * s) return false;
    if (x0.width() <= thresholds::kMaxJustifiedLeftSpreadOverSize * s && x1.width() <= thresholds::kMaxJustifiedRightSpreadOverSize * s) return false;
    return x0.width() > thresholds::kMinCentredLeftSpreadOverSize * s && centre.width() <= thresholds::kMaxCentredSpreadOverSize * s;
}

bool continues_across_break(const TextLine& last, const TextLine& first) {
    if (is_formula_line(last) || is_formula_line(first)) return false;
    const float m = edge_max(last.size, first.size);
    if (std::fabs(last.size - first.size) > thresholds::kMaxSizeDiffOverSize * edge_max(m, 1.0f)) return false;
    if (ends_sentence(last.text)) return false;
    std::string_view t = trim_leading_white_space(first.text);
    if (t.empty()) return false;
    // A sentence goes on in its own face: a block in none of the last
    // line's faces (the tail of a bold caption whose first line is lost)
    // is something else that happens to start in lower case.
    if (!shares_font(last, first)) return false;
    // A line of mail addresses heads a block of its own: the foot of an
    // author block's column (a place, or its author's address) took the
    // address heading the next column into its answer. Only a list of
    // addresses broken after its comma goes on in the next column.
    if (is_mail_address_text(first.text) &&
        !(last.text.find('@') != std::string::npos && trim_white_space(last.text).ends_with(','))) {
        return false;
    }
    const char c = t.front();
    if (hyphen_end(last.text).has_value()) return is_ascii_letter(c) || is_ascii_digit(c);
    return c >= 'a' && c <= 'z';
}

}  // namespace zvk
