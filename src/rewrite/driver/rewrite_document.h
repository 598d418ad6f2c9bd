// The rewrite stage of `save`: the driver that takes the loaded document, its
// extraction and the translations, runs the rewrite's stages in their fixed
// order on the calling thread, and leaves every glyph with a final
// disposition and the document ready to be written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/core_error.h"
#include "base/options.h"
#include "content/records.h"
#include "pdf/document.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/output/cjk_font.h"
#include "layout/size_ladder.h"
#include "rewrite/output/label_frames.h"
#include "rewrite/output/output_fonts.h"
#include "rewrite/output/shifted_glyph_redraw.h"
#include "rewrite/placement/block_shift.h"
#include "rewrite/placement/glyph_shift.h"
#include "rewrite/placement/operator_map.h"
#include "rewrite/placement/text_run.h"
#include "rewrite/placement/translation_acceptance.h"
#include "rewrite/placement/wrapped_toc_entries.h"
#include "rewrite/structure/segment_block.h"
#include "translate/outcome.h"

namespace zvk::rewrite {

// What `save` hands the rewrite, copied from its TranslateOptions.
struct RewriteOptions {
    std::optional<std::string> cjk_font;
    std::optional<std::string> cjk_sans;
    float cjk_size_scale = 0.0f;  // 0: not given
    float cjk_leading = 0.0f;     // 0: not given
    OutputMode output_mode;
    // The language the translations were asked in: a CJK one makes an
    // English paragraph left in the output a paragraph left untranslated.
    std::string target_lang = TranslateOptions{}.target_lang;
    // Loads the output font of a style group; empty: the system's CJK fonts
    // as the two paths above and the environment direct. Tests swap it.
    CjkFontLoader load_font;
    // Whether the glyphs' final dispositions carry their text: `save` reads
    // none of it.
    DispositionTexts disposition_texts = DispositionTexts::Kept;
};

RewriteOptions build_rewrite_options(const TranslateOptions& options);

// The state the stages hand on to one another, all keyed by glyph id; it
// lives for one rewrite.
struct RewriteState {
    geometry::GlyphIdIndex glyph_index;
    GlyphReasons non_text_reasons;  // "invisible"
    GlyphReasons keep_reasons;      // why a glyph keeps its source drawing
    geometry::OperatorGlyphs operator_map;
    bool cjk_target = false;
    GlyphIdSet changed_glyph_ids;  // glyphs whose text is about to change
    RecordIndexSet math_records;   // records that are pieces of display formulas
    std::vector<AcceptedTranslation> accepted_translations;  // in record order
    GlyphIdSet toc_redraw_ids;       // contents glyphs drawn again with a translation
    GlyphIdSet operator_redraw_ids;  // glyphs drawn again because they share its operations
    WrappedTocEntries wrapped_toc_entries;  // by lead record; empty in overlay mode
    CjkSizeLadder size_ladder;
    std::vector<FontEntry> font_entries;
    std::unordered_map<std::string, FontNameStyle> font_styles;  // by resource name
    std::string fallback_font_resource;  // the entry drawing what the others lack; empty: none
    std::vector<FontGroup> font_groups;  // the translations of each loaded font
    // The lists of contents found while the translations were judged, no
    // record excluded: the choice of fonts and placement's analysis of the
    // same input take them instead of finding them again. None once
    // placement has taken them.
    std::optional<std::vector<SegmentBlock>> unexcluded_blocks;
    std::vector<TextRun> page_runs;
    GlyphIdSet replaced_glyph_ids;  // glyphs drawn anew, whose source drawing is to go
    // Placed blocks that end above or below their source's last line: the
    // bullet re-flow's, then placement's (joined pairs of lines).
    std::vector<BlockShift> moved_blocks;
    // Columns under headings set over more lines than their source, moved
    // down before the structure pass.
    std::vector<BlockShift> column_pushes;
    std::vector<GlyphShift> placement_shifts;  // formulas moved into their slots
    std::vector<GlyphShift> structure_shifts;  // groups the structure pass moved with a block
    ShiftedGlyphRedraw shifted_redraw;         // carried glyphs to draw once blanking is done
    GlyphIdSet redrawn_glyph_ids;              // the carried glyphs really drawn anew, in their own fonts
    LabelShiftsByStream label_shifts;  // labels redrawn higher or lower, whose frames follow
    GlyphIdSet blanked_glyph_ids;   // glyphs whose source drawing is gone
    // The document as loaded, before any edit: the untranslated pages of the
    // side-by-side and alternating layouts. Consumed by their composition.
    std::optional<pdf::Document> source_copy;
};

// The stages before placement: the glyph index, the classes of the open
// glyphs, the operator map, whether the translations are CJK, the judging of
// every translation and the wrapped contents entries; beside them, on a
// thread of its own, the first block analysis.
// Reads nothing of the state: it makes it. Writes glyph_index,
// non_text_reasons, keep_reasons, operator_map, cjk_target,
// changed_glyph_ids, math_records, accepted_translations, toc_redraw_ids,
// operator_redraw_ids, wrapped_toc_entries and unexcluded_blocks.
Result<RewriteState> begin_rewrite(const ExtractedDocument& extraction, const TranslationOutcome& outcome,
                                   const RewriteOptions& options);

// The size ladder and one output font per style group of the accepted
// translations, numbered from the first font number the document leaves
// free. When fonts were needed and none loaded, the diagnostics say so.
// Reads glyph_index, accepted_translations, wrapped_toc_entries,
// toc_redraw_ids, operator_redraw_ids, unexcluded_blocks (made when absent).
// Writes size_ladder, font_entries, font_styles, font_groups, keep_reasons.
void load_rewrite_fonts(const pdf::Document& document, ExtractedDocument& extraction,
                        const TranslationOutcome& outcome, const RewriteOptions& options, RewriteState& state);

// Every accepted translation put on its page or kept with a word: once per
// loaded font over its style group (a wrapped contents entry placed by its
// lead with the joined text), then the second lines of wrapped entries that
// the lead's placement did not draw, on their own in the first loaded font;
// then, outside overlay, the lists of contents among them set again as
// items flowed into rows. `moved_blocks` holds the re-flow's shifts, then
// placement's.
// Reads font_groups, font_entries, font_styles, size_ladder, glyph_index,
// accepted_translations, wrapped_toc_entries. Writes page_runs,
// replaced_glyph_ids, keep_reasons, toc_redraw_ids, placement_shifts,
// column_pushes, moved_blocks; consumes unexcluded_blocks.
void place_translations(const ExtractedDocument& extraction, const TranslationOutcome& outcome,
                        const RewriteOptions& options, RewriteState& state);

// After the post-placement passes: large number labels below moved blocks
// drawn again (not in overlay), contents pages fitted above their bottom
// margin, page numbers lined up with their titles.
// Reads moved_blocks, font_entries, font_styles, glyph_index. Writes
// page_runs, replaced_glyph_ids, keep_reasons.
void redraw_labels_and_leaders(const ExtractedDocument& extraction, const RewriteOptions& options,
                               RewriteState& state);

// The second parse of the loaded document's input that the side-by-side and
// alternating layouts show beside the translation; none in the other modes.
// Runs before the state exists: the driver stores its result as source_copy.
Result<std::optional<pdf::Document>> take_source_copy(const pdf::Document& document, const RewriteOptions& options);

// The stages after placement, over what the state holds: the source drawing
// of the replaced glyphs blanked, the runs and their fonts written, the links
// moved onto their text, every glyph final, the bilingual pages composed
// (when the state holds a source copy), the CFF font files repaired and the
// kept lines reported.
// Reads glyph_index, operator_map, replaced_glyph_ids, font_entries,
// structure_shifts, placement_shifts, cjk_target. Writes
// page_runs, keep_reasons, non_text_reasons, operator_map,
// replaced_glyph_ids, shifted_redraw, blanked_glyph_ids, label_shifts,
// redrawn_glyph_ids; consumes source_copy.
Result<void> finish_rewrite(pdf::Document& document, ExtractedDocument& extraction,
                            const TranslationOutcome& outcome, const RewriteOptions& options, RewriteState& state);

// What the pages got drawn anew: a copy of the runs, and the source glyphs
// carried with their text and drawn again in their own fonts (formulas set
// into their slots, groups moved with a block).
struct DrawnOutput {
    std::vector<TextRun> runs;
    GlyphIdSet redrawn_glyph_ids;
};

// The whole stage. On failure the error of the failing step comes back and
// the document and extraction keep what the earlier steps did; the caller
// then writes nothing. With `drawn`, it receives what the pages got drawn
// anew, so a tool can compare the placed texts with their sources.
Result<void> rewrite_document(pdf::Document& document, ExtractedDocument& extraction,
                              const TranslationOutcome& outcome, const RewriteOptions& options,
                              DrawnOutput* drawn = nullptr);

}  // namespace zvk::rewrite
