#include "segment/line_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include <unicode/normalizer2.h>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/formula_holes.h"
#include "segment/glyph_order.h"
#include "segment/line_joins.h"
#include "segment/math_glyphs.h"
#include "segment/rule_underscores.h"
#include "segment/text_predicates.h"

namespace zvk {

namespace {

// Thresholds of placing spacing accents over their letters when the line's
// text is built. Distances are in multiples of the base glyph's size
// ("OverSize").
namespace thresholds {
// An accent's baseline stands from this many sizes below its base's
// baseline...
constexpr float kMaxAccentDropOverSize = 0.1f;
// ...to this many sizes above it.
constexpr float kMaxAccentRiseOverSize = 0.6f;
}  // namespace thresholds


// Gaps of 24 units or more are column or cell gaps, not word spaces: the line
// cutter keeps such glyphs together only when they belong together anyway.
constexpr float kMaxWordGap = 24.0f;
// A word space is wider than this share of the previous glyph's size.
constexpr float kWordGapShare = 0.18f;
// In a tightly set line, a word space is wider than this share of the
// previous glyph's size, and by as much wider than the line's letter
// spacing, measured over this many gaps at least.
constexpr float kTightWordGapShare = 0.12f;
constexpr std::size_t kMinGapsForSpacing = 8;
// A note mark at most the script share of the previous glyph's size
// (formula_holes.h) is a raised marker that clings to its word; a raised
// number stands at least the least rise of a raised script above the
// baseline of the number it follows.


}  // namespace

bool draws_glyph_again(const Glyph& first, const Glyph& again) {
    return first.page_index == again.page_index && !is_white_space_only(again.unicode) &&
           first.unicode == again.unicode && first.font_size == again.font_size &&
           std::fabs(gx(first) - gx(again)) <= kOverprintOffsetOverSize * again.font_size &&
           std::fabs(gy(first) - gy(again)) <= kOverprintOffsetOverSize * again.font_size;
}

namespace {

// The glyphs of a run without those that draw the glyph before them again:
// the same text at the same size on the same page, its origin within
// kOverprintOffsetOverSize of the one before in both directions. A reader
// sees one character there, so the text holds it once ("18" drawn four
// times over itself would read "11118888").
std::vector<const Glyph*> without_overprints(std::span<const Glyph* const> glyphs) {
    std::vector<const Glyph*> kept;
    kept.reserve(glyphs.size());
    const Glyph* prev = nullptr;
    for (const Glyph* glyph : glyphs) {
        const bool overprint = prev != nullptr && draws_glyph_again(*prev, *glyph);
        prev = glyph;
        if (!overprint) kept.push_back(glyph);
    }
    return kept;
}

// An empty text counts as white space here: it puts no space on either side.
bool only_white_space(std::string_view text) {
    for (Utf8Step step : Utf8Range(text)) {
        if (!step.valid || !is_unicode_white_space(step.scalar)) return false;
    }
    return true;
}

// CJK symbols and punctuation, kana, the ideographs and the fullwidth forms:
// any of them marks a line as written in a CJK script.
bool is_cjk_or_fullwidth(char32_t c) {
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

bool holds_cjk(std::string_view text) {
    for (Utf8Step step : Utf8Range(text)) {
        if (step.valid && is_cjk_or_fullwidth(step.scalar)) return true;
    }
    return false;
}

}  // namespace

namespace {

// Whether anything but the gap keeps two neighbours together: white space
// of their own, Chinese or Japanese on both sides, a raised note mark.
bool may_part(const Glyph& prev, const Glyph& next) {
    if (only_white_space(prev.unicode) || only_white_space(next.unicode)) return false;
    // Chinese and Japanese set no spaces between their characters.
    if (holds_cjk(prev.unicode) && holds_cjk(next.unicode)) return false;
    return !(is_note_mark_text(next.unicode) && prev.font_size * formula_holes_thresholds::kMaxScriptSizeRatio >= next.font_size);
}

float gap_between(const Glyph& prev, const Glyph& next) { return glyph_box_left(next) - glyph_box_right(prev); }


// Punctuation that follows its word without a space; a formula's italic
// letters stand a little apart from it, never by a word space.
bool closes(std::string_view text) {
    if (text.empty()) return false;
    switch (text.front()) {
    case '.': case ',': case ';': case ':': case '!': case '?': case ')': case ']': case '}':
        return true;
    default:
        return false;
    }
}

// Only ASCII digits, one at least.

// A note number set small and raised over the full-size glyph before it
// (273.879.750 with note 1): at least 0.12 of that glyph's size above its
// baseline, at most 0.85 of its size.
bool is_raised_over(const Glyph& number, const Glyph& mark) {
    const float e = edge_max(number.font_size, 1.0f);
    return mark.font_size <= formula_holes_thresholds::kMaxScriptSizeRatio * e && mark.matrix[5] - number.matrix[5] >= formula_holes_thresholds::kMinRaisedOverSize * e;
}

// The comma or dash between the raised numbers of a list of notes (32,33).
bool is_note_list_separator(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    return t == "," || t == "-" || t == "\u2013";
}

// What a raised note number cannot simply follow as plain digits: a number
// (750 with note 1 reads as 7501) or the punctuation after a word or number
// (a sentence's full stop, the comma after a citation), where the plain
// digits read as a number of the text, or a letter (an author's or a
// word's note: Smith with note 2 as Smith2 reads as a name with a number
// in it, and a translation that moves the name cannot tell its note apart).
bool takes_raised_number(std::string_view text) {
    const std::string_view t = trim_trailing_white_space(text);
    if (t.empty()) return false;
    switch (t.back()) {
    case '.': case ',': case ';': case ':': case ')': case ']':
        return true;
    default:
        break;
    }
    if (is_ascii_digit(static_cast<char32_t>(t.back())) || is_ascii_letter(static_cast<char32_t>(t.back()))) {
        return true;
    }
    // A Latin letter with an accent (Müller, Sørensen) is a letter all the same.
    const char32_t last = last_scalar(t);
    return last >= 0xC0 && last <= 0x24F && last != 0xD7 && last != 0xF7;
}

}  // namespace

char32_t combining_mark_of(char32_t accent) {
    switch (accent) {
    case U'`': return 0x0300;
    case 0x00B4: return 0x0301;
    case 0x02C6: return 0x0302;
    case 0x02DC: return 0x0303;
    // Word processors set a tilde accent as the ASCII character raised over
    // its letter.
    case U'~': return 0x0303;
    case 0x00AF: return 0x0304;
    case 0x02D8: return 0x0306;
    case 0x02D9: return 0x0307;
    case 0x00A8: return 0x0308;
    case 0x02DA: return 0x030A;
    case 0x02DD: return 0x030B;
    case 0x02C7: return 0x030C;
    case 0x00B8: return 0x0327;
    case 0x02DB: return 0x0328;
    default: return 0;
    }
}

bool accent_stands_over(const Glyph& accent, const Glyph& base) {
    if (combining_mark_of(single_scalar(accent.unicode).value_or(0)) == 0) return false;
    if (accent.page_index != base.page_index || trim_white_space(base.unicode).empty()) return false;
    const float middle = 0.5f * (accent.bbox[0] + accent.bbox[2]);
    const float size = edge_max(base.font_size, 1.0f);
    const float rise = accent.matrix[5] - base.matrix[5];
    return middle >= edge_min(base.bbox[0], base.bbox[2]) && middle <= edge_max(base.bbox[0], base.bbox[2]) &&
           rise >= -thresholds::kMaxAccentDropOverSize * size && rise <= thresholds::kMaxAccentRiseOverSize * size;
}

namespace {

// The letter with the accent drawn over it as one character ("a" and "¨"
// as "ä"), or 0: the accent stands over the letter (accent_stands_over)
// and the pair has a precomposed form. A dotless i or j takes the accent as i or j does.
char32_t accented_letter(const Glyph& letter, const Glyph& accent) {
    const char32_t mark = combining_mark_of(single_scalar(accent.unicode).value_or(0));
    char32_t base = single_scalar(letter.unicode).value_or(0);
    if (mark == 0 || base == 0 || letter.page_index != accent.page_index) return 0;
    if (base == 0x0131) base = U'i';
    if (base == 0x0237) base = U'j';
    if (!is_ascii_letter(base) && !(base >= 0xC0 && base <= 0x24F)) return 0;
    if (!accent_stands_over(accent, letter)) return 0;
    // Fetched once under the language's own guard: segmentation runs on
    // several threads, and ICU's lazy set-up of the instance is invisible to
    // the thread sanitizer, which reports every first use as a race.
    static const icu::Normalizer2* const nfc = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
        return U_FAILURE(status) ? nullptr : instance;
    }();
    if (nfc == nullptr) return 0;
    const UChar32 composed = nfc->composePair(static_cast<UChar32>(base), static_cast<UChar32>(mark));
    return composed < 0 ? 0 : static_cast<char32_t>(composed);
}

void append_superscript_digits(std::string& text, std::string_view digits) {
    for (const char c : trim_white_space(digits)) append_utf8(text, superscript_of_digit(static_cast<char32_t>(c)));
}

// How many glyphs open the run as a mark that each of them `is_mark` reads
// (one or two), each set small and raised over the first glyph with text
// after them, 0 for none.
template <typename IsMark>
std::size_t opening_raised_glyphs(std::span<const Glyph* const> glyphs, IsMark is_mark) {
    constexpr std::size_t kMarkGlyphs = 2;
    std::size_t marks = 0;
    while (marks < glyphs.size() && is_mark(trim_white_space(glyphs[marks]->unicode))) ++marks;
    if (marks == 0 || marks > kMarkGlyphs) return 0;
    std::size_t next = marks;
    while (next < glyphs.size() && trim_white_space(glyphs[next]->unicode).empty()) ++next;
    if (next == glyphs.size()) return 0;
    for (std::size_t i = 0; i < marks; ++i) {
        if (glyphs[i]->page_index != glyphs[next]->page_index || !is_raised_over(*glyphs[next], *glyphs[i])) return 0;
    }
    return marks;
}

// How many glyphs open the run as a note's own mark: one or two digit glyphs,
// each set small and raised over the first glyph with text after them
// ("5Institute of Public Health", the 5 raised), 0 for none. Typesetting
// sets such a mark tight against its note's first word; read as one word
// with it ("5Institute"), a translation drops the number or draws it on
// the baseline glued to its word.
std::size_t opening_note_mark(std::span<const Glyph* const> glyphs) {
    return opening_raised_glyphs(glyphs, [](std::string_view t) { return is_all_ascii_digits(t); });
}

}  // namespace

std::size_t opening_raised_note_mark(std::span<const Glyph* const> glyphs) {
    return opening_raised_glyphs(glyphs, [](std::string_view t) { return is_note_mark_text(t); });
}

std::optional<std::string> RaisedNumbers::take(const Glyph* prev, const Glyph& glyph) {
    const Glyph* base = prev == nullptr                       ? nullptr
                        : prev_raised_                        ? number_
                        : takes_raised_number(prev->unicode) ? prev
                                                              : nullptr;
    if (base != nullptr && prev_raised_ && is_note_list_separator(glyph.unicode) && is_raised_over(*base, glyph)) {
        return std::string(trim_white_space(glyph.unicode));
    }
    if (base != nullptr && is_all_ascii_digits(trim_white_space(glyph.unicode)) && is_raised_over(*base, glyph)) {
        std::string text;
        // Two notes a word space apart (RCTs25 28-31) stay two numbers.
        if (prev_raised_ && space_between(*prev, glyph)) text.push_back(' ');
        append_superscript_digits(text, glyph.unicode);
        number_ = base;
        prev_raised_ = true;
        return text;
    }
    prev_raised_ = false;
    return std::nullopt;
}

std::optional<AccentedLetter> accented_pair(const Glyph& prev, const Glyph& next) {
    const bool accent_after = combining_mark_of(single_scalar(next.unicode).value_or(0)) != 0;
    const Glyph& letter = accent_after ? prev : next;
    const Glyph& accent = accent_after ? next : prev;
    const char32_t c = accented_letter(letter, accent);
    if (c == 0) return std::nullopt;
    return AccentedLetter{c, &letter};
}

bool space_between(const Glyph& prev, const Glyph& next) {
    if (!may_part(prev, next)) return false;
    float gap = gap_between(prev, next);
    float threshold = kWordGapShare * edge_max(prev.font_size, 1.0f);
    return gap < kMaxWordGap && gap > threshold;
}

std::optional<float> letter_spacing(std::span<const Glyph* const> glyphs) {
    std::vector<float> gaps;
    for (std::size_t i = 1; i < glyphs.size(); ++i) {
        if (!may_part(*glyphs[i - 1], *glyphs[i])) continue;
        const float gap = gap_between(*glyphs[i - 1], *glyphs[i]);
        if (gap < kMaxWordGap && gap > -kMaxWordGap) gaps.push_back(gap);  // NaN fails both
    }
    if (gaps.size() < kMinGapsForSpacing) return std::nullopt;
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
    return gaps[gaps.size() / 2];
}

bool word_space_between(const Glyph& prev, const Glyph& next, std::optional<float> spacing) {
    if (space_between(prev, next)) return true;
    if (!spacing || !may_part(prev, next) || closes(next.unicode) || is_math_glyph(prev) || is_math_glyph(next)) {
        return false;
    }
    const float gap = gap_between(prev, next);
    const float least = kTightWordGapShare * edge_max(prev.font_size, 1.0f);
    return gap < kMaxWordGap && gap > least && gap - *spacing > least;
}

std::string with_note_mark_apart(std::span<const Glyph* const> glyphs, std::string_view text) {
    const std::size_t mark = opening_note_mark(glyphs);
    std::string digits;
    for (const Glyph* glyph : glyphs.first(mark)) digits += trim_white_space(glyph->unicode);
    if (mark == 0 || !text.starts_with(digits) || text.size() == digits.size() ||
        is_ascii_digit(static_cast<unsigned char>(text[digits.size()])) || text[digits.size()] == ' ') {
        return std::string(text);
    }
    // A note that gives an address alone ("2https://…") stays one address
    // with its number: no words around it to translate, it is kept as set.
    const std::string_view rest = text.substr(digits.size());
    const std::string_view word = rest.substr(0, rest.find(' '));
    if (is_address_text(word)) return std::string(text);
    return digits + ' ' + std::string(text.substr(digits.size()));
}

std::string line_text_from_glyphs(std::span<const Glyph* const> drawn) {
    const std::vector<const Glyph*> once = without_overprints(drawn);
    const std::span<const Glyph* const> glyphs(once);
    // A tightly justified line shrinks its word spaces below the usual
    // share of the size; where its letters stand close together, a gap
    // clearly wider than their spacing still parts two words. Formulas
    // space their symbols by rules of their own and are left to the usual
    // width.
    const std::optional<float> spacing = letter_spacing(glyphs);
    std::string text;
    const Glyph* prev = nullptr;
    RaisedNumbers raised;
    for (const Glyph* glyph : glyphs) {
        if (std::optional<std::string> written = raised.take(prev, *glyph)) {
            text += *written;
            prev = glyph;
            continue;
        }
        // An accent drawn as a glyph of its own over the letter beside it,
        // before or after it in the order: one accented letter, which a
        // translation keeps whole ("Färber", not "Fa¨rber").
        if (prev != nullptr) {
            if (const std::optional<AccentedLetter> pair = accented_pair(*prev, *glyph);
                pair && text.ends_with(prev->unicode)) {
                text.resize(text.size() - prev->unicode.size());
                append_utf8(text, pair->composed);
                prev = pair->letter;
                continue;
            }
        }
        // An underscore drawn as a rule joins its word ("sahand_n@"): the
        // gap it fills is no word space.
        if (prev != nullptr && underscore_rule_between(*prev, *glyph)) {
            text.push_back('_');
        } else if (prev != nullptr) {
            if (word_space_between(*prev, *glyph, spacing)) text.push_back(' ');
        }
        text += glyph->unicode;
        prev = glyph;
    }
    return text;
}

}  // namespace zvk
