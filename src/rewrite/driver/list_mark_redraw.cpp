/*
 * For each page run that draws a list mark whose source glyph is upright and on the run's own
 * page, builds a one-glyph shift that moves the glyph's origin to the run's x and baseline. It
 * plans all the shifts in one call to the shifted-glyph redraw planner, then removes just the runs
 * whose glyph was planned, keeping the rest in order.
 */
#include "rewrite/driver/list_mark_redraw.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "rewrite/output/shifted_glyph_redraw.h"
#include "rewrite/placement/list_mark_fonts.h"

namespace zvk::rewrite {

void redraw_list_marks_from_source(const pdf::Document& document, const ExtractedDocument& extraction,
                                   RewriteState& state) {
    std::vector<GlyphShift> shifts;
    // mark_runs[k] is the page_runs index behind shifts[k]; both grow together so a planned glyph
    // maps back to its run.
    std::vector<std::size_t> mark_runs;  // by shift
    for (std::size_t r = 0; r < state.page_runs.size(); ++r) {
        const TextRun& run = state.page_runs[r];
        const Glyph* mark = list_mark_source_glyph(run, extraction.glyphs, state.glyph_index);
        // An upright glyph on the run's own page only: a turned one has no
        // baseline to set on the run's.
        if (mark == nullptr || mark->page_index != run.page_index || mark->matrix[1] != 0.0f ||
            mark->matrix[2] != 0.0f || state.shifted_redraw.planned_ids.contains(mark->id)) {
            continue;
        }
        // matrix[4] and matrix[5] are the glyph's origin, e.g. run x 72 and mark x 60 give dx 12.
        const float dx = run.x - mark->matrix[4];
        const float dy = run.baseline - mark->matrix[5];
        if (!std::isfinite(dx) || !std::isfinite(dy)) continue;
        shifts.push_back(GlyphShift{{mark->id}, run.page_index, dx, dy, run.baseline});
        mark_runs.push_back(r);
    }
    if (shifts.empty()) return;
    plan_shifted_glyph_redraw(document, shifts, ShiftRedrawKind::OneByOne, extraction.glyphs, extraction.pages,
                              state.glyph_index, state.replaced_glyph_ids, state.keep_reasons, state.shifted_redraw);
    std::vector<bool> dropped(state.page_runs.size(), false);
    for (std::size_t k = 0; k < shifts.size(); ++k) {
        // Ids planned earlier were skipped above, so any id found here was planned by this call;
        // marks the planner refused keep their run.
        if (state.shifted_redraw.planned_ids.contains(shifts[k].glyph_ids.front())) dropped[mark_runs[k]] = true;
    }
    // Compacts in place: out never passes r, so each move goes forward and the survivors keep
    // their order.
    std::size_t out = 0;
    for (std::size_t r = 0; r < state.page_runs.size(); ++r) {
        if (dropped[r]) continue;
        if (out != r) state.page_runs[out] = std::move(state.page_runs[r]);
        ++out;
    }
    state.page_runs.resize(out);
}

}  // namespace zvk::rewrite
