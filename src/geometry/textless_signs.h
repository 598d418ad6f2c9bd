// Signs without text inside a segment's lines: glyphs the document gives no
// character for (a Type3 or symbol font without a character map, a Greek
// letter of TeX's math fonts named by a private glyph name) set between the
// words of a sentence. The translation cannot spell them, so they are carried
// as formulas: they join the segment's glyphs, become placeholders of their
// own (or join the formula they touch) and move into their slot, drawn in
// their own font. Left out, they would be dropped from the text sent and
// either blanked under the translation or left standing on a line of their
// own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/records.h"

namespace zvk::geometry {

// A glyph without text that stands as a sign on the page: unmapped (or with
// an empty text), drawn (not invisible, not clipped), upright, not vertical,
// at a finite place and with a positive font size.
bool is_textless_sign(const Glyph& glyph);

// A textless sign that can be drawn anew in its slot exactly as it stands:
// in fill mode, from its own codes in its own font, shown by the page or a
// form (an annotation's appearance or a glyph procedure keeps its drawing
// whatever the page's content becomes).
bool is_redrawable_sign(const Glyph& glyph);

// A redrawable sign that is not a tall piece of a math
// extension font (a display-size operator, a growing delimiter or radical is
// built up with the limits, rules and lines around it, which a slot on one
// line cannot hold; a piece whose box is at most 1.5 sizes tall, such as the
// integral or sum of an inline formula or a wide accent, is the text form of
// its sign and is carried).
// A sign that joins a segment goes wherever the segment's glyphs go, so only
// such a sign may join one, or a two-level sign with the inline fraction it
// spans (spanning_signs.h), which goes with its fraction.
bool is_carried_sign(const Glyph& glyph);

// The room along the line between a sign and a glyph (0 when their boxes
// overlap) when the sign is set against the glyph: on the same page, on one
// baseline (within 0.15 of the larger font size), at font sizes within a
// quarter of each other, with at most 0.1 of the larger size between the
// boxes; none otherwise.
std::optional<float> sign_touching_gap(const Glyph& sign, const Glyph& glyph);

// The glyph with text that the sign is drawn over or under (an accent over
// its letter, the negation slash over "="): the first of `glyphs` on the
// sign's page whose baseline lies within 0.45 × size of the sign's line and
// that shares at least half the narrower width of the two (a sign that
// takes no room along the line counts as inking from 0.1 of its size left of
// its origin to 0.6 right); none when no glyph does.
const Glyph* glyph_under_sign(const Glyph& sign, std::span<const Glyph* const> glyphs, float size);

// The signs among `candidates` that stand inside the lines of the segment
// whose glyphs are `segment_glyphs` (of body size `size`), in the order of
// `candidates`. A sign stands inside a line when glyphs of the segment with
// text stand on its baseline (within 0.45 × size) close to it (at most 1.5
// × size between the boxes) and either on both sides of it, or on one side
// while the segment goes on past the line on the other: a sign that starts a
// line below the segment's first or ends a line above its last, inside the
// segment's extent across. A sign before the segment's first glyph or after
// its last (a bullet, a closing box) is no part of its sentences. Candidates
// that are neither carried signs nor two-level signs spanning a fraction of
// the segment's glyphs (spanned_fraction), or are glyphs of the segment, are
// passed over.
std::vector<const Glyph*> find_textless_signs(std::span<const Glyph* const> segment_glyphs,
                                              std::span<const Glyph* const> candidates, float size);

// `ids` (the segment's glyph ids in text order, `segment_glyphs` their
// glyphs) with each sign's id put right after the segment glyph before it on
// its line, or right before the first glyph of its line when it starts one,
// signs at one place in x order: the text built from the list reads the sign
// where it stands.
std::vector<std::uint32_t> insert_sign_ids(std::span<const std::uint32_t> ids,
                                           std::span<const Glyph* const> segment_glyphs,
                                           std::span<const Glyph* const> signs, float size);

// The formula-analysis step for signs without text: every carried sign of
// `glyphs` that no group in `groups` holds finds a group, in this order:
//   - a two-level sign spanning a fraction of `glyphs` (spanned_fraction)
//     joins the group of the nearest of the fraction's glyphs that a group
//     holds: under a radical or between big brackets, the fraction is its
//     formula, and a slot of its own would let a line break part the two;
//   - a sign sharing half the width of the narrower of the two with a glyph
//     with text on its line (an accent, a vector arrow, the ring of a
//     copyright sign; a sign that takes no room along the line, such as
//     the slash TeX draws over "=" for "≠", counts as inking from 0.1 of its
//     size left of its origin to 0.6 right), or else hanging as a script on
//     the glyph with text that ends right before it (a prime, an index: the
//     sign 0.08 to 0.65 sizes above that glyph's baseline or 0.08 to 0.4
//     below, the glyph at least as large), goes with that glyph:
//     into its group, or into a new group with it (with its whole word when
//     it is a letter of a text font: a word goes into a formula whole or not
//     at all);
//   - a sign set against a glyph of a group (sign_touching_gap) joins the
//     group of the nearest such glyph, the earlier group on a tie; a math-font
//     operator that no group holds (no letter, no digit: the dot between a
//     norm's bars) set nearer than any of them starts a new group with it;
//   - the rest, in reading order, make groups of their own, a sign set
//     against the one before it joining its group.
// New groups are appended. Nothing changes for a list without such signs.
void group_textless_signs(std::vector<std::vector<std::uint32_t>>& groups, std::span<const Glyph* const> glyphs,
                          float size);

// The group holds glyph ids of `glyphs` and every one of them is a carried
// sign. Overlay draws the translation over a source that stays, so such a
// placeholder is left out there rather than drawn a second time.
bool is_textless_group(std::span<const std::uint32_t> group, std::span<const Glyph* const> glyphs);

// The text overlay writes for a group of carried signs and glyphs with text
// that are only letters, digits and brackets (a charge: [Ca²⁺]ᵢ gives
// "[Ca2]i"): their texts in x order. The source stays drawn under the
// translation, so the signs are left out as a textless group's are, and a
// formula drawn again at its source size would cover the lines around it.
// None for any other group.
std::optional<std::string> overlay_text_of_sign_group(std::span<const std::uint32_t> group,
                                                      std::span<const Glyph* const> glyphs);

}  // namespace zvk::geometry
