// The page-local list analysis against a plain reading of its rules: the
// reference below binds every bullet by walking all records, joins in full
// passes over all pairs until nothing changes, and looks for page numbers,
// numeral segments and dot leaders over the whole document. On small random
// pages both must give the same blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "font/font_style.h"
#include "geometry/geometry_predicates.h"
#include "geometry/glyph_classes.h"
#include "rewrite/structure/glyph_predicates.h"
#include "rewrite/structure/segment_blocks.h"
#include "rewrite/structure/segment_layout.h"
#include "rewrite/structure/segment_predicates.h"
#include "segment/glyph_fixture.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {
namespace {

// The data both analyses receive: the glyphs, the records whose glyph_ids name them, and the
// indices of records that may become neither a group member nor an entry block.
struct Input {
    std::vector<Glyph> glyphs;
    std::vector<TranslationRecord> records;
    RecordIndexSet excluded;
};

// Recomputes the blocks by exhaustive scans. Bullets are filtered by checking every glyph. Records
// are joined with a union-find over parent_, whose bullet-bound sets are marked in s_. Each italic
// entry's trailing numeral and dot leader are sought over all records and glyphs. It keeps a
// reference to the input and pointers into its glyphs, so the Input must outlive it unchanged; s_
// is never cleared, so the test builds a new Reference for each input.
class Reference {
public:
    // all_ lists every glyph of every page; it goes with a page to group_glyphs_into_runs, so runs
    // can draw on glyphs that belong to no record, such as kept page numbers.
    explicit Reference(const Input& in) : in_(in), index_(in.glyphs), words_(lower_case_words_of(in.records)) {
        for (const Glyph& g : in.glyphs) all_.push_back(&g);
    }

    // Builds bulleted blocks first, then italic entry blocks from the records they left over, and
    // sorts the lot. With no usable bullet it returns only entry blocks, grouped by page but never
    // passed to order_blocks_by_page_and_top.
    std::vector<SegmentBlock> blocks() {
        // Only bullets that start their line mark items: none with a text
        // glyph (no bullet) on its baseline less than one size to its left.
        std::vector<const Glyph*> bullets;
        // Example: a bullet at x 100 of size 10 with a letter at x 95 on a baseline 2 units off
        // gives dx 5 < 10, so the bullet runs into text and is dropped; a letter at x 88 (dx 12)
        // or right of the bullet (dx <= 0) keeps it.
        for (const Glyph* b : collect_bullet_glyphs(in_.glyphs)) {
            bool run_into = false;
            for (const Glyph& g : in_.glyphs) {
                // Other pages, blank glyphs and other bullets never stop a bullet.
                if (g.page_index != b->page_index || trim_white_space(g.unicode).empty() || geometry::is_bullet_glyph(g)) continue;
                const float dx = b->matrix[4] - g.matrix[4];
                if (std::fabs(g.matrix[5] - b->matrix[5]) <= 4.0f && dx > 0.0f && dx < std::fmax(b->font_size, 1.0f)) {
                    run_into = true;
                }
            }
            if (!run_into) bullets.push_back(b);
        }
        // Built once and shared by block() and layout() for find_run_after_label.
        const RecordMap map = build_record_map(in_.records);
        if (bullets.empty()) {
            std::vector<SegmentBlock> out = layout(map, in_.excluded);
            group_segment_blocks_by_page(out);
            return out;
        }
        std::vector<SegmentBlock> out;
        // Starts from the excluded records and gains those consumed by each bulleted block, so
        // layout() does not emit them again; members of a group that makes no block stay eligible
        // as entries.
        RecordIndexSet skip = in_.excluded;
        for (const std::vector<std::size_t>& members : groups(bullets)) {
            std::vector<std::size_t> consumed;
            // consumed is filled only when a block is returned.
            if (auto b = block(members, bullets, map, consumed)) {
                out.push_back(std::move(*b));
                skip.insert(consumed.begin(), consumed.end());
            }
        }
        // Entry blocks are appended after the bulleted ones, before the page grouping and
        // ordering.
        for (SegmentBlock& b : layout(map, skip)) out.push_back(std::move(b));
        group_segment_blocks_by_page(out);
        order_blocks_by_page_and_top(out);
        return out;
    }

private:
    // Looks a glyph up by id through index_; callers check the result for null.
    const Glyph* glyph(std::uint32_t id) const { return glyph_for_id(id, in_.glyphs, index_); }
    std::span<const std::uint32_t> ids(std::size_t r) const { return in_.records[r].glyph_ids; }

    // Records that neither seed a group nor join one: those starting with a section number, large
    // number labels, and records whose glyphs span pages.
    bool blocked(std::size_t r) const {
        return geometry::starts_with_section_number(in_.records[r].source) ||
               is_large_number_label(in_.records[r], in_.glyphs, index_) ||
               segment_spans_pages(ids(r), in_.glyphs, index_);
    }

    // Follows parent links to the root, without path compression.
    std::size_t find(std::size_t r) {
        while (parent_[r] != r) r = parent_[r];
        return r;
    }
    // Hangs b's root under a's, so a's root stays a root; since s_ marks roots, the bound side
    // must be passed first.
    void unite(std::size_t a, std::size_t b) {
        const std::size_t ra = find(a), rb = find(b);
        if (ra != rb) parent_[rb] = ra;
    }
    // Both checks matter: the seed loop marks each candidate itself as well as the first
    // candidate's root, and a later unite may hang a marked root under another.
    bool bound(std::size_t r) { return s_.contains(find(r)) || s_.contains(r); }

    // True when any bullet on the page has its baseline within 4 units of y.
    bool bullet_near(const std::vector<const Glyph*>& bullets, std::uint32_t page, float y) const {
        for (const Glyph* b : bullets) {
            if (b->page_index == page && std::fabs(b->matrix[5] - y) <= 4.0f) return true;
        }
        return false;
    }

    // Decides whether records i and j join. s is the larger font size (at least 1), d the vertical
    // gap between their extents (negative when they overlap), t the record reaching higher (i on a
    // tie) and l the other. Rule a lets two short, mostly italic records join when t sits 0.55 to
    // 1.65 sizes above l and starts more than 8 sizes right of it; otherwise the left edges must
    // lie within 14 units.
    bool pair(std::size_t i, std::size_t j, const std::vector<const Glyph*>& bullets) const {
        if (blocked(i) || blocked(j)) return false;
        const auto bi = segment_glyph_bounds(ids(i), in_.glyphs, index_);
        const auto bj = segment_glyph_bounds(ids(j), in_.glyphs, index_);
        if (!bi || !bj || bi->page_index != bj->page_index) return false;
        const float s = std::max({bi->font_size, bj->font_size, 1.0f});
        // Example with s = 10: extents 698 to 708 and 686 to 696 give d = 698 - 696 = 2, inside
        // -40 < d < 14.5 and at most 4.5, so the default rule joins them whatever the bullets.
        const float d = std::max(bi->y_min, bj->y_min) - std::min(bi->y_max, bj->y_max);
        const bool t_is_j = bj->y_max > bi->y_max;
        const SegmentBounds& t = t_is_j ? *bj : *bi;
        const SegmentBounds& l = t_is_j ? *bi : *bj;
        bool rule_a = is_mostly_italic(ids(i), in_.glyphs, index_) && is_mostly_italic(ids(j), in_.glyphs, index_) &&
                      count_scalar_values(in_.records[i].source) <= 80 &&
                      count_scalar_values(in_.records[j].source) <= 80 && 0.55f * s < t.y_max - l.y_max &&
                      t.y_max - l.y_max < 1.65f * s && t.x_min > l.x_min + 8.0f * s;
        // Rule a is withdrawn when a bullet sits within 4 units of l's top and up to 3 sizes left
        // of l's left edge.
        for (const Glyph* b : bullets) {
            const float dx = l.x_min - b->matrix[4];
            if (b->page_index == l.page_index && std::fabs(b->matrix[5] - l.y_max) <= 4.0f && 0.0f < dx &&
                dx <= 3.0f * s) {
                rule_a = false;
            }
        }
        if (rule_a) return -4.0f * s < d && d < 1.45f * s;
        // A gap above 0.45 sizes is bridged only when the upper top and the lower bottom do not
        // both have a bullet within 4 units, so two bulleted lines stay apart.
        return std::fabs(bi->x_min - bj->x_min) <= 14.0f && -4.0f * s < d && d < 1.45f * s &&
               (d <= 0.45f * s || !(bullet_near(bullets, bi->page_index, std::max(bi->y_max, bj->y_max)) &&
                                    bullet_near(bullets, bi->page_index, std::min(bi->y_min, bj->y_min))));
    }

    // Returns the bullet-bound sets of record indices, each in ascending record order and the sets
    // ordered by their lowest member. Seeding unites, per bullet, every unblocked, non-excluded
    // record with a non-bullet glyph within 4 units of the bullet's baseline on its page, so two
    // bullets on one line put all entries of that line into one set.
    std::vector<std::vector<std::size_t>> groups(const std::vector<const Glyph*>& bullets) {
        const std::size_t n = in_.records.size();
        parent_.resize(n);
        for (std::size_t r = 0; r < n; ++r) parent_[r] = r;
        for (const Glyph* b : bullets) {
            std::vector<std::size_t> candidates;
            for (std::size_t r = 0; r < n; ++r) {
                bool has = false;
                for (const std::uint32_t id : ids(r)) {
                    const Glyph* g = glyph(id);
                    if (g && g->page_index == b->page_index && std::fabs(g->matrix[5] - b->matrix[5]) <= 4.0f &&
                        !geometry::is_bullet_glyph(*g)) {
                        has = true;
                        break;
                    }
                }
                if (has && !blocked(r) && !in_.excluded.contains(r)) candidates.push_back(r);
            }
            // A bullet with no record on its line seeds nothing.
            if (candidates.empty()) continue;
            // The root is marked before the unites, which keep it a root because candidates[0] is
            // passed first.
            s_.insert(find(candidates[0]));
            for (std::size_t k = 1; k < candidates.size(); ++k) {
                unite(candidates[0], candidates[k]);
                s_.insert(candidates[k]);
            }
        }
        // Repeats full passes over all ordered pairs until a pass joins nothing. Only a bound i
        // can pull in j, so a record enters a set only through a chain of pairs from a bullet's
        // line.
        for (bool changed = true; changed;) {
            changed = false;
            for (std::size_t i = 0; i < n; ++i) {
                if (in_.excluded.contains(i) || !bound(i)) continue;
                for (std::size_t j = 0; j < n; ++j) {
                    // Pairs already in one set are skipped.
                    if (j == i || in_.excluded.contains(j) || find(j) == find(i)) continue;
                    if (pair(i, j, bullets)) {
                        unite(i, j);
                        changed = true;
                    }
                }
            }
        }
        // Only bound, non-excluded records are collected; an unbound set never becomes a group.
        std::map<std::size_t, std::vector<std::size_t>> by_root;
        std::vector<std::size_t> root_order;
        for (std::size_t r = 0; r < n; ++r) {
            if (in_.excluded.contains(r) || !bound(r)) continue;
            if (!by_root.contains(find(r))) root_order.push_back(find(r));
            by_root[find(r)].push_back(r);
        }
        std::vector<std::vector<std::size_t>> out;
        for (const std::size_t root : root_order) out.push_back(by_root[root]);
        return out;
    }

    // Turns one group into a block, or nullopt when fewer than two members remain after large
    // number labels are dropped, no text is left, no bullet is near its baselines, fewer than two
    // items form, or no item has a run. On success consumed gains every member not spanning pages,
    // including any whose item text came out empty.
    std::optional<SegmentBlock> block(const std::vector<std::size_t>& group, const std::vector<const Glyph*>& bullets,
                                      const RecordMap& map, std::vector<std::size_t>& consumed) const {
        std::vector<std::size_t> members;
        for (const std::size_t r : group) {
            if (!is_large_number_label(in_.records[r], in_.glyphs, index_)) members.push_back(r);
        }
        if (members.size() < 2) return std::nullopt;
        std::vector<const Glyph*> text;
        for (const std::size_t r : members) {
            if (segment_spans_pages(ids(r), in_.glyphs, index_)) continue;
            for (const Glyph* g : segment_text_glyphs(ids(r), in_.glyphs, index_)) text.push_back(g);
        }
        if (text.empty()) return std::nullopt;
        // Picks the page with most text glyphs; the map runs pages in ascending order and >=
        // replaces, so a tie goes to the higher page, e.g. counts {0: 3, 1: 3} give page 1.
        std::map<std::uint32_t, std::size_t> counts;
        for (const Glyph* g : text) ++counts[g->page_index];
        std::uint32_t page = 0;
        std::size_t most = 0;
        for (const auto& [p, c] : counts) {
            if (c >= most) {
                page = p;
                most = c;
            }
        }
        // Bounds, baselines and font size come from the chosen page only.
        std::erase_if(text, [&](const Glyph* g) { return g->page_index != page; });
        const float s = upper_median_font_size(text);
        const std::vector<float> baselines = distinct_baselines(text);
        float x_min = std::nanf(""), x_max = std::nanf("");
        for (const Glyph* g : text) {
            x_min = edge_min(x_min, g->matrix[4]);
            x_max = edge_max(x_max, glyph_right_edge(*g));
        }
        // Bullets on the page close to one of the block's baselines; with none the group makes no
        // block.
        const std::vector<const Glyph*> near = bullets_near_baselines(bullets, page, baselines);
        if (near.empty()) return std::nullopt;
        for (const Glyph* b : near) x_max = edge_max(x_max, glyph_right_edge(*b));
        // Runs are built from all_, not only the members' glyphs, and widen x_max by their last
        // glyph, so a page number right of the text extends the block.
        const std::vector<GlyphRun> runs = group_glyphs_into_runs(baselines, page, all_, s);
        for (const GlyphRun& run : runs) x_max = edge_max(x_max, glyph_right_edge(*run.back()));
        std::vector<BlockItem> items;
        for (const std::size_t r : members) {
            if (segment_spans_pages(ids(r), in_.glyphs, index_)) continue;
            BlockItem item;
            // An item whose text is empty once the bullet prefix is stripped, such as a
            // translation that is a bullet alone, is left out.
            item.text = strip_bullet_prefix(finalize_translation_text(in_.records[r], words_));
            if (item.text.empty()) continue;
            const std::vector<const Glyph*> g = segment_text_glyphs(ids(r), in_.glyphs, index_);
            if (g.empty()) continue;
            item.top_y = std::nanf("");
            item.left_x = std::nanf("");
            std::size_t italic = 0;
            for (const Glyph* x : g) {
                item.top_y = edge_max(item.top_y, x->matrix[5]);
                item.left_x = edge_min(item.left_x, x->matrix[4]);
                if (is_italic_style(classify_font_name(x->font_name))) ++italic;
            }
            // Ties count as italic: 1 italic glyph of 2 gives 2 >= 2.
            item.italic = 2 * italic >= g.size();
            // The run after the item's glyphs, such as its page number; empty when none follows.
            RunAfterLabel run = find_run_after_label(g, runs, map, s);
            item.run_text = run.text;
            item.run_glyph_ids = run.glyph_ids;
            item.color = body_fill_color(g);  // the colour of most of its letters
            item.glyph_ids = in_.records[r].glyph_ids;
            items.push_back(item);
        }
        bool any_run = false;
        for (const BlockItem& i : items) any_run = any_run || !i.run_text.empty();
        if (items.size() < 2 || !any_run) return std::nullopt;
        // Items are sorted before merging, so the erase positions below refer to the sorted order.
        order_block_items_by_position(items);
        // An item without a run takes over the run of an item 0.55 to 1.65 sizes lower whose left
        // edge is at most 8 units right of its own. Example, s = 10: items at top 700, left 72 and
        // at top 688, left 80 give a drop of 12, inside 5.5 to 16.5, and 80 <= 80, so they merge;
        // at left 81 they stay apart.
        for (std::size_t i = 0; i < items.size();) {
            std::optional<std::size_t> partner;
            if (items[i].run_text.empty()) {
                for (std::size_t k = 0; k < items.size() && !partner; ++k) {
                    const float drop = items[i].top_y - items[k].top_y;
                    if (k != i && !items[k].run_text.empty() && items[i].top_y > items[k].top_y && drop > 0.55f * s &&
                        drop < 1.65f * s && items[k].left_x <= items[i].left_x + 8.0f) {
                        partner = k;
                    }
                }
            }
            if (!partner) {
                ++i;
                continue;
            }
            // The upper item keeps its top and left, puts the lower text after its own, takes the
            // lower run and appends the lower glyph ids. The lower item is erased and i stepped
            // back when it sat earlier, so i still names the merged item, which now has a run and
            // moves on next round.
            const std::size_t k = *partner;
            items[i].text = geometry::join_text_pieces(items[i].text, items[k].text);
            items[i].run_text = items[k].run_text;
            items[i].run_glyph_ids = items[k].run_glyph_ids;
            items[i].glyph_ids.insert(items[i].glyph_ids.end(), items[k].glyph_ids.begin(), items[k].glyph_ids.end());
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(k));
            if (k < i) --i;
        }
        SegmentBlock b;
        b.baselines = baselines;
        b.items = items;
        for (const Glyph* g : near) b.bullet_glyph_ids.push_back(g->id);
        // The first near bullet gives the block's bullet colour.
        b.bullet_color = near[0]->fill_color;
        b.page_index = page;
        b.x_min = x_min;
        b.x_max = x_max;
        b.font_size = s;
        for (const std::size_t r : members) {
            if (!segment_spans_pages(ids(r), in_.glyphs, index_)) consumed.push_back(r);
        }
        return b;
    }

    // Makes one-item blocks for records that are mostly italic, less than half bold, on one page,
    // with at least two text glyphs, and followed by a short numeral with no dot leader before it.
    // The numeral is the run after the record when that run is a short numeral. Otherwise it is
    // the nearest short-numeral record on the page whose top is within 2 units of the record's top
    // and which starts between 0.5 before and 2 sizes after the record's right edge.
    std::vector<SegmentBlock> layout(const RecordMap& map, const RecordIndexSet& skip) const {
        std::vector<SegmentBlock> out;
        for (std::size_t r = 0; r < in_.records.size(); ++r) {
            const TranslationRecord& rec = in_.records[r];
            // A record that is itself a short numeral can only trail an entry, never be one.
            if (skip.contains(r) || geometry::starts_with_section_number(rec.source) ||
                segment_spans_pages(rec.glyph_ids, in_.glyphs, index_) ||
                is_short_numeral_text(trim_white_space(rec.source))) {
                continue;
            }
            const std::vector<const Glyph*> usable = segment_text_glyphs(rec.glyph_ids, in_.glyphs, index_);
            const std::size_t n = usable.size();
            if (n < 2) continue;
            std::size_t italic = 0, bold = 0;
            bool same_page = true;
            for (const Glyph* g : usable) {
                italic += is_italic_style(classify_font_name(g->font_name));
                bold += is_bold_style(classify_font_name(g->font_name));
                same_page = same_page && g->page_index == usable[0]->page_index;
            }
            // Example, n = 3 with 2 italic and 1 bold: 4 >= 3 and 2 < 3, so the record stays.
            if (2 * italic < n || 2 * bold >= n || !same_page) continue;
            const std::uint32_t page = usable[0]->page_index;
            const float s = upper_median_font_size(usable);
            const std::vector<float> baselines = distinct_baselines(usable);
            const std::vector<GlyphRun> runs = group_glyphs_into_runs(baselines, page, all_, s);
            RunAfterLabel trailing = find_run_after_label(usable, runs, map, s);
            if (trailing.text.empty() || !is_short_numeral_text(trailing.text)) {
                trailing = {};
                float right = std::nanf(""), top = std::nanf("");
                for (const Glyph* g : usable) {
                    right = edge_max(right, glyph_right_edge(*g));
                    top = edge_max(top, g->matrix[5]);
                }
                std::optional<float> best;
                for (const TranslationRecord& c : in_.records) {
                    if (!is_short_numeral_text(trim_white_space(c.source))) continue;
                    std::vector<const Glyph*> g;
                    bool on_page = true;
                    for (const std::uint32_t id : c.glyph_ids) {
                        const Glyph* x = glyph(id);
                        if (!x || trim_white_space(x->unicode).empty()) continue;
                        g.push_back(x);
                        on_page = on_page && x->page_index == page;
                    }
                    if (g.empty() || !on_page) continue;
                    float high = std::nanf(""), left = std::nanf("");
                    for (const Glyph* x : g) {
                        high = edge_max(high, x->matrix[5]);
                        left = edge_min(left, glyph_left_edge(*x));
                    }
                    const float gap = left - right;
                    // Strict < keeps the first record found among equal gaps.
                    if (std::fabs(high - top) <= 2.0f && left >= right - 0.5f && gap <= 2.0f * s &&
                        (!best || gap < *best)) {
                        best = gap;
                        trailing.text = std::string(trim_white_space(c.source));
                        trailing.glyph_ids.clear();
                        for (const Glyph* x : g) trailing.glyph_ids.push_back(x->id);
                    }
                }
                // Without a trailing numeral the record gives no block.
                if (!best) continue;
            }
            const Glyph* numeral = nullptr;
            for (const Glyph& g : in_.glyphs) {
                // The trailer's first glyph stands for it in the dot-leader check.
                if (g.id == trailing.glyph_ids[0]) {
                    numeral = &g;
                    break;
                }
            }
            if (numeral) {
                const float lg = glyph_left_edge(*numeral);
                bool led = false;
                // The record is dropped when a dot-leader glyph on the numeral's page lies within
                // 0.45 sizes of its baseline and ends at most 1 unit past the numeral's left edge
                // and less than 0.8 sizes before it. Example, s = 10: a leader ending at 62 before
                // a numeral at 65 leaves 3 < 8, so the record is dropped.
                for (const Glyph& d : in_.glyphs) {
                    const float right = glyph_right_edge(d);
                    led = led || (d.page_index == numeral->page_index && geometry::is_dot_leader_text(d.unicode) &&
                                  std::fabs(d.matrix[5] - numeral->matrix[5]) <= 0.45f * s && right <= lg + 1.0f &&
                                  lg - right < 0.8f * s);
                }
                if (led) continue;
            }
            const std::string text = strip_bullet_prefix(finalize_translation_text(rec, words_));
            if (text.empty()) continue;
            float x0 = std::nanf(""), top = std::nanf("");
            for (const Glyph* g : usable) {
                x0 = edge_min(x0, g->matrix[4]);
                top = edge_max(top, g->matrix[5]);
            }
            // x1 starts at x0 and grows over the record's glyphs and the trailer's, so the block
            // reaches the numeral's right edge.
            float x1 = x0;
            for (const Glyph* g : usable) x1 = edge_max(x1, glyph_right_edge(*g));
            for (const std::uint32_t id : trailing.glyph_ids) {
                if (const Glyph* g = glyph(id)) x1 = edge_max(x1, glyph_right_edge(*g));
            }
            SegmentBlock b;
            b.baselines = baselines;
            // The item takes the first usable glyph's colour and italic true. The block carries no
            // bullet glyph ids, which is how the test tells entry blocks from bulleted ones.
            b.items.push_back(BlockItem{text, trailing.text, rec.glyph_ids, trailing.glyph_ids,
                                        usable[0]->fill_color, top, x0, true});
            b.bullet_color = usable[0]->fill_color;
            b.page_index = page;
            b.x_min = x0;
            b.x_max = x1;
            b.font_size = s;
            out.push_back(b);
        }
        return out;
    }

    const Input& in_;
    geometry::GlyphIdIndex index_;
    LowerCaseWords words_;
    std::vector<const Glyph*> all_;
    // Union-find links over record indices, reset by groups().
    std::vector<std::size_t> parent_;
    // Records and roots bound to a bullet's line.
    std::set<std::size_t> s_;
};

// A few pages of short lines: entries (upright or italic, some bold, some
// wrapped over two lines), bullets, kept page numbers, numeral segments, dot
// leaders and chapter numbers, on a coarse grid so that the thresholds are
// met and missed.
Input random_input(std::mt19937& rng) {
    Input in;
    // A value in [0, n) from the shared generator; each call advances it, so the order of draws
    // fixes the input for a seed.
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::vector<std::string> fonts = {"Times-Roman", "Times-Italic", "Times-BoldItalic", "Times-Bold"};
    const std::vector<std::string> words = {"alpha", "beta", "gamma", "2.1", "The", "of", "12", "iv", "\u2022"};
    const std::vector<std::string> translations = {"\u7532", "\u4E59", "", "first", "\u2022"};
    // Glyphs are half their size wide and take their index as id, so in.glyphs[id] finds them; one
    // in five is red.
    const auto add_glyph = [&](std::string text, float x, float y, float size, std::string font, std::uint32_t page) {
        Glyph g = test::make_glyph({.text = std::move(text), .x0 = x, .x1 = x + 0.5f * size, .size = size,
                                    .baseline = y, .font = std::move(font)},
                                   static_cast<std::uint32_t>(in.glyphs.size()), page);
        if (pick(5) == 0) g.fill_color = make_rgb_color(1, 0, 0);
        in.glyphs.push_back(g);
        return g.id;
    };
    const int pages = 1 + pick(3);
    const int records = 2 + pick(14);
    for (int r = 0; r < records; ++r) {
        const std::uint32_t page = static_cast<std::uint32_t>(pick(pages));
        // Baselines lie on a 6-unit grid, one in four lowered by 1.5 units, to land on both sides
        // of the 4-unit and 2-unit baseline tolerances.
        const float y = 700.0f - 6.0f * static_cast<float>(pick(8)) - (pick(4) == 0 ? 1.5f : 0.0f);
        // Left edges lie on a 4-unit grid; one in six is moved 70 units right.
        float x = 60.0f + 4.0f * static_cast<float>(pick(12)) + (pick(6) == 0 ? 70.0f : 0.0f);
        // One record in eight is size 18.
        const float size = pick(8) == 0 ? 18.0f : 10.0f;
        const std::string font = fonts[static_cast<std::size_t>(pick(4))];
        TranslationRecord rec;
        rec.page_index = page;
        const int n = 1 + pick(3);
        for (int w = 0; w < n; ++w) {
            std::string word = words[static_cast<std::size_t>(pick(static_cast<int>(words.size())))];
            if (!rec.source.empty()) rec.source += ' ';
            rec.source += word;
            // One last word in four drops 12 units, making a two-line record.
            const float line = (w == n - 1 && pick(4) == 0) ? y - 12.0f : y;
            // One word in three is italic, and one in fifteen goes to the next page (wrapping to
            // the first), which makes records span pages when there is more than one page.
            rec.glyph_ids.push_back(add_glyph(word, x, line, size, pick(3) == 0 ? fonts[1] : font,
                                              pick(15) == 0 ? (page + 1) % pages : page));
            x += 0.5f * size + 3.0f;
            // One word in four is followed by a space glyph in the record.
            if (pick(4) == 0) rec.glyph_ids.push_back(add_glyph(" ", x - 2, line, size, font, page));
        }
        rec.translated = translations[static_cast<std::size_t>(pick(static_cast<int>(translations.size())))];
        // One record in ten is excluded, by the index it is about to take.
        if (pick(10) == 0) in.excluded.insert(in.records.size());
        in.records.push_back(std::move(rec));
        // Things on the entry's line after it.
        switch (pick(5)) {
            // A digit kept as contents, one in three of them 12 units lower, half followed by a
            // second kept digit; none of them belongs to a record.
            case 0: {
                const std::uint32_t id = add_glyph(std::string(1, "1234v"[pick(5)]), x + static_cast<float>(pick(25)),
                                                   y - (pick(3) == 0 ? 12.0f : 0.0f), 10, "Times-Roman", page);
                in.glyphs[id].disposition = GlyphDisposition::kept_original("toc");
                if (pick(2) == 0) {
                    const std::uint32_t next = add_glyph("7", in.glyphs[id].bbox[2] + static_cast<float>(pick(8)),
                                                         in.glyphs[id].matrix[5], 10, "Times-Roman", page);
                    in.glyphs[next].disposition = GlyphDisposition::kept_original("toc");
                }
                break;
            }
            // A record that is itself a numeral, from 3 units left to 20 right of the entry's end
            // and up to 2 above its baseline.
            case 1: {
                TranslationRecord num;
                num.page_index = page;
                num.source = pick(2) == 0 ? "9" : "xi";
                num.translated = num.source;
                num.glyph_ids.push_back(add_glyph(num.source, x + static_cast<float>(pick(24)) - 3.0f,
                                                  y + static_cast<float>(pick(3)), 10, "Times-Roman", page));
                in.records.push_back(std::move(num));
                break;
            }
            // A dot leader up to 9 units after the entry, on its baseline.
            case 2:
                add_glyph(".....", x + static_cast<float>(pick(10)), y, 10, "Times-Roman", page);
                break;
            default:
                break;
        }
        // Two records in three get a bullet at x 50 to 78, raised 0, 2 or 4 units, so the 4-unit
        // baseline test is met right at its edge.
        if (pick(3) != 0) add_glyph(pick(4) == 0 ? "\u25AA" : "\u2022", 50.0f + 4.0f * static_cast<float>(pick(8)),
                                    y + static_cast<float>(pick(3)) * 2.0f, 10, "Times-Roman", page);
    }
    return in;
}

// Compares every field exactly, floats included, so both sides must compute identical values; a
// failed ASSERT returns from this helper only.
void expect_same(const std::vector<SegmentBlock>& got, const std::vector<SegmentBlock>& want, int seed) {
    ASSERT_EQ(got.size(), want.size()) << "seed " << seed;
    for (std::size_t b = 0; b < got.size(); ++b) {
        const SegmentBlock& g = got[b];
        const SegmentBlock& w = want[b];
        EXPECT_EQ(g.baselines, w.baselines) << "seed " << seed << " block " << b;
        EXPECT_EQ(g.bullet_glyph_ids, w.bullet_glyph_ids) << "seed " << seed << " block " << b;
        EXPECT_EQ(g.bullet_color, w.bullet_color) << "seed " << seed << " block " << b;
        EXPECT_EQ(g.page_index, w.page_index) << "seed " << seed << " block " << b;
        EXPECT_EQ(g.x_min, w.x_min) << "seed " << seed << " block " << b;
        EXPECT_EQ(g.x_max, w.x_max) << "seed " << seed << " block " << b;
        EXPECT_EQ(g.font_size, w.font_size) << "seed " << seed << " block " << b;
        ASSERT_EQ(g.items.size(), w.items.size()) << "seed " << seed << " block " << b;
        for (std::size_t i = 0; i < g.items.size(); ++i) {
            const BlockItem& gi = g.items[i];
            const BlockItem& wi = w.items[i];
            EXPECT_EQ(gi.text, wi.text) << "seed " << seed;
            EXPECT_EQ(gi.run_text, wi.run_text) << "seed " << seed;
            EXPECT_EQ(gi.glyph_ids, wi.glyph_ids) << "seed " << seed;
            EXPECT_EQ(gi.run_glyph_ids, wi.run_glyph_ids) << "seed " << seed;
            EXPECT_EQ(gi.color, wi.color) << "seed " << seed;
            EXPECT_EQ(gi.top_y, wi.top_y) << "seed " << seed;
            EXPECT_EQ(gi.left_x, wi.left_x) << "seed " << seed;
            EXPECT_EQ(gi.italic, wi.italic) << "seed " << seed;
        }
    }
}

// Each seed gives one input; the loop stops at the first failing seed, whose number the messages
// carry.
TEST(SegmentBlocksReference, RandomPagesGiveTheReferenceBlocks) {
    std::size_t blocks = 0, bulleted = 0;
    for (int seed = 0; seed < 3000; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        const Input in = random_input(rng);
        const geometry::GlyphIdIndex index(in.glyphs);
        const std::vector<SegmentBlock> got = analyse_segment_blocks(in.records, in.glyphs, index, in.excluded);
        // A fresh Reference per input, since its marks are never reset.
        const std::vector<SegmentBlock> want = Reference(in).blocks();
        expect_same(got, want, seed);
        if (::testing::Test::HasFailure()) return;
        blocks += got.size();
        // Blocks with bullet glyph ids are the bulleted ones; the rest come from the entry
        // analysis.
        for (const SegmentBlock& b : got) bulleted += b.bullet_glyph_ids.empty() ? 0 : 1;
    }
    // The generator must reach both kinds of block, or the comparison proves
    // little.
    EXPECT_GT(bulleted, 100u);
    EXPECT_GT(blocks - bulleted, 100u);

}

}  // namespace
}  // namespace zvk::rewrite
