#include "rewrite/placement/segment_placement.h"

#include <optional>
#include <string>
#include <unordered_set>

#include "base/interrupt.h"
#include "base/text.h"
#include "rewrite/placement/fitting_engine.h"
#include "rewrite/placement/fitting_stages.h"
#include "rewrite/placement/formula_rules.h"
#include "rewrite/placement/formula_slots.h"
#include "rewrite/placement/single_line_pair.h"
#include "rewrite/placement/touching_symbols.h"
#include "rewrite/placement/translation_acceptance.h"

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
        if (reason != keep_reasons.end() && reason->second == kKeepMathBlock) continue;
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

}  // namespace

void place_translated_segment(std::span<const AcceptedTranslation> work_items, const SubsetFont& font,
                              std::string_view font_resource, const CjkSizeLadder& ladder, float skew,
                              std::span<const TranslationRecord> records, PageContext& context,
                              const geometry::GlyphIdIndex& glyph_index, bool overlay, GlyphIdSet& placed_glyph_ids,
                              std::vector<TextRun>& runs, GlyphReasons& keep_reasons,
                              const WrappedTocEntries& pairs, std::vector<BlockShift>& pair_shifts,
                              std::vector<GlyphShift>& formula_moves) {
    // A second line's text is part of its lead's joined text.
    std::unordered_set<std::size_t> partners;
    for (const auto& [lead, entry] : pairs) partners.insert(entry.continuation_record);

    const ExtractedDocument& document = context.document();
    for (const AcceptedTranslation& item : work_items) {
        // An interrupted call writes nothing: what is placed so far is dropped.
        if (interrupted()) return;
        if (partners.contains(item.record_index)) continue;
        const TranslationRecord& record = records[item.record_index];
        const std::vector<const Glyph*> segment = collect_segment_glyphs(record, document, glyph_index, keep_reasons);
        if (segment.empty()) continue;
        // Overlay leaves the source drawn: a final text that is the source
        // again (post-editing puts a name back over its translation, trimmed
        // of the record's trailing space) would only stand as a second copy
        // of the source above it.
        if (overlay && trim_white_space(item.final_text) == trim_white_space(record.source)) {
            keep_segment(segment, kKeepUnchanged, keep_reasons);
            continue;
        }

        if (const auto pair = pairs.find(item.record_index); pair != pairs.end()) {
            if (place_single_line_pair(pair->second, record, segment, font, font_resource, ladder, skew, context,
                                       placed_glyph_ids, runs, pair_shifts)) {
                continue;
            }
        }

        const FittingPage page = fitting_page_box(context, segment.front()->page_index);
        if (is_folio_near_page_edge(segment, page.box)) {
            keep_segment(segment, kKeepFolio, keep_reasons);
            continue;
        }

        // Over a source that stays drawn, a sign without text needs no second
        // drawing in the translation.
        const std::string text = overlay ? drop_textless_placeholders(item.final_text, segment) : item.final_text;
        bool no_room_between_lines = false;
        std::optional<std::vector<TextRun>> fitted = fit_translated_segment(
            segment, text, font, skew, context, overlay, font_resource, ladder, &no_room_between_lines);
        if (!fitted) {
            keep_segment(segment,
                         no_room_between_lines
                             ? kKeepNoInterlinearRoom
                             : failed_fit_keep_reason(segment, text, record.source, font, context),
                         keep_reasons);
            continue;
        }

        std::vector<TextRun> placed = std::move(*fitted);
        if (text.find(kPlaceholderOpen) != std::string::npos) {
            std::optional<PlacedFormulas> formulas =
                place_formula_slots(segment, placed, font, collect_unmapped_symbols(context, segment), overlay,
                                    collect_movable_paths(context, segment));
            // Runs rebuilt around the slots at no finite place would be
            // written as nothing readable: the formula stays where it was.
            if (!formulas || !text_runs_are_finite(formulas->runs)) {
                keep_segment(segment, kKeepMathBlock, keep_reasons);
                continue;
            }
            // The formula's glyphs are drawn anew with the translation. A
            // symbol without text that moves with them keeps its word until
            // the redraw takes it, which gives it back where the symbol's
            // drawing cannot be moved.
            std::unordered_set<std::uint32_t> own;
            for (const Glyph* g : segment) own.insert(g->id);
            for (const GlyphShift& move : formulas->moves) {
                for (const std::uint32_t id : move.glyph_ids) {
                    if (own.contains(id)) keep_reasons.erase(id);
                }
            }
            formula_moves.insert(formula_moves.end(), formulas->moves.begin(), formulas->moves.end());
            placed = std::move(formulas->runs);
        }
        for (const Glyph* g : segment) placed_glyph_ids.insert(g->id);
        runs.insert(runs.end(), std::make_move_iterator(placed.begin()), std::make_move_iterator(placed.end()));
    }
}

}  // namespace zvk::rewrite
