// Formulas in placed text. Before layout each valid placeholder "⟦n⟧" of a
// translation becomes a slot (n as two digits and U+3000) as wide as formula
// group n; after layout the slots are found in the placed runs, the source
// glyphs of each group are moved into their first slot, the slot characters
// are cut out of the runs, and a formula the translation names again is
// redrawn there as text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "layout/measure.h"
#include "rewrite/placement/glyph_shift.h"
#include "rewrite/placement/tall_slot_lines.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// Thresholds of finding the source glyph of the letter a script formula
// follows (x² after "x"), shared by slot reservation and the formula move.
// Sizes are ratios of the text's font size, reaches multiples of it.
namespace formula_slot_thresholds {
// Anchor letter (ratio of the size): its glyph is larger than this share of
// the size, so a script's own small letters are never taken for it.
inline constexpr float kMinAnchorLetterSizeOverSize = 0.75f;
// Anchor letter (multiples of the size): it starts at most this far left of
// the formula, about the width of a letter and its space.
inline constexpr float kAnchorLetterReachLeftOverSize = 1.15f;
}  // namespace formula_slot_thresholds

// Every glyph with text is small (at most 0.84 × size) or a hat, or else a
// letterless bit of punctuation (' ( ) * , . [ ] { } ∗ ′), at least one is
// small or a hat, and their baselines lie less than 0.55 × size apart: a
// script hanging on the letter before it (small glyphs stacked further apart
// are an inline fraction, which hangs on nothing).
bool is_script_formula(std::span<const Glyph* const> glyphs, float size);

struct ReservedSlots {
    std::string text;
    DigitPairWidthMap widths;  // placeholder number -> the width its slot takes
    SlotExtents extents;       // placeholder number -> how far its slot reaches up and down
};

// How far formula `group` of the segment, with the `companions` that move
// with it and its rules among `paths` (find_formula_rules), reaches above and
// below the baseline of the text it stands on (the baseline a move into a
// slot puts on the slot's line), by their boxes; none below zero, and zero
// for a group without glyphs or a reach that is not finite.
SlotExtent measure_slot_extent(std::span<const Glyph* const> segment_glyphs, std::span<const std::uint32_t> group,
                               float size, std::span<const Glyph* const> companions = {},
                               std::span<const Region* const> paths = {});

// Each valid placeholder (an optional "+" and decimal digits naming a group
// below 100 that the segment has) becomes its number as two digits and one
// U+3000, and its group's width and extent (measure_slot_extent) are
// recorded; the rest stays as written. A U+3000 of the translation itself
// that would follow two digits (or extend a slot) becomes a space, so the
// only slots in the result are those made here and the text keeps measuring
// as text. Without formula groups the text comes back unchanged. A slot is also as wide as the symbols among
// `unmapped_symbols` that touch its formula (find_formula_companions) and the
// rules among `paths` drawn among its glyphs (find_formula_rules), which move
// into it with the formula. Text slanted by `skew` leans past the advance of
// the character before a slot (slanted_overhang at the segment's size): a
// slot right after a character with ink is that much wider, unless it is a
// script's measured from its letter.
ReservedSlots reserve_formula_slots(std::string_view text, std::span<const Glyph* const> segment_glyphs,
                                    std::span<const Glyph* const> unmapped_symbols = {},
                                    std::span<const Region* const> paths = {}, float skew = 0.0f);

// The text without the valid placeholders of the segment's groups made only
// of signs without text (is_textless_group), a space beside such a token
// going with it when it stood between two. Overlay leaves the source drawn
// under the translation, so a sign drawn again in the translation would
// stand there twice; a charge's token becomes the text of its letters,
// digits and brackets (overlay_text_of_sign_group), and the other formulas
// with glyphs that have text keep their tokens.
std::string drop_textless_placeholders(std::string_view text, std::span<const Glyph* const> segment_glyphs);

struct PlacedFormulas {
    std::vector<TextRun> runs;       // the runs with the slots cut out
    std::vector<GlyphShift> moves;   // one per formula group, in slot order
};

// Finds the slots in the runs, moves each formula group into its first slot
// and redraws a repeated one as text. In a slanted run a formula whose slot
// follows a character with ink starts past that character's lean
// (slanted_overhang, less any justification gap before the slot), no
// further than the lean reserve_formula_slots left at the segment's size; a
// script kept at its letter's offset does not move so. The symbols among `unmapped_symbols`
// that touch a formula move with it: their ids follow the group's in its
// move, and the slot starts at the leftmost of them all and of the formula's
// rules among `paths`, as reserve_formula_slots measured it. None when the segment has no formula,
// a slot names a group it lacks, a group has no slot or no glyphs, or a move
// would not land at a finite place; with `textless_optional` (overlay, whose
// text went through drop_textless_placeholders) a group made only of signs
// without text may have no slot, and it does not move.
std::optional<PlacedFormulas> place_formula_slots(std::span<const Glyph* const> segment_glyphs,
                                                  std::span<const TextRun> runs, const SubsetFont& font,
                                                  std::span<const Glyph* const> unmapped_symbols = {},
                                                  bool textless_optional = false,
                                                  std::span<const Region* const> paths = {});

}  // namespace zvk::rewrite
