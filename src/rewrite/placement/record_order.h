// Translation records in reading order: page by page, top down. The driver's
// judging of translations and the later passes walk records in this order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "content/records.h"

namespace zvk::rewrite {

// Where a translation record sits on its pages, computed once per record
// before the sort.
struct RecordPosition {
    std::uint32_t page = 0;
    float top = 0;

    bool operator==(const RecordPosition&) const = default;
};

// Where a record sits, from its glyphs in the order of its ids: the page of
// the first; the largest origin y among them, NaN skipped, starting from the
// lowest finite float. No glyphs: page 0, top 0.
RecordPosition record_position(std::span<const Glyph* const> glyphs);

// The indices 0..n-1 of the records: page ascending, then top descending.
std::vector<std::size_t> sort_record_indices_reading_order(std::span<const RecordPosition> positions);

}  // namespace zvk::rewrite
