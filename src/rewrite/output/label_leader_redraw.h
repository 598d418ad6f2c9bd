// Late passes that make what stands around translated text follow it: large
// number labels below a moved block drawn again moved with it, contents
// pages whose runs now reach below the margin pressed together, and the
// page numbers (and the leader dots before them) of contents lines set on
// their translated title's baseline; and short labels beside code lines that
// moved, whose frames in the content stream must follow them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "content/records.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/output/label_frames.h"
#include "rewrite/placement/block_shift.h"
#include "rewrite/placement/covering_font.h"
#include "rewrite/placement/glyph_shift.h"
#include "rewrite/placement/operator_map.h"
#include "rewrite/placement/structure_group.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// A visible, unclipped label of 1 to 3 digits at 16 points or more that no
// run draws and that is not replaced, below blocks on its page that moved
// by more than 0.4 in all, is drawn again in the closest covering output
// font, lowered by that amount; it loses its keep reason and is replaced.
// The new runs are appended in glyph order.
void redraw_large_number_labels(std::vector<TextRun>& runs, std::span<const Glyph> glyphs,
                                std::span<const BlockShift> moved_blocks, std::span<const FontEntry> entries,
                                const OutputFontStyles& styles, GlyphIdSet& replaced_glyph_ids,
                                GlyphReasons& keep_reasons);

// The pages with more than 2 glyphs, ascending.
std::vector<std::uint32_t> collect_toc_pages(std::map<std::uint32_t, std::uint64_t> counts);

// Of `page_runs` (indices into `runs`: one page's runs, in list order), those
// with a non-blank text and a baseline in [low, high], in the same order.
std::vector<std::size_t> collect_runs_in_band(std::span<const TextRun> runs, std::span<const std::size_t> page_runs,
                                              float low, float high);

// On each page with more than 2 glyphs kept as contents ("toc"), when its
// runs inside the page's band (4 or more) now reach below the bottom margin,
// their baselines, sizes, advances and gaps are scaled toward the top run by
// a factor of at least 0.72.
void fit_toc_pages(std::vector<TextRun>& runs, std::span<const Glyph> glyphs, std::span<const PageInfo> pages);

// Each page-number run (`folio_runs`: the runs that draw only a page
// number, in list order) takes the baseline of its line's translated
// title. With no leader dots between them and a gap of under 3 sizes, the
// number moves to half a size after the title's end; page numbers drawn as
// several runs that find one title move together, keeping their offsets.
// Where the number keeps its x, the leader runs of its line take the same
// baseline change, each once, from the number nearest its right.
void align_folio_runs(std::vector<TextRun>& runs, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& glyph_index,
                      std::span<const std::size_t> folio_runs);

// The runs that draw only a page number (is_folio_only_run), in list order.
std::vector<std::size_t> collect_folio_run_indices(std::span<const TextRun> runs, std::span<const Glyph> glyphs,
                                                   const geometry::GlyphIdIndex& glyph_index);

// One box per line of the monospace glyphs of each structure shift (lines
// cut where the baseline steps by 0.8 or more), with its page.
struct PageCodeLineBox {
    std::uint32_t page = 0;
    CodeLineBox box;
};
std::vector<PageCodeLineBox> collect_code_line_boxes(std::span<const GlyphShift> structure_shifts,
                                                     std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& glyph_index);

// Each run that is a short label right of a code line box of its page and
// now stands 0.4 or more off its glyphs' mean baseline gives a LabelShift
// (the start of its first non-blank glyph's operation, the move, its glyph
// ids) under that glyph's stream. Nothing without structure shifts.
void detect_label_shifts(std::span<const GlyphShift> structure_shifts, std::span<const TextRun> runs,
                         const ExtractedDocument& document, const geometry::GlyphIdIndex& glyph_index,
                         LabelShiftsByStream& label_shifts);

}  // namespace zvk::rewrite
