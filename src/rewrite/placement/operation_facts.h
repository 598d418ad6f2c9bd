// What judging translations asks about each show operation, gathered once per
// document: which glyphs it draws, sorted by what they allow, and whether it
// is drawn once. An operation of a form drawn on every page holds a glyph per
// page; going through all of them for each page's record made judging
// quadratic in pages, so a record's question is answered from these facts
// less the record's own share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "content/records.h"
#include "geometry/geometry_predicates.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/placement/operator_map.h"

namespace zvk::rewrite {

// The glyphs of one operation, in the order of its list in the operator map.
struct OperationFacts {
    bool drawn_once = false;        // as `drawn_once` answers for its list
    std::size_t missing = 0;        // ids with no glyph in the document
    std::size_t held = 0;           // missing, or text neither blank, changed nor a contents entry
    std::size_t changed_text = 0;   // glyphs of changed text that are not blank
    std::vector<std::uint32_t> contents_entries;  // glyphs kept as contents entries ("toc")
    std::vector<std::uint32_t> unchanged_text;    // glyphs neither blank nor changed
};

// One glyph's share in an operation's facts: what is taken off the counts
// when that glyph belongs to the record asking.
struct OwnShare {
    std::size_t held = 0;
    std::size_t changed_text = 0;
};

class OperationFactsIndex {
public:
    // Each glyph id lies in at most one list of `operator_map`, as
    // build_operator_map makes it: that is what lets a record's own glyphs
    // be taken off an operation's counts.
    OperationFactsIndex(const geometry::OperatorGlyphs& operator_map, std::span<const Glyph> glyphs,
                        const geometry::GlyphIdIndex& glyph_index, const GlyphIdSet& changed_glyph_ids);

    // The operation's number in this index, or none for a key the map lacks.
    std::optional<std::size_t> operation(const geometry::OperatorKey& key) const;
    const OperationFacts& facts(std::size_t operation) const { return operations_[operation]; }

    // The operation whose list holds the glyph id, or none.
    std::optional<std::size_t> operation_of(std::uint32_t id) const;
    // What the glyph adds to its operation's counts.
    OwnShare share_of(std::uint32_t id) const;

private:
    static constexpr std::uint32_t kNoOperation = UINT32_MAX;

    const geometry::GlyphIdIndex& glyph_index_;
    std::unordered_map<geometry::OperatorKey, std::size_t, geometry::OperatorKeyHash> numbers_;
    std::vector<OperationFacts> operations_;
    std::vector<std::uint32_t> operation_of_position_;  // by glyph position, kNoOperation where none
    std::vector<OwnShare> share_of_position_;
};

}  // namespace zvk::rewrite
