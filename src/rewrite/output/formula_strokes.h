// The rules of a formula go where its glyphs go: a fraction bar or the
// overline of a radical drawn among glyphs that are drawn anew elsewhere
// (moved into their slot in the translation, or with their block) is moved
// by the same offset, instead of staying behind to strike through the text
// that now stands where the formula was.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <vector>

#include "content/records.h"
#include "geometry/glyph_id_index.h"
#include "pdf/document.h"
#include "rewrite/output/page_contents.h"
#include "rewrite/placement/glyph_shift.h"
#include "rewrite/placement/operator_map.h"

namespace zvk::rewrite {

// A rule (a path of the document's regions, by index) drawn anew by an
// offset in page space.
struct StrokeShift {
    std::size_t region = 0;
    float dx = 0.0f;
    float dy = 0.0f;
    // The rule is not drawn at all: the formula it belonged to is gone.
    bool erase = false;

    bool operator==(const StrokeShift&) const = default;
};

// The content streams (by object) that draw paths on more than one page.
// Moving or erasing a path of such a stream for one page would do so on the
// others.
std::map<pdf::ObjectId, bool> shared_streams(std::span<const Region> regions);

// The glyphs of each page by what becomes of their drawing: those whose
// drawing stays, and those blanked and not drawn anew. A glyph `usable`
// refuses (no size or place to measure it by) is in neither.
struct GlyphFates {
    std::map<std::uint32_t, std::vector<const Glyph*>> gone;
    std::map<std::uint32_t, std::vector<const Glyph*>> staying;
};
GlyphFates glyph_fates(std::span<const Glyph> glyphs, const GlyphIdSet& blanked, const GlyphIdSet& drawn_anew,
                       bool (*usable)(const Glyph&));

// The rules that belong to the glyphs of each shift drawn anew at the new
// place (is_formula_rule over the shift's glyphs on its page that are among
// `drawn_anew`: their source drawing went and a copy is drawn there), in
// shift order. A rule over or under a glyph of the shift whose drawing stays
// (sharing some of the rule's width, its baseline within 1.2 of its size of
// the rule) stays with it, and so does one of a content stream that several
// pages share. A rule goes with the first shift that takes it.
std::vector<StrokeShift> find_formula_strokes(std::span<const GlyphShift> shifts, std::span<const Glyph> glyphs,
                                              const geometry::GlyphIdIndex& glyph_index,
                                              std::span<const Region> regions, const GlyphIdSet& drawn_anew);

// The overline of a radical whose sign is gone from the page (replaced by
// the translation: blanked, not drawn anew anywhere): a rule that starts
// where such a sign "√" ends and whose top it continues, with no glyph that
// stays (is not blanked) over or under it within 1.2 of its size. Left drawn, it would strike through the text set where the formula
// was. Rules of a content stream that several pages share stay.
std::vector<StrokeShift> find_orphaned_radical_bars(std::span<const Glyph> glyphs, std::span<const Region> regions,
                                                    const GlyphIdSet& blanked, const GlyphIdSet& drawn_anew);

// An underscore drawn as a rule (TeX's \_ is a short rule on the baseline,
// no glyph) between two glyphs of a word whose drawing is gone (blanked, not
// drawn anew elsewhere), as in "sahand_n@": underscore_rule_after and
// underscore_rule_before hold for the two, no glyph that stays stands over
// it (stands_over_rule) and no other rule continues it (an underline drawn
// in pieces). Left drawn, it would mark the translation set there.
// Rules of a content stream that several pages share stay.
std::vector<StrokeShift> find_blanked_underscores(std::span<const Glyph> glyphs, std::span<const Region> regions,
                                                  const GlyphIdSet& blanked, const GlyphIdSet& drawn_anew);

// Draws each rule at its new place (an erased one is built but not painted): the bytes that build and paint it in its
// content stream are wrapped in "q 1 0 0 1 tx ty cm" and "Q", the move
// expressed in the space the path was drawn in. The places are offsets of the
// streams as extracted; `grown` says where edits since then moved them, and
// takes the ranges these edits grow. A rule whose bytes are no longer a
// path's (the stream changed otherwise), whose transformation cannot be
// inverted, or whose stream cannot be read or written keeps its place.
void shift_formula_strokes(pdf::Document& doc, std::span<const Region> regions,
                           std::span<const StrokeShift> strokes, GrownRanges& grown);

}  // namespace zvk::rewrite
