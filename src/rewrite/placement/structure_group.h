// The working records of the structure pass over placed runs: a block of a
// page (the runs that translate one source, or one line of code left in its
// source glyphs), the line boxes of code blocks and their recorded moves, and
// the per-page lists the steps share so that none of them scans the whole
// document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "content/records.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/placement/glyph_shift.h"
#include "rewrite/placement/text_run.h"
#include "rewrite/structure/glyph_predicates.h"

namespace zvk::rewrite {

// One block of a page. `run_y_*` say where the translation stands now,
// `glyph_y_*` where its source stood (the baselines of its large glyphs).
struct StructureGroup {
    std::vector<std::size_t> run_indices;   // ascending when built; merges append
    std::vector<std::uint32_t> glyph_ids;   // code groups only
    float run_y_max = 0;
    float run_y_min = 0;
    float x_min = 0;
    float x_max = 0;
    float glyph_y_max = 0;
    float glyph_y_min = 0;
    float size = 1;
    bool is_code = false;

    bool operator==(const StructureGroup&) const = default;
};

// One line of a code block.
struct CodeLineBox {
    float y = 0;      // baseline of the line's first glyph
    float x_min = 0;  // smallest glyph x
    float x_max = 0;  // largest x + max(advance, 0), at least x_min
    float size = 1;   // largest font size, at least 1

    bool operator==(const CodeLineBox&) const = default;
};

// How far the respacing walk carried one code line box (before any move).
struct CodeLineMove {
    std::uint32_t page_index = 0;
    CodeLineBox box;
    float dy = 0;

    bool operator==(const CodeLineMove&) const = default;
};

// What one page offers the steps, gathered once for the whole document.
// Every list is in document (or run-list) order.
struct StructurePage {
    std::uint32_t page = 0;
    std::span<const Glyph* const> glyphs;         // the page's glyphs
    std::span<const std::size_t> runs;            // indices of the page's runs
    std::span<const Glyph* const> toc_glyphs;     // kept as contents text
    std::span<const Glyph* const> math_glyphs;    // visible, in a math font
    std::span<const Glyph* const> quote_glyphs;   // visible, 14 pt or more, only quote marks
    std::span<const Box> rules;                   // drawn level rules (level_rule_boxes)
    std::span<const Box> drawings;                // images and path regions, thin bars aside, x0 < x1, y0 < y1
};

// The inputs every step reads, and the page's working state.
struct StructureContext {
    std::span<TextRun> runs;
    const ExtractedDocument& document;
    const geometry::GlyphIdIndex& index;
    std::span<const float> start_baselines;  // every run's baseline when the pass began
    StructurePage page;
    GlyphIdSet claimed;   // source ids of every run of the page
    GlyphIdSet code_ids;  // ids already in a code group of the page
    std::vector<CodeLineBox> boxes;
    std::vector<CodeLineMove> moves;
    GlyphIdSet quote_ids;  // quote glyphs already redrawn
};

// The glyph an id names through the index, or null when the index does not
// hold it or points beyond the glyph list.
inline const Glyph* glyph_for_id(const ExtractedDocument& document, const geometry::GlyphIdIndex& index, std::uint32_t id) {
    const auto position = index.position(id);
    if (!position || *position >= document.glyphs.size()) return nullptr;
    return &document.glyphs[*position];
}

// a absorbs b's bounds: the larger tops and right edge, the smaller bottoms
// and left edge, each passing over NaN.
void widen_group_bounds(StructureGroup& a, const StructureGroup& b);

}  // namespace zvk::rewrite
