#include "rewrite/placement/document_structure.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "base/interrupt.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/glyph_classes.h"
#include "rewrite/placement/code_blocks.h"
#include "rewrite/placement/code_side_labels.h"
#include "rewrite/placement/respacing.h"
#include "rewrite/placement/rule_clearance.h"
#include "rewrite/placement/run_groups.h"
#include "rewrite/placement/structure_labels.h"
#include "segment/glyph_order.h"
#include "segment/text_line.h"

namespace zvk::rewrite {

void widen_group_bounds(StructureGroup& a, const StructureGroup& b) {
    a.run_y_max = edge_max(a.run_y_max, b.run_y_max);
    a.run_y_min = edge_min(a.run_y_min, b.run_y_min);
    a.x_min = edge_min(a.x_min, b.x_min);
    a.x_max = edge_max(a.x_max, b.x_max);
    a.glyph_y_max = edge_max(a.glyph_y_max, b.glyph_y_max);
    a.glyph_y_min = edge_min(a.glyph_y_min, b.glyph_y_min);
}

std::vector<float> large_glyph_baselines(std::span<const Glyph* const> glyphs, float reference) {
    std::vector<float> out;
    for (const Glyph* g : glyphs) {
        if (is_large_non_accent_glyph(reference, *g)) out.push_back(g->matrix[5]);
    }
    return out;
}

namespace {
// Thresholds of indexing a document's structure per page. Sizes are in
// points.
namespace thresholds {
// Large quote (points): a quote mark set this large or larger is a
// decorative opening quote, which moves on its own.
constexpr float kMinLargeQuoteSizePoints = 14.0f;
}  // namespace thresholds


// The lone bullet marks that a list item's first run may be.
bool is_single_bullet_text(std::string_view text) {
    static constexpr std::string_view kBullets[] = {"\u25AA", "\u25CF", "\u25E6", "\u2219", "\u25A0",
                                                    "\u2022", "\u2023", "\u2027", "\u00B7"};
    for (const std::string_view b : kBullets) {
        if (text == b) return true;
    }
    // Or one private-use character, U+E000 to U+F8FF.
    std::size_t count = 0;
    bool private_use = false;
    for (Utf8Step step : Utf8Range(text)) {
        ++count;
        private_use = step.valid && step.scalar >= 0xE000 && step.scalar <= 0xF8FF;
    }
    if (count == 1) return private_use;
    return false;
}

// Fills a run group's bounds from its runs and its source glyphs; false when
// nothing of its source lies visible on the page.
bool fill_run_group(StructureGroup& group, const StructureContext& context) {
    const std::span<const TextRun> runs = context.runs;
    float y_max = NAN;
    float y_min = NAN;
    float size = NAN;
    float x_min = NAN;
    float right = NAN;
    for (const std::size_t r : group.run_indices) {
        const TextRun& run = runs[r];
        y_max = edge_max(y_max, run.baseline);
        y_min = edge_min(y_min, run.baseline);
        size = edge_max(size, run.font_size);
        if (is_single_bullet_text(run.text)) continue;
        x_min = edge_min(x_min, run.x);
        right = edge_max(right, text_run_right_end(run));
    }
    group.run_y_max = y_max;
    group.run_y_min = y_min;
    group.size = edge_max(size, 1.0f);
    group.x_min = std::isnan(x_min) ? runs[group.run_indices.front()].x : x_min;
    group.x_max = std::isnan(right) || right < group.x_min ? group.x_min + group.size : right;

    const TextRun& first = runs[group.run_indices.front()];
    std::vector<const Glyph*> counted;
    for (const std::uint32_t id : first.source_glyph_ids) {
        const Glyph* g = glyph_for_id(context.document, context.index, id);
        if (g != nullptr && g->page_index == context.page.page && !trim_white_space(g->unicode).empty()) {
            counted.push_back(g);
        }
    }
    if (counted.empty()) return false;
    float reference = NAN;
    for (const Glyph* g : counted) reference = edge_max(reference, g->font_size);
    reference = edge_max(reference, 1.0f);
    std::vector<float> baselines = large_glyph_baselines(counted, reference);
    if (baselines.empty()) baselines = collect_glyph_baselines(counted);
    std::stable_sort(baselines.begin(), baselines.end(),
                     [](float a, float b) { return total_order_key(a) < total_order_key(b); });
    group.glyph_y_min = baselines.front();
    group.glyph_y_max = baselines.back();
    group.glyph_ids.clear();
    group.is_code = false;
    return true;
}

// The document's glyphs bucketed by the pages that have runs (only those are
// processed), with each page's contents-text, math and quote glyphs beside
// them. Slots follow the ascending page list, so a glyph's page is found by
// binary search and no page number, however large, sizes anything.
struct PageBuckets {
    std::vector<std::uint32_t> pages;  // ascending
    std::vector<std::vector<const Glyph*>> glyphs;
    std::vector<std::vector<const Glyph*>> toc;
    std::vector<std::vector<const Glyph*>> math;
    std::vector<std::vector<const Glyph*>> quotes;
    std::vector<std::vector<Box>> rules;
    std::vector<std::vector<Box>> drawings;

    PageBuckets(const ExtractedDocument& document, std::vector<std::uint32_t> run_pages)
        : pages(std::move(run_pages)),
          glyphs(pages.size()),
          toc(pages.size()),
          math(pages.size()),
          quotes(pages.size()),
          rules(pages.size()),
          drawings(pages.size()) {
        geometry::MathFontNameTest math_font;
        for (const Glyph& g : document.glyphs) {
            const auto it = std::lower_bound(pages.begin(), pages.end(), g.page_index);
            if (it == pages.end() || *it != g.page_index) continue;
            const auto slot = static_cast<std::size_t>(it - pages.begin());
            glyphs[slot].push_back(&g);
            if (g.disposition.state == DispositionState::KeptOriginal &&
                is_keep_word(g.disposition.payload, KeepReason::Toc)) {
                toc[slot].push_back(&g);
            }
            if (g.invisible) continue;
            if (math_font(g)) math[slot].push_back(&g);
            if (g.font_size >= thresholds::kMinLargeQuoteSizePoints && geometry::is_quotes_only_text(g.unicode)) {
                quotes[slot].push_back(&g);
            }
        }
        for (const Region& r : document.regions) {
            const auto it = std::lower_bound(pages.begin(), pages.end(), r.page_index);
            if (it == pages.end() || *it != r.page_index) continue;
            const auto slot = static_cast<std::size_t>(it - pages.begin());
            for (const Box& b : level_rule_boxes(r)) rules[slot].push_back(b);
            if (!r.bar) {
                drawings[slot].push_back(Box{edge_min(r.bbox[0], r.bbox[2]), edge_min(r.bbox[1], r.bbox[3]),
                                             edge_max(r.bbox[0], r.bbox[2]), edge_max(r.bbox[1], r.bbox[3])});
            }
        }
    }
};

// Widens each group over the baselines its formulas were moved to: a line
// of the translation that holds only formulas (the slots at the end of a
// paragraph) has no run, and a block measured by its runs alone would end a
// line early, the next block closing up onto that line.
void widen_groups_over_formula_lines(std::vector<StructureGroup>& groups, const StructureContext& context,
                                     std::span<const GlyphShift> formula_moves) {
    if (groups.empty() || formula_moves.empty()) return;
    std::unordered_map<std::uint32_t, std::size_t> group_of_id;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        for (const std::size_t r : groups[k].run_indices) {
            for (const std::uint32_t id : context.runs[r].source_glyph_ids) group_of_id.try_emplace(id, k);
        }
    }
    for (const GlyphShift& move : formula_moves) {
        if (move.page_index != context.page.page || !std::isfinite(move.baseline)) continue;
        for (const std::uint32_t id : move.glyph_ids) {
            const auto it = group_of_id.find(id);
            if (it == group_of_id.end()) continue;
            StructureGroup& group = groups[it->second];
            group.run_y_max = edge_max(group.run_y_max, move.baseline);
            group.run_y_min = edge_min(group.run_y_min, move.baseline);
            break;
        }
    }
}

}  // namespace

std::vector<StructureGroup> build_run_groups(const StructureContext& context) {
    // Grouping the page's runs alone keeps this linear in the document.
    std::vector<TextRun> page_runs;
    page_runs.reserve(context.page.runs.size());
    std::vector<StructureGroup> groups;
    // group_runs_by_source_ids wants the runs themselves; keys are compared,
    // so a copy of the page's source id lists and texts is enough.
    for (const std::size_t r : context.page.runs) {
        TextRun stub;
        stub.text = context.runs[r].text;
        stub.source_glyph_ids = context.runs[r].source_glyph_ids;
        stub.page_index = context.runs[r].page_index;
        page_runs.push_back(std::move(stub));
    }
    for (const RunGroup& rg : group_runs_by_source_ids(page_runs)) {
        StructureGroup group;
        for (const std::size_t k : rg.run_indices) group.run_indices.push_back(context.page.runs[k]);
        if (fill_run_group(group, context)) groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<GlyphShift> analyse_document_structure(std::vector<TextRun>& runs, const ExtractedDocument& document,
                                                   const geometry::GlyphIdIndex& index,
                                                   std::span<const GlyphShift> formula_moves) {
    std::vector<GlyphShift> shifts;
    if (runs.empty()) return shifts;
    std::vector<float> start_baselines;
    start_baselines.reserve(runs.size());
    for (const TextRun& run : runs) start_baselines.push_back(run.baseline);

    std::map<std::uint32_t, std::vector<std::size_t>> runs_by_page;
    for (std::size_t r = 0; r < runs.size(); ++r) runs_by_page[runs[r].page_index].push_back(r);
    std::vector<std::uint32_t> pages;
    for (const auto& entry : runs_by_page) pages.push_back(entry.first);
    const PageBuckets buckets(document, std::move(pages));

    std::size_t slot = 0;
    for (const auto& [page, page_runs] : runs_by_page) {
        // An interrupted call writes nothing: the pages left keep their runs.
        if (interrupted()) break;
        StructureContext context{.runs = runs,
                                 .document = document,
                                 .index = index,
                                 .start_baselines = start_baselines,
                                 .page = StructurePage{.page = page,
                                                       .glyphs = buckets.glyphs[slot],
                                                       .runs = page_runs,
                                                       .toc_glyphs = buckets.toc[slot],
                                                       .math_glyphs = buckets.math[slot],
                                                       .quote_glyphs = buckets.quotes[slot],
                                                       .rules = buckets.rules[slot],
                                                       .drawings = buckets.drawings[slot]},
                                 .claimed = {},
                                 .code_ids = {},
                                 .boxes = {},
                                 .moves = {},
                                 .quote_ids = {}};
        std::vector<StructureGroup> groups = build_run_groups(context);
        widen_groups_over_formula_lines(groups, context, formula_moves);
        for (const std::size_t r : page_runs) {
            context.claimed.insert(runs[r].source_glyph_ids.begin(), runs[r].source_glyph_ids.end());
        }
        std::vector<StructureGroup> code = code_line_groups(context);
        groups.insert(groups.end(), std::make_move_iterator(code.begin()), std::make_move_iterator(code.end()));
        merge_code_blocks(groups);
        attach_environment_labels(groups, context);
        attach_section_numbers(groups, runs);
        context.boxes = code_line_boxes(groups, document, index);
        respace_page_groups(groups, context, shifts);
        relocate_code_side_labels(context);
        ++slot;
    }
    return shifts;
}

}  // namespace zvk::rewrite
