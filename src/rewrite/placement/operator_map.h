// The driver state that the rewrite's stages pass to one another by glyph id:
// the show operations with the glyphs each one draws (`operator_map`), the
// reason words recorded per glyph before dispositions are settled, and sets
// of glyph ids. Kept in one small header so every stage names them alike.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "content/records.h"
#include "geometry/geometry_predicates.h"
#include "geometry/glyph_id_index.h"

namespace zvk::rewrite {

// One word per glyph id ("invisible", a skip reason, a keep reason or the
// text of a failed stream edit); the word written last counts.
using GlyphReasons = std::unordered_map<std::uint32_t, std::string>;

using GlyphIdSet = std::unordered_set<std::uint32_t>;

// Every glyph, whatever its state, under the operation that showed it, in
// glyph-list order; a glyph without an operation key is left out. All pages
// that draw one shared form meet under the same key.
geometry::OperatorGlyphs build_operator_map(std::span<const Glyph> glyphs);

// Whether an operation's glyphs (its ids in `build_operator_map`, list
// order) come from a single drawing of it: all on one page and one after the
// other in the glyph list. Blanking splits such an operation around the
// glyphs that stay, so sharing it loses nothing; one drawn on several pages
// (a form) can be split only where every drawing loses the same codes.
bool drawn_once(std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs,
                const geometry::GlyphIdIndex& glyph_index);

}  // namespace zvk::rewrite
