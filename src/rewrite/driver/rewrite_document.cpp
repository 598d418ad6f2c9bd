#include "rewrite/driver/rewrite_document.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "base/interrupt.h"
#include "base/keep_reasons.h"
#include "base/workers.h"
#include "base/text.h"
#include "font/cjk_fonts.h"

#include "geometry/geometry_predicates.h"
#include "geometry/glyph_classes.h"
#include "rewrite/output/bilingual_pages.h"
#include "rewrite/output/content_edit.h"
#include "rewrite/output/fallback_runs.h"
#include "rewrite/output/final_dispositions.h"
#include "rewrite/output/formula_strokes.h"
#include "rewrite/output/underline_marks.h"
#include "rewrite/output/label_leader_redraw.h"
#include "rewrite/driver/post_placement.h"
#include "rewrite/output/run_cover.h"
#include "rewrite/output/shifted_glyph_redraw.h"
#include "rewrite/output/stream_sharing.h"
#include "rewrite/output/link_annotations.h"
#include "rewrite/driver/list_mark_redraw.h"
#include "rewrite/output/text_run_content.h"
#include "rewrite/placement/bullet_reflow.h"
#include "rewrite/placement/glyph_classification.h"
#include "rewrite/structure/segment_blocks.h"
#include "rewrite/placement/page_context.h"
#include "rewrite/placement/segment_placement.h"
#include "rewrite/placement/toc_rewrite.h"
#include "translate/answer_quality.h"

namespace zvk::rewrite {

namespace {

bool is_overlay(const RewriteOptions& options) {
    return options.output_mode == OutputMode::bilingual(BilingualLayout::Overlay);
}

bool composes_bilingual_pages(const RewriteOptions& options) {
    return options.output_mode == OutputMode::bilingual(BilingualLayout::SideBySide) ||
           options.output_mode == OutputMode::bilingual(BilingualLayout::Alternating);
}

// A fraction bar or a radical's overline among glyphs drawn anew elsewhere
// moves with them, in the order the redraw took the glyphs: the structure
// pass's moves first, then the formulas' moves into their slots. The
// overline of a radical whose sign went for good goes too.
// Reads shifted_redraw, blanked_glyph_ids, structure_shifts,
// placement_shifts, glyph_index; writes nothing of the state.
void move_formula_strokes(pdf::Document& document, const ExtractedDocument& extraction, const RewriteState& state,
                          GrownRanges& grown) {
    GlyphIdSet drawn_anew;
    for (const auto* pages : {&state.shifted_redraw.structure_pages, &state.shifted_redraw.placement_pages}) {
        for (const auto& [page, redraw] : *pages) {
            for (const ShiftedGlyphDraw& draw : redraw.draws) {
                if (state.blanked_glyph_ids.contains(draw.glyph_id)) drawn_anew.insert(draw.glyph_id);
            }
        }
    }
    std::vector<GlyphShift> shifts = state.structure_shifts;
    shifts.insert(shifts.end(), state.placement_shifts.begin(), state.placement_shifts.end());
    std::vector<StrokeShift> strokes =
        find_formula_strokes(shifts, extraction.glyphs, state.glyph_index, extraction.regions, drawn_anew);
    // A radical translated away takes its overline with it.
    for (const StrokeShift& s :
         find_orphaned_radical_bars(extraction.glyphs, extraction.regions, state.blanked_glyph_ids, drawn_anew)) {
        if (std::none_of(strokes.begin(), strokes.end(), [&](const StrokeShift& t) { return t.region == s.region; })) {
            strokes.push_back(s);
        }
    }
    // So does an underscore drawn as a rule inside a word that went.
    for (const StrokeShift& s :
         find_blanked_underscores(extraction.glyphs, extraction.regions, state.blanked_glyph_ids, drawn_anew)) {
        if (std::none_of(strokes.begin(), strokes.end(), [&](const StrokeShift& t) { return t.region == s.region; })) {
            strokes.push_back(s);
        }
    }
    // And an underline that marked words among others of their line: the
    // words went, and what is set over it now is other text.
    for (const StrokeShift& s :
         find_blanked_underlines(extraction.glyphs, extraction.regions, state.blanked_glyph_ids, drawn_anew)) {
        if (std::none_of(strokes.begin(), strokes.end(), [&](const StrokeShift& t) { return t.region == s.region; })) {
            strokes.push_back(s);
        }
    }
    // And the bar over a symbol that went as a word of its sentence: what is
    // set under it now is other text.
    for (const StrokeShift& s :
         find_blanked_symbol_bars(extraction.glyphs, extraction.regions, state.blanked_glyph_ids, drawn_anew)) {
        if (std::none_of(strokes.begin(), strokes.end(), [&](const StrokeShift& t) { return t.region == s.region; })) {
            strokes.push_back(s);
        }
    }
    shift_formula_strokes(document, extraction.regions, strokes, grown);
}

// Removes the source drawing of the replaced glyphs (drops the runs that
// would be drawn over source text that stays), moves the frames of moved
// labels, and hands on the glyphs whose drawing is really gone.
// Reads glyph_index, font_entries, structure_shifts. Writes page_runs,
// replaced_glyph_ids, keep_reasons, operator_map, shifted_redraw,
// blanked_glyph_ids, label_shifts, non_text_reasons.
Result<void> edit_content_streams(pdf::Document& document, const ExtractedDocument& extraction,
                                  const RewriteOptions& options, RewriteState& state) {
    // A list mark drawn with its own source glyph where its item now
    // stands: the runs no longer move. In overlay the source's mark stays.
    if (!is_overlay(options)) redraw_list_marks_from_source(document, extraction, state);
    // Symbols without text under a translated line go with the line.
    std::vector<std::uint32_t> captured;
    if (!is_overlay(options)) {
        captured = capture_unmapped_glyphs_under_runs(extraction.glyphs, state.glyph_index, state.page_runs,
                                                      state.replaced_glyph_ids, state.keep_reasons, state.font_entries);
    }
    // Where the planned redraws will draw their glyphs.
    // The glyphs one shift moved follow each other in a page's draws, all
    // moved by the same (dx, dy): such a stretch is one group.
    std::vector<MovedGlyph> moved;
    std::uint32_t group = 0;
    for (const auto* pages : {&state.shifted_redraw.structure_pages, &state.shifted_redraw.placement_pages}) {
        for (const auto& [page, redraw] : *pages) {
            float last_dx = std::numeric_limits<float>::quiet_NaN(), last_dy = last_dx;
            ++group;
            for (const ShiftedGlyphDraw& draw : redraw.draws) {
                const std::optional<std::size_t> pos = state.glyph_index.position(draw.glyph_id);
                if (!pos) continue;
                const Glyph& g = extraction.glyphs[*pos];
                const float dx = draw.x - g.matrix[4], dy = draw.y - g.matrix[5];
                if (!(std::fabs(dx - last_dx) <= 0.01f && std::fabs(dy - last_dy) <= 0.01f)) ++group;
                last_dx = dx;
                last_dy = dy;
                moved.push_back(MovedGlyph{draw.glyph_id, page,
                                           Box{g.bbox[0] + dx, g.bbox[1] + dy, g.bbox[2] + dx, g.bbox[3] + dy},
                                           group});
            }
        }
    }
    if (interrupted()) return {};
    // Pages that must show a stream as it was get their copy of it before
    // any edit (overlay edits none).
    if (!is_overlay(options)) {
        const TrialKeepReasons trial = [&] {
            GlyphReasons reasons = state.keep_reasons;
            std::vector<TextRun> runs = state.page_runs;
            blank_replaced_operations(document, extraction.glyphs, state.glyph_index, state.operator_map,
                                      state.replaced_glyph_ids, reasons, runs, options.output_mode,
                                      state.font_entries, moved, BlankingPass::Trial, extraction.pages);
            return reasons;
        };
        ZVK_TRY(separate_shared_streams(document, extraction.glyphs, extraction.pages, state.operator_map,
                                        state.replaced_glyph_ids, state.keep_reasons, state.page_runs, trial));
    }
    if (interrupted()) return {};
    GrownRanges grown =
        blank_replaced_operations(document, extraction.glyphs, state.glyph_index, state.operator_map,
                                  state.replaced_glyph_ids, state.keep_reasons, state.page_runs, options.output_mode,
                                  state.font_entries, moved, BlankingPass::Write, extraction.pages);
    // An interrupted blanking leaves the streams to be thrown away.
    if (interrupted()) return {};
    state.blanked_glyph_ids = collect_blanked_glyph_ids(state.replaced_glyph_ids, state.keep_reasons);
    move_formula_strokes(document, extraction, state, grown);
    detect_label_shifts(state.structure_shifts, state.page_runs, extraction, state.glyph_index, state.label_shifts);
    shift_label_frames(document, extraction.glyphs, state.glyph_index, state.label_shifts, grown);
    // A captured symbol that went is no text that was translated or kept;
    // nor is one drawn anew elsewhere (a bracket moved with its formula).
    for (const std::uint32_t id : captured) {
        if (state.blanked_glyph_ids.contains(id)) {
            state.non_text_reasons[id] = std::string(keep_word(KeepReason::Unmapped));
        }
    }
    for (const auto& [id, word] : state.shifted_redraw.taken_reasons) {
        if (is_keep_word(word, KeepReason::Unmapped) && state.blanked_glyph_ids.contains(id)) {
            state.non_text_reasons[id] = std::string(keep_word(KeepReason::Unmapped));
        }
    }
    return {};
}

// Which translations replace their source, and the words that keep the
// others' glyphs.
// Reads glyph_index, operator_map, cjk_target. Writes changed_glyph_ids,
// math_records, accepted_translations, toc_redraw_ids, operator_redraw_ids,
// keep_reasons.
void judge_translations(const ExtractedDocument& extraction, const TranslationOutcome& outcome,
                        RewriteState& state) {
    const std::span<const TranslationRecord> records = outcome.translations;
    // Between the steps: an interrupted call judges nothing more (the
    // driver checks after this).
    state.changed_glyph_ids = collect_changed_glyph_ids(records);
    if (interrupted()) return;
    const std::vector<bool> prompt_sections = mark_prompt_section_records(records, extraction.glyphs, state.glyph_index);
    if (interrupted()) return;
    state.math_records = find_math_records(records, extraction.glyphs, state.glyph_index);
    if (interrupted()) return;
    const AcceptanceInputs inputs{records,
                                  extraction.glyphs,
                                  state.glyph_index,
                                  state.operator_map,
                                  state.changed_glyph_ids,
                                  state.math_records,
                                  prompt_sections,
                                  state.cjk_target};
    AcceptanceResult judged = accept_translations(inputs, state.keep_reasons);
    state.accepted_translations = std::move(judged.accepted);
    state.toc_redraw_ids = std::move(judged.toc_redraw_ids);
    state.operator_redraw_ids = std::move(judged.operator_redraw_ids);
}

CjkFontLoader system_font_loader(const RewriteOptions& options) {
    font::CjkFontOptions paths;
    // An empty path is no path: the loader would try to read it.
    const auto named = [](const std::optional<std::string>& path) -> std::optional<std::string> {
        if (!path) return std::nullopt;
        const std::string_view trimmed = trim_white_space(*path);
        if (trimmed.empty()) return std::nullopt;
        return std::string(trimmed);
    };
    paths.cjk_font = named(options.cjk_font);
    paths.cjk_sans = named(options.cjk_sans);
    return [paths](FontNameStyle style, std::span<const std::uint32_t> chars) {
        return font::load_cjk_font(style, chars, paths);
    };
}

// The second lines of wrapped entries whose glyphs the joined placement of
// their lead did not all draw and that have a translation of their own, by
// ascending lead record.
std::vector<AcceptedTranslation> collect_continuations(std::span<const TranslationRecord> records,
                                                       const RewriteState& state) {
    // The first translation of each record, found once: a book's contents
    // may hold hundreds of wrapped entries.
    std::unordered_map<std::size_t, const AcceptedTranslation*> first_accepted;
    for (const AcceptedTranslation& a : state.accepted_translations) first_accepted.try_emplace(a.record_index, &a);
    std::vector<AcceptedTranslation> collected;
    for (const auto& [lead, entry] : state.wrapped_toc_entries) {
        const std::size_t t = entry.continuation_record;
        const std::vector<std::uint32_t>& ids = records[t].glyph_ids;
        if (ids.empty()) continue;
        if (!state.replaced_glyph_ids.empty() &&
            std::ranges::all_of(ids, [&](std::uint32_t id) { return state.replaced_glyph_ids.contains(id); })) {
            continue;
        }
        const auto accepted = first_accepted.find(t);
        if (accepted == first_accepted.end()) continue;
        collected.push_back(AcceptedTranslation{t, accepted->second->final_text});
    }
    return collected;
}

}  // namespace

void place_translations(const ExtractedDocument& extraction, const TranslationOutcome& outcome,
                        const RewriteOptions& options, RewriteState& state) {
    const std::span<const TranslationRecord> records = outcome.translations;
    const bool overlay = is_overlay(options);
    PageContext context(extraction);
    // Every fit of this document knows how small its body text is.
    const CjkSizeLadder ladder = with_legible_floor(state.size_ladder, context.body_size());
    // Placement's own shift records; the bullet re-flow's come first in
    // `moved_blocks`.
    std::vector<BlockShift> placement_blocks;
    // Fitting reads only the document: every segment is fitted at once on
    // worker threads, then placed in order here.
    std::vector<FitGroup> fit_groups;
    for (const FontGroup& group : state.font_groups) {
        const FontEntry& entry = state.font_entries[group.font_index];
        fit_groups.push_back(FitGroup{group.translations, &entry.font, entry.resource_name, group.skew});
    }
    std::vector<std::vector<SegmentFit>> fits =
        prepare_segment_fits(fit_groups, ladder, records, context, state.glyph_index, overlay,
                             state.keep_reasons, state.wrapped_toc_entries);
    for (std::size_t g = 0; g < state.font_groups.size(); ++g) {
        const FontGroup& group = state.font_groups[g];
        const FontEntry& entry = state.font_entries[group.font_index];
        place_translated_segment({.work_items = group.translations, .font = entry.font,
                                  .font_resource = entry.resource_name, .ladder = ladder,
                                  .skew = group.skew, .records = records, .context = context,
                                  .glyph_index = state.glyph_index, .overlay = overlay,
                                  .pairs = state.wrapped_toc_entries, .prepared = fits[g]},
                                 state.replaced_glyph_ids, state.page_runs, state.keep_reasons, placement_blocks,
                                 state.placement_shifts, &state.column_pushes);
    }
    // Placement stops short once the call is interrupted; nothing after it
    // is worth doing then.
    if (interrupted()) return;
    if (!state.wrapped_toc_entries.empty()) {
        const std::vector<AcceptedTranslation> continuations = collect_continuations(records, state);
        if (!state.font_entries.empty() && !continuations.empty()) {
            const FontEntry& first = state.font_entries.front();
            const WrappedTocEntries no_pairs;
            place_translated_segment({.work_items = continuations, .font = first.font,
                                      .font_resource = first.resource_name, .ladder = ladder,
                                      .skew = 0.0f, .records = records, .context = context,
                                      .glyph_index = state.glyph_index, .overlay = overlay, .pairs = no_pairs},
                                     state.replaced_glyph_ids, state.page_runs, state.keep_reasons,
                                     placement_blocks, state.placement_shifts);
        }
    }
    if (interrupted()) return;
    // The lists of contents among the placed translations set again as
    // items flowed into rows (not in overlay, which blanks nothing). The
    // second line of a wrapped entry that its lead's placement drew whole is
    // no segment of its own here.
    if (!overlay) {
        RecordIndexSet excluded;
        for (const auto& [lead, entry] : state.wrapped_toc_entries) {
            const std::size_t t = entry.continuation_record;
            if (t >= records.size()) continue;
            const std::vector<std::uint32_t>& ids = records[t].glyph_ids;
            const bool drawn = !state.replaced_glyph_ids.empty() &&
                               std::ranges::all_of(ids, [&](std::uint32_t id) { return state.replaced_glyph_ids.contains(id); });
            if (ids.empty() || drawn) excluded.insert(t);
        }
        // Nothing placement did changes the analysis unless it excludes a
        // record: the blocks found while the fonts were chosen serve then.
        std::vector<SegmentBlock> blocks;
        if (excluded.empty() && state.unexcluded_blocks) {
            blocks = std::move(*state.unexcluded_blocks);
        } else {
            blocks = analyse_segment_blocks(records, extraction.glyphs, state.glyph_index, excluded,
                                            extraction.regions);
        }
        state.unexcluded_blocks.reset();
        if (!state.font_entries.empty() && !blocks.empty()) {
            BulletReflowState reflow{state.page_runs, state.keep_reasons, state.replaced_glyph_ids,
                                     state.toc_redraw_ids};
            state.moved_blocks = reflow_bullet_blocks(blocks, state.font_entries, state.font_styles,
                                                      state.size_ladder.k0, reflow);
        }
    }
    state.moved_blocks.insert(state.moved_blocks.end(), std::make_move_iterator(placement_blocks.begin()),
                              std::make_move_iterator(placement_blocks.end()));
}

// The single-numeral contents glyphs beside the second line of a wrapped
// entry that placement drew: the contents pass lines them up with the new
// line instead of leaving them where the old one ended.
GlyphIdSet wrapped_entry_page_numbers(const ExtractedDocument& extraction, const RewriteState& state) {
    GlyphIdSet ids;
    if (state.replaced_glyph_ids.empty()) return ids;
    for (const auto& [lead, entry] : state.wrapped_toc_entries) {
        const bool drawn = std::ranges::any_of(entry.continuation_glyph_ids,
                                               [&](std::uint32_t id) { return state.replaced_glyph_ids.contains(id); });
        if (!drawn) continue;
        for (const Glyph& g : extraction.glyphs) {
            if (g.page_index != entry.page) continue;
            if (g.disposition.state != DispositionState::KeptOriginal ||
                !is_keep_word(g.disposition.payload, KeepReason::Toc)) {
                continue;
            }
            if (!geometry::is_single_numeral_char(g.unicode)) continue;
            if (std::fabs(g.matrix[5] - entry.continuation_top) <= 1.6f) ids.insert(g.id);
        }
    }
    return ids;
}

// The contents pass, over what placement left: glyphs drawn again because
// they share an operation with a translation no longer need that when the
// translation or the contents pass draws them. Overlay blanks nothing, so
// there the pass would draw numbers and dots over their own source.
// Reads toc_redraw_ids, wrapped_toc_entries, operator_map, glyph_index,
// font_entries, font_styles. Writes operator_redraw_ids, replaced_glyph_ids,
// keep_reasons, page_runs.
void rewrite_contents_pages(const ExtractedDocument& extraction, const RewriteOptions& options,
                            RewriteState& state) {
    std::erase_if(state.operator_redraw_ids, [&](std::uint32_t id) {
        return state.toc_redraw_ids.contains(id) || state.replaced_glyph_ids.contains(id);
    });
    if (is_overlay(options)) return;
    const GlyphIdSet page_numbers = wrapped_entry_page_numbers(extraction, state);
    rewrite_table_of_contents(state.operator_map, state.toc_redraw_ids, page_numbers, state.operator_redraw_ids,
                              state.replaced_glyph_ids, state.keep_reasons, state.page_runs, extraction.glyphs,
                              state.glyph_index, state.font_entries, state.font_styles);
}

void load_rewrite_fonts(const pdf::Document& document, ExtractedDocument& extraction,
                        const TranslationOutcome& outcome, const RewriteOptions& options, RewriteState& state) {
    state.size_ladder = cjk_size_ladder_from(options.cjk_size_scale, options.cjk_leading);
    // The first block analysis gives the characters of its bullet items and
    // the marks a re-flow may set between them; it is kept for placement.
    if (!state.unexcluded_blocks) {
        state.unexcluded_blocks = analyse_segment_blocks(outcome.translations, extraction.glyphs, state.glyph_index,
                                                         {}, extraction.regions);
    }
    const std::string bullet_items = bullet_item_characters(*state.unexcluded_blocks);
    // An interrupted call loads no font (the driver checks after this).
    if (interrupted()) return;
    const std::u32string shared =
        shared_font_characters(state.wrapped_toc_entries, bullet_items, extraction.glyphs, state.glyph_index,
                               state.toc_redraw_ids, state.operator_redraw_ids, state.keep_reasons);
    if (interrupted()) return;
    const OutputFontInputs inputs{state.accepted_translations, outcome.translations, extraction.glyphs,
                                  state.glyph_index, shared, first_free_font_number(document, extraction.pages)};
    // A test's own loader stands for the system's fonts: no system face is
    // added to what it gives.
    const FallbackFontLoader fallback =
        options.load_font ? FallbackFontLoader{}
                          : FallbackFontLoader([](std::span<const std::uint32_t> chars) {
                                return font::load_fallback_cjk_font(chars);
                            });
    OutputFonts fonts =
        load_output_fonts(inputs, options.load_font ? options.load_font : system_font_loader(options),
                          state.keep_reasons, fallback);
    state.fallback_font_resource = std::move(fonts.fallback_resource);
    if (fonts.none_found) extraction.diagnostics.push_back(Diagnostic{std::nullopt, std::string(kNoCjkFontMessage)});
    state.font_entries = std::move(fonts.entries);
    state.font_styles = std::move(fonts.styles);
    state.font_groups = std::move(fonts.groups);
}

RewriteOptions build_rewrite_options(const TranslateOptions& options) {
    return RewriteOptions{options.cjk_font,   options.cjk_sans,    options.cjk_size_scale, options.cjk_leading,
                          options.output_mode, options.target_lang, {}};
}

Result<RewriteState> begin_rewrite(const ExtractedDocument& extraction, const TranslationOutcome& outcome,
                                   const RewriteOptions& options) {
    RewriteState state;
    state.glyph_index = geometry::GlyphIdIndex(extraction.glyphs);
    ZVK_TRY(check_interrupt());
    // The first block analysis reads only the records and the glyphs: it
    // runs on a thread of its own while the translations are judged.
    std::vector<SegmentBlock> blocks;
    Result<void> judged = run_workers(2, [&](unsigned worker) -> Result<void> {
        if (worker == 1) {
            blocks = analyse_segment_blocks(outcome.translations, extraction.glyphs, state.glyph_index, {},
                                            extraction.regions);
            return {};
        }
        classify_open_glyphs(extraction.glyphs, state.non_text_reasons, state.keep_reasons);
        ZVK_TRY(check_interrupt());
        state.operator_map = build_operator_map(extraction.glyphs);
        state.cjk_target = is_cjk_target(options.target_lang);
        ZVK_TRY(check_interrupt());
        judge_translations(extraction, outcome, state);
        ZVK_TRY(check_interrupt());
        // Joining two lines of an entry changes where its text goes; overlay
        // keeps every source line where it is.
        if (!is_overlay(options)) {
            state.wrapped_toc_entries = find_wrapped_toc_entries(state.accepted_translations, outcome.translations,
                                                                 extraction.glyphs, state.glyph_index);
        }
        return {};
    });
    if (!judged) return fail(judged.error());
    // An interrupted analysis is cut short: it is not kept.
    ZVK_TRY(check_interrupt());
    state.unexcluded_blocks = std::move(blocks);
    return state;
}

void redraw_labels_and_leaders(const ExtractedDocument& extraction, const RewriteOptions& options,
                               RewriteState& state) {
    // Overlay blanks nothing: a label drawn again would stand over itself.
    if (!is_overlay(options)) {
        redraw_large_number_labels(state.page_runs, extraction.glyphs, state.moved_blocks, state.font_entries,
                                   state.font_styles, state.replaced_glyph_ids, state.keep_reasons);
    }
    fit_toc_pages(state.page_runs, extraction.glyphs, extraction.pages);
    align_folio_runs(state.page_runs, extraction.glyphs, state.glyph_index,
                     collect_folio_run_indices(state.page_runs, extraction.glyphs, state.glyph_index));
}

namespace {

// The page's links over replaced text follow it onto the runs just written.
// Reads page_runs and blanked_glyph_ids; writes nothing of the state.
void move_links_onto_runs(pdf::Document& document, const ExtractedDocument& extraction,
                          const RewriteOptions& options, const RewriteState& state) {
    retarget_link_annotations(document, extraction, state.page_runs, state.blanked_glyph_ids, is_overlay(options));
}

// The side-by-side and alternating pages, from the source copy taken at
// entry, which this consumes; nothing in the other modes.
// Reads and consumes source_copy; nothing else of the state.
Result<void> compose_bilingual_output(pdf::Document& document, const RewriteOptions& options,
                                      RewriteState& state) {
    if (!state.source_copy) return {};
    pdf::Document copy = std::move(*state.source_copy);
    state.source_copy.reset();
    const auto layout = static_cast<BilingualLayout>(options.output_mode.value);
    return compose_bilingual_pages(document, std::move(copy), layout);
}

}  // namespace

Result<void> finish_rewrite(pdf::Document& document, ExtractedDocument& extraction,
                            const TranslationOutcome& outcome, const RewriteOptions& options, RewriteState& state) {
    // The stages below poll the interrupt flag per page and stop short; the
    // checks between them end the stage before anything works on what an
    // interrupted stage left half done.
    ZVK_TRY(edit_content_streams(document, extraction, options, state));
    ZVK_TRY(check_interrupt());
    // Glyphs carried with moved text are drawn anew only where their source
    // drawing went; the others keep it, and their keep reason.
    Result<void> carried = attach_shifted_glyph_redraw(document, extraction.pages, state.shifted_redraw,
                                                       state.blanked_glyph_ids, state.keep_reasons,
                                                       &state.redrawn_glyph_ids);
    if (!carried) return carried;
    ZVK_TRY(check_interrupt());

    // Runs are drawn only over glyphs whose source drawing is gone, and only
    // in fonts that were loaded.
    if (!state.blanked_glyph_ids.empty() && !state.font_entries.empty()) {
        draw_lacking_chars_from_fallback(state.page_runs, state.font_entries, state.fallback_font_resource);
        Result<void> written =
            write_text_runs_and_cjk_font(document, extraction.pages, state.page_runs, state.font_entries);
        if (!written) return written;
        ZVK_TRY(check_interrupt());
        move_links_onto_runs(document, extraction, options, state);
        ZVK_TRY(check_interrupt());
    }

    const DispositionInputs inputs{state.glyph_index,       state.non_text_reasons, state.keep_reasons,
                                   outcome.translations,    state.blanked_glyph_ids, state.cjk_target,
                                   is_overlay(options),     options.disposition_texts};
    Result<void> settled = settle_final_dispositions(extraction.glyphs, inputs);
    if (!settled) return settled;
    ZVK_TRY(check_interrupt());

    Result<void> composed = compose_bilingual_output(document, options, state);
    if (!composed) return composed;
    ZVK_TRY(check_interrupt());

    unwrap_opentype_cff_font_files(document);
    ZVK_TRY(check_interrupt());
    geometry::report_kept_lines(extraction);
    return {};
}

Result<std::optional<pdf::Document>> take_source_copy(const pdf::Document& document, const RewriteOptions& options) {
    if (!composes_bilingual_pages(options)) return std::optional<pdf::Document>();
    auto copy = document.reparse();
    if (!copy) return fail(copy.error());
    return std::optional<pdf::Document>(std::move(*copy));
}

Result<void> rewrite_document(pdf::Document& document, ExtractedDocument& extraction,
                              const TranslationOutcome& outcome, const RewriteOptions& options,
                              DrawnOutput* drawn) {
    // Each stage polls the interrupt flag (per page, per pass) and stops
    // short; the checks between them end the rewrite before the next stage
    // works on what an interrupted one left half done.
    ZVK_TRY(check_interrupt());
    // Before any edit: the untranslated pages are those of the input.
    auto source_copy = take_source_copy(document, options);
    if (!source_copy) return fail(source_copy.error());
    Result<RewriteState> state = begin_rewrite(extraction, outcome, options);
    if (!state) return fail(state.error());
    ZVK_TRY(check_interrupt());
    state->source_copy = std::move(*source_copy);
    load_rewrite_fonts(document, extraction, outcome, options, *state);
    ZVK_TRY(check_interrupt());
    place_translations(extraction, outcome, options, *state);
    ZVK_TRY(check_interrupt());
    rewrite_contents_pages(extraction, options, *state);
    ZVK_TRY(check_interrupt());
    run_post_placement_passes(document, extraction, is_overlay(options), *state);
    ZVK_TRY(check_interrupt());
    redraw_labels_and_leaders(extraction, options, *state);
    ZVK_TRY(check_interrupt());
    if (drawn != nullptr) drawn->runs = state->page_runs;
    ZVK_TRY(finish_rewrite(document, extraction, outcome, options, *state));
    if (drawn != nullptr) drawn->redrawn_glyph_ids = std::move(state->redrawn_glyph_ids);
    return {};
}

}  // namespace zvk::rewrite
