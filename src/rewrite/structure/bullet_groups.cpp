#include "rewrite/structure/bullet_groups.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <unordered_map>

#include "base/interrupt.h"
#include "base/utf8.h"
#include "geometry/geometry_predicates.h"
#include "geometry/glyph_classes.h"
#include "rewrite/structure/segment_predicates.h"

namespace zvk::rewrite {

namespace {

// The bullets of one page by baseline, for "is there a bullet within 4 units
// of this baseline" without walking every bullet of the page. Bullets with a
// NaN or infinite baseline are never within 4 units of anything and are left
// out.
class PageBullets {
public:
    void add(const Glyph* bullet) {
        if (std::isfinite(bullet->matrix[5])) by_baseline_.push_back(bullet);
    }
    void seal() {
        std::stable_sort(by_baseline_.begin(), by_baseline_.end(),
                         [](const Glyph* a, const Glyph* b) { return a->matrix[5] < b->matrix[5]; });
    }

    // Calls `visit` with every bullet whose baseline b has |b - y| <= 4 in
    // f32 until it returns true; true when one did. The window is searched in
    // double and a little wide, then each bullet is tested exactly as f32.
    template <typename Visit>
    bool any_near(float y, Visit visit) const {
        if (!std::isfinite(y)) return false;
        constexpr double kSlack = 4.01;
        auto it = std::lower_bound(by_baseline_.begin(), by_baseline_.end(), double{y} - kSlack,
                                   [](const Glyph* g, double v) { return double{g->matrix[5]} < v; });
        for (; it != by_baseline_.end() && double{(*it)->matrix[5]} <= double{y} + kSlack; ++it) {
            if (std::fabs((*it)->matrix[5] - y) <= 4.0f && visit(**it)) return true;
        }
        return false;
    }

private:
    std::vector<const Glyph*> by_baseline_;
};

// What the pair test reads of a record; none of it changes while groups form.
struct RecordFacts {
    bool excluded = false;
    bool blocked = false;  // a section number, a large number label, or spread over pages
    std::optional<SegmentBounds> bounds;
    bool italic = false;
    bool short_source = false;  // at most 80 characters
};

class UnionFind {
public:
    explicit UnionFind(std::size_t n) : parent_(n) {
        for (std::size_t i = 0; i < n; ++i) parent_[i] = i;
    }
    std::size_t find(std::size_t r) {
        std::size_t root = r;
        while (parent_[root] != root) root = parent_[root];
        while (parent_[r] != root) {
            const std::size_t next = parent_[r];
            parent_[r] = root;
            r = next;
        }
        return root;
    }
    // The first argument's root stays a root.
    void unite(std::size_t a, std::size_t b) {
        const std::size_t ra = find(a), rb = find(b);
        if (ra != rb) parent_[rb] = ra;
    }

private:
    std::vector<std::size_t> parent_;
};

bool has_nan_bounds(const SegmentBounds& b) {
    return std::isnan(b.x_min) || std::isnan(b.y_max) || std::isnan(b.y_min);
}

bool pair_joins(const RecordFacts& fi, const RecordFacts& fj, const PageBullets& bullets) {
    const SegmentBounds& bi = *fi.bounds;
    const SegmentBounds& bj = *fj.bounds;
    // Every comparison with NaN fails: a pair with NaN bounds never joins.
    if (has_nan_bounds(bi) || has_nan_bounds(bj)) return false;
    const float s = std::max({bi.font_size, bj.font_size, 1.0f});
    const float d = std::max(bi.y_min, bj.y_min) - std::min(bi.y_max, bj.y_max);
    const bool d_in_range = -4.0f * s < d && d < 1.45f * s;

    // Italic lines with a hanging first line.
    const bool j_on_top = bj.y_max > bi.y_max;
    const RecordFacts& top = j_on_top ? fj : fi;
    const RecordFacts& low = j_on_top ? fi : fj;
    const float rise = top.bounds->y_max - low.bounds->y_max;
    if (fi.italic && fj.italic && fi.short_source && fj.short_source && 0.55f * s < rise && rise < 1.65f * s &&
        top.bounds->x_min > low.bounds->x_min + 8.0f * s) {
        const float low_x = low.bounds->x_min;
        const bool bullet_before_low = bullets.any_near(low.bounds->y_max, [&](const Glyph& b) {
            const float dx = low_x - b.matrix[4];
            return 0.0f < dx && dx <= 3.0f * s;
        });
        if (!bullet_before_low) return d_in_range;
    }

    // Aligned lines.
    if (!(std::fabs(bi.x_min - bj.x_min) <= 14.0f) || !d_in_range) return false;
    if (d <= 0.45f * s) return true;
    const auto any = [](const Glyph&) { return true; };
    return !(bullets.any_near(std::max(bi.y_max, bj.y_max), any) &&
             bullets.any_near(std::min(bi.y_min, bj.y_min), any));
}

}  // namespace

std::vector<BulletGroup> find_bullet_groups(std::span<const TranslationRecord> records, std::span<const Glyph> glyphs,
                                            const geometry::GlyphIdIndex& index, std::span<const Glyph* const> bullets,
                                            const RecordIndexSet& excluded) {
    const std::size_t n = records.size();
    std::vector<RecordFacts> facts(n);
    for (std::size_t r = 0; r < n; ++r) {
        // An interrupted call writes nothing: no groups.
        if (interrupted()) return {};
        const TranslationRecord& record = records[r];
        RecordFacts& f = facts[r];
        f.excluded = excluded.contains(r);
        if (f.excluded) continue;
        f.blocked = geometry::starts_with_section_number(record.source) || is_large_number_label(record, glyphs, index) ||
                    segment_spans_pages(record.glyph_ids, glyphs, index);
        f.bounds = segment_glyph_bounds(record.glyph_ids, glyphs, index);
        f.italic = is_mostly_italic(record.glyph_ids, glyphs, index);
        f.short_source = count_scalar_values(record.source) <= 80;
    }

    std::unordered_map<std::uint32_t, PageBullets> page_bullets;
    for (const Glyph* b : bullets) page_bullets[b->page_index].add(b);
    for (auto& [page, list] : page_bullets) list.seal();
    const PageBullets no_bullets;
    const auto bullets_of = [&](std::uint32_t page) -> const PageBullets& {
        const auto it = page_bullets.find(page);
        return it == page_bullets.end() ? no_bullets : it->second;
    };

    // Binding. A record is a candidate of a bullet when one of its glyphs on
    // the bullet's page (a blank one too, but no bullet) sits within 4 units
    // of the bullet's baseline. The candidates of every bullet are gathered
    // from the records' side, so a bullet meets only the records of its line.
    std::unordered_map<const Glyph*, std::size_t> bullet_slot;
    for (std::size_t k = 0; k < bullets.size(); ++k) bullet_slot.try_emplace(bullets[k], k);
    std::vector<std::vector<std::size_t>> candidates(bullets.size());
    std::vector<std::size_t> last_record(bullets.size(), n);
    for (std::size_t r = 0; r < n; ++r) {
        if (interrupted()) return {};
        if (facts[r].excluded || facts[r].blocked) continue;
        for (const std::uint32_t id : records[r].glyph_ids) {
            const Glyph* g = glyph_for_id(id, glyphs, index);
            if (g == nullptr || geometry::is_bullet_glyph(*g)) continue;
            const auto it = page_bullets.find(g->page_index);
            if (it == page_bullets.end()) continue;
            it->second.any_near(g->matrix[5], [&](const Glyph& b) {
                const std::size_t k = bullet_slot.at(&b);
                if (last_record[k] != r) {
                    last_record[k] = r;
                    candidates[k].push_back(r);
                }
                return false;
            });
        }
    }

    UnionFind sets(n);
    std::vector<bool> in_bound_set(n, false);
    for (const std::vector<std::size_t>& list : candidates) {
        if (list.empty()) continue;
        const std::size_t c0 = list.front();
        in_bound_set[sets.find(c0)] = true;
        for (std::size_t k = 1; k < list.size(); ++k) {
            sets.unite(c0, list[k]);
            in_bound_set[list[k]] = true;
        }
    }
    const auto is_bound = [&](std::size_t r) { return in_bound_set[sets.find(r)] || in_bound_set[r]; };

    // Joining. Only records with bounds and none of the blocking marks can
    // pass the pair test, and only with a record on the page of their bounds.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> page_records;
    for (std::size_t r = 0; r < n; ++r) {
        if (!facts[r].excluded && !facts[r].blocked && facts[r].bounds) {
            page_records[facts[r].bounds->page_index].push_back(r);
        }
    }
    std::deque<std::size_t> pending;
    for (std::size_t r = 0; r < n; ++r) {
        if (!facts[r].excluded && is_bound(r)) pending.push_back(r);
    }
    while (!pending.empty()) {
        const std::size_t i = pending.front();
        pending.pop_front();
        const RecordFacts& fi = facts[i];
        if (fi.blocked || !fi.bounds) continue;
        const std::uint32_t page = fi.bounds->page_index;
        const PageBullets& on_page = bullets_of(page);
        for (const std::size_t j : page_records[page]) {
            if (j == i || sets.find(j) == sets.find(i)) continue;
            if (!pair_joins(fi, facts[j], on_page)) continue;
            const bool was_bound = is_bound(j);
            sets.unite(i, j);
            if (!was_bound) pending.push_back(j);
        }
    }

    std::vector<BulletGroup> groups;
    std::unordered_map<std::size_t, std::size_t> group_of_root;
    for (std::size_t r = 0; r < n; ++r) {
        if (facts[r].excluded || !is_bound(r)) continue;
        const std::size_t root = sets.find(r);
        const auto [it, inserted] = group_of_root.try_emplace(root, groups.size());
        if (inserted) groups.push_back({root, {}});
        groups[it->second].members.push_back(r);
    }
    return groups;
}

}  // namespace zvk::rewrite
