/*
 * Tells figure and table captions from a line's text. caption_label_length matches a caption word
 * and its number and gives the label's byte length. follows_caption_word then wants '.', ':' or
 * '|' after the label. typeset_caption_kind instead wants white space and a capital title, with
 * the label's glyphs bold or outside the body font's family. line_caption_kind tries the
 * punctuated form before the typeset one.
 */
#include "segment/captions.h"

#include <array>
#include <string>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/utf8.h"
#include "font/font_style.h"
#include "segment/paragraph_merge.h"
#include "segment/toc_lines.h"

namespace zvk {

namespace {

// A three-letter abbreviation refuses a following letter (see caption_label_length), so "fig"
// never matches "figure" and the order here changes no result.
constexpr std::array<std::string_view, 3> kFigureWords{"figure", "fig.", "fig"};
constexpr std::array<std::string_view, 3> kTableWords{"table", "tab.", "tab"};
// Roman numerals of figures stay short; a longer letter run is a word.
constexpr std::size_t kMaxRomanLetters = 8;

// The length of the caption word `word` and its number at the start of
// `text` (lower-cased), with the white space and full stops between them;
// none when `text` does not start so.
std::optional<std::size_t> caption_label_length(std::string_view text, std::string_view word) {
    if (!text.starts_with(word)) return std::nullopt;
    // "table" starts with "tab" but its fourth character is a letter, so the abbreviation fails;
    // "fig 3" and "fig3" still pass.
    if (word.size() == 3 && text.size() > 3 && is_ascii_letter(text[3])) return std::nullopt;
    std::string_view rest = trim_leading_white_space(text.substr(word.size()));
    while (rest.starts_with('.')) rest.remove_prefix(1);
    rest = trim_leading_white_space(rest);
    std::size_t digits = 0;
    while (digits < rest.size() && is_ascii_digit(rest[digits])) ++digits;
    // Example: "fig. 12: x" (10 bytes) with "fig." leaves "12: x"; dropping the two digits leaves
    // ": x", so the label is 10 - 3 = 7 bytes, "fig. 12".
    if (digits > 0) {
        rest.remove_prefix(digits);
    } else {
        std::size_t letters = 0;
        while (letters < rest.size() && is_ascii_letter(rest[letters])) ++letters;
        // Without digits, the letter run must be short and form a Roman numeral; anything else,
        // such as a title word, is no label.
        if (letters == 0 || letters > kMaxRomanLetters || !is_roman_numeral(rest.substr(0, letters))) {
            return std::nullopt;
        }
        rest.remove_prefix(letters);
    }
    // A byte count from the start of `text`, so callers slice the text they passed with it.
    return text.size() - rest.size();
}

bool follows_caption_word(std::string_view text, std::string_view word) {
    const std::optional<std::size_t> label = caption_label_length(text, word);
    if (!label) return false;
    const std::string_view rest = trim_leading_white_space(text.substr(*label));
    // This punctuation after the label is what tells a caption from running text such as "Figure 3
    // shows".
    return !rest.empty() && (rest[0] == '.' || rest[0] == ':' || rest[0] == '|');
}

// The label's glyphs: as many leading glyphs as the label has characters
// that are not white space; none when the glyphs run out first.
std::optional<std::span<const Glyph* const>> label_glyphs(const TextLine& line, std::string_view label) {
    std::size_t wanted = 0;
    // Only non-white characters are counted, because the line's glyphs need not include a glyph
    // for each space in the label text.
    for (const Utf8Step step : Utf8Range(label)) wanted += is_unicode_white_space(step.scalar) ? 0 : 1;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
        for (const Utf8Step step : Utf8Range(line.glyphs[i]->unicode)) {
            seen += is_unicode_white_space(step.scalar) ? 0 : 1;
        }
        // Example: label "fig. 3" wants 5; glyphs "F","i","g","."," ","3" reach 5 at the sixth, so
        // six glyphs are returned.
        if (seen >= wanted) return std::span<const Glyph* const>(line.glyphs.data(), i + 1);
    }
    return std::nullopt;
}

bool label_set_apart(std::span<const Glyph* const> glyphs, std::string_view body) {
    for (const Glyph* g : glyphs) {
        if (trim_white_space(g->unicode).empty()) continue;
        // A bold glyph passes whatever its family.
        if (is_bold_style(classify_font_name(g->font_name))) continue;
        // A regular-weight glyph sets the label apart only when a body font is known and the
        // glyph's family differs from it.
        if (body.empty() || same_font_family(g->font_name, body)) return false;
    }
    return true;
}

}  // namespace

std::string_view caption_kind_word(CaptionKind kind) {
    return keep_word(kind == CaptionKind::Figure ? KeepReason::Figure : KeepReason::Table);
}

bool starts_with_caption_word(std::string_view text, std::span<const std::string_view> words) {
    for (std::string_view word : words) {
        if (follows_caption_word(text, word)) return true;
    }
    return false;
}

std::optional<CaptionKind> caption_kind(std::string_view text) {
    // Figure words are tried first, so a text matching both kinds is a figure.
    const std::string lower = ascii_lower(trim_white_space(text));
    if (starts_with_caption_word(lower, kFigureWords)) return CaptionKind::Figure;
    if (starts_with_caption_word(lower, kTableWords)) return CaptionKind::Table;
    return std::nullopt;
}

std::optional<CaptionKind> typeset_caption_kind(const TextLine& line, std::string_view body) {
    const std::string_view text = trim_white_space(line.text);
    const std::string lower = ascii_lower(text);
    for (const CaptionKind kind : {CaptionKind::Figure, CaptionKind::Table}) {
        for (std::string_view word : kind == CaptionKind::Figure ? kFigureWords : kTableWords) {
            const std::optional<std::size_t> label = caption_label_length(lower, word);
            if (!label) continue;
            // The label length found on the lower-cased copy slices the original text, so the
            // title's capital is tested in its own case.
            const std::string_view rest = text.substr(*label);
            const std::string_view title = trim_leading_white_space(rest);
            // Skips a label with no white space after it, with nothing after it, or whose title
            // does not open with an ASCII capital.
            if (title.size() == rest.size() || title.empty() || !(title[0] >= 'A' && title[0] <= 'Z')) continue;
            const std::optional<std::span<const Glyph* const>> glyphs = label_glyphs(line, text.substr(0, *label));
            if (glyphs && label_set_apart(*glyphs, body)) return kind;
        }
    }
    return std::nullopt;
}

bool is_caption_label(std::string_view text) {
    const std::string lower = ascii_lower(trim_white_space(text));
    for (const auto& words : {std::span<const std::string_view>(kFigureWords), std::span<const std::string_view>(kTableWords)}) {
        for (std::string_view word : words) {
            const std::optional<std::size_t> label = caption_label_length(lower, word);
            // The label must cover the whole trimmed text; any title after it rejects the line.
            if (label && *label == lower.size()) return true;
        }
    }
    return false;
}

std::optional<CaptionKind> line_caption_kind(const TextLine& line, std::string_view body) {
    // `body` matters only in the typeset fallback; a punctuated label is accepted whatever its
    // font.
    if (const std::optional<CaptionKind> kind = caption_kind(line.text)) return kind;
    return typeset_caption_kind(line, body);
}

}  // namespace zvk
