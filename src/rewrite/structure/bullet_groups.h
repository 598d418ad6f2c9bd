// Which translated segments make up one bulleted entry: the segments on the
// line of a bullet glyph, and the segments that continue them on the next
// lines (segmentation may cut one entry into several). Disjoint groups of
// record indices, found with a union-find over the records.
#pragma once

#include <cstddef>
#include <span>
#include <unordered_set>
#include <vector>

#include "content/records.h"
#include "geometry/glyph_id_index.h"
#include "translate/outcome.h"

namespace zvk::rewrite {

using RecordIndexSet = std::unordered_set<std::size_t>;

struct BulletGroup {
    std::size_t root = 0;               // the set's representative record
    std::vector<std::size_t> members;   // the bound records of the set, ascending
};

// The groups, ordered by their first member. `bullets` is
// collect_bullet_glyphs over the same glyph list; excluded records bind to no
// bullet, join nothing and belong to no group.
//
// The groups are those of binding every bullet's line segments together and
// then joining, pair after pair until nothing changes, every bound segment
// with each segment that continues it. Joining only ever depends on the two
// segments and the bullets of their page, so the closure is the same whatever
// the order of the pairs: this builds it page by page, testing each segment
// once it becomes bound against the segments of its own page.
std::vector<BulletGroup> find_bullet_groups(std::span<const TranslationRecord> records, std::span<const Glyph> glyphs,
                                            const geometry::GlyphIdIndex& index, std::span<const Glyph* const> bullets,
                                            const RecordIndexSet& excluded);

}  // namespace zvk::rewrite
