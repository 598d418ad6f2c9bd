#include "rewrite/structure/segment_blocks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "base/interrupt.h"
#include "font/font_style.h"
#include "geometry/glyph_classes.h"
#include "rewrite/structure/block_pages.h"
#include "rewrite/structure/glyph_predicates.h"
#include "rewrite/structure/segment_layout.h"
#include "rewrite/structure/segment_predicates.h"
#include "segment/glyph_order.h"
#include "segment/tick_boxes.h"

namespace zvk::rewrite {

namespace {

// The boxes of the paths drawn on each page.
using PathBoxes = std::map<std::uint32_t, std::vector<Box>>;

struct Context {
    std::span<const TranslationRecord> records;
    std::span<const Glyph> glyphs;
    const geometry::GlyphIdIndex& index;
    const RecordMap& record_map;
    const BlockPages& pages;
    LowerCaseWords document_words;
    const PathBoxes& path_boxes;
};

PathBoxes path_boxes_by_page(std::span<const Region> regions) {
    PathBoxes out;
    for (const Region& r : regions) {
        if (draws_as_path(r)) out[r.page_index].push_back(r.bbox);
    }
    return out;
}

// Whether a form's tick box stands between glyphs of two different members
// on one of the block's lines: the members are options, each after its box
// ("1 □ Line 3a  2 □ Line 3b"), that a reader ticks one by one. Flowed
// into one block, the translation would run on across the boxes, which
// stay where they are drawn. `member_glyphs` holds each member's text
// glyphs on the block's page.
bool tick_box_parts_members(const std::vector<Box>& boxes, std::span<const float> baselines, float size,
                            const std::vector<std::vector<const Glyph*>>& member_glyphs) {
    // Points: a glyph's edge may touch the box.
    constexpr float kTouch = 0.5f;
    for (const Box& b : boxes) {
        const float x0 = std::fmin(b[0], b[2]);
        const float x1 = std::fmax(b[0], b[2]);
        for (const float y : baselines) {
            if (!tick_box_beside_letters(b, size, y)) continue;
            // The members of the nearest glyphs on this line left and right
            // of the box.
            float left_edge = -std::numeric_limits<float>::max();
            float right_edge = std::numeric_limits<float>::max();
            std::optional<std::size_t> left;
            std::optional<std::size_t> right;
            for (std::size_t m = 0; m < member_glyphs.size(); ++m) {
                for (const Glyph* g : member_glyphs[m]) {
                    if (!(std::fabs(g->matrix[5] - y) <= 0.5f * size)) continue;
                    const float gx0 = glyph_box_left(*g);
                    const float gx1 = glyph_right_edge(*g);
                    if (gx1 <= x0 + kTouch && gx1 > left_edge) {
                        left_edge = gx1;
                        left = m;
                    }
                    if (gx0 >= x1 - kTouch && gx0 < right_edge) {
                        right_edge = gx0;
                        right = m;
                    }
                }
            }
            const bool parted = left && right && *left != *right;
            if (parted) return true;
        }
    }
    return false;
}

// An entry whose page number stands on its second line: joined with the item
// below it that carries the number. `s` is the block's size.
void merge_wrapped_entries(std::vector<BlockItem>& items, float s) {
    std::size_t i = 0;
    while (i < items.size()) {
        if (!items[i].run_text.empty()) {
            ++i;
            continue;
        }
        std::optional<std::size_t> partner;
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (k == i || items[k].run_text.empty()) continue;
            const float drop = items[i].top_y - items[k].top_y;
            // The 8 is in points: a continuation starts under the entry's text
            // whatever the size.
            if (items[i].top_y > items[k].top_y && drop > 0.55f * s && drop < 1.65f * s &&
                items[k].left_x <= items[i].left_x + 8.0f) {
                partner = k;
                break;
            }
        }
        if (!partner) {
            ++i;
            continue;
        }
        const std::size_t k = *partner;
        BlockItem& item = items[i];
        item.text = geometry::join_text_pieces(item.text, items[k].text);
        item.run_text = std::move(items[k].run_text);
        item.run_glyph_ids = std::move(items[k].run_glyph_ids);
        item.glyph_ids.insert(item.glyph_ids.end(), items[k].glyph_ids.begin(), items[k].glyph_ids.end());
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(k));
        if (k < i) --i;
    }
}

// The block of one bullet group, with the records it consumes; none when the
// group is no list of contents (then it consumes nothing).
std::optional<SegmentBlock> block_from_group(const Context& ctx, const BulletGroup& group,
                                             std::vector<std::size_t>& consumed) {
    std::vector<std::size_t> members;
    for (const std::size_t r : group.members) {
        if (!is_large_number_label(ctx.records[r], ctx.glyphs, ctx.index)) members.push_back(r);
    }
    if (members.size() < 2) return std::nullopt;
    std::vector<bool> one_page(members.size());
    std::vector<const Glyph*> text_glyphs;
    for (std::size_t m = 0; m < members.size(); ++m) {
        const TranslationRecord& record = ctx.records[members[m]];
        one_page[m] = !segment_spans_pages(record.glyph_ids, ctx.glyphs, ctx.index);
        if (!one_page[m]) continue;
        const std::vector<const Glyph*> g = segment_text_glyphs(record.glyph_ids, ctx.glyphs, ctx.index);
        text_glyphs.insert(text_glyphs.end(), g.begin(), g.end());
    }
    if (text_glyphs.empty()) return std::nullopt;

    std::map<std::uint32_t, std::size_t> counts;
    for (const Glyph* g : text_glyphs) ++counts[g->page_index];
    const PageCount first = *counts.begin();
    const std::uint32_t page = largest_count_entry(first, std::move(counts)).first;
    std::erase_if(text_glyphs, [&](const Glyph* g) { return g->page_index != page; });

    const float s = upper_median_font_size(text_glyphs);
    std::vector<float> baselines = distinct_baselines(text_glyphs);
    float x_min = std::nanf(""), x_max = std::nanf("");
    for (const Glyph* g : text_glyphs) {
        x_min = edge_min(x_min, g->matrix[4]);
        x_max = edge_max(x_max, glyph_right_edge(*g));
    }
    const BlockPage& on_page = ctx.pages.page(page);
    const std::vector<const Glyph*> bullets = bullets_near_baselines(on_page.bullets, page, baselines);
    if (bullets.empty()) return std::nullopt;
    if (const auto boxes = ctx.path_boxes.find(page); boxes != ctx.path_boxes.end()) {
        std::vector<std::vector<const Glyph*>> member_glyphs;
        for (std::size_t m = 0; m < members.size(); ++m) {
            if (!one_page[m]) continue;
            std::vector<const Glyph*> g = segment_text_glyphs(ctx.records[members[m]].glyph_ids, ctx.glyphs, ctx.index);
            std::erase_if(g, [&](const Glyph* glyph) { return glyph->page_index != page; });
            member_glyphs.push_back(std::move(g));
        }
        if (tick_box_parts_members(boxes->second, baselines, s, member_glyphs)) return std::nullopt;
    }
    for (const Glyph* b : bullets) x_max = edge_max(x_max, glyph_right_edge(*b));
    const std::vector<GlyphRun> runs = group_glyphs_into_runs(baselines, page, on_page.page_numbers, s);
    for (const GlyphRun& run : runs) x_max = edge_max(x_max, glyph_right_edge(*run.back()));

    std::vector<BlockItem> items;
    bool any_run = false;
    for (std::size_t m = 0; m < members.size(); ++m) {
        if (!one_page[m]) continue;
        const TranslationRecord& record = ctx.records[members[m]];
        std::string text = strip_bullet_prefix(finalize_translation_text(record, ctx.document_words));
        if (text.empty()) continue;
        const std::vector<const Glyph*> g = segment_text_glyphs(record.glyph_ids, ctx.glyphs, ctx.index);
        if (g.empty()) continue;
        BlockItem item;
        item.text = std::move(text);
        float top = std::nanf(""), left = std::nanf("");
        std::size_t italic = 0;
        for (const Glyph* glyph : g) {
            top = edge_max(top, glyph->matrix[5]);
            left = edge_min(left, glyph->matrix[4]);
            italic += is_italic_style(classify_font_name(glyph->font_name)) ? 1 : 0;
        }
        item.top_y = top;
        item.left_x = left;
        item.italic = 2 * italic >= g.size();
        RunAfterLabel run = find_run_after_label(g, runs, ctx.record_map, s);
        item.run_text = std::move(run.text);
        item.run_glyph_ids = std::move(run.glyph_ids);
        // The item's own colour, its letters' majority: a lead-in or a
        // citation drawn as a link that opens it is not the whole item's.
        item.color = body_fill_color(g);
        item.glyph_ids = record.glyph_ids;
        any_run = any_run || !item.run_text.empty();
        items.push_back(std::move(item));
    }
    if (items.size() < 2 || !any_run) return std::nullopt;
    order_block_items_by_position(items);
    merge_wrapped_entries(items, s);

    SegmentBlock block;
    block.baselines = std::move(baselines);
    block.items = std::move(items);
    for (const Glyph* b : bullets) block.bullet_glyph_ids.push_back(b->id);
    block.bullet_color = bullets.front()->fill_color;
    block.page_index = page;
    block.x_min = x_min;
    block.x_max = x_max;
    block.font_size = s;
    for (std::size_t m = 0; m < members.size(); ++m) {
        if (one_page[m]) consumed.push_back(members[m]);
    }
    return block;
}

}  // namespace

std::vector<SegmentBlock> analyse_segment_blocks(std::span<const TranslationRecord> records,
                                                 std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index,
                                                 const RecordIndexSet& excluded, std::span<const Region> regions) {
    const std::vector<const Glyph*> bullets = collect_list_mark_glyphs(glyphs);
    // An interrupted call writes nothing: no blocks.
    if (interrupted()) return {};
    const RecordMap record_map = build_record_map(records);
    const BlockPages pages(glyphs, bullets);
    if (interrupted()) return {};
    if (bullets.empty()) {
        std::vector<SegmentBlock> blocks = analyse_segment_layout(records, glyphs, index, record_map, excluded, pages);
        group_segment_blocks_by_page(blocks);
        return blocks;
    }
    const PathBoxes path_boxes = path_boxes_by_page(regions);
    const Context ctx{records, glyphs, index, record_map, pages, lower_case_words_of(records), path_boxes};
    std::vector<SegmentBlock> blocks;
    std::vector<std::size_t> consumed;
    // Groups come ordered by their first member, and so do their blocks: the
    // final sort is stable, so that order settles blocks on one top line.
    for (const BulletGroup& group : find_bullet_groups(records, glyphs, index, bullets, excluded)) {
        if (std::optional<SegmentBlock> block = block_from_group(ctx, group, consumed)) {
            blocks.push_back(std::move(*block));
        }
    }
    if (interrupted()) return {};
    RecordIndexSet skipped(consumed.begin(), consumed.end());
    extend_index_set_from_set(skipped, excluded);
    std::vector<SegmentBlock> entries = analyse_segment_layout(records, glyphs, index, record_map, skipped, pages);
    for (SegmentBlock& block : entries) blocks.push_back(std::move(block));
    group_segment_blocks_by_page(blocks);
    order_blocks_by_page_and_top(blocks);
    return blocks;
}

}  // namespace zvk::rewrite
