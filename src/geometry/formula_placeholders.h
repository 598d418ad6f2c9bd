// Inline formulas in a segment's text: before translation the text is
// rebuilt from the glyphs with every formula group of analyze_segment_glyph_
// runs written as the placeholder "⟦k⟧", unless the segment simply reads as
// English prose with a few math-font glyphs. The translator copies the tokens;
// placement finds group k again from the same glyphs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "content/records.h"
#include "geometry/glyph_id_index.h"
#include "geometry/glyph_runs.h"
#include "segment/segmentation.h"

namespace zvk::geometry {

// The segment with its text rebuilt around placeholders, or as it came (a
// text that already holds a token, a "[A..." reference label, fewer than 4
// glyphs, prose whose formulas hold no script, operator or variable
// (formula_groups_hold_math), no formula, few letters outside the formulas:
// at most 11, or fewer than 3 for a `running_line`, whose first line starts
// at the left edge of its page's running text. Set flush with the
// paragraphs, "and thus" before a formula is a sentence of the text; a
// display's few words ("such that", "and") stand indented with it).
Segment insert_formula_placeholders(Segment segment, std::span<const Glyph> glyphs, const GlyphIdIndex& index,
                                    bool running_line = false);

// The segment with the signs without text that stand inside its lines
// (find_textless_signs among `candidates`, the textless glyphs of its pages
// that no segment holds) joined to its glyph ids where they stand, and its
// text rebuilt with every formula group as its placeholder, the signs' own
// groups among them: the translation cannot carry such a sign any other
// way, and a sign left out of the segment would be blanked under its
// translation or left behind. The signs taken are added to `taken`, which
// also holds the ids no segment may take. As it came: a segment without
// such signs, with fewer than 4 glyphs, a "[A..." reference label, or one
// that is all formula (reads_as_formula_fragment, at most 11 ASCII letters
// outside the groups, or fewer than 8 in the rebuilt text; for a
// `running_line`, as insert_formula_placeholders reads one, fewer than 3).
Segment carry_textless_signs(Segment segment, std::span<const Glyph> glyphs, const GlyphIdIndex& index,
                             std::span<const Glyph* const> candidates, std::unordered_set<std::uint32_t>& taken,
                             bool running_line = false);

// The glyphs of the ids, in id order; ids the index lacks are skipped.
std::vector<const Glyph*> glyph_refs_for_ids(std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs,
                                             const GlyphIdIndex& index);

// The text of the glyphs in reading order with each group as its token, at
// the place of the group's left edge; spaces within a line come from the
// geometry alone, and the lines join as a paragraph's lines do (a word
// broken at a line-final hyphen is whole again: line_joins.h).
// Math-font brackets outside the groups leave no text; a group of brackets
// alone is a token all the same, since placement gives every group a slot.
// The glyph list is read in parts: a part ends where the page changes or the
// list jumps back up by more than two sizes (a paragraph continued at the
// head of the next column or page), and parts keep their order; each part is
// ordered by lines top down and by x within a line.
std::string build_segment_text_with_placeholders(std::span<const Glyph* const> glyphs, const FormulaGroups& groups,
                                                 float size);

// Appends one space to `text` when the current piece starts a new line or
// stands clear of the previous one (more than 0.18 and under 4 sizes away),
// unless one of the texts is blank or both hold ideographs.
void needs_space_between(std::string& text, bool has_previous, std::string_view previous_text, float previous_right,
                         float previous_baseline, float left, float baseline, std::string_view current_text,
                         float size, float tolerance);

// Many ordinary letters beside the math-font glyphs, or a subscript-like
// glyph in a text that holds a short English function word: prose with an
// italic variable or a symbol, not a formula.
bool formula_run_reads_as_text(std::span<const Glyph* const> glyphs);

// "a", "an", "as", "at", "by", "in", "is", "of", "on", "or", "to", "and",
// "for", "the", "from", "this", "with": sets `found` on a match; empties the
// buffer either way.
void is_prose_function_word(std::string& word, bool& found);

// The baselines of the glyphs at least 0.85 × the largest size, in order.
std::vector<float> collect_body_baselines(std::span<const Glyph* const> glyphs, float largest);

}  // namespace zvk::geometry
