#include "rewrite/placement/letter_notes.h"

#include <cmath>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "layout/char_classes.h"
#include "segment/formula_holes.h"
#include "segment/line_text.h"

namespace zvk::rewrite {
namespace {

// A note marker raised over a letter is set at most the script share of the
// letter's font size and raised over its baseline by 0.12 to 0.9 of it: the
// raised script band of segment/formula_holes.h.

// The one character of a glyph's text, or 0.
char32_t single_char(std::string_view text) { return single_scalar(trim_white_space(text)).value_or(0); }

bool is_note_separator(char32_t c) { return c == U',' || c == U'-' || c == 0x2013; }

bool small_for(const Glyph& g, float size) { return g.font_size <= formula_holes_thresholds::kMaxScriptSizeRatio * size; }

// Raised over `ref` by 0.12 to 0.9 of its size and set at most 0.85 of it.
bool raised_note_over(const Glyph& ref, const Glyph& note) {
    const float e = std::fmax(ref.font_size, 1.0f);
    const float rise = note.matrix[5] - ref.matrix[5];
    return ref.page_index == note.page_index && rise >= formula_holes_thresholds::kMinRaisedOverSize * e &&
           rise <= formula_holes_thresholds::kMaxRaisedOverSize * e && small_for(note, e);
}

// The Latin word of single-letter glyphs that ends at `last` (walking back)
// or starts at `first` (walking on), up to a space or another glyph.
std::string word_before(std::span<const Glyph* const> glyphs, std::size_t last) {
    std::u32string word;
    for (std::size_t k = last + 1; k-- > 0;) {
        const char32_t c = single_char(glyphs[k]->unicode);
        if (!is_ascii_letter(c)) break;
        word.insert(word.begin(), c);
        if (k == 0 || space_between(*glyphs[k - 1], *glyphs[k])) break;
    }
    std::string out;
    for (const char32_t c : word) out.push_back(static_cast<char>(c));
    return out;
}

std::string word_after(std::span<const Glyph* const> glyphs, std::size_t first) {
    std::string out;
    for (std::size_t k = first; k < glyphs.size(); ++k) {
        const char32_t c = single_char(glyphs[k]->unicode);
        if (!is_ascii_letter(c) || (k > first && space_between(*glyphs[k - 1], *glyphs[k]))) break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

bool matches_at(std::span<const char32_t> chars, std::size_t at, std::string_view ascii) {
    if (at > chars.size() || ascii.size() > chars.size() - at) return false;
    for (std::size_t k = 0; k < ascii.size(); ++k) {
        if (chars[at + k] != static_cast<char32_t>(static_cast<unsigned char>(ascii[k]))) return false;
    }
    return true;
}

}  // namespace

std::vector<LetterNote> find_letter_notes(std::span<const Glyph* const> glyphs, float body_size) {
    std::vector<LetterNote> notes;
    const auto note_letter = [&](const Glyph& g) { return is_ascii_letter(single_char(g.unicode)) && small_for(g, body_size); };
    std::size_t i = 0;
    while (i < glyphs.size()) {
        if (!note_letter(*glyphs[i])) {
            ++i;
            continue;
        }
        // The run: letters and the separators between them, on one page,
        // with no word space inside.
        std::size_t end = i + 1;
        while (end < glyphs.size() && glyphs[end]->page_index == glyphs[i]->page_index &&
               !space_between(*glyphs[end - 1], *glyphs[end]) &&
               (note_letter(*glyphs[end]) ||
                (is_note_separator(single_char(glyphs[end]->unicode)) && small_for(*glyphs[end], body_size)))) {
            ++end;
        }
        while (end > i + 1 && !is_ascii_letter(single_char(glyphs[end - 1]->unicode))) --end;
        LetterNote note;
        for (std::size_t k = i; k < end; ++k) note.marker += trim_white_space(glyphs[k]->unicode);
        const Glyph* before = i > 0 ? glyphs[i - 1] : nullptr;
        const Glyph* after = end < glyphs.size() ? glyphs[end] : nullptr;
        const Glyph* host = nullptr;
        if (before != nullptr && !small_for(*before, body_size) && !space_between(*before, *glyphs[i]) &&
            raised_note_over(*before, *glyphs[i])) {
            host = before;
            note.word = word_before(glyphs, i - 1);
        } else if (after != nullptr && !small_for(*after, body_size) && !space_between(*glyphs[end - 1], *after) &&
                   raised_note_over(*after, *glyphs[end - 1])) {
            host = after;
            note.word = word_after(glyphs, end);
            note.trailing = false;
        }
        if (host != nullptr) {
            note.size_ratio = glyphs[i]->font_size / body_size;
            note.rise = (glyphs[i]->matrix[5] - host->matrix[5]) / body_size;
            notes.push_back(std::move(note));
        }
        i = end;
    }
    return notes;
}

void flag_letter_notes(std::string_view text, std::span<const LetterNote> notes, std::vector<std::uint8_t>& flags) {
    const std::vector<char32_t> chars = to_code_points(text);
    flags.resize(chars.size(), 0);
    const auto letter_at = [&](std::size_t k) { return k < chars.size() && is_ascii_letter(chars[k]); };
    const auto ideograph_at = [&](std::size_t k) { return k < chars.size() && is_cjk_ideograph(chars[k]); };
    for (const LetterNote& note : notes) {
        const std::size_t n = note.marker.size();
        for (std::size_t p = 0; p + n <= chars.size(); ++p) {
            if (!matches_at(chars, p, note.marker)) continue;
            bool taken = false;
            for (std::size_t k = p; k < p + n; ++k) taken = taken || flags[k] == 1;
            if (taken) continue;
            const std::size_t before = p == 0 ? chars.size() : p - 1;  // chars.size(): none
            const std::size_t after = p + n;
            // Next to the word it hangs on, that word whole.
            const std::size_t w = note.word.size();
            const bool by_word =
                !note.word.empty() &&
                (note.trailing ? p >= w && matches_at(chars, p - w, note.word) && !letter_at(p - w - 1) &&
                                     !letter_at(after)
                               : matches_at(chars, after, note.word) && !letter_at(after + w) && !letter_at(before));
            // Or standing alone beside an ideograph: its word was translated.
            const bool alone = !letter_at(before) && !letter_at(after) && (ideograph_at(before) || ideograph_at(after));
            if (!by_word && !alone) continue;
            for (std::size_t k = p; k < p + n; ++k) flags[k] = 1;
            break;
        }
    }
}

}  // namespace zvk::rewrite
