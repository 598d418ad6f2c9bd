#include "rewrite/placement/toc_rewrite.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

#include "base/interrupt.h"
#include "base/keep_reasons.h"
#include "base/utf8.h"
#include "rewrite/placement/folio_leader_tests.h"
#include "rewrite/placement/toc_rewrite_pass.h"
#include "rewrite/placement/translation_acceptance.h"

namespace zvk::rewrite {
namespace toc {
namespace {

// Thresholds of the contents pass's own geometry: looking up a page's lines
// by baseline, and strays on top of leader runs. Distances are in points or
// in multiples of the font size.
namespace thresholds {
// Share of the coordinates and points: the margin a baseline search adds,
// far above the rounding of the callers' f32 subtractions, so it keeps
// every glyph they would accept.
constexpr float kSearchMarginPerUnit = 1e-5f;
constexpr float kSearchMarginPoints = 1e-3f;
// Multiples of the size, and points: a run within this of a leader run's
// baseline, starting more than the first inset after its left end and
// ending more than the second before its right end, lies on top of it.
constexpr float kStrayOnLeaderOverSize = 0.7f;
constexpr float kStrayLeftInsetPoints = 0.8f;
constexpr float kStrayRightInsetPoints = 0.4f;
}  // namespace thresholds

}  // namespace

PageLines::PageLines(std::span<const Glyph> glyphs) : glyphs_(glyphs) {
    // Glyphs come page by page: one map lookup per change of page.
    Page* current = nullptr;
    std::uint32_t current_page = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (current == nullptr || glyphs[i].page_index != current_page) {
            current_page = glyphs[i].page_index;
            current = &pages_[current_page];
        }
        current->positions.push_back(static_cast<std::uint32_t>(i));
    }
}

std::span<const std::uint32_t> PageLines::near(std::uint32_t page, float y, float reach) {
    const auto it = pages_.find(page);
    if (it == pages_.end()) return {};
    Page& p = it->second;
    if (p.keys.size() != p.positions.size()) {
        std::vector<std::pair<std::int32_t, std::uint32_t>> keyed;
        keyed.reserve(p.positions.size());
        for (const std::uint32_t position : p.positions) {
            keyed.emplace_back(total_order_key(glyphs_[position].matrix[5]), position);
        }
        std::sort(keyed.begin(), keyed.end());
        p.keys.clear();
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            p.keys.push_back(keyed[i].first);
            p.positions[i] = keyed[i].second;
        }
    }
    if (!std::isfinite(y) || !std::isfinite(reach)) return p.positions;
    // The callers' tests subtract baselines in f32; a margin far above that
    // rounding keeps every glyph they would accept.
    const float margin =
        (std::fabs(y) + std::fabs(reach)) * thresholds::kSearchMarginPerUnit + thresholds::kSearchMarginPoints;
    const std::int32_t low = total_order_key(y - std::fabs(reach) - margin);
    const std::int32_t high = total_order_key(y + std::fabs(reach) + margin);
    const auto first = std::lower_bound(p.keys.begin(), p.keys.end(), low);
    const auto last = std::upper_bound(first, p.keys.end(), high);
    return std::span<const std::uint32_t>(p.positions)
        .subspan(static_cast<std::size_t>(first - p.keys.begin()), static_cast<std::size_t>(last - first));
}

namespace {

// A co-drawn glyph no output font can draw again, whatever the style. A
// blank glyph is covered by none.
bool cannot_redraw(const TocPass& pass, std::uint32_t id) {
    const Glyph* g = pass.glyph(id);
    if (g == nullptr || pass.font_entries.empty()) return true;
    return std::none_of(pass.font_entries.begin(), pass.font_entries.end(),
                        [&](const FontEntry& entry) { return font_maps_trimmed_text(entry.font, g->unicode); });
}

// Stage 1: an operation that shows a pending glyph and is drawn more than
// once (which blanking cannot always split) must stay when it also shows a
// co-drawn glyph that cannot be drawn again, or a non-blank glyph that is
// neither pending, co-drawn nor spared. Its pending glyphs keep their source
// drawing. One drawn once is split around the glyphs that stay.
void keep_shared_operators(TocPass& pass) {
    std::vector<std::uint32_t> shared;
    for (const auto& [key, ids] : pass.operator_glyphs) {
        std::vector<std::uint32_t> pending;
        for (const std::uint32_t id : ids) {
            if (pass.pending(id)) pending.push_back(id);
        }
        if (pending.empty()) continue;
        if (drawn_once(ids, pass.glyphs, pass.glyph_index)) continue;
        bool must_stay = false;
        for (const std::uint32_t id : ids) {
            if (pass.co_drawn_ids.contains(id)) {
                must_stay = cannot_redraw(pass, id);
            } else if (!pass.pending(id) && !pass.spared_ids.contains(id)) {
                const Glyph* g = pass.glyph(id);
                must_stay = g == nullptr || !is_blank(*g);
            }
            if (must_stay) break;
        }
        if (must_stay) shared.insert(shared.end(), pending.begin(), pending.end());
    }
    // The pending glyphs of a shared operation keep their source drawing.
    for (const std::uint32_t id : shared) {
        pass.erased_ids.erase(id);
        pass.keep_reasons[id] = std::string(keep_word(KeepReason::SharedOperator));
    }
}

// Stage 2: a translated run that erases nothing is not drawn over the source
// it stood for. A run without source glyphs (the text redraw of a formula)
// stands for nothing itself: it goes only with the runs that share its page
// and baseline, when there are such runs and all of them go.
void drop_runs_that_erase_nothing(TocPass& pass) {
    std::vector<TextRun>& runs = pass.runs;
    std::vector<char> keep(runs.size(), 1);
    // (page, baseline) of the runs with source glyphs: whether one of them stays.
    std::map<std::pair<std::uint32_t, std::int32_t>, bool> line_stays;
    const auto line_of = [](const TextRun& run) {
        // -0 and +0 are one baseline here: the test is equality.
        return std::pair{run.page_index, total_order_key(run.baseline == 0.0f ? 0.0f : run.baseline)};
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextRun& run = runs[i];
        if (run.source_glyph_ids.empty()) continue;
        keep[i] = std::any_of(run.source_glyph_ids.begin(), run.source_glyph_ids.end(),
                              [&](std::uint32_t id) { return pass.pending(id); });
        if (std::isnan(run.baseline)) continue;
        bool& stays = line_stays.try_emplace(line_of(run), false).first->second;
        stays = stays || keep[i] != 0;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i].source_glyph_ids.empty() || std::isnan(runs[i].baseline)) continue;
        const auto it = line_stays.find(line_of(runs[i]));
        keep[i] = it == line_stays.end() || it->second;
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!keep[i]) continue;
        if (out != i) runs[out] = std::move(runs[i]);
        ++out;
    }
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(out), runs.end());
}

// Stage 3: the operations of the pending glyphs will be blanked.
void collect_erased_keys(TocPass& pass) {
    for (const Glyph& g : pass.glyphs) {
        if (!pass.pending(g.id)) continue;
        if (const auto key = geometry::operator_key_of(g.source)) pass.erased_keys.insert(*key);
    }
}

std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    for ([[maybe_unused]] const Utf8Step step : Utf8Range(text)) ++n;
    return n;
}

// Stage 8: one or two stray characters of a translation that ended up on
// top of a leader run are removed; folios and leaders stay.
void drop_strays_inside_leaders(std::vector<TextRun>& runs) {
    struct Box {
        float baseline, size, x0, x1;
    };
    std::map<std::uint32_t, std::vector<Box>> boxes;
    for (const TextRun& run : runs) {
        if (!is_dot_leader_run(run)) continue;
        boxes[run.page_index].push_back(
            Box{run.baseline, size_at_least_one(run.font_size), run.x, text_run_right_end(run)});
    }
    if (boxes.empty()) return;
    const auto inside_a_box = [&](const TextRun& run) {
        const auto page = boxes.find(run.page_index);
        if (page == boxes.end()) return false;
        const float right = text_run_right_end(run);
        return std::any_of(page->second.begin(), page->second.end(), [&](const Box& box) {
            const float size = size_at_least_one(edge_max(box.size, run.font_size));
            return std::fabs(run.baseline - box.baseline) <= thresholds::kStrayOnLeaderOverSize * size &&
                   run.x > box.x0 + thresholds::kStrayLeftInsetPoints &&
                   right < box.x1 - thresholds::kStrayRightInsetPoints;
        });
    };
    std::erase_if(runs, [&](const TextRun& run) {
        if (is_dot_leader_run(run) || is_folio_text(run.text)) return false;
        const std::size_t n = char_count(trim_white_space(run.text));
        return (n == 1 || n == 2) && inside_a_box(run);
    });
}

}  // namespace
}  // namespace toc

void rewrite_table_of_contents(const geometry::OperatorGlyphs& operator_glyphs, const GlyphIdSet& co_drawn_ids,
                               const GlyphIdSet& toc_numeral_ids, const GlyphIdSet& spared_ids,
                               GlyphIdSet& erased_ids, GlyphReasons& keep_reasons, std::vector<TextRun>& runs,
                               std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& glyph_index,
                               std::span<const FontEntry> font_entries, const OutputFontStyles& font_styles) {
    using namespace toc;
    TocPass pass{operator_glyphs, co_drawn_ids, toc_numeral_ids, spared_ids, erased_ids, keep_reasons, runs,
                 glyphs,          glyph_index,  font_entries,    font_styles, PageLines(glyphs), {}, {}, {}};
    // Between the steps: an interrupted call writes nothing, so the rest is
    // not worth doing.
    keep_shared_operators(pass);
    if (interrupted()) return;
    drop_runs_that_erase_nothing(pass);
    collect_erased_keys(pass);
    if (interrupted()) return;
    redraw_toc_page_labels(pass);
    if (interrupted()) return;
    redraw_co_drawn_glyphs(pass);
    if (interrupted()) return;
    // A glyph drawn again ends as rewritten, not kept.
    for (const TextRun& run : pass.new_runs) {
        for (const std::uint32_t id : run.source_glyph_ids) keep_reasons.erase(id);
    }
    runs.insert(runs.end(), std::make_move_iterator(pass.new_runs.begin()),
                std::make_move_iterator(pass.new_runs.end()));
    drop_strays_inside_leaders(runs);
}

}  // namespace zvk::rewrite
