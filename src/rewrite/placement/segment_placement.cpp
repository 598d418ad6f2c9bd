#include "rewrite/placement/segment_placement.h"

#include <atomic>
#include <optional>
#include <string>
#include <unordered_set>

#include "base/interrupt.h"
#include "base/keep_reasons.h"
#include "base/workers.h"
#include "base/text.h"
#include "rewrite/placement/fitting_engine.h"
#include "rewrite/placement/fitting_stages.h"
#include "rewrite/placement/formula_rules.h"
#include "rewrite/placement/formula_slots.h"
#include "rewrite/placement/number_survival.h"
#include "rewrite/placement/single_line_pair.h"
#include "rewrite/placement/stray_formula_runs.h"
#include "rewrite/placement/touching_symbols.h"
#include "rewrite/placement/translation_acceptance.h"
#include "rewrite/placement/wrapped_headings.h"

namespace zvk::rewrite {

namespace {

constexpr std::string_view kPlaceholderOpen = "\u27E6";

// The record's glyphs in record order, without the display-formula glyphs
// the driver keeps and without ids past the document's glyph list.
std::vector<const Glyph*> collect_segment_glyphs(const TranslationRecord& record, const ExtractedDocument& document,
                                                 const geometry::GlyphIdIndex& glyph_index, const GlyphReasons& keep_reasons) {
    std::vector<const Glyph*> glyphs;
    glyphs.reserve(record.glyph_ids.size());
    for (const std::uint32_t id : record.glyph_ids) {
        const std::optional<std::size_t> pos = glyph_index.position(id);
        if (!pos || *pos >= document.glyphs.size()) continue;
        const auto reason = keep_reasons.find(id);
        if (reason != keep_reasons.end() && is_keep_word(reason->second, KeepReason::MathBlock)) continue;
        glyphs.push_back(&document.glyphs[*pos]);
    }
    return glyphs;
}

// The word goes on the glyphs of the segment only: a display-formula glyph
// left out of it keeps "math-block", which the coverage report reads as a
// formula and not as English left in the text.
void keep_segment(std::span<const Glyph* const> segment, std::string_view word, GlyphReasons& keep_reasons) {
    for (const Glyph* g : segment) keep_reasons[g->id] = std::string(word);
}

// One attempt at placing an item, with or without larger fits.
SegmentFit fit_segment_once(const AcceptedTranslation& item, const TranslationRecord& record,
                            std::vector<const Glyph*> segment, const SubsetFont& font,
                            std::string_view font_resource, const CjkSizeLadder& ladder, float skew,
                            PageContext& context, bool overlay, bool larger_fits_allowed) {
    SegmentFit fit;
    fit.ready = true;
    fit.segment = std::move(segment);
    std::span<const Glyph* const> glyphs = fit.segment;
    const FittingPage page = fitting_page_box(context, glyphs.front()->page_index);
    if (is_folio_near_page_edge(glyphs, page.box)) {
        fit.keep_word = keep_word(KeepReason::Folio);
        return fit;
    }
    // Over a source that stays drawn, a sign without text needs no second
    // drawing in the translation.
    std::string text = overlay ? drop_textless_placeholders(item.final_text, glyphs) : item.final_text;
    // Formula pieces taken in from beside the paragraph's lines (a listing's
    // line numbers in the gutter) stay where they stand: the paragraph is
    // set without them, as one block and not over a column break.
    const std::optional<StrayFormulas> apart =
        overlay ? std::nullopt : set_apart_stray_formula_runs(glyphs, text);
    if (apart) {
        glyphs = apart->rest;
        text = apart->text;
    }
    bool no_room_between_lines = false;
    TranslatedFit translated = fit_translated_segment(glyphs, text, font, skew, context, overlay, font_resource,
                                                      ladder, &no_room_between_lines, larger_fits_allowed);
    fit.larger_fit = translated.larger_fit;
    std::optional<std::vector<TextRun>>& fitted = translated.runs;
    if (!fitted) {
        fit.keep_word = no_room_between_lines ? keep_word(KeepReason::NoInterlinearRoom)
                                              : failed_fit_keep_reason(glyphs, text, record.source, font, context);
        return fit;
    }
    fit.runs = std::move(*fitted);
    if (!overlay) fit.column_push = heading_column_push(context, glyphs, fit.runs, page.box[1]);
    if (text.find(kPlaceholderOpen) != std::string::npos) {
        std::optional<PlacedFormulas> formulas =
            place_formula_slots(glyphs, fit.runs, font, collect_unmapped_symbols(context, glyphs), overlay,
                                collect_movable_paths(context, glyphs));
        // Runs rebuilt around the slots at no finite place would be
        // written as nothing readable: the formula stays where it was. Prose
        // around an inline formula that stays English is counted as such.
        if (!formulas || !text_runs_are_finite(formulas->runs)) {
            fit.runs.clear();
            fit.keep_word = is_mostly_formula(glyphs, record.source) ? keep_word(KeepReason::MathBlock)
                                                                     : keep_word(KeepReason::Overflow);
            return fit;
        }
        fit.moves = std::move(formulas->moves);
        fit.runs = std::move(formulas->runs);
    }
    // The last word on the drawing: whatever line breaks, slots and script
    // digits made of the text, a reader must find the source's numbers in
    // it once each and in order, or the source stays.
    // The same holds page by page for a paragraph that runs on over a page
    // break: a number is read on the page whose source drew it.
    if (drawn_digit_strings(fit.runs) != digit_strings(record.source) ||
        !numbers_keep_to_their_pages(record.source, glyphs, fit.runs)) {
        fit.runs.clear();
        fit.moves.clear();
        fit.column_push.reset();
        fit.keep_word = keep_word(KeepReason::Numbers);
    }
    if (apart && fit.keep_word.empty()) fit.kept_apart = apart->kept;
    return fit;
}

// What placing one item comes to once its segment is known and no joined
// pair took it: computed from the document alone, so that the items of a
// whole rewrite can be worked out at once on worker threads. A fit that ran
// on into room under its source and was then turned down (its formulas had
// no place, its lines left the page) gives way to the ordinary fit: the
// paragraph is set smaller rather than left in English.
SegmentFit fit_segment(const AcceptedTranslation& item, const TranslationRecord& record,
                       std::vector<const Glyph*> segment, const SubsetFont& font, std::string_view font_resource,
                       const CjkSizeLadder& ladder, float skew, PageContext& context, bool overlay) {
    SegmentFit fit = fit_segment_once(item, record, segment, font, font_resource, ladder, skew, context, overlay, true);
    if (!fit.larger_fit || fit.keep_word.empty()) return fit;
    return fit_segment_once(item, record, std::move(segment), font, font_resource, ladder, skew, context, overlay,
                            false);
}

// The item's segment, or none when placement passes the item over before
// any fitting: a second line of a joined pair, a segment without glyphs.
std::optional<std::vector<const Glyph*>> segment_to_fit(const AcceptedTranslation& item,
                                                        std::span<const TranslationRecord> records,
                                                        const ExtractedDocument& document,
                                                        const geometry::GlyphIdIndex& glyph_index,
                                                        const GlyphReasons& keep_reasons,
                                                        const std::unordered_set<std::size_t>& partners) {
    if (partners.contains(item.record_index)) return std::nullopt;
    std::vector<const Glyph*> segment =
        collect_segment_glyphs(records[item.record_index], document, glyph_index, keep_reasons);
    if (segment.empty()) return std::nullopt;
    return segment;
}

std::unordered_set<std::size_t> pair_partners(const WrappedTocEntries& pairs) {
    std::unordered_set<std::size_t> partners;
    for (const auto& [lead, entry] : pairs) partners.insert(entry.continuation_record);
    return partners;
}

}  // namespace

std::vector<std::vector<SegmentFit>> prepare_segment_fits(std::span<const FitGroup> groups,
                                                          const CjkSizeLadder& ladder,
                                                          std::span<const TranslationRecord> records,
                                                          PageContext& context,
                                                          const geometry::GlyphIdIndex& glyph_index, bool overlay,
                                                          const GlyphReasons& keep_reasons,
                                                          const WrappedTocEntries& pairs) {
    std::vector<std::vector<SegmentFit>> fits(groups.size());
    std::vector<std::pair<std::size_t, std::size_t>> work;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        fits[g].resize(groups[g].items.size());
        for (std::size_t i = 0; i < groups[g].items.size(); ++i) work.emplace_back(g, i);
    }
    if (work.empty()) return fits;
    // The workers only read the context: every page's boxes are built first.
    context.build_all();
    const std::unordered_set<std::size_t> partners = pair_partners(pairs);
    const ExtractedDocument& document = context.document();
    std::atomic<std::size_t> next{0};
    // A worker that fails leaves its items unprepared; placement works
    // those out itself, as it would without any preparation.
    (void)run_workers(worker_count(work.size()), [&](unsigned) -> Result<void> {
        for (std::size_t w = next++; w < work.size(); w = next++) {
            if (interrupted()) return {};
            const auto [g, i] = work[w];
            const FitGroup& group = groups[g];
            const AcceptedTranslation& item = group.items[i];
            std::optional<std::vector<const Glyph*>> segment =
                segment_to_fit(item, records, document, glyph_index, keep_reasons, partners);
            if (!segment) continue;
            const TranslationRecord& record = records[item.record_index];
            if (overlay && trim_white_space(item.final_text) == trim_white_space(record.source)) continue;
            fits[g][i] = fit_segment(item, record, std::move(*segment), *group.font, group.font_resource, ladder,
                                     group.skew, context, overlay);
        }
        return {};
    });
    return fits;
}

void place_translated_segment(const SegmentPlacementInput& input, GlyphIdSet& placed_glyph_ids,
                              std::vector<TextRun>& runs, GlyphReasons& keep_reasons,
                              std::vector<BlockShift>& pair_shifts, std::vector<GlyphShift>& formula_moves,
                              std::vector<BlockShift>* column_pushes) {
    const std::span<const AcceptedTranslation> work_items = input.work_items;
    const SubsetFont& font = input.font;
    const std::string_view font_resource = input.font_resource;
    const CjkSizeLadder& ladder = input.ladder;
    const float skew = input.skew;
    const std::span<const TranslationRecord> records = input.records;
    PageContext& context = input.context;
    const geometry::GlyphIdIndex& glyph_index = input.glyph_index;
    const bool overlay = input.overlay;
    const WrappedTocEntries& pairs = input.pairs;
    const std::span<SegmentFit> prepared = input.prepared;
    // A second line's text is part of its lead's joined text.
    const std::unordered_set<std::size_t> partners = pair_partners(pairs);

    const ExtractedDocument& document = context.document();
    for (std::size_t n = 0; n < work_items.size(); ++n) {
        const AcceptedTranslation& item = work_items[n];
        // An interrupted call writes nothing: what is placed so far is dropped.
        if (interrupted()) return;
        std::optional<std::vector<const Glyph*>> found =
            segment_to_fit(item, records, document, glyph_index, keep_reasons, partners);
        if (!found) continue;
        std::vector<const Glyph*>& segment = *found;
        const TranslationRecord& record = records[item.record_index];
        // Overlay leaves the source drawn: a final text that is the source
        // again (post-editing puts a name back over its translation, trimmed
        // of the record's trailing space) would only stand as a second copy
        // of the source above it.
        if (overlay && trim_white_space(item.final_text) == trim_white_space(record.source)) {
            keep_segment(segment, keep_word(KeepReason::Unchanged), keep_reasons);
            continue;
        }

        if (const auto pair = pairs.find(item.record_index); pair != pairs.end()) {
            if (place_single_line_pair(pair->second, record, segment, font, font_resource, ladder, skew, context,
                                       placed_glyph_ids, runs, pair_shifts)) {
                continue;
            }
        }

        // The fit worked out ahead holds while the segment is the one it was
        // worked out for (an earlier item may have changed a keep word).
        SegmentFit fit;
        if (n < prepared.size() && prepared[n].ready && prepared[n].segment == segment) {
            fit = std::move(prepared[n]);
        } else {
            fit = fit_segment(item, record, segment, font, font_resource, ladder, skew, context, overlay);
        }
        if (!fit.keep_word.empty()) {
            keep_segment(fit.segment, fit.keep_word, keep_reasons);
            continue;
        }
        if (!fit.moves.empty()) {
            // The formula's glyphs are drawn anew with the translation. A
            // symbol without text that moves with them keeps its word until
            // the redraw takes it, which gives it back where the symbol's
            // drawing cannot be moved.
            std::unordered_set<std::uint32_t> own;
            for (const Glyph* g : fit.segment) own.insert(g->id);
            for (const GlyphShift& move : fit.moves) {
                for (const std::uint32_t id : move.glyph_ids) {
                    if (own.contains(id)) keep_reasons.erase(id);
                }
            }
            formula_moves.insert(formula_moves.end(), fit.moves.begin(), fit.moves.end());
        }
        if (fit.column_push && column_pushes != nullptr) column_pushes->push_back(std::move(*fit.column_push));
        // Formula pieces set apart from the paragraph keep their drawing.
        keep_segment(fit.kept_apart, keep_word(KeepReason::MathBlock), keep_reasons);
        const std::unordered_set<const Glyph*> apart(fit.kept_apart.begin(), fit.kept_apart.end());
        for (const Glyph* g : fit.segment) {
            if (!apart.contains(g)) placed_glyph_ids.insert(g->id);
        }
        runs.insert(runs.end(), std::make_move_iterator(fit.runs.begin()), std::make_move_iterator(fit.runs.end()));
    }
}

}  // namespace zvk::rewrite
