/*
 * Builds one-item blocks for italic contents entries whose page number follows on the same line,
 * and aligns blocks that stand in one column. analyse_segment_layout filters each record, then
 * looks for the trailing numeral in two places. It first tries the page's kept page-number glyphs,
 * cut into runs by group_glyphs_into_runs and picked by find_run_after_label. Failing that, it
 * searches the numeral-only segments, which numeral_records_by_page collects lazily, at most once
 * per call. group_segment_blocks_by_page runs separately on any block list and only widens or
 * realigns x_min and x_max; upper_median_font_size and distinct_baselines supply each block's size
 * and lines.
 */
#include "rewrite/structure/segment_layout.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/interrupt.h"
#include "base/stable_sort.h"
#include "base/text.h"
#include "font/font_style.h"
#include "geometry/geometry_predicates.h"
#include "geometry/glyph_classes.h"
#include "segment/glyph_order.h"
#include "segment/text_line.h"

namespace zvk::rewrite {

namespace {

// A segment whose whole text is a short numeral, seen as the page number of
// an entry on its line.
struct NumeralRecord {
    // Both edges start as NaN and are folded in with edge_max and edge_min over the segment's
    // glyphs with text; the glyph ids kept are the same glyphs.
    float top = 0.0f;   // highest baseline of its glyphs with text
    float left = 0.0f;  // smallest left edge of the same glyphs
    std::string text;   // its trimmed source
    std::vector<std::uint32_t> glyph_ids;  // its glyphs with text
};

// The numeral segments by page, in record order. A segment counts on the page
// that holds all of its glyphs with text.
std::unordered_map<std::uint32_t, std::vector<NumeralRecord>> numeral_records_by_page(
    std::span<const TranslationRecord> records, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index) {
    std::unordered_map<std::uint32_t, std::vector<NumeralRecord>> pages;
    for (const TranslationRecord& record : records) {
        if (!is_short_numeral_text(trim_white_space(record.source))) continue;
        NumeralRecord numeral{std::nanf(""), std::nanf(""), std::string(trim_white_space(record.source)), {}};
        std::optional<std::uint32_t> page;
        bool one_page = true;
        for (const Glyph* g : segment_glyphs_with_text(record.glyph_ids, glyphs, index)) {
            // Each glyph is compared with the page of the glyph before it, so any change of page
            // clears one_page for good.
            if (page && *page != g->page_index) one_page = false;
            page = g->page_index;
            numeral.top = edge_max(numeral.top, g->matrix[5]);
            numeral.left = edge_min(numeral.left, glyph_left_edge(*g));
            numeral.glyph_ids.push_back(g->id);
        }
        // A numeral segment with no glyph with text has no page and is dropped, as is one spread
        // over pages; kept ones stay in record order within their page.
        if (page && one_page) pages[*page].push_back(std::move(numeral));
    }
    return pages;
}

// The page number found after an entry, from either source (a page-number run or a numeral
// segment): its text and the ids of its glyphs.
struct Trailing {
    std::string text;
    std::vector<std::uint32_t> glyph_ids;
};

}  // namespace

// Sizes are sorted by total_order_key and element size / 2 is taken: for 8, 9, 10, 12 that is
// index 2, so 10; a NaN median fails the >= test and becomes 1.
float upper_median_font_size(std::span<const Glyph* const> glyphs) {
    std::vector<float> sizes;
    sizes.reserve(glyphs.size());
    for (const Glyph* g : glyphs) sizes.push_back(g->font_size);
    if (sizes.empty()) return 1.0f;
    stable_merge_sort(sizes, [](float a, float b) { return total_order_key(a) < total_order_key(b); });
    const float median = sizes[sizes.size() / 2];
    return median >= 1.0f ? median : 1.0f;
}

std::vector<float> distinct_baselines(std::span<const Glyph* const> glyphs) {
    std::vector<float> ys = collect_glyph_baselines(glyphs);
    stable_merge_sort(ys, [](float a, float b) { return total_order_key(a) > total_order_key(b); });
    std::vector<float> kept;
    for (const float y : ys) {
        if (kept.empty() || std::fabs(kept.back() - y) > 1.6f) kept.push_back(y);
    }
    return kept;
}

std::vector<SegmentBlock> analyse_segment_layout(std::span<const TranslationRecord> records,
                                                 std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index,
                                                 const RecordMap& record_map, const RecordIndexSet& skipped) {
    // Builds the page lists from all glyphs on every call; a caller that already holds a
    // BlockPages for these glyphs uses the other overload instead.
    return analyse_segment_layout(records, glyphs, index, record_map, skipped, BlockPages(glyphs));
}

std::vector<SegmentBlock> analyse_segment_layout(std::span<const TranslationRecord> records,
                                                 std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index,
                                                 const RecordMap& record_map, const RecordIndexSet& skipped,
                                                 const BlockPages& pages) {
    std::vector<SegmentBlock> blocks;
    // Left empty until the first entry that lacks a page-number run, so the whole-document numeral
    // scan is paid at most once per call and never when every entry finds a run.
    std::optional<std::unordered_map<std::uint32_t, std::vector<NumeralRecord>>> numerals;
    // The document's lower-case words are gathered once here, before the loop, and serve
    // finalize_translation_text for every entry.
    const LowerCaseWords document_words = lower_case_words_of(records);
    for (std::size_t r = 0; r < records.size(); ++r) {
        // An interrupted call writes nothing: the blocks found so far will do.
        if (interrupted()) break;
        const TranslationRecord& record = records[r];
        // Skipped records, section-numbered lines, segments over two pages and bare numerals are
        // never entries; bare numerals are what the fallback below attaches to entries.
        if (skipped.contains(r) || geometry::starts_with_section_number(record.source) ||
            segment_spans_pages(record.glyph_ids, glyphs, index) ||
            is_short_numeral_text(trim_white_space(record.source))) {
            continue;
        }
        const std::vector<const Glyph*> usable = segment_text_glyphs(record.glyph_ids, glyphs, index);
        const std::size_t n = usable.size();
        // At least two text glyphs are needed; one-glyph segments make no entry.
        if (n < 2) continue;
        std::size_t italic = 0, bold = 0;
        bool one_page = true;
        for (const Glyph* g : usable) {
            const FontNameStyle style = classify_font_name(g->font_name);
            italic += is_italic_style(style) ? 1 : 0;
            bold += is_bold_style(style) ? 1 : 0;
            one_page = one_page && g->page_index == usable.front()->page_index;
        }
        // Italic needs at least half and bold must stay below half: with n = 5, three italic and
        // two bold pass, while three bold are rejected.
        if (2 * italic < n || 2 * bold >= n || !one_page) continue;
        const std::uint32_t page = usable.front()->page_index;
        // s is the entry's size and scales every distance test below.
        const float s = upper_median_font_size(usable);
        std::vector<float> baselines = distinct_baselines(usable);
        const BlockPage& on_page = pages.page(page);

        std::optional<Trailing> trailing;
        // Only page-number glyphs of this page lying within 3 units of the entry's own baselines
        // are cut into runs.
        const std::vector<GlyphRun> runs = group_glyphs_into_runs(baselines, page, on_page.page_numbers, s);
        RunAfterLabel run = find_run_after_label(usable, runs, record_map, s);
        // A run is used only when its joined text is a short numeral; any other run, or none,
        // falls through to the numeral segments.
        if (!run.text.empty() && is_short_numeral_text(run.text)) {
            trailing = Trailing{std::move(run.text), std::move(run.glyph_ids)};
        } else {
            // The entry's right edge and its highest baseline, which the candidate numerals must
            // match.
            float right = std::nanf(""), top = std::nanf("");
            for (const Glyph* g : usable) {
                right = edge_max(right, glyph_right_edge(*g));
                top = edge_max(top, g->matrix[5]);
            }
            if (!numerals) numerals = numeral_records_by_page(records, glyphs, index);
            const NumeralRecord* best = nullptr;
            float best_gap = 0.0f;
            const auto it = numerals->find(page);
            if (it != numerals->end()) {
                for (const NumeralRecord& candidate : it->second) {
                    // The negated test also rejects a NaN top on either side.
                    if (!(std::fabs(candidate.top - top) <= 2.0f)) continue;
                    const float gap = candidate.left - right;
                    // A candidate may overlap the entry by half a unit at most and start at most 2
                    // s to its right: with s = 10 and right = 200, left 199.6 passes with gap −0.4
                    // and left 221 fails; the strict < keeps the first of equal gaps.
                    if (!(candidate.left >= right - 0.5f) || !(gap <= 2.0f * s)) continue;
                    if (best == nullptr || gap < best_gap) {
                        best = &candidate;
                        best_gap = gap;
                    }
                }
            }
            // An entry with no page number after it makes no block.
            if (best == nullptr) continue;
            trailing = Trailing{best->text, best->glyph_ids};
        }

        // A dot leader that ends right before the numeral marks a contents
        // line of another kind, which the contents pass sets.
        if (!trailing->glyph_ids.empty()) {
            // Only the first glyph of the numeral is tested, since the leader must end just before
            // its left edge.
            if (const Glyph* numeral = glyph_for_id(trailing->glyph_ids.front(), glyphs, index)) {
                const float lg = glyph_left_edge(*numeral);
                bool led = false;
                for (const Glyph* d : pages.page(numeral->page_index).leaders) {
                    const float right = glyph_right_edge(*d);
                    // With s = 10, a leader glyph on the numeral's baseline (within 4.5) whose
                    // right edge is at 195 before a numeral starting at 200 is 5 away, under 8, so
                    // the entry is left out.
                    if (std::fabs(d->matrix[5] - numeral->matrix[5]) <= 0.45f * s && right <= lg + 1.0f &&
                        lg - right < 0.8f * s) {
                        led = true;
                        break;
                    }
                }
                if (led) continue;
            }
        }

        // Bullet marks are stripped after the translation is finalised, so a bullet restored from
        // the source is also removed; a blank result makes no block.
        std::string text = strip_bullet_prefix(finalize_translation_text(record, document_words));
        if (text.empty()) continue;

        // The left edge comes from glyph origins, while the right end grows from there over right
        // edges, the trailing numeral's included, so the block spans the entry and its number.
        float x0 = std::nanf("");
        for (const Glyph* g : usable) x0 = edge_min(x0, g->matrix[4]);
        float x1 = x0;
        float top = std::nanf("");
        for (const Glyph* g : usable) {
            x1 = edge_max(x1, glyph_right_edge(*g));
            top = edge_max(top, g->matrix[5]);
        }
        for (const std::uint32_t id : trailing->glyph_ids) {
            if (const Glyph* g = glyph_for_id(id, glyphs, index)) x1 = edge_max(x1, glyph_right_edge(*g));
        }

        BlockItem item;
        item.text = std::move(text);
        item.run_text = std::move(trailing->text);
        // The item keeps every glyph id of the record, textless ones and bullets included, though
        // the bounds above used text glyphs only.
        item.glyph_ids = record.glyph_ids;
        item.run_glyph_ids = std::move(trailing->glyph_ids);
        item.color = usable.front()->fill_color;
        item.top_y = top;
        item.left_x = x0;
        item.italic = true;

        SegmentBlock block;
        block.baselines = std::move(baselines);
        block.items.push_back(std::move(item));
        // bullet_glyph_ids stays empty, so group_segment_blocks_by_page treats a column made only
        // of these blocks as one without bullets.
        block.bullet_color = usable.front()->fill_color;
        block.page_index = page;
        block.x_min = x0;
        block.x_max = x1;
        block.font_size = s;
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// Pages are handled one at a time through index lists, so the order of the map does not matter and
// the blocks never move.
void group_segment_blocks_by_page(std::vector<SegmentBlock>& blocks) {
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> by_page;
    for (std::size_t b = 0; b < blocks.size(); ++b) by_page[blocks[b].page_index].push_back(b);
    for (auto& [page, positions] : by_page) {
        // Sorting by left edge lets each column open at its leftmost remaining block and grow
        // rightwards.
        stable_merge_sort(positions, [&](std::size_t a, std::size_t b) {
            return total_order_key(blocks[a].x_min) < total_order_key(blocks[b].x_min);
        });
        std::size_t start = 0;
        while (start < positions.size()) {
            std::size_t end = start + 1;
            // Blocks join while their left edge lies within 2.2 of their own size (at least 1) of
            // the column's first: from 72 with size 10, 93 joins and 95 opens a new column.
            const float first_x = blocks[positions[start]].x_min;
            while (end < positions.size()) {
                const SegmentBlock& b = blocks[positions[end]];
                // NaN fails the test and opens a new column.
                if (!(std::fabs(b.x_min - first_x) <= 2.2f * edge_max(b.font_size, 1.0f))) break;
                ++end;
            }
            std::vector<float> lefts;
            float widest = 0.0f, largest = 1.0f;
            bool has_bullets = false;
            for (std::size_t k = start; k < end; ++k) {
                const SegmentBlock& b = blocks[positions[k]];
                lefts.push_back(b.x_min);
                widest = edge_max(widest, b.x_max);
                largest = edge_max(largest, b.font_size);
                has_bullets = has_bullets || !b.bullet_glyph_ids.empty();
            }
            stable_merge_sort(lefts, [](float a, float b) { return total_order_key(a) < total_order_key(b); });
            // Upper median of the column's left edges: 72, 74, 80 gives 74.
            const float k_left = lefts[lefts.size() / 2];
            // With median 74 and largest size 10 the reach is 234, so a column without bullets
            // extends to at least 234; a NaN reach leaves only the widest right end.
            const float reach = k_left + 16.0f * largest;
            const float wide = std::isnan(reach) ? widest : edge_max(widest, reach);
            const float right = has_bullets ? widest : wide;
            for (std::size_t k = start; k < end; ++k) {
                SegmentBlock& b = blocks[positions[k]];
                // A one-block column keeps its own left edge; right ends are only ever raised.
                if (end - start > 1) b.x_min = k_left;
                if (right > b.x_max) b.x_max = right;
            }
            start = end;
        }
    }
}

}  // namespace zvk::rewrite
