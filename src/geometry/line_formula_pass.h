// What the passes that widen a line's formula groups share (relation
// chains, bracket tuples, whole terms): the line's glyphs, its size, the
// page's groups with an index from glyph id to group, and how a script and
// touching glyphs are told on the line.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

#include "content/records.h"
#include "geometry/glyph_runs.h"
#include "geometry/measures.h"
#include "segment/glyph_order.h"

namespace zvk::geometry {

class LineFormulaPass {
protected:
    LineFormulaPass(std::span<const Glyph* const> glyphs, float s, FormulaGroups& groups)
        : glyphs_(glyphs), s_(s), groups_(groups) {}

    bool grouped(const Glyph& g) const { return group_of_id_.contains(g.id); }

    std::optional<std::size_t> group_of(std::uint32_t id) const {
        const auto it = group_of_id_.find(id);
        if (it == group_of_id_.end()) return std::nullopt;
        return it->second;
    }

    void index_groups() {
        group_of_id_.clear();
        for (std::size_t k = 0; k < groups_.size(); ++k) {
            for (std::uint32_t id : groups_[k]) group_of_id_.emplace(id, k);
        }
    }

    // Set smaller, off the baseline by 0.08 to 0.65 of the line's size.
    bool is_script(const Glyph& g, float baseline) const {
        const float d = std::fabs(g.matrix[5] - baseline);
        return g.font_size <= measures_thresholds::kMaxScriptSizeOverBody * s_ &&
               measures_thresholds::kMinScriptShift * s_ <= d && d <= measures_thresholds::kMaxScriptShift * s_;
    }

    // Letters of one word or number touch or nearly: 0.12 s stays below
    // even a tightly justified word space.
    bool abuts(const Glyph& a, const Glyph& b) const {
        return edge_min(b.matrix[4], b.bbox[0]) - edge_max(a.matrix[4], a.bbox[2]) <=
               measures_thresholds::kMaxTouchingGap * s_;
    }

    std::span<const Glyph* const> glyphs_;
    float s_;
    FormulaGroups& groups_;
    std::unordered_map<std::uint32_t, std::size_t> group_of_id_;
};

}  // namespace zvk::geometry
