// The chain of passes that runs once every translation is placed and the
// contents pages are rewritten: it draws again what placement erased as a
// side effect (glyphs sharing an operation with a translation, "unchanged"
// lines among translated text), joins section numbers placement left in
// pieces, refits paragraphs, blanks math extension pieces caught between
// replaced glyphs, lets the paragraph, run-in heading and structure passes
// rework the runs, plans the redraw of carried glyphs and moves the runs
// that stand below a block that grew. Every pass works page by page.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "content/records.h"
#include "pdf/document.h"
#include "geometry/geometry_predicates.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/driver/rewrite_document.h"
#include "rewrite/placement/block_shift.h"
#include "rewrite/placement/covering_font.h"
#include "rewrite/placement/glyph_shift.h"
#include "rewrite/placement/operator_map.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// The first entry whose font maps every character of the text that is not
// white space; none when no entry does.
const FontEntry* find_covering_entry(std::span<const FontEntry> entries, std::string_view text);

// Each glyph of `operator_redraw_ids` (ascending id) that is visible,
// unclipped and not blank, and that some output font covers, becomes a run
// of its own at its origin; it leaves `keep_reasons` and joins
// `replaced_glyph_ids`, so that blanking can take the operation it shares
// with a translation. The runs are appended in id order.
void redraw_operator_glyphs(std::vector<TextRun>& runs, std::span<const Glyph> glyphs,
                            const geometry::GlyphIdIndex& glyph_index, const GlyphIdSet& operator_redraw_ids,
                            std::span<const FontEntry> entries, GlyphIdSet& replaced_glyph_ids,
                            GlyphReasons& keep_reasons);

// One-character runs of a digit or "." that spell a section number (in one
// output font, side by side on one line) in front of a run holding Chinese
// text become one run; the merged runs are appended after the others.
void merge_dotted_number_runs(std::vector<TextRun>& runs);

// The texts of glyphs (in origin-x order) joined, with one space where the
// gap between neighbours is wider than max(size, 1) x 0.25 x 0.72 and not
// both are ideographs.
std::string unchanged_line_text(std::span<const Glyph* const> glyphs);

// Lines of "unchanged" glyphs that no run draws, on a page with Chinese
// runs, cut at their column gaps: each piece of 12 characters or more that
// reads as neither a number nor English body text, has no gap between
// neighbouring glyphs wider than their size (what follows such a gap stands
// at a stop the layout chose, and one space of the redraw would move it
// left), lies inside the page's text band, owns its show operations and
// has a covering output font is drawn again as one run from its leftmost
// glyph, and its glyphs are handed to blanking. Of the covering fonts, the
// one whose style (`styles`, by resource name) comes closest to the look of
// the line's letters draws it, and never wider than the source line: the
// output face's Latin letters run wider than most text faces', and an
// e-mail address under a centred name grew past its line.
void redraw_unchanged_lines(std::vector<TextRun>& runs, std::span<const Glyph> glyphs,
                            std::span<const PageInfo> pages, const geometry::GlyphIdIndex& glyph_index,
                            const geometry::OperatorGlyphs& operator_map, std::span<const FontEntry> entries,
                            const OutputFontStyles& styles, GlyphIdSet& replaced_glyph_ids,
                            GlyphReasons& keep_reasons);

// Unmapped glyphs of a math extension font (CMEX, "Extension") with
// replaced glyphs close on both sides of them on their line join
// `replaced_glyph_ids`: a large bracket between two replaced pieces would
// otherwise stand alone.
void capture_extension_glyphs(std::span<const Glyph> glyphs, GlyphIdSet& replaced_glyph_ids);

// Each placement shift with a finite baseline follows the run that carries
// its glyphs (same page, a shared glyph id, baseline before the structure
// pass within 0.7 sizes, the nearest): its dy grows by how far that run
// moved. `baselines_before` holds each run's baseline by position.
void update_placement_shifts(std::vector<GlyphShift>& placement_shifts, std::span<const TextRun> runs,
                             std::span<const float> baselines_before);

// Each placement shift with a finite baseline whose glyphs runs of its page
// carry, none of them on its line (0.7 sizes, as above): a line of formulas
// alone, the slots that end a paragraph, which has no run. Its dy grows by
// how far the nearest of those runs moved, a line of its block. The
// structure pass measures a block down to such a line and moves it as a
// whole (the next block closes up to the line where it went): left where
// placement set it, the line would stay under the room its block went up
// from, under the block below, which is then dropped as overlapping it.
void carry_formula_lines_alone(std::vector<GlyphShift>& placement_shifts, std::span<const TextRun> runs,
                               std::span<const float> baselines_before);

// Every run moves down by the shifts of the blocks above it on its page
// (block y - 0.5 above the run's baseline), except a block holding one of
// the run's own glyphs.
void shift_runs_below_blocks(std::vector<TextRun>& runs, std::span<const BlockShift> moved_blocks);

// The redraw of the structure pass's groups (not in overlay, where their
// source stays) and of placement's carried glyphs, planned into
// state.shifted_redraw.
// Reads structure_shifts, placement_shifts, glyph_index. Writes
// shifted_redraw, replaced_glyph_ids, keep_reasons.
void plan_carried_glyph_redraws(const pdf::Document& document, const ExtractedDocument& extraction, bool overlay,
                                RewriteState& state);

// The chain, in its fixed order, over the driver's state. In overlay mode
// nothing is blanked, so the redraws of glyphs whose source stays (steps 1
// and 3 and the structure redraw) are left out, and so is the structure
// pass, whose moves would take translations away from the source they are
// set against. The glyph redraws are only
// planned here (state.shifted_redraw): attach_shifted_glyph_redraw draws
// them after blanking.
// Reads glyph_index, operator_map, operator_redraw_ids, font_entries,
// font_styles, column_pushes, moved_blocks. Writes page_runs,
// replaced_glyph_ids, keep_reasons, placement_shifts, structure_shifts,
// shifted_redraw.
void run_post_placement_passes(const pdf::Document& document, const ExtractedDocument& extraction, bool overlay,
                               RewriteState& state);

}  // namespace zvk::rewrite
