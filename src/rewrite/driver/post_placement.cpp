#include "rewrite/driver/post_placement.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

#include "base/ascii.h"
#include "base/interrupt.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/utf8.h"
#include "font/font_style.h"
#include "geometry/glyph_classes.h"
#include "rewrite/output/orderings.h"
#include "rewrite/output/output_fonts.h"
#include "rewrite/placement/folio_leader_tests.h"
#include "rewrite/placement/list_mark_fonts.h"
#include "rewrite/placement/covering_font.h"
#include "rewrite/placement/document_structure.h"
#include "rewrite/placement/paragraph_refit.h"
#include "rewrite/placement/run_in_heading_merge.h"
#include "rewrite/placement/segment_style.h"
#include "rewrite/placement/toc_entry_line.h"
#include "rewrite/placement/touching_symbols.h"
#include "rewrite/placement/translation_acceptance.h"
#include "segment/form_rows.h"
#include "segment/glyph_order.h"
#include "segment/line_runs.h"
#include "segment/toc_trim.h"

namespace zvk::rewrite {

// A placement shift stands on the line of a run that carries one of its
// glyphs when its baseline lies within this many of the run's sizes of the
// run's (both before the structure pass).
constexpr float kShiftOnRunLineOverSize = 0.7f;

namespace {

const Glyph* find_glyph(std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index, std::uint32_t id) {
    const auto position = index.position(id);
    if (!position || *position >= glyphs.size()) return nullptr;
    return &glyphs[*position];
}

bool holds_non_white(std::string_view text) { return !trim_white_space(text).empty(); }

std::size_t count_chars(std::string_view text) {
    std::size_t n = 0;
    for ([[maybe_unused]] const Utf8Step step : Utf8Range(text)) ++n;
    return n;
}

float italic_skew(std::string_view font_name) {
    return is_italic_style(classify_font_name(font_name)) ? covering_font_thresholds::kItalicSkew : 0.0f;
}

// Run positions by page, in list order.
std::unordered_map<std::uint32_t, std::vector<std::size_t>> runs_by_page(std::span<const TextRun> runs) {
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> by_page;
    for (std::size_t i = 0; i < runs.size(); ++i) by_page[runs[i].page_index].push_back(i);
    return by_page;
}

// A run that draws some of a formula placement's glyphs, measured on its
// baseline before the runs moved: its distance from the placement's
// baseline, and whether that puts it on the placement's line.
struct SharedRun {
    const TextRun* run = nullptr;
    float before = 0.0f;
    float distance = 0.0f;
    bool on_line = false;
};

// Calls `visit(shift, shared)` for each placement with a finite baseline,
// `shared` holding the runs of its page that draw any of its glyphs, in
// list order.
template <typename Visit>
void for_each_shift_and_its_runs(std::vector<GlyphShift>& placement_shifts, std::span<const TextRun> runs,
                                 std::span<const float> baselines_before, Visit visit) {
    if (placement_shifts.empty() || runs.empty()) return;
    const auto by_page = runs_by_page(runs);
    std::vector<SharedRun> shared;
    for (GlyphShift& s : placement_shifts) {
        if (!std::isfinite(s.baseline)) continue;
        const auto page = by_page.find(s.page_index);
        if (page == by_page.end()) continue;
        const GlyphIdSet ids(s.glyph_ids.begin(), s.glyph_ids.end());
        shared.clear();
        for (const std::size_t r : page->second) {
            const TextRun& run = runs[r];
            if (std::none_of(run.source_glyph_ids.begin(), run.source_glyph_ids.end(),
                             [&](std::uint32_t id) { return ids.contains(id); })) {
                continue;
            }
            const float before = r < baselines_before.size() ? baselines_before[r] : run.baseline;
            const float distance = std::fabs(before - s.baseline);
            shared.push_back({&run, before, distance,
                              distance <= kShiftOnRunLineOverSize * std::fmax(run.font_size, 1.0f)});
        }
        visit(s, std::as_const(shared));
    }
}

bool is_single_numeral_run(const TextRun& run) {
    const std::string_view t = trim_white_space(run.text);
    return t.size() == 1 && (is_ascii_digit(t[0]) || t[0] == '.');
}

// The line a glyph of an "unchanged" line sits on, its glyphs in id order.
struct UnchangedLine {
    const Glyph* first = nullptr;
    std::vector<const Glyph*> glyphs;
};

// The blank between two neighbouring glyphs of a line, `c` right of `p`.
float glyph_gap(const Glyph& p, const Glyph& c) {
    return std::fmax(std::fmin(c.matrix[4], c.bbox[0]) - std::fmax(p.matrix[4], p.bbox[2]),
                     c.matrix[4] - (p.matrix[4] + std::fmax(p.advance[0], 0.0f)));
}

// A gap between two glyphs of a line wider than this many of their sizes is
// no word space: the layout put what follows it at a stop of its own (a
// spaced leader, a number in its box at the row's end). Drawn anew as one
// run, the gap becomes one space of the output face (about a quarter of
// the size) and everything after it moves left by the rest.
constexpr float kStopGapOverSize = 1.0f;

// The piece (in origin-x order) holds a gap its redraw would close up.
bool holds_stop_gap(std::span<const Glyph* const> piece) {
    for (std::size_t i = 1; i < piece.size(); ++i) {
        const Glyph& p = *piece[i - 1];
        const Glyph& c = *piece[i];
        const float size = std::fmax(std::fmax(p.font_size, c.font_size), 1.0f);
        if (glyph_gap(p, c) > kStopGapOverSize * size) return true;
    }
    return false;
}

}  // namespace

std::string unchanged_line_text(std::span<const Glyph* const> glyphs) {
    std::string text;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& c = *glyphs[i];
        if (i > 0) {
            const Glyph& p = *glyphs[i - 1];
            const bool both_text = holds_non_white(p.unicode) && holds_non_white(c.unicode);
            const bool both_cjk = holds_cjk_ideograph(p.unicode) && holds_cjk_ideograph(c.unicode);
            const float size = std::fmax(p.font_size, c.font_size);
            if (both_text && !both_cjk && glyph_gap(p, c) > std::fmax(size, 1.0f) * 0.25f * 0.72f) text += ' ';
        }
        text += c.unicode;
    }
    return text;
}

namespace {

// The band of a page in which an "unchanged" line may be drawn again: clear
// of running heads and folios.
bool inside_text_band(std::span<const PageInfo> pages, std::uint32_t page, float y) {
    float low = 36.0f;
    float high = 752.0f;
    for (const PageInfo& p : pages) {
        if (p.index == page) {
            low = p.media_box[1] + 36.0f;
            high = p.media_box[3] - 48.0f;
            break;
        }
    }
    return y >= low && y <= high;
}

}  // namespace

const FontEntry* find_covering_entry(std::span<const FontEntry> entries, std::string_view text) {
    for (const FontEntry& e : entries) {
        if (font_covers_text(text, e.font)) return &e;
    }
    return nullptr;
}

void redraw_operator_glyphs(std::vector<TextRun>& runs, std::span<const Glyph> glyphs,
                            const geometry::GlyphIdIndex& glyph_index, const GlyphIdSet& operator_redraw_ids,
                            std::span<const FontEntry> entries, GlyphIdSet& replaced_glyph_ids,
                            GlyphReasons& keep_reasons) {
    if (operator_redraw_ids.empty() || entries.empty()) return;
    std::vector<std::uint32_t> ids(operator_redraw_ids.begin(), operator_redraw_ids.end());
    std::sort(ids.begin(), ids.end());
    std::vector<TextRun> added;
    for (const std::uint32_t id : ids) {
        const Glyph* g = find_glyph(glyphs, glyph_index, id);
        if (g == nullptr || trim_white_space(g->unicode).empty()) continue;
        // The source shows nothing there (hidden or clipped away): a redraw
        // would paint what the reader never saw.
        if (g->invisible || g->clipped) continue;
        const FontEntry* e = find_covering_entry(entries, g->unicode);
        if (e == nullptr) continue;
        added.push_back(build_text_run(g->page_index, g->fill_color, g->unicode, e->font, g->matrix[4], g->matrix[5],
                                       std::fmax(g->font_size, 1.0f), italic_skew(g->font_name), e->resource_name,
                                       {g->id}));
        keep_reasons.erase(g->id);
        replaced_glyph_ids.insert(g->id);
    }
    runs.insert(runs.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

void merge_dotted_number_runs(std::vector<TextRun>& runs) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (is_single_numeral_run(runs[i])) candidates.push_back(i);
    }
    if (candidates.size() < 2) return;
    sort_run_indices_reading_order(candidates, runs);

    std::vector<std::vector<std::size_t>> chains;
    for (const std::size_t c : candidates) {
        if (!chains.empty()) {
            const TextRun& first = runs[chains.back().front()];
            const TextRun& last = runs[chains.back().back()];
            const TextRun& next = runs[c];
            const float step = next.x - last.x;
            // Only pieces in one output font spell one number: the merged
            // run shows every piece's glyph ids in the first one's font.
            if (next.page_index == last.page_index && next.font_resource == first.font_resource &&
                std::fabs(next.baseline - last.baseline) <= 0.8f &&
                next.x - text_run_right_end(last) <= 1.2f * last.font_size && step >= 0.15f * last.font_size &&
                step <= 1.6f * last.font_size) {
                chains.back().push_back(c);
                continue;
            }
        }
        chains.push_back({c});
    }

    const auto by_page = runs_by_page(runs);
    std::vector<bool> merged_away(runs.size(), false);
    std::vector<TextRun> merged;
    for (const std::vector<std::size_t>& chain : chains) {
        if (chain.size() < 2) continue;
        const TextRun& f = runs[chain.front()];
        std::string text;
        for (const std::size_t i : chain) text += trim_white_space(runs[i].text);
        if (!geometry::is_dotted_number_text(text)) continue;
        bool before_chinese = false;
        for (const std::size_t r : by_page.at(f.page_index)) {
            const TextRun& run = runs[r];
            if (std::fabs(run.baseline - f.baseline) < 1.6f && run.x > f.x + f.font_size &&
                holds_cjk_ideograph(run.text)) {
                before_chinese = true;
                break;
            }
        }
        if (!before_chinese) continue;
        TextRun m = run_styled_like(f, f.x);
        m.text = text;
        for (std::size_t k = 0; k < chain.size(); ++k) {
            const TextRun& c = runs[chain[k]];
            m.output_glyph_ids.insert(m.output_glyph_ids.end(), c.output_glyph_ids.begin(), c.output_glyph_ids.end());
            m.source_glyph_ids.insert(m.source_glyph_ids.end(), c.source_glyph_ids.begin(), c.source_glyph_ids.end());
            m.advances.insert(m.advances.end(), c.advances.begin(), c.advances.end());
            if (k > 0) {
                m.gap_adjustments.push_back(std::fmax(0.0f, c.x - text_run_right_end(runs[chain[k - 1]])));
            }
            m.gap_adjustments.insert(m.gap_adjustments.end(), c.gap_adjustments.begin(), c.gap_adjustments.end());
        }
        if (m.advances.size() >= 2 && m.gap_adjustments.size() != m.advances.size() - 1) {
            m.gap_adjustments.assign(m.advances.size() - 1, 0.0f);
        }
        for (const std::size_t i : chain) merged_away[i] = true;
        merged.push_back(std::move(m));
    }
    if (merged.empty()) return;
    std::vector<TextRun> kept;
    kept.reserve(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!merged_away[i]) kept.push_back(std::move(runs[i]));
    }
    for (TextRun& m : merged) kept.push_back(std::move(m));
    runs = std::move(kept);
}

void redraw_unchanged_lines(std::vector<TextRun>& runs, std::span<const Glyph> glyphs,
                            std::span<const PageInfo> pages, const geometry::GlyphIdIndex& glyph_index,
                            const geometry::OperatorGlyphs& operator_map, std::span<const FontEntry> entries,
                            const OutputFontStyles& styles, GlyphIdSet& replaced_glyph_ids,
                            GlyphReasons& keep_reasons) {
    GlyphIdSet drawn;
    for (const TextRun& r : runs) drawn.insert(r.source_glyph_ids.begin(), r.source_glyph_ids.end());
    std::vector<std::uint32_t> candidates;
    for (const auto& [id, reason] : keep_reasons) {
        if (is_keep_word(reason, KeepReason::Unchanged) && !drawn.contains(id)) candidates.push_back(id);
    }
    if (candidates.empty() || glyphs.empty()) return;
    std::sort(candidates.begin(), candidates.end());

    // Lines by page: a glyph joins the first line of its page whose first
    // glyph lies within 1.2 of it vertically.
    std::vector<UnchangedLine> lines;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> lines_of_page;
    for (const std::uint32_t id : candidates) {
        const Glyph* g = find_glyph(glyphs, glyph_index, id);
        if (g == nullptr) continue;
        std::vector<std::size_t>& page_lines = lines_of_page[g->page_index];
        bool joined = false;
        for (const std::size_t l : page_lines) {
            if (std::fabs(g->matrix[5] - lines[l].first->matrix[5]) < 1.2f) {
                lines[l].glyphs.push_back(g);
                joined = true;
                break;
            }
        }
        if (!joined) {
            page_lines.push_back(lines.size());
            lines.push_back(UnchangedLine{g, {g}});
        }
    }

    std::unordered_map<std::uint32_t, bool> page_has_chinese;
    for (const TextRun& r : runs) {
        bool& has = page_has_chinese[r.page_index];
        has = has || holds_cjk_ideograph(r.text);
    }

    std::vector<TextRun> added;
    for (UnchangedLine& line : lines) {
        // A line that crosses a column gap is two texts: each piece is drawn
        // from its own leftmost glyph, so the other column stays in place.
        std::vector<const Glyph*> by_left = line.glyphs;
        sort_left_edge(by_left);
        for (GlyphRun& piece : split_line_at_column_gaps(std::move(by_left))) {
            sort_origin_x(piece);
            const std::string text = unchanged_line_text(piece);
            const std::string_view trimmed = trim_white_space(text);
            if (count_chars(trimmed) < 12) continue;
            if (geometry::is_dotted_number_text(trimmed) || is_folio_text(trimmed) || is_body_text_candidate(trimmed)) continue;
            // A form's leader and the line number after it stand where the
            // form's columns put them: drawn anew from the leftmost dot in
            // the output face, the spaced dots closed up and the number left
            // its cell for the middle of the row.
            if (has_dot_leaders(trimmed) || is_line_number_text(trimmed)) continue;
            // Glyphs the layout set at stops of their own (leaders spaced out
            // across a row, the number in its box after them) would move
            // towards the line's start: the line keeps its source drawing.
            if (holds_stop_gap(piece)) continue;
            // A glyph the document gives no text for (a ligature or dash of
            // a dvips Type3 font) has nothing the output face could set: the
            // line drawn anew by its text lost it ("eective", two numbers
            // run into one). Its source drawing stays, the line with it.
            const bool textless = std::any_of(piece.begin(), piece.end(),
                                              [](const Glyph* g) { return geometry::is_drawn_without_text(*g); });
            if (textless) continue;
            const Glyph& left = *piece.front();
            const auto chinese = page_has_chinese.find(left.page_index);
            if (chinese == page_has_chinese.end() || !chinese->second) continue;
            if (!inside_text_band(pages, left.page_index, left.matrix[5])) continue;
            if (!geometry::glyphs_cover_their_operators(piece, operator_map)) continue;
            const FontNameStyle wanted = letters_style(piece);
            const FontEntry* e = nullptr;
            int closest = -1;
            for (const FontEntry& entry : entries) {
                if (!font_covers_text(text, entry.font)) continue;
                const auto style = styles.find(entry.resource_name);
                const int score = style_closeness(style == styles.end() ? kFontStyleSerif : style->second, wanted);
                if (score > closest) e = &entry, closest = score;
            }
            if (e == nullptr) continue;
            float size = 1.0f;
            // The line's own slant and colour, its majority's: one italic
            // term or one link's citation in it is not the whole line's.
            const float skew = is_italic_style(wanted) ? covering_font_thresholds::kItalicSkew : 0.0f;
            const Color colour = body_fill_color(piece);
            float right = left.matrix[4];
            for (const Glyph* g : piece) {
                size = std::fmax(size, g->font_size);
                right = std::fmax(right, std::fmax(g->bbox[2], g->matrix[4] + std::fmax(g->advance[0], 0.0f)));
            }
            std::vector<std::uint32_t> ids = collect_glyph_ids(piece);
            for (const std::uint32_t id : ids) {
                keep_reasons.erase(id);
                replaced_glyph_ids.insert(id);
            }
            TextRun run = build_text_run(left.page_index, colour, text, e->font, left.matrix[4],
                                         left.matrix[5], size, skew, e->resource_name, ids);
            const float width = text_run_right_end(run) - run.x;
            const float room = right - left.matrix[4];
            if (width > room && room > 0.0f) {
                run = build_text_run(left.page_index, colour, text, e->font, left.matrix[4], left.matrix[5],
                                     std::fmax(size * room / width, 1.0f), skew, e->resource_name, std::move(ids));
            }
            added.push_back(std::move(run));
        }
    }
    runs.insert(runs.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

void capture_extension_glyphs(std::span<const Glyph> glyphs, GlyphIdSet& replaced_glyph_ids) {
    if (glyphs.empty() || replaced_glyph_ids.empty()) return;
    // The replaced glyphs as they stood before the step, by page.
    std::unordered_map<std::uint32_t, std::vector<const Glyph*>> replaced_by_page;
    for (const Glyph& g : glyphs) {
        if (replaced_glyph_ids.contains(g.id)) replaced_by_page[g.page_index].push_back(&g);
    }
    if (replaced_by_page.empty()) return;
    std::vector<std::uint32_t> captured;
    for (const Glyph& g : glyphs) {
        if (!g.unmapped || replaced_glyph_ids.contains(g.id) || !geometry::is_math_extension_font_name(g.font_name)) continue;
        const auto page = replaced_by_page.find(g.page_index);
        if (page == replaced_by_page.end()) continue;
        const float gx = g.matrix[4];
        const float gy = g.matrix[5];
        bool caught = false;
        for (const Glyph* a : page->second) {
            const float t = std::fmax(a->font_size, 1.0f);
            if (!(std::fabs(a->matrix[5] - gy) <= t && a->matrix[4] < gx && gx - a->matrix[4] < 18.0f * t)) continue;
            for (const Glyph* b : page->second) {
                if (b->id != a->id && std::fabs(b->matrix[5] - gy) <= t && b->matrix[4] > gx &&
                    b->matrix[4] - gx < 18.0f * t) {
                    caught = true;
                    break;
                }
            }
            if (caught) break;
        }
        if (caught) captured.push_back(g.id);
    }
    replaced_glyph_ids.insert(captured.begin(), captured.end());
}

void update_placement_shifts(std::vector<GlyphShift>& placement_shifts, std::span<const TextRun> runs,
                             std::span<const float> baselines_before) {
    for_each_shift_and_its_runs(placement_shifts, runs, baselines_before, [](GlyphShift& s, const auto& shared) {
        const SharedRun* nearest = nullptr;
        for (const SharedRun& r : shared) {
            if (!r.on_line) continue;
            if (nearest == nullptr || r.distance < nearest->distance) nearest = &r;
        }
        if (nearest != nullptr) s.dy += nearest->run->baseline - s.baseline;
    });
}

void carry_formula_lines_alone(std::vector<GlyphShift>& placement_shifts, std::span<const TextRun> runs,
                               std::span<const float> baselines_before) {
    for_each_shift_and_its_runs(placement_shifts, runs, baselines_before, [](GlyphShift& s, const auto& shared) {
        if (std::ranges::any_of(shared, &SharedRun::on_line)) return;
        const SharedRun* nearest = nullptr;
        for (const SharedRun& r : shared) {
            if (nearest == nullptr || r.distance < nearest->distance) nearest = &r;
        }
        if (nearest != nullptr) s.dy += nearest->run->baseline - nearest->before;
    });
}

void shift_runs_below_blocks(std::vector<TextRun>& runs, std::span<const BlockShift> moved_blocks) {
    if (runs.empty() || moved_blocks.empty()) return;
    std::unordered_map<std::uint32_t, std::vector<const BlockShift*>> blocks_by_page;
    for (const BlockShift& m : moved_blocks) blocks_by_page[m.page_index].push_back(&m);
    // Every run is measured against its baseline before any moved.
    for (TextRun& run : runs) {
        const auto page = blocks_by_page.find(run.page_index);
        if (page == blocks_by_page.end()) continue;
        const float before = run.baseline;
        float shift = 0.0f;
        float run_right = run.x;
        for (const float a : run.advances) run_right += a;
        for (const BlockShift* m : page->second) {
            if (!(m->y - 0.5f > before) || !(before > m->floor)) continue;
            if (!(run_right > m->x0 && run.x < m->x1)) continue;
            if (!m->glyph_ids.empty() && !run.source_glyph_ids.empty() &&
                std::any_of(run.source_glyph_ids.begin(), run.source_glyph_ids.end(),
                            [&](std::uint32_t id) { return m->glyph_ids.contains(id); })) {
                continue;
            }
            shift += m->shift;
        }
        run.baseline = before - shift;
    }
}

void plan_carried_glyph_redraws(const pdf::Document& document, const ExtractedDocument& extraction, bool overlay,
                                RewriteState& state) {
    // Structure groups stand where their source still shows in overlay, so
    // only the formulas carried into the placed text are drawn there.
    if (!overlay) {
        plan_shifted_glyph_redraw(document, state.structure_shifts, ShiftRedrawKind::Grouped, extraction.glyphs,
                                  extraction.pages, state.glyph_index, state.replaced_glyph_ids, state.keep_reasons,
                                  state.shifted_redraw);
    }
    plan_shifted_glyph_redraw(document, state.placement_shifts, ShiftRedrawKind::OneByOne, extraction.glyphs,
                              extraction.pages, state.glyph_index, state.replaced_glyph_ids, state.keep_reasons,
                              state.shifted_redraw);
}

void run_post_placement_passes(const pdf::Document& document, const ExtractedDocument& extraction, bool overlay,
                               RewriteState& state) {
    const std::span<const Glyph> glyphs = extraction.glyphs;
    // Between the passes: an interrupted call writes nothing, so the rest
    // of the chain is not worth running.
    // 1. Glyphs sharing an operation with a translation: drawn again only
    //    where that operation is blanked, which overlay never does.
    if (!overlay && !glyphs.empty()) {
        redraw_operator_glyphs(state.page_runs, glyphs, state.glyph_index, state.operator_redraw_ids,
                               state.font_entries, state.replaced_glyph_ids, state.keep_reasons);
    }
    if (interrupted()) return;
    // 2. Section numbers placement left in one-character pieces.
    merge_dotted_number_runs(state.page_runs);
    if (interrupted()) return;
    // 3. "Unchanged" lines among translated text.
    if (!overlay) {
        redraw_unchanged_lines(state.page_runs, glyphs, extraction.pages, state.glyph_index, state.operator_map,
                               state.font_entries, state.font_styles, state.replaced_glyph_ids, state.keep_reasons);
    }
    if (interrupted()) return;
    // 4. Paragraphs refit over their full width, then run-in headings and
    //    the paragraphs they introduce set as one. In overlay a heading and
    //    its paragraph are each set between their own source lines; set
    //    again as one text they would go back onto the source lines.
    refit_paragraph_line_runs(state.page_runs, glyphs, state.glyph_index, state.font_entries);
    if (!overlay) {
        merge_run_in_headings(state.page_runs, glyphs, state.glyph_index, state.font_entries,
                              state.placement_shifts, extraction.regions);
    }
    // A list item's mark in the face of its own source glyph, not in the
    // face of the label or text it was placed with.
    restyle_list_mark_runs(state.page_runs, glyphs, state.glyph_index, state.font_entries, state.font_styles);
    if (interrupted()) return;
    // 5. Math extension pieces between replaced glyphs.
    capture_extension_glyphs(glyphs, state.replaced_glyph_ids);
    if (interrupted()) return;
    // 6. The structure pass moves runs (and returns the source glyphs that
    //    move with them); placement shifts follow the runs that carry their
    //    glyphs. It restores the source's spacing between blocks whose
    //    translation took the place of their source. In overlay the source
    //    stays drawn where it was and every translation is set against its
    //    own lines, a step above the first: the steps differ with the size
    //    of each block, and the walk would carry them down the page, taking
    //    every translation below away from its source and over other text.
    if (!overlay) {
        std::vector<float> baselines_before;
        baselines_before.reserve(state.page_runs.size());
        for (const TextRun& r : state.page_runs) baselines_before.push_back(r.baseline);
        // A heading set over two lines moves its column down first: the walk
        // then finds the source's spacing under it and keeps it.
        shift_runs_below_blocks(state.page_runs, state.column_pushes);
        state.structure_shifts = analyse_document_structure(state.page_runs, extraction, state.glyph_index,
                                                                state.placement_shifts);
        update_placement_shifts(state.placement_shifts, state.page_runs, baselines_before);
        carry_formula_lines_alone(state.placement_shifts, state.page_runs, baselines_before);
        // Symbols without text set against glyphs that move with their block
        // (a formula's brackets) move too, instead of staying behind under
        // the text that takes the old place.
        carry_touching_symbols(state.structure_shifts, glyphs, state.glyph_index, state.replaced_glyph_ids,
                               state.keep_reasons);
    }
    if (interrupted()) return;
    // 7. Carried glyphs: planned now, drawn after blanking.
    plan_carried_glyph_redraws(document, extraction, overlay, state);
    if (interrupted()) return;
    // 8. Runs below a block that grew move down with it.
    shift_runs_below_blocks(state.page_runs, state.moved_blocks);
}

}  // namespace zvk::rewrite
