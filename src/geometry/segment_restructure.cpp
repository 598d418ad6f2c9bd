#include "geometry/segment_restructure.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_set>

#include "base/ascii.h"
#include "base/interrupt.h"
#include "base/text.h"
#include "base/workers.h"
#include "geometry/formula_placeholders.h"
#include "geometry/glyph_classes.h"
#include "geometry/glyph_id_index.h"
#include "geometry/glyph_runs.h"
#include "geometry/math_blocks.h"
#include "geometry/measures.h"
#include "geometry/spanning_signs.h"
#include "geometry/textless_signs.h"
#include "segment/glyph_order.h"
#include "segment/text_line.h"
#include "translator/placeholder_token.h"

namespace zvk::geometry {

namespace {

constexpr float kLargest = std::numeric_limits<float>::max();

// Thresholds of how formulas and the segments around them are regrouped.
// Distances are in multiples of the segment's or the formula's size, sizes
// are ratios of it, counts are letters or glyphs.
namespace thresholds {
// A line of running text holds this many letters or more.
constexpr std::size_t kTextLineLetters = 12;
// Lines that start within this many sizes of each other start flush.
constexpr float kFlushReach = 0.3f;
// Sizes of two lines that count as alike (multiples of the size).
constexpr float kMaxLineSizeDifference = 0.15f;
// Glyphs at least this large (ratio of the size) make a line; scripts and
// limits, set under it, make none and may be a formula's fragment.
constexpr float kMinLineGlyphSize = 0.85f;
// Distance of a text baseline from a formula's middle (multiples of the
// formula's size) within which the formula stands on it.
constexpr float kMaxBaselineFromMiddle = 0.85f;
// How far beside a formula a body glyph of its line is taken with it
// (multiples of the formula's size).
constexpr float kLineGlyphReach = 3.0f;
// The capture box of a formula's line reaches this far below and above its
// glyphs' baselines (multiples of the size) for loose glyphs.
constexpr float kCaptureBelow = 0.45f;
constexpr float kCaptureAbove = 0.2f;
// A fragment is a segment of 1 to 3 small or math-font glyphs (glyphs).
constexpr int kMaxFragmentGlyphs = 3;
}  // namespace thresholds

struct Box {
    float x0 = kLargest;
    float x1 = -kLargest;
    float y0 = kLargest;
    float y1 = -kLargest;
};

float size_of(std::span<const Glyph* const> glyphs) { return std::max(representative_font_size(glyphs), 1.0f); }

// The state of one call: the glyph list bucketed by page, the display
// formulas of every page, each segment's glyphs, page and area, and which
// glyphs belong to a segment at all.
class Restructure {
public:
    Restructure(std::vector<Segment>& segments, std::span<const Glyph> glyphs)
        : segments_(segments), glyphs_(glyphs), index_(glyphs) {}

    std::vector<Segment> run() {
        for (std::size_t i = 0; i < glyphs_.size(); ++i) page_positions_[glyphs_[i].page_index].push_back(i);
        std::vector<Formula> formulas;
        for (const auto& [page, positions] : page_positions_) {
            // An interrupted call drops the plan: nothing to hand back.
            if (interrupted()) return {};
            std::vector<const Glyph*> refs;
            for (std::size_t i : positions) refs.push_back(&glyphs_[i]);
            const float s = typical_glyph_size(refs);
            const std::vector<float> baselines = cluster_baselines(refs, s);
            for (auto& group : find_math_blocks(refs, s)) {
                formulas.push_back(formula_on_its_line(page, std::move(group), s, baselines));
            }
        }
        owner_.assign(glyphs_.size(), kNoSegment);
        refs_.resize(segments_.size());
        for (std::size_t k = 0; k < segments_.size(); ++k) {
            refs_[k] = glyph_refs_for_ids(segments_[k].glyph_ids, glyphs_, index_);
            for (const Glyph* g : refs_[k]) {
                if (owner_[position(*g)] == kNoSegment) owner_[position(*g)] = k;
            }
            if (!refs_[k].empty()) segments_by_first_page_[refs_[k].front()->page_index].push_back(k);
        }
        std::vector<Cluster> clusters = build_clusters(formulas);
        if (clusters.empty()) {
            // A page without display formulas still has inline ones: each
            // segment gets its placeholders all the same.
            std::vector<Segment> out;
            std::vector<char> running;
            out.reserve(segments_.size());
            running.reserve(segments_.size());
            for (std::size_t k = 0; k < segments_.size(); ++k) {
                if (interrupted()) return {};
                running.push_back(starts_at_text_edge(k));
                if (running.back()) running_ids_.insert(segments_[k].id);
                out.push_back(std::move(segments_[k]));
            }
            if (!insert_placeholders(out, running)) return {};
            return carry_signs(std::move(out));
        }

        marked_.assign(segments_.size(), false);
        for (const Cluster& cluster : clusters) {
            for (std::size_t k : cluster.members) marked_[k] = true;
        }
        removed_.assign(segments_.size(), false);
        taken_glyph_.assign(glyphs_.size(), false);
        taken_fragment_.assign(segments_.size(), false);
        for (const Cluster& cluster : clusters) merge(cluster, formulas);

        std::vector<Segment> out;
        std::vector<char> running;
        out.reserve(segments_.size());
        running.reserve(segments_.size());
        for (std::size_t k = 0; k < segments_.size(); ++k) {
            if (interrupted()) return {};
            if (removed_[k]) continue;
            const auto it = replacements_.find(k);
            running.push_back(starts_at_text_edge(k));
            if (running.back()) running_ids_.insert(segments_[k].id);
            out.push_back(it != replacements_.end() ? std::move(it->second) : std::move(segments_[k]));
        }
        if (!insert_placeholders(out, running)) return {};
        return carry_signs(std::move(out));
    }

private:
    // Each segment's formula placeholders (running: its first line starts
    // at the running text's edge), false once the call is interrupted. A
    // segment's tokens come from its own glyphs alone, so the segments are
    // shared out among threads: one after another, this was the longest
    // step between reading a document and its first request. A failure on
    // a thread (out of memory) is thrown here, as it would have been.
    bool insert_placeholders(std::vector<Segment>& out, const std::vector<char>& running) const {
        std::atomic<std::size_t> next{0};
        std::mutex failure_lock;
        std::exception_ptr failure;
        const Result<void> shared = run_workers(worker_count(out.size()), [&](unsigned) -> Result<void> {
            try {
                for (std::size_t k = next.fetch_add(1); k < out.size(); k = next.fetch_add(1)) {
                    if (interrupted()) return {};
                    out[k] = insert_formula_placeholders(std::move(out[k]), glyphs_, index_, running[k] != 0);
                }
            } catch (...) {
                const std::lock_guard lock(failure_lock);
                if (!failure) failure = std::current_exception();
                // The other threads take no more segments.
                next.store(out.size());
            }
            return {};
        });
        if (failure) std::rethrow_exception(failure);
        if (!shared) throw std::bad_alloc();
        return !interrupted();
    }

    static constexpr std::size_t kNoSegment = static_cast<std::size_t>(-1);

    // Every segment, display formulas or not, takes the signs without text
    // inside its lines; a sign another segment already holds stays there.
    std::vector<Segment> carry_signs(std::vector<Segment> segments) const {
        std::map<std::uint32_t, std::vector<const Glyph*>> signs_by_page;
        for (const Glyph& g : glyphs_) {
            if (is_carried_sign(g) || is_two_level_sign(g)) signs_by_page[g.page_index].push_back(&g);
        }
        if (signs_by_page.empty()) return segments;
        std::unordered_set<std::uint32_t> taken;
        for (const Segment& segment : segments) taken.insert(segment.glyph_ids.begin(), segment.glyph_ids.end());
        for (Segment& segment : segments) {
            std::vector<const Glyph*> candidates;
            std::vector<std::uint32_t> pages;
            for (const std::uint32_t id : segment.glyph_ids) {
                const auto pos = index_.position(id);
                if (!pos) continue;
                const std::uint32_t page = glyphs_[*pos].page_index;
                if (std::find(pages.begin(), pages.end(), page) != pages.end()) continue;
                pages.push_back(page);
                if (const auto it = signs_by_page.find(page); it != signs_by_page.end()) {
                    candidates.insert(candidates.end(), it->second.begin(), it->second.end());
                }
            }
            if (candidates.empty()) continue;
            segment = carry_textless_signs(std::move(segment), glyphs_, index_, candidates, taken,
                                           running_ids_.contains(segment.id));
        }
        return segments;
    }

    // One line of a segment: where it starts, its baseline, and the letters
    // of its glyphs of the segment's size.
    struct SegmentLine {
        float left = kLargest;
        float baseline = 0.0f;
        std::size_t letters = 0;
    };

    // The lines of segment k on its first page, top down, and its size:
    // scripts and limits (set under 0.85 of the size) make no line.
    std::pair<std::vector<SegmentLine>, float> segment_lines(std::size_t k) const {
        std::vector<const Glyph*> page = glyphs_on_first_page(refs_[k]);
        const float s = size_of(page);
        std::erase_if(page, [&](const Glyph* g) {
            return !(g->font_size >= thresholds::kMinLineGlyphSize * s) || trim_white_space(g->unicode).empty() ||
                   !std::isfinite(gy(*g)) || !std::isfinite(g->bbox[0]);
        });
        std::stable_sort(page.begin(), page.end(),
                         [](const Glyph* a, const Glyph* b) { return total_order_key(gy(*b)) < total_order_key(gy(*a)); });
        std::vector<SegmentLine> lines;
        for (const Glyph* g : page) {
            if (lines.empty() || !(std::fabs(gy(*g) - lines.back().baseline) <= 0.5f * s)) {
                lines.push_back({.baseline = gy(*g)});
            }
            SegmentLine& line = lines.back();
            line.left = edge_min(line.left, edge_min(gx(*g), g->bbox[0]));
            for (char c : g->unicode) line.letters += is_ascii_letter(static_cast<unsigned char>(c)) ? 1 : 0;
        }
        return {std::move(lines), s};
    }

    // Whether segment k's first line starts at the left edge of its page's
    // running text: two lines of other segments of its size, each with
    // kTextLineLetters letters or more, start where it starts. A display
    // is set apart, indented or centred; the line after it that goes on
    // with the sentence starts flush with the paragraphs.
    bool starts_at_text_edge(std::size_t k) {
        if (refs_[k].empty()) return false;
        const auto [own, s] = segment_lines(k);
        if (own.empty()) return false;
        const std::uint32_t page = refs_[k].front()->page_index;
        auto [it, fresh] = text_lines_.try_emplace(page);
        if (fresh) {
            for (std::size_t m : segments_by_first_page_[page]) {
                const auto [lines, size] = segment_lines(m);
                for (const SegmentLine& line : lines) {
                    if (line.letters >= thresholds::kTextLineLetters) it->second.push_back({m, size, line.left});
                }
            }
        }
        std::size_t flush = 0;
        for (const TextLineStart& start : it->second) {
            if (start.segment != k && std::fabs(start.size - s) <= thresholds::kMaxLineSizeDifference * s &&
                std::fabs(start.left - own.front().left) <= thresholds::kFlushReach * s) {
                ++flush;
            }
        }
        return flush >= 2;
    }

    // A display formula with the text line it is set in: the baseline of the
    // page's text between its raised and lowered glyphs, and its extent.
    struct Formula {
        std::uint32_t page = 0;
        std::vector<std::uint32_t> ids;
        float size = 1.0f;
        float baseline = 0.0f;
        float x0 = 0.0f;
        float x1 = 0.0f;
    };

    Formula formula_on_its_line(std::uint32_t page, std::vector<std::uint32_t> ids, float s,
                                std::span<const float> baselines) const {
        Formula f{.page = page, .ids = std::move(ids), .size = std::max(s, 1.0f)};
        Box box;
        for (std::uint32_t id : f.ids) {
            const auto pos = index_.position(id);
            if (!pos) continue;
            const Glyph& g = glyphs_[*pos];
            box.x0 = edge_min(box.x0, edge_min(gx(g), g.bbox[0]));
            box.x1 = edge_max(box.x1, edge_max(gx(g), g.bbox[2]));
            box.y0 = edge_min(box.y0, gy(g));
            box.y1 = edge_max(box.y1, gy(g));
        }
        f.x0 = box.x0;
        f.x1 = box.x1;
        // The text baseline nearest the formula's middle; its raised and
        // lowered glyphs stand on either side of it.
        const float middle = 0.5f * (box.y0 + box.y1);
        f.baseline = middle;
        float best = thresholds::kMaxBaselineFromMiddle * f.size;
        for (float b : baselines) {
            const float d = std::fabs(b - middle);
            if (d <= best) {
                best = d;
                f.baseline = b;
            }
        }
        return f;
    }

    std::size_t position(const Glyph& g) const { return static_cast<std::size_t>(&g - glyphs_.data()); }

    // Segments gathered around formulas (indices into the formula list).
    struct Cluster {
        std::vector<std::size_t> members;
        std::vector<std::size_t> formulas;
    };

    // The segments of each formula's own line: those that hold one of its
    // glyphs, and those with text on its baseline beside it (the sentence it
    // stands in, cut where it stood). The segments above and below a
    // formula on a line of its own are paragraphs of their own and stay
    // apart. Formulas that share a segment share a cluster. Clusters come
    // by page, then by lowest member, so that they claim loose glyphs and
    // fragments in a fixed order.
    std::vector<Cluster> build_clusters(const std::vector<Formula>& formulas) {
        std::vector<std::size_t> root(segments_.size());
        for (std::size_t k = 0; k < root.size(); ++k) root[k] = k;
        auto find = [&](std::size_t k) {
            while (root[k] != k) k = root[k] = root[root[k]];
            return k;
        };
        std::vector<bool> member(segments_.size(), false);
        std::vector<std::optional<std::size_t>> formula_segment(formulas.size());
        for (std::size_t fi = 0; fi < formulas.size(); ++fi) {
            const Formula& f = formulas[fi];
            std::vector<std::size_t> members;
            auto add = [&](std::size_t pos) {
                const std::size_t k = owner_[pos];
                if (k == kNoSegment || segments_[k].page_index != f.page) return;
                if (std::find(members.begin(), members.end(), k) == members.end()) members.push_back(k);
            };
            for (std::uint32_t id : f.ids) {
                if (const auto pos = index_.position(id)) add(*pos);
            }
            const float reach = thresholds::kLineGlyphReach * f.size;
            for (std::size_t i : page_positions_[f.page]) {
                const Glyph& g = glyphs_[i];
                if (!(std::fabs(gy(g) - f.baseline) <= measures_thresholds::kMaxOffBaselineOnLine * f.size) ||
                    !(g.font_size > math_blocks_thresholds::kMaxScriptSize * f.size)) {
                    continue;
                }
                if (!(gx(g) >= f.x0 - reach && gx(g) <= f.x1 + reach)) continue;
                if (trim_white_space(g.unicode).empty()) continue;
                add(i);
            }
            for (std::size_t k : members) {
                member[k] = true;
                const std::size_t a = find(k);
                const std::size_t b = find(members.front());
                root[std::max(a, b)] = std::min(a, b);
            }
            if (!members.empty()) formula_segment[fi] = members.front();
        }
        std::map<std::size_t, Cluster> by_root;
        for (std::size_t k = 0; k < segments_.size(); ++k) {
            if (member[k]) by_root[find(k)].members.push_back(k);
        }
        for (std::size_t fi = 0; fi < formulas.size(); ++fi) {
            if (formula_segment[fi]) by_root[find(*formula_segment[fi])].formulas.push_back(fi);
        }
        std::map<std::pair<std::uint32_t, std::size_t>, Cluster> ordered;
        for (auto& [r, cluster] : by_root) ordered[{segments_[r].page_index, r}] = std::move(cluster);
        std::vector<Cluster> clusters;
        for (auto& [key, cluster] : ordered) clusters.push_back(std::move(cluster));
        return clusters;
    }

    std::vector<const Glyph*> resolve(const std::vector<std::uint32_t>& ids) const {
        return glyph_refs_for_ids(ids, glyphs_, index_);
    }

    // The band of each formula's line: the cluster's glyphs on the page
    // between the formula's lowest and highest glyph, grown by `below` and
    // `above` sizes; x from the leftmost to the rightmost of them, grown by
    // one size. A paragraph that runs on into the next column reaches over
    // the whole page between its two ends; only the formula's own line is
    // searched for the glyphs and fragments it left behind.
    std::vector<Box> formula_bands(std::span<const Glyph* const> page, const Cluster& cluster,
                                   const std::vector<Formula>& formulas, float s, float below, float above) const {
        std::vector<Box> boxes;
        for (std::size_t fi : cluster.formulas) {
            const Formula& f = formulas[fi];
            if (page.empty() || f.page != page.front()->page_index) continue;
            Box band;
            for (std::uint32_t id : f.ids) {
                if (const auto pos = index_.position(id)) {
                    band.y0 = edge_min(band.y0, gy(glyphs_[*pos]));
                    band.y1 = edge_max(band.y1, gy(glyphs_[*pos]));
                }
            }
            band.y0 = edge_min(band.y0, f.baseline) - below * s;
            band.y1 = edge_max(band.y1, f.baseline) + above * s;
            Box b;
            for (const Glyph* g : page) {
                if (gy(*g) < band.y0 || gy(*g) > band.y1) continue;
                b.x0 = edge_min(b.x0, gx(*g));
                b.x1 = edge_max(b.x1, gx(*g));
                b.y0 = edge_min(b.y0, gy(*g));
                b.y1 = edge_max(b.y1, gy(*g));
            }
            if (b.x0 > b.x1) continue;
            b.x0 -= s;
            b.x1 += s;
            b.y0 -= below * s;
            b.y1 += above * s;
            boxes.push_back(b);
        }
        return boxes;
    }

    static bool in_any(const std::vector<Box>& boxes, const Glyph& g) {
        return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
            return b.x0 <= gx(g) && gx(g) <= b.x1 && b.y0 <= gy(g) && gy(g) <= b.y1;
        });
    }

    void merge(const Cluster& cluster, const std::vector<Formula>& formulas) {
        std::vector<std::uint32_t> g_ids;
        for (std::size_t m : cluster.members) {
            g_ids.insert(g_ids.end(), segments_[m].glyph_ids.begin(), segments_[m].glyph_ids.end());
        }
        if (g_ids.empty()) return;
        std::unordered_set<std::uint32_t> in_g(g_ids.begin(), g_ids.end());

        // Loose glyphs: in no segment, not taken by an earlier cluster, origin
        // in the capture box of a formula's line.
        std::vector<std::size_t> loose;
        {
            const std::vector<const Glyph*> page = glyphs_on_first_page(resolve(g_ids));
            if (!page.empty()) {
                const std::vector<Box> boxes = formula_bands(page, cluster, formulas, size_of(page),
                                                             thresholds::kCaptureBelow, thresholds::kCaptureAbove);
                for (std::size_t i : page_positions_[page.front()->page_index]) {
                    const Glyph& g = glyphs_[i];
                    if (owner_[i] != kNoSegment || taken_glyph_[i] || in_g.contains(g.id)) continue;
                    if (in_any(boxes, g)) {
                        loose.push_back(i);
                        g_ids.push_back(g.id);
                        in_g.insert(g.id);
                    }
                }
            }
        }

        // Fragments: 1 to 3 small or math-font glyphs of a segment that no
        // cluster holds, inside the fragment box of a formula's line (no
        // vertical margin), not taken by an earlier cluster.
        std::vector<std::size_t> fragments;
        {
            const std::vector<const Glyph*> page = glyphs_on_first_page(resolve(g_ids));
            if (!page.empty()) {
                const float s2 = size_of(page);
                const std::vector<Box> boxes = formula_bands(page, cluster, formulas, s2, 0.0f, 0.0f);
                const std::uint32_t p2 = page.front()->page_index;
                MathFontNameTest math_font;
                for (std::size_t k : segments_by_first_page_[p2]) {
                    if (marked_[k] || taken_fragment_[k]) continue;
                    const auto& ids = segments_[k].glyph_ids;
                    if (ids.empty() || ids.size() > thresholds::kMaxFragmentGlyphs || refs_[k].size() != ids.size()) {
                        continue;
                    }
                    const bool fits = std::all_of(refs_[k].begin(), refs_[k].end(), [&](const Glyph* g) {
                        const bool small =
                            g->font_size <= math_blocks_thresholds::kMaxScriptSize * s2 || math_font(*g);
                        return g->page_index == p2 && in_any(boxes, *g) &&
                               g->font_size <= thresholds::kMinLineGlyphSize * s2 && small;
                    });
                    if (!fits) continue;
                    for (std::uint32_t id : ids) {
                        if (in_g.insert(id).second) g_ids.push_back(id);
                    }
                    fragments.push_back(k);
                }
            }
        }

        std::sort(g_ids.begin(), g_ids.end());
        g_ids.erase(std::unique(g_ids.begin(), g_ids.end()), g_ids.end());
        const std::vector<const Glyph*> refs = resolve(g_ids);
        const float s3 = typical_glyph_size(refs);
        const FormulaGroups groups = analyze_segment_glyph_runs(refs, s3);
        if (groups.empty()) return;
        std::string text = build_segment_text_with_placeholders(refs, groups, s3);
        if (text.find(kOpenMark) == std::string::npos) return;

        // The cluster changes the list: what it took is its own from here on.
        for (std::size_t i : loose) taken_glyph_[i] = true;
        for (std::size_t k : fragments) {
            taken_fragment_[k] = true;
            removed_[k] = true;
        }
        const std::size_t keeper = *std::min_element(cluster.members.begin(), cluster.members.end());
        for (std::size_t m : cluster.members) {
            if (m != keeper) removed_[m] = true;
        }
        replacements_[keeper] = Segment{.glyph_ids = std::move(g_ids),
                                        .source = std::move(text),
                                        .id = segments_[keeper].id,
                                        .page_index = segments_[keeper].page_index};
    }

    std::vector<Segment>& segments_;
    std::span<const Glyph> glyphs_;
    GlyphIdIndex index_;
    std::map<std::uint32_t, std::vector<std::size_t>> page_positions_;
    std::map<std::uint32_t, std::vector<std::size_t>> segments_by_first_page_;
    std::vector<std::size_t> owner_;  // the first segment holding each glyph
    std::vector<std::vector<const Glyph*>> refs_;
    std::vector<bool> marked_;
    std::vector<bool> removed_;
    std::vector<bool> taken_glyph_;
    std::vector<bool> taken_fragment_;
    std::map<std::size_t, Segment> replacements_;
    // Where the lines of running text of each page start, by segment.
    struct TextLineStart {
        std::size_t segment = 0;
        float size = 0.0f;
        float left = 0.0f;
    };
    std::map<std::uint32_t, std::vector<TextLineStart>> text_lines_;
    // The ids of the segments whose first line starts so.
    std::unordered_set<std::uint32_t> running_ids_;
};

}  // namespace

std::vector<const Glyph*> glyphs_on_first_page(std::span<const Glyph* const> glyphs) {
    std::vector<const Glyph*> out;
    if (glyphs.empty()) return out;
    const std::uint32_t page = glyphs.front()->page_index;
    for (const Glyph* g : glyphs) {
        if (g->page_index == page) out.push_back(g);
    }
    return out;
}

std::vector<Segment> restructure_segments_for_translation(std::vector<Segment> segments,
                                                          std::span<const Glyph> glyphs) {
    if (segments.empty()) return segments;
    return Restructure(segments, glyphs).run();
}

}  // namespace zvk::geometry
