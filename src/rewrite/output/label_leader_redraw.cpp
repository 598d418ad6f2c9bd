/*
 * Redraws and realigns short labels after text on a page was moved. Large standalone page numbers
 * that no run draws get new runs shifted by the moved blocks above them. Contents pages whose
 * entries run below the bottom margin are compressed toward their top line. Page-number runs take
 * their title's baseline, and sit just after the title when they stood close to it, with dot
 * leaders following the others. Labels beside monospace code lines are recorded as per-stream
 * byte-offset shifts in LabelShiftsByStream for shift_label_frames.
 */
#include "rewrite/output/label_leader_redraw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "geometry/glyph_classes.h"
#include "rewrite/output/orderings.h"
#include "rewrite/placement/code_side_labels.h"
#include "rewrite/placement/folio_leader_tests.h"
#include "rewrite/placement/translation_acceptance.h"
#include "segment/font_names.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Neutral start for the max and min searches, and the rank that puts leaders with the number on
// their left after any finite distance.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Accepts one to three ASCII digits after trimming white space: " 12 " passes, but "1234", "1a"
// and a blank string do not.
bool is_short_number_label(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    return !t.empty() && t.size() <= 3 && is_all_ascii_digits(t);
}

// Maps each page to the indices of its runs, in ascending order; a page with no runs has no entry.
std::unordered_map<std::uint32_t, std::vector<std::size_t>> runs_by_page(std::span<const TextRun> runs) {
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> by_page;
    for (std::size_t i = 0; i < runs.size(); ++i) by_page[runs[i].page_index].push_back(i);
    return by_page;
}

// Null when the index does not know the id or names a position past the span, so callers skip such
// ids instead of reading out of range.
const Glyph* find_glyph(std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index, std::uint32_t id) {
    const auto position = index.position(id);
    if (!position || *position >= glyphs.size()) return nullptr;
    return &glyphs[*position];
}

// False for empty text, so a blank candidate never counts as having words.
bool has_non_digit(std::string_view text) {
    for (const char c : text) {
        if (!is_ascii_digit(static_cast<unsigned char>(c))) return true;
    }
    return false;
}

// The run lies on the page, draws exactly these glyphs (in any order) and
// is not a bare number.
bool is_title_run_for(const TextRun& run, std::uint32_t page, const std::vector<std::uint32_t>& sorted_ids) {
    // The size check skips copying and sorting most runs; since the sorted lists are compared
    // whole, repeated ids must repeat equally often.
    if (run.page_index != page || run.source_glyph_ids.size() != sorted_ids.size()) return false;
    std::vector<std::uint32_t> own = run.source_glyph_ids;
    std::sort(own.begin(), own.end());
    if (own != sorted_ids) return false;
    const std::string_view t = trim_white_space(run.text);
    return !t.empty() && has_non_digit(t);
}

// What one page-number run found: its title and where it would go.
struct FolioMatch {
    // Index of the page-number run in runs.
    std::size_t folio = 0;
    std::uint32_t page = 0;
    // Highest baseline among its non-blank glyphs; the title is searched on this line.
    float top = 0.0f;   // F_top
    // Smallest left edge of those glyphs; a title must end before it.
    float left = 0.0f;  // F_left
    // The run's font size, at least 1, which scales the gap test and the new spacing.
    float size = 1.0f;
    // Index in runs of the title chosen for this number.
    std::size_t title = 0;
    // Set when no dot leader stands between title and number and the gap is under three sizes, so
    // the number is pulled to the title's new end.
    bool moved = false;
};

}  // namespace

// A glyph qualifies when no run draws it, it is visible, its size is at least 16 and it reads as a
// one- to three-digit number. Its new baseline is its y minus the summed shifts of the moved
// blocks on its page lying more than 0.5 above it. Example: blocks at 500 (shift 12) and 300
// (shift 5) over a glyph at 200 give a sum of 17 and a baseline of 183. Each redrawn glyph leaves
// keep_reasons and joins replaced_glyph_ids, so later passes skip it.
void redraw_large_number_labels(std::vector<TextRun>& runs, std::span<const Glyph> glyphs,
                                std::span<const BlockShift> moved_blocks, std::span<const FontEntry> entries,
                                const OutputFontStyles& styles, GlyphIdSet& replaced_glyph_ids,
                                GlyphReasons& keep_reasons) {
    if (moved_blocks.empty()) return;
    // Glyphs any run already draws must not be drawn a second time.
    GlyphIdSet drawn;
    for (const TextRun& r : runs) drawn.insert(r.source_glyph_ids.begin(), r.source_glyph_ids.end());
    std::unordered_map<std::uint32_t, std::vector<const BlockShift*>> blocks_by_page;
    for (const BlockShift& m : moved_blocks) blocks_by_page[m.page_index].push_back(&m);

    std::vector<TextRun> added;
    for (const Glyph& g : glyphs) {
        if (drawn.contains(g.id) || replaced_glyph_ids.contains(g.id)) continue;
        // What the source hides stays hidden: no redraw paints it.
        if (g.invisible || g.clipped) continue;
        if (g.font_size < 16.0f) continue;
        if (!is_short_number_label(g.unicode)) continue;
        const auto page = blocks_by_page.find(g.page_index);
        if (page == blocks_by_page.end()) continue;
        const float y = g.matrix[5];
        float sum = -0.0f;
        for (const BlockShift* m : page->second) {
            if (m->y - 0.5f > y) sum += m->shift;
        }
        // The negated test also skips a NaN sum; a net move of 0.4 or less leaves the glyph in the
        // source.
        if (!(std::fabs(sum) > 0.4f)) continue;
        const std::optional<FontChoice> choice = select_covering_font(g, entries, styles);
        // Without a covering font the glyph cannot be drawn, so it is neither replaced nor
        // stripped of its keep reason.
        if (!choice) continue;
        std::optional<TextRun> run = build_text_run_for_glyph(g, *choice->font, choice->resource_name, choice->slant);
        if (!run) continue;
        run->baseline = y - sum;
        keep_reasons.erase(g.id);
        replaced_glyph_ids.insert(g.id);
        added.push_back(std::move(*run));
    }
    // New runs go after the existing ones, so the indices of the existing runs stay valid.
    runs.insert(runs.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

// Pages with more than two counted glyphs, in ascending page order as the map keeps them.
std::vector<std::uint32_t> collect_toc_pages(std::map<std::uint32_t, std::uint64_t> counts) {
    std::vector<std::uint32_t> pages;
    for (const auto& [page, count] : counts) {
        if (count > 2) pages.push_back(page);
    }
    return pages;
}

// Keeps the indices whose run has non-blank text and a baseline within [low, high], both ends
// included.
std::vector<std::size_t> collect_runs_in_band(std::span<const TextRun> runs, std::span<const std::size_t> page_runs,
                                              float low, float high) {
    std::vector<std::size_t> out;
    for (const std::size_t i : page_runs) {
        const TextRun& r = runs[i];
        if (!trim_white_space(r.text).empty() && r.baseline >= low && r.baseline <= high) out.push_back(i);
    }
    return out;
}

// On each contents page, runs in the band whose lowest point (baseline less a quarter of the size)
// falls under low are scaled about the top baseline, so that point lands on low, but never by less
// than 0.72. Example: with low 32, top 700 and bottom 20, s = 668/680 ≈ 0.982. A run at baseline
// 100 then moves to 700 − 600·0.982 ≈ 110.6, and its size, advances and gaps shrink by the same
// factor.
void fit_toc_pages(std::vector<TextRun>& runs, std::span<const Glyph> glyphs, std::span<const PageInfo> pages) {
    std::map<std::uint32_t, std::uint64_t> counts;
    for (const Glyph& g : glyphs) {
        // Only non-blank glyphs kept in the source for the contents reason count toward marking a
        // page.
        if (g.disposition.state == DispositionState::KeptOriginal &&
            is_keep_word(g.disposition.payload, KeepReason::Toc) &&
            !trim_white_space(g.unicode).empty()) {
            ++counts[g.page_index];
        }
    }
    const std::vector<std::uint32_t> toc_pages = collect_toc_pages(std::move(counts));
    if (toc_pages.empty()) return;
    // The runs of each contents page, found once, in list order.
    const std::unordered_set<std::uint32_t> wanted(toc_pages.begin(), toc_pages.end());
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> page_runs;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (wanted.contains(runs[i].page_index)) page_runs[runs[i].page_index].push_back(i);
    }
    for (const std::uint32_t page : toc_pages) {
        // Fallback margins for a page with no PageInfo; otherwise the band runs from 32 above the
        // media box bottom to 28 below its top.
        float low = 32.0f;
        float high = 764.0f;
        for (const PageInfo& p : pages) {
            if (p.index == page) {
                low = p.media_box[1] + 32.0f;
                high = p.media_box[3] - 28.0f;
                break;
            }
        }
        const std::vector<std::size_t> band = collect_runs_in_band(runs, page_runs[page], low, high);
        // Fewer than four lines are not scaled.
        if (band.size() < 4) continue;
        float top = -kInf;
        float bottom = kInf;
        for (const std::size_t i : band) {
            top = std::fmax(top, runs[i].baseline);
            bottom = std::fmin(bottom, runs[i].baseline - 0.25f * runs[i].font_size);
        }
        // Nothing reaches under the margin, so the page already fits.
        if (bottom >= low) continue;
        const float s =
            std::fmin(1.0f, std::fmax(0.72f, std::fmax(top - low, 1.0f) / std::fmax(top - bottom, 1.0f)));
        // A shrink smaller than half a percent is not applied.
        if (s > 0.995f) continue;
        for (const std::size_t i : band) {
            TextRun& r = runs[i];
            r.baseline = top - (top - r.baseline) * s;
            r.font_size = r.font_size * s;
            for (float& a : r.advances) a *= s;
            for (float& a : r.gap_adjustments) a *= s;
        }
    }
}

// For each page-number run, finds the title on its line and gives the number the title's baseline,
// and a place just after the title's end when moved is set. Dot leaders beside unmoved numbers
// take the same baseline change.
void align_folio_runs(std::vector<TextRun>& runs, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& glyph_index,
                      std::span<const std::size_t> folio_runs) {
    if (glyphs.empty() || folio_runs.empty()) return;
    const auto by_page = runs_by_page(runs);
    const std::unordered_set<std::size_t> is_folio(folio_runs.begin(), folio_runs.end());
    // Leader-dot glyphs by page, for the test whether dots stand between a
    // title and its number.
    std::unordered_map<std::uint32_t, std::vector<const Glyph*>> leader_glyphs;
    for (const Glyph& g : glyphs) {
        if (geometry::is_dot_leader_text(g.unicode)) leader_glyphs[g.page_index].push_back(&g);
    }

    std::vector<FolioMatch> matches;
    for (const std::size_t fi : folio_runs) {
        // Indices beyond runs are ignored.
        if (fi >= runs.size()) continue;
        const TextRun& f = runs[fi];
        const std::uint32_t page = f.page_index;
        FolioMatch m{fi, page, -kInf, kInf, std::fmax(f.font_size, 1.0f), 0, false};
        bool any = false;
        for (const std::uint32_t id : f.source_glyph_ids) {
            const Glyph* g = find_glyph(glyphs, glyph_index, id);
            if (g == nullptr || g->page_index != page || trim_white_space(g->unicode).empty()) continue;
            any = true;
            m.top = std::fmax(m.top, g->matrix[5]);
            m.left = std::fmin(m.left, glyph_left_edge(*g));
        }
        // A number with no usable glyph on its page has no line to search.
        if (!any) continue;

        // The title: the candidate on the number's line that ends nearest
        // before it.
        const std::vector<std::size_t>& on_page = by_page.at(page);
        const TextRun* best = nullptr;
        float best_right = 0.0f;
        for (const std::size_t ri : on_page) {
            const TextRun& r = runs[ri];
            if (trim_white_space(r.text).empty() || is_folio.contains(ri) || is_dot_leader_run(r)) continue;
            bool near = false;
            bool left_of = true;
            float right = -kInf;
            for (const std::uint32_t id : r.source_glyph_ids) {
                const Glyph* g = find_glyph(glyphs, glyph_index, id);
                if (g == nullptr || g->page_index != page || trim_white_space(g->unicode).empty()) continue;
                // Only glyphs within 1.6 of the number's top line make a candidate or count toward
                // its edges.
                if (!(std::fabs(g->matrix[5] - m.top) <= 1.6f)) continue;
                near = true;
                // A candidate with any on-line glyph starting more than 0.5 right of the number's
                // left edge is not a title for it.
                if (!(glyph_left_edge(*g) <= m.left + 0.5f)) left_of = false;
                right = std::fmax(right, glyph_right_edge(*g));
            }
            if (!near || !left_of) continue;
            right = std::fmax(0.0f, right);
            if (right > m.left + 1.0f) continue;
            // A later candidate wins only by ending more than 0.4 further right, so near ties keep
            // the earlier run.
            if (best == nullptr || right > best_right + 0.4f) {
                best = &r;
                best_right = right;
            }
        }
        if (best == nullptr) continue;

        // The title used is a run drawing exactly the candidate's glyphs with some non-digit text,
        // possibly the candidate itself; the smallest total_order_key of baseline wins, the first
        // on a tie.
        std::vector<std::uint32_t> title_ids = best->source_glyph_ids;
        std::sort(title_ids.begin(), title_ids.end());
        std::optional<std::size_t> title;
        for (const std::size_t ri : on_page) {
            if (!is_title_run_for(runs[ri], page, title_ids)) continue;
            if (!title || total_order_key(runs[ri].baseline) < total_order_key(runs[*title].baseline)) title = ri;
        }
        if (!title) continue;
        m.title = *title;

        // A leader glyph on the line, between the title's end (less 0.5) and the number's left
        // edge (plus 1), marks a dotted entry whose number keeps its x.
        bool leader_between = false;
        if (const auto leaders = leader_glyphs.find(page); leaders != leader_glyphs.end()) {
            for (const Glyph* g : leaders->second) {
                if (std::fabs(g->matrix[5] - m.top) <= 1.6f && glyph_left_edge(*g) + 0.5f >= best_right &&
                    glyph_right_edge(*g) <= m.left + 1.0f) {
                    leader_between = true;
                    break;
                }
            }
        }
        if (!leader_between) {
            // Example: a title ending at 200 and a number of size 10 at 210 give a gap of 10 < 30,
            // so the number moves; at 240 the gap of 40 is too wide and only the baseline changes.
            const float gap = m.left - best_right;
            m.moved = gap >= -1.0f && gap < 3.0f * m.size;
        }
        matches.push_back(m);
    }
    if (matches.empty()) return;

    // Numbers that found one title move as one: the one nearest the title
    // decides, the others keep their offsets from it.
    std::map<std::size_t, std::vector<const FolioMatch*>> by_title;
    for (const FolioMatch& m : matches) by_title[m.title].push_back(&m);
    struct Placement {
        std::size_t run;
        float x;
        float baseline;
    };
    std::vector<Placement> placements;
    // Per leader run: the baseline change from the nearest number to its
    // right, as (distance, dy).
    std::map<std::size_t, std::pair<float, float>> leader_moves;
    for (const auto& [title_index, members] : by_title) {
        const TextRun& t = runs[title_index];
        // The anchor is the member with the smallest left edge, the first on a tie.
        const FolioMatch* anchor = members.front();
        for (const FolioMatch* m : members) {
            if (m->left < anchor->left) anchor = m;
        }
        const float anchor_x = runs[anchor->folio].x;
        // The anchor lands half its font size past the title's end, and the other members keep
        // their x distance to it.
        const float new_anchor_x = text_run_right_end(t) + 0.5f * anchor->size;
        for (const FolioMatch* m : members) {
            const TextRun& f = runs[m->folio];
            // Every member takes the title's baseline, whether or not it moves sideways.
            placements.push_back({m->folio, anchor->moved ? new_anchor_x + (f.x - anchor_x) : f.x, t.baseline});
            // When the anchor moves sideways, no leader baseline is changed for any of its
            // members.
            if (anchor->moved) continue;
            // This reads the number's baseline before any placement is applied, which is why
            // placements are only collected here; applying them at once would make dy zero.
            const float dy = t.baseline - f.baseline;
            if (!(std::fabs(dy) > 0.4f)) continue;
            for (const std::size_t li : by_page.at(m->page)) {
                const TextRun& l = runs[li];
                if (!is_dot_leader_run(l)) continue;
                bool on_line = false;
                for (const std::uint32_t id : l.source_glyph_ids) {
                    const Glyph* g = find_glyph(glyphs, glyph_index, id);
                    // A leader counts when any of its glyphs lies within 1.6 of the number's line.
                    if (g != nullptr && g->page_index == m->page && std::fabs(g->matrix[5] - m->top) <= 1.6f) {
                        on_line = true;
                        break;
                    }
                }
                if (!on_line) continue;
                // A number to the leader's right is nearer than any to its
                // left; among them the closest wins, the first on a tie.
                const float distance = m->left - text_run_right_end(l);
                const float rank = distance >= -1.0f ? distance : kInf / 2 - distance;
                const auto [it, inserted] = leader_moves.try_emplace(li, rank, dy);
                if (!inserted && rank < it->second.first) it->second = {rank, dy};
            }
        }
    }
    // Runs change only here, after every title baseline, number position and leader distance has
    // been read from unchanged runs.
    for (const Placement& p : placements) {
        runs[p.run].x = p.x;
        runs[p.run].baseline = p.baseline;
    }
    // Each leader run moves once, by the dy of the number that ranked nearest.
    for (const auto& [li, move] : leader_moves) runs[li].baseline += move.second;
}

std::vector<std::size_t> collect_folio_run_indices(std::span<const TextRun> runs, std::span<const Glyph> glyphs,
                                                   const geometry::GlyphIdIndex& glyph_index) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (is_folio_only_run(runs[i], glyphs, glyph_index)) out.push_back(i);
    }
    return out;
}

// After sorting by baseline, a monospace glyph starts a new line when its y differs by 0.8 or more
// from the previous glyph's. Each box keeps the first glyph's y, the span from the smallest x to
// the largest x plus its non-negative advance, and the largest font size, with only the first size
// floored at 1.
std::vector<PageCodeLineBox> collect_code_line_boxes(std::span<const GlyphShift> structure_shifts,
                                                     std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& glyph_index) {
    std::vector<PageCodeLineBox> boxes;
    for (const GlyphShift& s : structure_shifts) {
        std::vector<std::uint32_t> ids = s.glyph_ids;
        std::sort(ids.begin(), ids.end());
        std::vector<const Glyph*> mono;
        for (const std::uint32_t id : ids) {
            const Glyph* g = find_glyph(glyphs, glyph_index, id);
            if (g != nullptr && is_monospace_glyph(*g)) mono.push_back(g);
        }
        sort_glyphs_by_baseline(mono);
        std::optional<PageCodeLineBox> line;
        const Glyph* last = nullptr;
        for (const Glyph* g : mono) {
            if (last != nullptr && !(std::fabs(g->matrix[5] - last->matrix[5]) < 0.8f)) {
                // line is always set here, because last becomes non-null only after a glyph has
                // opened or widened a line.
                boxes.push_back(*line);
                line.reset();
            }
            const float right = g->matrix[4] + std::fmax(g->advance[0], 0.0f);
            if (!line) {
                line = PageCodeLineBox{s.page_index, CodeLineBox{g->matrix[5], g->matrix[4], right,
                                                                 std::fmax(g->font_size, 1.0f)}};
            } else {
                line->box.x_min = std::fmin(line->box.x_min, g->matrix[4]);
                line->box.x_max = std::fmax(line->box.x_max, right);
                line->box.size = std::fmax(line->box.size, g->font_size);
            }
            last = g;
        }
        if (line) boxes.push_back(*line);
    }
    return boxes;
}

// Only runs on pages with code lines are tested, and only those find_box_left_of_short_text
// accepts. dy is the run's baseline minus the mean y of its non-blank glyphs: glyphs at 400 and
// 402 under a baseline of 395 give dy −6. A shift is appended under the stream of the first
// non-blank glyph, at its byte_start; label_shifts is never cleared.
void detect_label_shifts(std::span<const GlyphShift> structure_shifts, std::span<const TextRun> runs,
                         const ExtractedDocument& document, const geometry::GlyphIdIndex& glyph_index,
                         LabelShiftsByStream& label_shifts) {
    if (structure_shifts.empty()) return;
    std::unordered_map<std::uint32_t, std::vector<CodeLineBox>> boxes_by_page;
    for (const PageCodeLineBox& b : collect_code_line_boxes(structure_shifts, document.glyphs, glyph_index)) {
        boxes_by_page[b.page].push_back(b.box);
    }
    for (const TextRun& r : runs) {
        const auto page = boxes_by_page.find(r.page_index);
        if (page == boxes_by_page.end()) continue;
        const std::vector<const Glyph*> nonblank = nonblank_glyphs_for_ids(document, glyph_index, r.source_glyph_ids);
        if (nonblank.empty()) continue;
        if (!find_box_left_of_short_text(r.source_glyph_ids, page->second, document, glyph_index)) continue;
        float sum = 0.0f;
        for (const Glyph* g : nonblank) sum += g->matrix[5];
        const float dy = r.baseline - sum / static_cast<float>(nonblank.size());
        // NaN and moves under 0.4 are not recorded.
        if (!(std::fabs(dy) >= 0.4f)) continue;
        const GlyphSource& source = nonblank.front()->source;
        // A glyph source with no object id names no stream, so the label is skipped.
        if (!source.object_id) continue;
        label_shifts[*source.object_id].push_back(LabelShift{source.byte_start, dy, r.source_glyph_ids});
    }
}

}  // namespace zvk::rewrite
