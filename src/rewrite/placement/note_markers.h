// Note markers in translated text: which characters are footnote symbols and
// short numbers attached to a word (drawn raised and small), how small and
// how high the source drew its markers, and each output line's share of the
// per-character flags.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/records.h"

namespace zvk::rewrite {

// One flag per character (Unicode scalar value) of the text: 1 for a note
// marker, 0 otherwise. Decided from the text alone: a symbol or a one-digit
// number attached to a word, numbers joined to such a marker by a bare comma
// (ref1,2,3); never a number of three or more digits, never a number standing
// between ideographs (第1章, 第1-3章) or before a colon after one (步骤1：).
std::vector<std::uint8_t> mark_note_markers(std::string_view text);

// The note markers of a translation of the segment drawn by `glyphs`: one
// flag per character of the text. A number is a marker only where the
// source drew the same digits as a marker (digits at most 0.85 of the body
// size and not lowered under their line by a tenth of its size or more, or
// raised over their own line, and over the text after them where the line
// goes on, by 0.12 to 0.9 of its size; neighbours parted by a word space are
// numbers of their own), each such source marker once, in text order; and
// then when mark_note_markers flags it, when the source drew those digits
// nowhere as text (a two-digit note, a note after an abbreviation or
// between ideographs), or when a comma, a dash or a
// space joins it to the marker before it (1,2 and 3–5 and 26 27). Digits
// the source drew both as a marker and as text (an index under the line
// not counted) are raised in the source's order where the text holds them
// exactly as often. A decimal the source set as text (55.32) and the index
// of a placeholder token (⟦3⟧) are never markers and take none. A figure,
// section or step number that follows a word in the translation stays on
// the baseline. The comma or dash between two markers is one too where the
// source raised such a separator. A superscript digit is always a marker
// (segmentation writes raised note numbers after a number that way) and
// stands for its source marker. A number with a sign right before it (−1,
// -1, +2) stands for the source's first unused number drawn with that sign:
// an exponent raised with its sign (km s−1, 10−3) is a marker, sign and all;
// a negative number of the text stays on the baseline. Symbols keep
// mark_note_markers' flags. Letters the source raised as notes are flagged
// as letter_notes.h says.
std::vector<std::uint8_t> mark_source_note_markers(std::string_view text, std::span<const Glyph* const> glyphs);

// The text with a comma put between note numbers that the translation ran
// together: a run of three or more digits (plain or superscript) that the
// source drew as no number of its own but that reads as two or more of the
// source's marker numbers in their source order (27 29 31 32 given back as
// 27293132) is parted into those numbers again; run together they read as
// one large number. `inserted` receives the byte offset in the result of
// each comma put in.
std::string separate_joined_markers(std::string_view text, std::span<const Glyph* const> glyphs,
                                    std::vector<std::size_t>& inserted);

// One or two characters after trimming, each an ASCII digit or a note symbol
// (* § ¶ † ‡ ∗ ⋆): the text of a marker glyph.
bool is_short_marker_text(std::string_view text);

struct NoteMarkerScale {
    float size_factor = 1.0f;  // 0.45 .. 1, of the body size
    float rise_factor = 0.0f;  // 0 .. 0.6, of the body size, above the body baseline
    float body_size = 0.0f;    // the source's body size the factors were measured on; 0 when unknown
};

// The factors for a run set at `run_size`: a run set larger than its
// source's body draws its markers at the source's own size and rise, not
// scaled up with it (a note set at 9.4 pt against its source's 7 pt would
// raise its marker into the line above); a run set at the source's size or
// smaller scales them with it.
NoteMarkerScale marker_scale_for_run(const NoteMarkerScale& scale, float run_size);

// The size and rise of the segment's small or raised marker glyphs (letter
// notes included), in body
// sizes (upper medians), each rise measured from the baseline of the
// marker's own line: the text glyph before it on that line, or after it
// for a marker that opens its line. None without body glyphs or without
// such markers.
std::optional<NoteMarkerScale> note_marker_scale(std::span<const Glyph* const> glyphs);

// Each line's flags, one per character of the line, taken from the flags of
// the text the lines were broken from. White space that the line breaking
// dropped is passed over; a line character the text does not hold at the
// cursor (a substitute) gets 0 and leaves the cursor where it was.
std::vector<std::vector<std::uint8_t>> distribute_marker_flags_to_lines(std::string_view text,
                                                                        std::span<const std::string> lines,
                                                                        std::span<const std::uint8_t> flags);

}  // namespace zvk::rewrite
