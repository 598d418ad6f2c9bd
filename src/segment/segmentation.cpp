#include "segment/segmentation.h"

#include <utility>

#include "base/interrupt.h"
#include "segment/attach_passes.h"
#include "segment/caption_areas.h"
#include "segment/code_lines.h"
#include "segment/drop_capitals.h"
#include "segment/form_rows.h"
#include "segment/formula_line_tails.h"
#include "segment/glyph_lines.h"
#include "segment/hidden_text.h"
#include "segment/line_groups.h"
#include "segment/line_width.h"
#include "segment/margin_passes.h"
#include "segment/number_grids.h"
#include "segment/ocr_passes.h"
#include "segment/paragraph_merge.h"
#include "segment/paragraphs.h"
#include "segment/prose_cells.h"
#include "segment/segment_text.h"
#include "segment/text_grids.h"
#include "segment/region_figures.h"
#include "segment/rule_underscores.h"
#include "segment/running_lines.h"
#include "segment/toc_trim.h"

namespace zvk {

namespace {

std::map<std::uint32_t, float> typical_line_width(const std::vector<TextLine>& lines) {
    std::map<std::uint32_t, std::vector<float>> widths;
    for (const TextLine& line : lines) {
        const float width = line.x1 - line.x0;
        if (width > 1.0f) widths[line.page_index].push_back(width);
    }
    return typical_line_width_by_page(std::move(widths));
}

// The underscores drawn as rules among the glyphs of the runs.
UnderscoreRules underscore_rules_of(const std::vector<std::vector<const Glyph*>>& runs,
                                    std::span<const Region> regions) {
    if (regions.empty()) return {};
    std::vector<const Glyph*> glyphs;
    for (const std::vector<const Glyph*>& run : runs) glyphs.insert(glyphs.end(), run.begin(), run.end());
    return find_underscore_rules(glyphs, regions);
}

// build_line_groups under the caller's UnderscoreRulesScope.
LineGrouping group_lines_in_scope(std::vector<std::vector<const Glyph*>> runs, bool skip_figures, bool skip_tables,
                                  std::span<const Region> regions, std::span<const PageInfo> pages,
                                  std::span<const Glyph* const> unmapped) {
    LineGrouping out;
    // An interrupted call drops the segmentation: the passes stop at the
    // next of these checks and leave what they did.
    // Stage A.
    std::vector<TextLine> lines = skip_rotated_glyphs(std::move(runs), out.skipped, pages);
    // First of the skips: no later pass should read text nobody sees.
    skip_hidden_text(lines, regions, pages, out.skipped);
    if (interrupted()) return out;
    skip_rule_columns(lines, out.skipped);
    skip_rule_character_lines(lines, out.skipped);
    if (interrupted()) return out;
    // Before the noise tests: the piece a tall formula cut off its line reads
    // as garbled on its own.
    join_formula_line_tails(lines, unmapped);
    skip_ocr_pages(lines, out.skipped);
    skip_garbled_lines(lines, regions, pages, out.skipped, unmapped);
    if (interrupted()) return out;
    attach_note_markers(lines);
    attach_list_marks(lines);
    attach_short_math_lines(lines);
    // After the two above, which take the note marks and formula pieces
    // they know by their own, narrower rules.
    attach_script_lines(lines);
    attach_accent_lines(lines);
    // After the scripts and accents went to their lines: a drop capital is
    // the leftmost glyph of the line it shares a baseline with.
    attach_drop_capitals(lines);
    // After the scripts found their bases: what is left beside a display
    // formula, with no letter to read, is the display's.
    join_display_pieces(lines, unmapped, regions);
    // After the display's pieces found their displays: a numerator left
    // over a worded line's fraction is that line's.
    keep_worded_display_fractions(lines, regions, out.skipped);
    // Last of the attaching passes: what they left that stands inside a
    // line's ink is that line's, whatever it reads.
    attach_inside_marks(lines);
    if (interrupted()) return out;
    trim_table_of_contents(lines, out.skipped);
    // Last, so that the passes above judge the pieces as they were cut: a
    // joined gap that held a sign would look like a contents entry's gap.
    rejoin_across_unmapped(lines, unmapped);
    if (interrupted()) return out;

    // Stage B.
    const std::vector<std::uint32_t> captions = caption_areas(lines, skip_figures, skip_tables, out.skipped);
    region_figures(lines, skip_figures, regions, pages, captions, out.skipped);
    // After the captions' areas, which know their tables by a caption: the
    // grids of numbers left are tables by their columns alone.
    number_grids(lines, skip_tables, captions, out.skipped);
    if (interrupted()) return out;
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i].caption = captions[i];
    // After every pass that keeps a table, which take it whole: its cells
    // of sentences are the reader's text.
    release_prose_cells(lines, out.skipped);
    // After the captions are known, which are never cells.
    mark_text_grids(lines);
    mark_form_rows(lines);
    protect_toc_trimmed(lines, out.skipped);
    protect_running_lines(lines, out.skipped);
    GlyphIdSet margin_ids;
    skip_margin_lines(lines, margin_ids, out.skipped);
    skip_margin_columns(lines, margin_ids, out.skipped);
    if (interrupted()) return out;
    hyphen_rescue(lines, out.skipped);
    figure_rescue(lines, out.skipped);
    code_lines(lines, out.skipped);
    if (interrupted()) return out;
    prune_skipped_glyphs(lines, out.skipped);
    out.typical_line_width = typical_line_width(lines);
    out.groups = group_lines(std::move(lines));
    return out;
}

}  // namespace

LineGrouping build_line_groups(std::vector<std::vector<const Glyph*>> runs, bool skip_figures, bool skip_tables,
                               std::span<const Region> regions, std::span<const PageInfo> pages,
                               std::span<const Glyph* const> unmapped) {
    const UnderscoreRules rules = underscore_rules_of(runs, regions);
    const UnderscoreRulesScope scope(rules);
    return group_lines_in_scope(std::move(runs), skip_figures, skip_tables, regions, pages, unmapped);
}

SegmentationResult build_segments(std::vector<std::vector<const Glyph*>> runs, bool skip_figures, bool skip_tables,
                                  std::span<const Region> regions, std::span<const PageInfo> pages,
                                  std::span<const Glyph* const> unmapped) {
    // Segment texts are built from line texts after the grouping; the
    // rules read as underscores hold for both.
    const UnderscoreRules rules = underscore_rules_of(runs, regions);
    const UnderscoreRulesScope scope(rules);
    LineGrouping grouping = group_lines_in_scope(std::move(runs), skip_figures, skip_tables, regions, pages, unmapped);
    if (interrupted()) return {};
    // Stage C: paragraphs from the groups, chained across column and page
    // breaks, then their segments.
    std::vector<ChainedBlock> blocks = build_chained_blocks(std::move(grouping.groups), grouping.typical_line_width);
    if (interrupted()) return {};
    return assemble_segments(blocks, std::move(grouping.skipped));
}

SegmentationResult segment_glyphs(std::span<const Glyph> glyphs, bool skip_figures, bool skip_tables,
                                  std::span<const Region> regions, std::span<const PageInfo> pages) {
    const std::vector<const Glyph*> unmapped = collect_unmapped_glyphs(glyphs);
    std::vector<std::vector<const Glyph*>> runs = group_glyph_lines(glyphs, regions);
    if (interrupted()) return {};
    return build_segments(std::move(runs), skip_figures, skip_tables, regions, pages, unmapped);
}

}  // namespace zvk
