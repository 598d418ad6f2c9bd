#include "rewrite/placement/part_anchors.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/text.h"
#include "base/utf8.h"
#include "layout/char_classes.h"
#include "translate/placeholders.h"

namespace zvk::rewrite {
namespace {

// A piece of the translation, [start, end) in characters.
struct Piece {
    std::size_t start = 0;
    std::size_t end = 0;
    bool mark = false;
};

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The characters compared between translation and source: no white space,
// superscript digits as their digits (a raised note number is drawn either
// way).
std::u32string comparable(std::span<const char32_t> chars) {
    std::u32string out;
    for (const char32_t c : chars) {
        if (is_unicode_white_space(c)) continue;
        const char32_t digit = digit_of_superscript(c);
        out.push_back(digit != 0 ? digit : c);
    }
    return out;
}

// `key` stands in `source` on its own: where it starts or ends in a digit,
// no digit goes on beside it (the note 1 is not the 1 of 2017).
bool holds_piece(std::u32string_view source, std::u32string_view key) {
    for (std::size_t at = source.find(key); at != std::u32string_view::npos; at = source.find(key, at + 1)) {
        const std::size_t end = at + key.size();
        if (is_digit(key.front()) && at > 0 && is_digit(source[at - 1])) continue;
        if (is_digit(key.back()) && end < source.size() && is_digit(source[end])) continue;
        return true;
    }
    return false;
}

// Where `key` stands in `text` on its own, as holds_piece reads it, each
// start once and no two overlapping.
std::vector<std::size_t> standalone_starts(std::u32string_view text, std::u32string_view key) {
    std::vector<std::size_t> found;
    for (std::size_t at = text.find(key); at != std::u32string_view::npos;) {
        const std::size_t end = at + key.size();
        const bool glued = (is_digit(key.front()) && at > 0 && is_digit(text[at - 1])) ||
                           (is_digit(key.back()) && end < text.size() && is_digit(text[end]));
        if (glued) {
            at = text.find(key, at + 1);
            continue;
        }
        found.push_back(at);
        at = text.find(key, end);
    }
    return found;
}

// Where the text may end before `piece` without parting it from what it is
// attached to: the Latin word it ends (a URL after "at" is no such word,
// white space parts them), and for a note mark the ideograph before it.
std::size_t attached_start(std::span<const char32_t> chars, const Piece& piece) {
    std::size_t k = piece.start;
    while (k > 0 && !is_unicode_white_space(chars[k - 1]) && !is_cjk_char(chars[k - 1])) --k;
    if (piece.mark && k == piece.start && k > 0 && is_cjk_char(chars[k - 1])) --k;
    return k;
}

// For a formula's slot (two digits and U+3000), the part given for its
// group (kNoPart where none is); none for any other piece.
std::optional<std::size_t> part_of_slot(std::span<const char32_t> chars, const Piece& piece,
                                        std::span<const std::size_t> slot_parts) {
    if (piece.mark || piece.end - piece.start != 2 || piece.end >= chars.size()) return std::nullopt;
    if (chars[piece.end] != U'\u3000' || !is_digit(chars[piece.start]) || !is_digit(chars[piece.start + 1])) {
        return std::nullopt;
    }
    const std::size_t group = (chars[piece.start] - U'0') * 10 + (chars[piece.start + 1] - U'0');
    return group < slot_parts.size() ? slot_parts[group] : kNoPart;
}

}  // namespace

SlotBreakRules part_break_rules(std::span<const std::vector<const Glyph*>> parts, std::string_view text,
                                std::span<const std::uint8_t> marker_flags, std::span<const std::size_t> slot_parts) {
    SlotBreakRules rules;
    std::vector<char32_t> chars;
    std::vector<std::size_t> offsets;
    to_code_points(text, chars, offsets);

    // The kept spans, by character.
    std::vector<Piece> pieces;
    std::vector<std::uint8_t> kept(chars.size(), 0);
    for (const ProtectedRange& range : protected_ranges(text)) {
        const std::size_t start = static_cast<std::size_t>(
            std::lower_bound(offsets.begin(), offsets.end(), range.start) - offsets.begin());
        const std::size_t end = static_cast<std::size_t>(
            std::lower_bound(offsets.begin(), offsets.end(), range.end) - offsets.begin());
        if (end <= start) continue;
        // A note number the translation kept as a number is still a mark.
        bool mark = false;
        for (std::size_t k = start; k < end && k < marker_flags.size(); ++k) mark = mark || marker_flags[k] == 1;
        pieces.push_back({start, end, mark});
        std::fill(kept.begin() + static_cast<std::ptrdiff_t>(start), kept.begin() + static_cast<std::ptrdiff_t>(end), 1);
        if (end - start >= 2) rules.whole_runs.push_back({start, end});
    }
    // Runs of note marks outside them.
    if (marker_flags.size() == chars.size()) {
        for (std::size_t k = 0; k < chars.size();) {
            if (marker_flags[k] != 1 || kept[k] != 0) {
                ++k;
                continue;
            }
            std::size_t end = k;
            while (end < chars.size() && marker_flags[end] == 1 && kept[end] == 0) ++end;
            pieces.push_back({k, end, true});
            k = end;
        }
    }
    if (parts.size() < 2 || pieces.empty()) return rules;

    std::vector<std::u32string> sources;
    for (const std::vector<const Glyph*>& part : parts) {
        std::string text_of_part;
        for (const Glyph* glyph : part) text_of_part += glyph->unicode;
        sources.push_back(comparable(to_code_points(text_of_part)));
    }

    std::vector<SlotPassage> passages(parts.size() - 1);
    bool anchored = false;
    const std::span<const char32_t> all(chars);
    // A number that stands in more than one part ("48 hours" at the foot of
    // one page and again on the next) is told to its part by its place
    // among the standalone copies of its text, where the translation holds
    // as many as the sources do: the answer keeps its numbers in the
    // source's order (placement holds it to that), so its k-th "48" is the
    // sources' k-th. Both sides are read whole, so that a copy inside a
    // longer piece ("1.5" of "1.5-34B") counts on each.
    const std::u32string translation = comparable(all);
    std::vector<std::size_t> comparable_at(chars.size() + 1, 0);
    for (std::size_t k = 0; k < chars.size(); ++k) {
        comparable_at[k + 1] = comparable_at[k] + (is_unicode_white_space(chars[k]) ? 0 : 1);
    }
    for (const Piece& piece : pieces) {
        const std::u32string key = comparable(all.subspan(piece.start, piece.end - piece.start));
        if (key.empty()) continue;
        std::size_t owner = parts.size();
        std::size_t owners = 0;
        // A slot's digits are no text of the source: its formula's glyphs
        // tell its part.
        const std::optional<std::size_t> slot_part = part_of_slot(all, piece, slot_parts);
        if (slot_part) {
            if (*slot_part == kNoPart || *slot_part >= parts.size()) continue;
            owner = *slot_part;
            owners = 1;
        }
        for (std::size_t p = 0; !slot_part && p < sources.size(); ++p) {
            if (holds_piece(sources[p], key)) {
                owner = p;
                ++owners;
            }
        }
        if (owners > 1) {
            std::vector<std::size_t> held;
            for (std::size_t p = 0; p < sources.size(); ++p) {
                held.insert(held.end(), standalone_starts(sources[p], key).size(), p);
            }
            const std::vector<std::size_t> given = standalone_starts(translation, key);
            const std::size_t rank = static_cast<std::size_t>(
                std::lower_bound(given.begin(), given.end(), comparable_at[piece.start]) - given.begin());
            if (given.size() != held.size() || rank >= given.size() || given[rank] != comparable_at[piece.start]) {
                continue;
            }
            owner = held[rank];
            owners = 1;
        }
        if (owners != 1) continue;
        anchored = true;
        const std::size_t before = attached_start(all, piece);
        // A slot ends with its U+3000, which goes with its digits.
        const std::size_t end = slot_part ? piece.end + 1 : piece.end;
        for (std::size_t j = 0; j < passages.size(); ++j) {
            if (owner <= j) {
                passages[j].earliest = std::max(passages[j].earliest, end);
            } else {
                passages[j].latest = std::min(passages[j].latest, before);
            }
        }
    }
    if (!anchored) return rules;
    for (const SlotPassage& passage : passages) {
        if (passage.earliest > passage.latest) return rules;
    }
    rules.passages = std::move(passages);
    return rules;
}

}  // namespace zvk::rewrite
