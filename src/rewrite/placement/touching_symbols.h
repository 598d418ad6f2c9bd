// Symbols without text that belong to the glyphs they touch: a bracket or
// operator of a symbol font the document gives no character map for (TeX's
// angle brackets in CMSY10) set against a formula's glyphs. The translation
// cannot carry them and the analysis that numbers a segment's formulas never
// sees them, so they travel with what they touch: a formula's slot is made
// wide enough for them and they move into it with the formula's glyphs, and
// glyphs that the structure pass moves with their block take them along.
#pragma once

#include <span>
#include <vector>

#include "content/records.h"
#include "geometry/glyph_id_index.h"
#include "geometry/glyph_runs.h"
#include "rewrite/placement/glyph_shift.h"
#include "rewrite/placement/operator_map.h"
#include "rewrite/placement/page_context.h"

namespace zvk::rewrite {

// A glyph without text that could be such a symbol (is_textless_sign) and is
// not yet settled.
bool is_unmapped_symbol(const Glyph& glyph);

// The unmapped symbols on the pages of the segment's glyphs that are not
// among them, in document order, page by page in the order the segment
// reaches them.
std::vector<const Glyph*> collect_unmapped_symbols(PageContext& context,
                                                   std::span<const Glyph* const> segment_glyphs);

// For each group of glyphs, the symbols that touch one of its glyphs
// (sign_touching_gap), in `symbols` order. A symbol that touches
// several groups goes to the one it stands closest to (the earlier on a tie).
std::vector<std::vector<const Glyph*>> find_touching_symbols(std::span<const std::vector<const Glyph*>> groups,
                                                             std::span<const Glyph* const> symbols);

// find_touching_symbols for a segment's formula groups (ids of
// `segment_glyphs`), by group index. The groups stay as they are: their
// numbers are the placeholders of the translation.
std::vector<std::vector<const Glyph*>> find_formula_companions(const geometry::FormulaGroups& groups,
                                                               std::span<const Glyph* const> segment_glyphs,
                                                               std::span<const Glyph* const> symbols);

// Appends to each shift the ids of the unmapped symbols that touch its glyphs
// (find_touching_symbols, one group per shift), so that the redraw moves them
// with the glyphs. A
// symbol already replaced, named by a shift, or kept for a reason other
// than being unmapped is left alone.
void carry_touching_symbols(std::vector<GlyphShift>& shifts, std::span<const Glyph> glyphs,
                            const geometry::GlyphIdIndex& glyph_index, const GlyphIdSet& replaced_glyph_ids,
                            const GlyphReasons& keep_reasons);

}  // namespace zvk::rewrite
