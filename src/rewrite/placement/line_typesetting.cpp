#include "rewrite/placement/line_typesetting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ranges>
#include <span>
#include <string>
#include <utility>

#include "base/text.h"
#include "layout/block_classes.h"
#include "layout/char_classes.h"
#include "layout/fit.h"
#include "layout/justify.h"
#include "layout/slots.h"
#include "layout/split_lines.h"
#include "geometry/glyph_classes.h"
#include "geometry/glyph_runs.h"
#include "geometry/math_blocks.h"
#include "geometry/rewrite_lines.h"
#include "rewrite/placement/bullet_lead_runs.h"
#include "rewrite/placement/callout_labels.h"
#include "rewrite/placement/centred_boxes.h"
#include "rewrite/placement/fitting_stages.h"
#include "rewrite/placement/interlinear_lines.h"
#include "rewrite/placement/label_fit.h"
#include "rewrite/placement/larger_fits.h"
#include "rewrite/placement/line_context.h"
#include "rewrite/placement/note_markers.h"
#include "rewrite/placement/part_anchors.h"
#include "rewrite/placement/segment_style.h"
#include "rewrite/placement/source_lines.h"
#include "rewrite/placement/subscript_digits.h"
#include "rewrite/placement/tall_slot_lines.h"
#include "rewrite/placement/text_filters.h"
#include "rewrite/placement/uncovered_redraw.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {
namespace {

// Thresholds of setting a paragraph's translation on its source lines.
// Distances are in points, sizes and pitches in multiples of the font size
// (s, f or g as named at the use), ratios bare.
namespace thresholds {
// Believed width (multiples of the glyph size): a line's box (or its
// advances) at least this wide gives its right end; narrower or degenerate
// boxes fall back to a guess from the glyph count.
constexpr float kMinBelievedLineWidthOverSize = 0.25f;
// Page top (points): a US letter page's height, for a page without a record.
constexpr float kDefaultPageTopPoints = 792.0f;
// Raised block (multiples of the size): a glyph of another segment whose
// box's middle lies this far under the last baseline or lower stands under
// the block (an index within the line is no obstacle) ...
constexpr float kUnderBlockMiddleOverSize = 0.3f;
// ... and any glyph whose middle lies this far over the first baseline or
// higher stands over it.
constexpr float kOverBlockMiddleOverSize = 0.9f;
// Raised block (multiples of the size): its first line still stays this far
// under everything over the block.
constexpr float kRaisedBlockClearanceOverSize = 0.1f;
// Closed column (multiples of the size): text at least this far under a
// part's last baseline (a note, a float) closes its column.
constexpr float kClosingTextUnderOverSize = 0.35f;
// Room below (lines): a count of lines at or beyond this is no measure of
// room (a degenerate pitch) and gives none.
constexpr float kMaxRoomLines = 1000.0f;
// Size floor (ratios of the source size and of the class's start size): the
// search goes no lower than the larger of these.
constexpr float kFloorOverSourceSize = 0.62f;
constexpr float kFloorOverStartSize = 0.78f;
// Same size (points): label_fit_label_fit_thresholds::kSameSizePoints (label_fit.h).
// Room below (ratio of the source size): where the search went down to this
// or below, parts with room under them take lines there.
constexpr float kRoomBelowFromSizeOverSource = 0.8f;
// Pitch (multiples of the size): lines are set at least this far apart.
constexpr float kMinPitchOverSize = 1.05f;
// Wide slot (multiples of the size): a body block of two lines or more this
// wide keeps its flowed lines as they are.
constexpr float kMinWideSlotOverSize = 16.0f;
// Run-in indent (multiples of the size): a first line starting further right
// than this behind other text on its baseline keeps its own indent.
constexpr float kMinRunInIndentOverSize = 0.6f;
// Flush-right shift (points): a line moves right only when that moves it by
// more than this; a line as wide as the part stays put.
constexpr float kMinRightwardShiftPoints = 0.4f;
// Callout label (points): the label's source size is read against a body
// of this size ...
constexpr float kCalloutLabelBaseSizePoints = 10.0f;
// ... and is kept at least this ratio of the body's size.
constexpr float kMinCalloutLabelOverSize = 0.72f;
}  // namespace thresholds

// The text goes on in the next column where it climbs more than this many
// sizes and starts right of everything before it.
constexpr float kColumnRise = 3.0f;

// One page's share of the source lines (one column's share, when the
// paragraph goes on in the next column of the page).
struct PageLineBlock {
    std::vector<geometry::RewriteLine> lines;  // top line first
    std::uint32_t page_index = 0;
    float x0 = 0;
    float x1 = 0;
};

// What one page block gets of the flowed text.
struct PlacedLineBlock {
    std::vector<float> baselines;  // one per line
    std::vector<std::string> lines;
    std::uint32_t page_index = 0;
    float x = 0;      // left edge of the block's output lines
    float width = 0;  // the slot width
    std::size_t source_block = 0;  // the page block it is set in
};

// A line's right end: its box when the box is wide enough to be believed,
// else the advances, else a guess from the glyph count, so that a line of
// narrow or degenerate boxes still gives the slot some width.
float line_right(const geometry::RewriteLine& line, float g) {
    if (line.x1 - line.x0 >= thresholds::kMinBelievedLineWidthOverSize * g) return line.x1;
    float w = 0;
    for (const Glyph* glyph : line.glyphs) w += std::fabs(glyph->advance[0]);
    if (!(w >= thresholds::kMinBelievedLineWidthOverSize * g)) {
        w = std::fmax(0.5f * g * static_cast<float>(line.glyphs.size()), g);
    }
    return line.x0 + w;
}

// The topmost line stands alone in the last column and less than the
// column rise over the highest of the other lines (but clearly over it: two
// lines on one baseline are side by side, not one above the other).
bool lone_top_line_over_rest(std::span<const geometry::RewriteLine> lines, std::span<const std::size_t> column_of,
                             std::size_t last, float size) {
    std::size_t top = lines.size();
    std::size_t in_last = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (column_of[i] == last) {
            top = i;
            ++in_last;
        }
    }
    if (in_last != 1) return false;
    const float g = std::fmax(std::fabs(size), 1.0f);
    float below = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == top) continue;
        if (!(lines[i].baseline < lines[top].baseline)) return false;
        below = std::fmax(below, lines[i].baseline);
    }
    const float rise = lines[top].baseline - below;
    return rise > 0.5f * g && rise <= kColumnRise * g;
}

}  // namespace

std::vector<std::vector<geometry::RewriteLine>> split_lines_into_columns(std::vector<geometry::RewriteLine> lines, float size) {
    std::vector<std::vector<geometry::RewriteLine>> columns;
    if (lines.empty()) return columns;
    // Left edges in ascending order; a column ends where every line so far
    // ends left of the next line's start (finite edges only: a NaN never
    // separates anything).
    std::vector<std::size_t> order(lines.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return total_order_key(lines[a].x0) < total_order_key(lines[b].x0);
    });
    std::vector<std::size_t> column_of(lines.size(), 0);
    std::size_t column = 0;
    float reach = -std::numeric_limits<float>::infinity();
    for (std::size_t k = 0; k < order.size(); ++k) {
        const geometry::RewriteLine& line = lines[order[k]];
        if (k > 0 && std::isfinite(line.x0) && std::isfinite(reach) && line.x0 > reach) ++column;
        column_of[order[k]] = column;
        const float right = line_right(line, size);
        if (std::isfinite(right)) reach = std::isfinite(reach) ? std::fmax(reach, right) : right;
    }
    // The text goes on in the next column only where it climbs: a first line
    // set after a label (an item's "Label: words") ends right of where the
    // short lines under it start and end, and alone it would make a column
    // of its own, read after the lines that follow it, each part of the
    // paragraph set with a first line's indent in the other's place.
    if (column > 0 && lone_top_line_over_rest(lines, column_of, column, size)) column = 0;
    columns.resize(column + 1);
    for (std::size_t i = 0; i < lines.size(); ++i) columns[column > 0 ? column_of[i] : 0].push_back(std::move(lines[i]));
    return columns;
}

std::vector<std::vector<const Glyph*>> split_segment_into_column_runs(std::span<const Glyph* const> glyphs) {
    std::vector<std::vector<const Glyph*>> runs;
    for (const std::uint32_t page : collect_distinct_page_indices(glyphs)) {
        const Glyph* before = nullptr;
        float right = 0.0f;  // the rightmost box edge of the run so far
        for (const Glyph* glyph : glyphs) {
            if (glyph->page_index != page) continue;
            bool cut = before == nullptr;
            if (!cut) {
                const float size = std::fmax(std::fabs(before->font_size), 1.0f);
                const float left = std::fmin(glyph->bbox[0], glyph->bbox[2]);
                cut = glyph->matrix[5] - before->matrix[5] > kColumnRise * size && left > right;
            }
            if (cut) {
                runs.emplace_back();
                right = -std::numeric_limits<float>::infinity();
            }
            runs.back().push_back(glyph);
            // A blank draws nothing, and lines drop their blank ends: a
            // space the layout program set at the next column's left edge,
            // on the column's last line, is no ink of the column.
            if (!is_white_space_only(glyph->unicode)) right = std::fmax(right, std::fmax(glyph->bbox[0], glyph->bbox[2]));
            before = glyph;
        }
    }
    return runs;
}

namespace {

// The page blocks and their slots in page order, and the lines of the lowest
// page (the callout label is looked for there); none when a line of some
// page holds a column gap: its columns are no one paragraph to reflow.
struct PageBlocks {
    std::vector<PageLineBlock> blocks;
    std::vector<LineSlot> slots;
    std::vector<geometry::RewriteLine> first_page_lines;
    // Whether a line of blanks only was left out.
    bool dropped_blank_lines = false;
};

std::optional<PageBlocks> build_page_blocks(std::span<const Glyph* const> glyphs,
                                            std::span<const Glyph* const> symbols, bool drop_blank_lines) {
    PageBlocks out;
    bool first_page = true;
    std::vector<std::uint32_t> inked_pages;
    for (const Glyph* glyph : glyphs) {
        if (drop_blank_lines && !is_white_space_only(glyph->unicode) &&
            std::ranges::find(inked_pages, glyph->page_index) == inked_pages.end()) {
            inked_pages.push_back(glyph->page_index);
        }
    }
    for (const std::vector<const Glyph*>& on_page : split_segment_into_column_runs(glyphs)) {
        const std::uint32_t page = on_page.front()->page_index;
        std::vector<geometry::RewriteLine> lines = geometry::group_glyphs_into_rewrite_lines(on_page);
        // A line of blanks only (a space set on a baseline of its own, in a
        // larger size) on a page where the segment draws ink is no source
        // line for the translation to stand on: left of the text it would
        // make a column of its own, one glyph wide, that no text fits in.
        // Where the segment has only blanks on its page, they keep their
        // lines: they are the room the paragraph has there.
        if (std::ranges::find(inked_pages, page) != inked_pages.end()) {
            const std::size_t erased = std::erase_if(lines, [](const geometry::RewriteLine& line) {
                return std::ranges::all_of(line.glyphs, [](const Glyph* glyph) { return is_white_space_only(glyph->unicode); });
            });
            out.dropped_blank_lines = out.dropped_blank_lines || erased > 0;
        }
        if (first_page) {
            out.first_page_lines = lines;
            first_page = false;
        }
        if (lines.empty()) continue;

        float g = 1.0f;
        for (const geometry::RewriteLine& line : lines) {
            for (const Glyph* glyph : line.glyphs) g = edge_max(g, glyph->font_size);
        }
        for (const geometry::RewriteLine& line : lines) {
            if (find_column_gap(line.glyphs, on_page, g, symbols)) return std::nullopt;
        }

        // A paragraph that goes on in the next column of the page is set
        // column by column, left to right, each column in its own lines.
        for (std::vector<geometry::RewriteLine>& column : split_lines_into_columns(std::move(lines), g)) {
            PageLineBlock block;
            block.page_index = page;
            block.x0 = std::numeric_limits<float>::max();
            for (const geometry::RewriteLine& line : column) block.x0 = edge_min(block.x0, line.x0);
            block.x1 = block.x0;
            for (const geometry::RewriteLine& line : column) block.x1 = edge_max(block.x1, line_right(line, g));
            out.slots.push_back(LineSlot{.line_count = column.size(), .width = edge_max(block.x1 - block.x0, g)});
            block.lines = std::move(column);
            out.blocks.push_back(std::move(block));
        }
    }
    return out;
}

// The upper median of the glyph sizes in the total order, at least 1.
float median_size(std::span<const Glyph* const> glyphs) {
    std::vector<float> sizes;
    sizes.reserve(glyphs.size());
    for (const Glyph* glyph : glyphs) sizes.push_back(glyph->font_size);
    std::stable_sort(sizes.begin(), sizes.end(),
                     [](float a, float b) { return total_order_key(a) < total_order_key(b); });
    return sizes.empty() ? 1.0f : edge_max(sizes[sizes.size() / 2], 1.0f);
}

// The page's lower and upper limits for baselines: the media box's y0 less
// half a unit and its y1 (a US letter page without a record).
std::pair<float, float> page_limits(std::span<const PageInfo> pages, std::uint32_t page_index) {
    for (const PageInfo& page : pages) {
        if (page.index == page_index) return {page.media_box[1] - 0.5f, page.media_box[3]};
    }
    return {-0.5f, thresholds::kDefaultPageTopPoints};
}

// A formula taller than the text whose slot fell on a block's last line
// reaches under it into the text under the block within its width (a
// display line kept under the paragraph's part, its radical; text of
// another segment, set anew on its own baselines, reaches as high): the
// block rises as far as that needs, at most half a size, where its first line
// then stays 0.1 sizes under everything over the block within its width
// (glyphs, paths and images) and under the page's top `page_top`; else it
// stays where it is. A glyph of another segment or of none (`own_ids`, sorted,
// are the segment's) stands under the block when the middle of its box lies
// 0.3 sizes under the last baseline or lower (an index within the line is no
// obstacle); any glyph stands over it when its middle lies 0.9 sizes over
// the first baseline or higher.
void raise_over_ink_under(std::vector<float>& baselines, const std::vector<std::string>& lines,
                          const SlotExtents& extents, float f, float left, float right, float page_top,
                          std::uint32_t page, std::span<const std::uint32_t> own_ids, const PageContext& context) {
    if (extents.empty()) return;
    const float first = baselines.front();
    const float last = baselines.back();
    float under_top = std::numeric_limits<float>::quiet_NaN();
    float over_foot = page_top;
    for (const Glyph* g : context.page_glyphs(page)) {
        if (!(g->bbox[2] > left) || !(g->bbox[0] < right)) continue;
        const float middle = 0.5f * (g->bbox[1] + g->bbox[3]);
        if (middle <= last - thresholds::kUnderBlockMiddleOverSize * f &&
            !std::binary_search(own_ids.begin(), own_ids.end(), g->id)) {
            under_top = edge_max(under_top, g->bbox[3]);
        }
        if (middle >= first + thresholds::kOverBlockMiddleOverSize * f) over_foot = edge_min(over_foot, g->bbox[1]);
    }
    const float rise = rise_for_slots_under(lines.back(), extents, last, f, under_top);
    if (!(rise > 0.0f) || !(rise <= 0.5f * f)) return;
    for (const Region* r : context.page_regions(page)) {
        if (r->bbox[2] > left && r->bbox[0] < right && r->bbox[1] >= first) over_foot = edge_min(over_foot, r->bbox[1]);
    }
    if (!(first + rise + line_reach_above(lines.front(), extents, f) + thresholds::kRaisedBlockClearanceOverSize * f <=
          over_foot)) {
        return;
    }
    for (float& b : baselines) b += rise;
}

// Whether something closes a part's column under it, within the part's width
// and above the page's lowest text: a note, a float, a rule. A part that hands
// its paragraph on to the next column or page ended where its column was
// full, so the only free room under it is the gap over what closes the
// column there; with nothing there, or only the page's foot (its lowest line,
// a folio, or a line or rule that runs on beyond the column: a running foot
// over the page's width), what lies under it is the page's margin.
bool column_closed_under(PageContext& context, const PageLineBlock& block, float width, float s) {
    const std::uint32_t p = block.page_index;
    const float y = block.lines.back().baseline;
    const float left = block.x0;
    const float right = block.x0 + width;
    std::vector<std::uint32_t> own;
    for (const geometry::RewriteLine& line : block.lines) {
        for (const Glyph* g : line.glyphs) own.push_back(g->id);
    }
    std::sort(own.begin(), own.end());
    std::vector<const Glyph*> shown;
    std::optional<float> lowest;
    for (const Glyph* g : context.page_glyphs(p)) {
        if (trim_white_space(g->unicode).empty() || !std::isfinite(g->matrix[5])) continue;
        shown.push_back(g);
        lowest = lowest ? std::fmin(*lowest, g->matrix[5]) : g->matrix[5];
    }
    if (!lowest) return false;
    // Text on the glyph's line stands beyond the column (a size of slack).
    const auto line_leaves_column = [&](const Glyph& g) {
        const float reach = 0.5f * std::fmax(g.font_size, 1.0f);
        return std::ranges::any_of(shown, [&](const Glyph* o) {
            return std::fabs(o->matrix[5] - g.matrix[5]) <= reach &&
                   (glyph_right_edge(*o) <= left - s || glyph_left_edge(*o) >= right + s);
        });
    };
    for (const Glyph* g : shown) {
        if (std::binary_search(own.begin(), own.end(), g->id)) continue;
        const float baseline = g->matrix[5];
        if (!(baseline <= y - thresholds::kClosingTextUnderOverSize * s) || !(baseline > *lowest + 0.5f * s)) continue;
        if (!(glyph_left_edge(*g) < right && glyph_right_edge(*g) > left)) continue;
        if (!line_leaves_column(*g)) return true;
    }
    for (const Region* r : context.page_regions(p)) {
        const Box& b = r->bbox;
        if (std::fmin(b[0], b[2]) >= left - s && std::fmax(b[0], b[2]) <= right + s && std::fmin(b[1], b[3]) < y &&
            std::fmax(b[1], b[3]) > *lowest) {
            return true;
        }
    }
    return false;
}

// How many lines a block's last part may add under its last source line,
// `pitch` apart, before they would touch what stands under it on its page
// (room_below_block over the part's slot).
std::size_t lines_in_room_below(PageContext& context, std::span<const PageInfo> pages, const PageLineBlock& block,
                                float width, float s, float pitch) {
    if (block.lines.empty() || !(pitch > 0.0f)) return 0;
    std::vector<const Glyph*> own;
    for (const geometry::RewriteLine& line : block.lines) own.insert(own.end(), line.glyphs.begin(), line.glyphs.end());
    float page_y0 = 0.0f;
    float page_y1 = thresholds::kDefaultPageTopPoints;
    for (const PageInfo& page : pages) {
        if (page.index == block.page_index) {
            page_y0 = page.media_box[1];
            page_y1 = page.media_box[3];
            break;
        }
    }
    const std::uint32_t p = block.page_index;
    const float room = room_below_block(context.page_glyphs(p), context.page_regions(p), own, block.x0,
                                        block.x0 + width, block.lines.back().baseline, s, page_y0,
                                        text_area_bottom(context, p, page_y0, page_y1));
    const float lines = std::floor(room / pitch);
    return lines >= 1.0f && lines < thresholds::kMaxRoomLines ? static_cast<std::size_t>(lines) : 0;
}

// Every output line on a source baseline of its block: one size for the
// segment, searched from the class's start size down to its floor, at which
// the text flows through the blocks' slots in order. A paragraph is not set
// much smaller than its source while one of its parts has room under it:
// where the search went down to 0.8 of the source size or below, or found
// none, each part with room takes lines under its last source line, at its
// source's pitch, as far as the room there allows, when that gives a larger
// size.
std::optional<std::vector<PlacedLineBlock>> place_on_source_lines(
    const std::vector<PageLineBlock>& blocks, const std::vector<LineSlot>& slots, std::string_view body,
    const std::vector<char32_t>& body_chars, const SubsetFont& font, float s, std::uint8_t block_class,
    const CjkSizeLadder& ladder, const HangingIndent& hang, std::optional<float> fixed_indent, float indent_ems,
    std::span<const PageInfo> pages, bool franklin, const DigitPairWidthMap& digit_widths,
    const SlotExtents& slot_extents, PageContext* context, std::span<const std::uint32_t> own_ids,
    const SlotBreakRules* rules, LargerFitChoice* larger, float& size, float& indent) {
    const auto indent_at = [&](float size) { return fixed_indent ? *fixed_indent : indent_ems * size; };
    // Size search from the class's start size down to its floor.
    const float start = std::fmax(class_size_scale(block_class, ladder, s) * s, 1.0f);
    const float floor =
        std::fmin(std::fmax(thresholds::kFloorOverSourceSize * s, thresholds::kFloorOverStartSize * start), start);
    // Each block's share of the text follows the source text it held.
    std::vector<std::size_t> weights;
    for (const PageLineBlock& block : blocks) {
        std::size_t count = 0;
        for (const geometry::RewriteLine& line : block.lines) count += line.glyphs.size();
        weights.push_back(count);
    }
    const auto search = [&](const std::vector<LineSlot>& in, float& found,
                            std::vector<std::vector<std::string>>& out) {
        ShrinkSteps steps(start, s);
        for (float tried = start;;) {
            std::optional<std::vector<std::vector<std::string>>> lines =
                flow_text_by_slot_weights(body, in, weights, font, tried, indent_at(tried), true,
                                          digit_widths, rules);
            if (lines && collect_nonblank_text(*lines) == body_chars) {
                found = tried;
                out = std::move(*lines);
                return true;
            }
            if (floor + label_fit_thresholds::kSameSizePoints >= tried) return false;
            const float next = steps.next(tried, floor);
            if (std::fabs(next - tried) < label_fit_thresholds::kSameSizePoints) return false;
            tried = next;
        }
    };
    size = start;
    std::vector<std::vector<std::string>> flowed;
    bool fitted = search(slots, size, flowed);
    // Each part may run on under its last source line, at its own pitch (the
    // ladder's for a part of one line): a part that ends a column above free
    // room takes it as the last part does, so the text is not set smaller
    // across every part for want of lines in one of them. A part with no
    // pitch or room of its own keeps its source lines.
    std::vector<float> grown_pitches(blocks.size(), 0.0f);
    if (context != nullptr && block_class == 0 && !hang.hanging && (larger == nullptr || larger->allowed) &&
        blocks.size() == slots.size() &&
        (!fitted || size < thresholds::kRoomBelowFromSizeOverSource * s + label_fit_thresholds::kSameSizePoints)) {
        std::vector<LineSlot> taller = slots;
        std::vector<float> pitches(blocks.size(), 0.0f);
        bool room = false;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const PageLineBlock& block = blocks[i];
            const std::size_t m = block.lines.size();
            if (m == 0) continue;
            const float pitch = m >= 2 ? (block.lines.front().baseline - block.lines.back().baseline) /
                                             static_cast<float>(m - 1)
                                       : ladder.leading * start;
            if (!(pitch >= thresholds::kMinPitchOverSize * floor)) continue;
            if (i + 1 < blocks.size() && !column_closed_under(*context, block, slots[i].width, s)) continue;
            if (const std::size_t extra = lines_in_room_below(*context, pages, block, slots[i].width, s, pitch)) {
                taller[i].line_count = std::max<std::uint64_t>(taller[i].line_count, 1) + extra;
                pitches[i] = pitch;
                room = true;
            }
        }
        if (room) {
            float grown_size = 0.0f;
            std::vector<std::vector<std::string>> grown;
            if (search(taller, grown_size, grown) && (!fitted || grown_size > size + label_fit_thresholds::kSameSizePoints)) {
                size = grown_size;
                flowed = std::move(grown);
                fitted = true;
                grown_pitches = std::move(pitches);
                if (larger != nullptr) larger->taken = true;
            }
        }
    }
    if (!fitted) return std::nullopt;
    indent = indent_at(size);
    const float f = size;

    // Each page block takes its slot's lines on its own source baselines.
    std::vector<PlacedLineBlock> placed;
    for (std::size_t i = 0; i < blocks.size() && i < flowed.size(); ++i) {
        std::vector<std::string>& lines = flowed[i];
        if (lines.empty()) continue;
        const PageLineBlock& block = blocks[i];
        const std::size_t m = block.lines.size();
        const float top = block.lines.front().baseline;
        const float bottom = block.lines.back().baseline;

        const bool keep = hang.hanging || block_class == kDisplayHeadingClass ||
                          (block_class == 0 && m >= 2 && slots[i].width >= thresholds::kMinWideSlotOverSize * s);
        if (!keep) split_lines_to_count(lines, m);
        const std::size_t n = lines.size();
        // A part's lines past its source lines run on under them.
        const bool run_on = grown_pitches[i] > 0.0f && n > m;
        const float pitch = run_on ? grown_pitches[i]
                            : n <= 1
                                ? ladder.leading * f
                                : std::fmax(std::fmin((top - bottom) / static_cast<float>(n - 1), ladder.leading * f),
                                            thresholds::kMinPitchOverSize * f);

        // Written as "not inside" so that a NaN baseline or limit fails the
        // test instead of slipping through it.
        const auto [lo, hi] = page_limits(pages, block.page_index);
        if (!(lo <= top - pitch * static_cast<float>(n - 1)) || !(top <= hi)) return std::nullopt;

        std::vector<float> baselines;
        if (run_on) {
            for (const geometry::RewriteLine& line : block.lines) baselines.push_back(line.baseline);
            for (std::size_t k = m; k < n; ++k) baselines.push_back(bottom - pitch * static_cast<float>(k + 1 - m));
        } else {
            baselines = spread_line_baselines(block.lines, n, f);
        }
        if (franklin) {
            const float gap = thresholds::kMinPitchOverSize * std::fmax(f, 1.0f);
            for (std::size_t k = 1; k < baselines.size(); ++k) {
                const float step = baselines[k - 1] - baselines[k];
                if (step < gap) {
                    const float shift = gap - step;
                    for (std::size_t j = k; j < baselines.size(); ++j) baselines[j] -= shift;
                }
            }
            if (!(lo <= top)) return std::nullopt;
            for (const float b : baselines) {
                if (!(lo <= b)) return std::nullopt;
            }
        }
        // Room for a formula taller than the text, within the block's own
        // source lines: under them the block ends at a page or column break.
        if (!baselines.empty()) {
            std::vector<float> opened = open_lines_for_tall_slots(baselines, lines, slot_extents, f);
            if (opened.back() >= std::fmin(baselines.back(), bottom)) baselines = std::move(opened);
        }

        const float x = block.x0 + (hang.hanging && i == 0 ? hang.indent : 0.0f);
        if (context != nullptr && !baselines.empty() && baselines.size() == lines.size()) {
            raise_over_ink_under(baselines, lines, slot_extents, f, x, x + slots[i].width, hi, block.page_index,
                                 own_ids, *context);
        }
        placed.push_back(PlacedLineBlock{.baselines = std::move(baselines),
                                         .lines = std::move(lines),
                                         .page_index = block.page_index,
                                         .x = x,
                                         .width = slots[i].width,
                                         .source_block = i});
    }

    return placed;
}

// Overlay output: the translation set between the source lines of each
// block, one line in the gap above each source line, at one size for the
// whole segment; none when the text does not fit between the lines at a
// size readable in a paper whose body text is `paper_s` (then `no_room` is
// set) or a line would leave its page.
std::optional<std::vector<PlacedLineBlock>> place_between_lines(const std::vector<PageLineBlock>& blocks,
                                                                std::string_view body, const SubsetFont& font,
                                                                float s, float paper_s, const HangingIndent& hang,
                                                                std::optional<float> fixed_indent, float indent_ems,
                                                                std::span<const PageInfo> pages,
                                                                const DigitPairWidthMap& digit_widths,
                                                                float& size, float& indent, bool& no_room) {
    std::vector<std::vector<float>> columns;
    for (const PageLineBlock& block : blocks) {
        std::vector<float>& baselines = columns.emplace_back();
        for (const geometry::RewriteLine& line : block.lines) baselines.push_back(line.baseline);
    }
    const std::optional<float> step = median_baseline_step(columns);
    if (!step) return std::nullopt;
    const float pitch = *step;

    // One slot per source line, from its block's left edge (the first
    // block's past the hanging bullet) to the line's end.
    const auto block_x = [&](std::size_t b) {
        return blocks[b].x0 + (hang.hanging && b == 0 ? hang.indent : 0.0f);
    };
    std::vector<float> widths;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (const geometry::RewriteLine& line : blocks[b].lines) widths.push_back(line_right(line, s) - block_x(b));
    }
    const bool fixed = fixed_indent || hang.hanging;
    const float indent_value = fixed_indent ? *fixed_indent : hang.hanging ? -hang.indent : indent_ems;
    const std::optional<InterlinearText> set = flow_interlinear_text(
        body, widths, interlinear_sizes(pitch, s, paper_s), font, fixed, indent_value, digit_widths);
    if (!set) {
        no_room = true;
        return std::nullopt;
    }
    size = set->font_size;
    indent = set->first_indent;

    std::vector<PlacedLineBlock> placed;
    std::size_t k = 0;
    for (std::size_t b = 0; b < blocks.size() && k < set->lines.size(); ++b) {
        const PageLineBlock& block = blocks[b];
        const auto [lo, hi] = page_limits(pages, block.page_index);
        PlacedLineBlock out;
        out.page_index = block.page_index;
        out.source_block = b;
        out.x = block_x(b);
        const std::vector<float>& baselines = columns[b];
        for (std::size_t j = 0; j < baselines.size() && k < set->lines.size(); ++j, ++k) {
            const float y = interlinear_baseline(baselines[j], baseline_above(baselines, j, pitch), pitch, s, size,
                                                 hi);
            if (!(lo <= y) || !(y <= hi)) return std::nullopt;
            out.baselines.push_back(y);
            out.lines.push_back(set->lines[k]);
            out.width = std::fmax(out.width, widths[k]);
        }
        placed.push_back(std::move(out));
    }
    return placed;
}

// The glyphs of each part, and the part of each formula's slot. A part's
// glyphs are read in the order of the segment's text: a line groups its
// raised glyphs after its others, so two note marks of one line would stand
// side by side there ("...we did not12"), read as one number that no part's
// source holds, and neither mark could keep to its part. A formula's slot
// belongs to the part that drew its first glyph (formulas are never joined
// over a page's break).
struct PartSources {
    std::vector<std::vector<const Glyph*>> glyphs;
    std::vector<std::size_t> slot_parts;
};

PartSources part_sources(std::span<const PageLineBlock> blocks, std::span<const Glyph* const> glyphs,
                         bool carries_formulas) {
    std::vector<std::pair<std::uint32_t, std::size_t>> part_of;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (const geometry::RewriteLine& line : blocks[b].lines) {
            for (const Glyph* glyph : line.glyphs) part_of.emplace_back(glyph->id, b);
        }
    }
    std::sort(part_of.begin(), part_of.end());
    const auto find_part = [&](std::uint32_t id) {
        const auto at = std::lower_bound(part_of.begin(), part_of.end(), std::pair{id, std::size_t{0}});
        return at == part_of.end() || at->first != id ? kNoPart : at->second;
    };
    PartSources out;
    out.glyphs.resize(blocks.size());
    for (const Glyph* glyph : glyphs) {
        const std::size_t part = find_part(glyph->id);
        if (part != kNoPart) out.glyphs[part].push_back(glyph);
    }
    if (carries_formulas) {
        for (const std::vector<std::uint32_t>& group :
             geometry::analyze_segment_glyph_runs(glyphs, geometry::typical_glyph_size(glyphs))) {
            out.slot_parts.push_back(group.empty() ? kNoPart : find_part(group.front()));
        }
    }
    return out;
}

}  // namespace

std::optional<std::vector<TextRun>> typeset_segment_lines(std::span<const Glyph* const> glyphs, std::string_view text,
                                                          const SubsetFont& font, float skew,
                                                          std::span<const PageInfo> pages,
                                                          std::string_view font_resource, const CjkSizeLadder& ladder,
                                                          const DigitPairWidthMap& digit_widths,
                                                          bool interlinear, std::span<const Glyph* const> symbols,
                                                          PageContext* context,
                                                          std::span<const std::uint8_t> marker_flags,
                                                          bool* no_room_between_lines,
                                                          const SlotExtents& slot_extents,
                                                          LargerFitChoice* larger) {
    std::optional<PageBlocks> built = build_page_blocks(glyphs, symbols, true);
    // Without its blank lines a segment set in parts may be left with one:
    // the setting of a single block measures every glyph, blanks too, and
    // would not hold it either, so it keeps the parts its blanks gave it.
    if (built && built->slots.size() < 2 && built->dropped_blank_lines) {
        built = build_page_blocks(glyphs, symbols, false);
    }
    if (!built || built->slots.size() < 2) return std::nullopt;
    std::vector<PageLineBlock>& blocks = built->blocks;
    std::vector<LineSlot>& slots = built->slots;

    // Measures of the whole segment.
    const float s = median_size(glyphs);
    std::uint64_t total_lines = 0;
    for (const LineSlot& slot : slots) total_lines += slot.line_count;
    const bool bold = geometry::all_glyphs_bold(glyphs);
    const std::uint8_t block_class = classify_heading_block(total_lines, bold, text, s);
    const HangingIndent hang = detect_bullet_hanging_indent(blocks.front().lines, s);

    // A callout label is set apart only when the source shows one and the
    // translation opens with its counterpart.
    std::optional<CalloutLabel> callout = detect_callout_label(built->first_page_lines);
    std::optional<std::pair<std::string, std::string>> callout_split;
    if (callout) callout_split = split_callout_label(text);
    if (!callout_split) callout.reset();
    const std::string_view body = callout_split ? std::string_view(callout_split->second) : text;
    const std::vector<char32_t> body_chars = collect_non_whitespace_chars(body);

    // First-line indent: in ems of the tried size, or fixed for a callout
    // body that starts where the source's body did.
    float indent_ems = block_expansion_factor(total_lines, bold, body, s);
    if (hang.hanging) {
        indent_ems = -hang.indent / s;
        slots.front().width = edge_max(slots.front().width - hang.indent, s);
    }
    // A first part whose first line starts flush in the source stays flush,
    // as in one column.
    if (!hang.hanging && !interlinear && starts_flush(blocks.front().lines, s)) indent_ems = 0;
    std::optional<float> fixed_indent;
    if (callout) {
        fixed_indent = edge_max(callout->body_x - blocks.front().x0, 0.0f);
        indent_ems = 0;
    } else if (context != nullptr && !interlinear && !hang.hanging && !blocks.front().lines.empty()) {
        const PageLineBlock& first = blocks.front();
        const geometry::RewriteLine& line = first.lines.front();
        if (line.x0 - first.x0 > thresholds::kMinRunInIndentOverSize * s &&
            has_text_before_line(*context, first.page_index, glyphs, line, s, first.x0)) {
            fixed_indent = line.x0 - first.x0;
            indent_ems = 0;
        }
    }

    const std::optional<NoteMarkerScale> marker_scale = note_marker_scale(glyphs);
    std::vector<std::uint8_t> flags;
    if (marker_scale) {
        flags = marker_flags.size() == count_scalar_values(text) ? flags_of_tail(text, marker_flags, body)
                                                                 : mark_source_note_markers(body, glyphs);
    }

    std::vector<std::uint32_t> own_ids = collect_glyph_ids(glyphs);
    std::sort(own_ids.begin(), own_ids.end());
    std::vector<PlacedLineBlock> placed;
    float size = 0;
    float indent = 0;
    if (interlinear) {
        bool no_room = false;
        std::optional<std::vector<PlacedLineBlock>> between =
            place_between_lines(blocks, body, font, s, context != nullptr ? context->body_size() : s, hang,
                                fixed_indent, indent_ems, pages, digit_widths, size, indent, no_room);
        if (no_room && no_room_between_lines != nullptr) *no_room_between_lines = true;
        if (!between) return std::nullopt;
        placed = std::move(*between);
    } else {
        std::optional<std::vector<PlacedLineBlock>> on_lines =
            place_on_source_lines(blocks, slots, body, body_chars, font, s, block_class, ladder, hang, fixed_indent,
                                  indent_ems, pages, geometry::is_plain_franklin_text(glyphs), digit_widths,
                                  slot_extents, context, own_ids, nullptr, larger, size, indent);
        // Over a page or column break, a note mark, a URL or a number stays
        // on the part its source stood on, and the text passes to the next
        // part nowhere inside a URL or a number, where that costs no size:
        // the marks' rule first, then the whole runs' alone. Under either
        // rule every part takes text, or the rule goes.
        if (on_lines && blocks.size() > 1) {
            const PartSources parts = part_sources(blocks, glyphs, !digit_widths.empty());
            const SlotBreakRules anchored = part_break_rules(parts.glyphs, body, flags, parts.slot_parts);
            const SlotBreakRules whole{.passages = {}, .whole_runs = anchored.whole_runs};
            // A part after the last of the pieces may get no text under the
            // marks' rule: the text after the last piece fits on its line.
            // Passing there at the earliest gives that part what follows
            // the piece, rather than give up the rule and take the piece
            // over the break with it.
            SlotBreakRules tight = anchored;
            for (SlotPassage& passage : tight.passages) passage.latest = std::min(passage.latest, passage.earliest);
            std::vector<const SlotBreakRules*> tries;
            if (!anchored.passages.empty()) tries.push_back(&anchored);
            if (!whole.whole_runs.empty()) tries.push_back(&whole);
            for (std::size_t t = 0; t < tries.size(); ++t) {
                const SlotBreakRules* rules = tries[t];
                float ruled_size = 0.0f;
                float ruled_indent = 0.0f;
                std::optional<std::vector<PlacedLineBlock>> ruled = place_on_source_lines(
                    blocks, slots, body, body_chars, font, s, block_class, ladder, hang, fixed_indent, indent_ems,
                    pages, geometry::is_plain_franklin_text(glyphs), digit_widths, slot_extents, context, own_ids,
                    rules, larger, ruled_size, ruled_indent);
                if (ruled && ruled->size() == blocks.size() && ruled_size >= size - label_fit_thresholds::kSameSizePoints) {
                    on_lines = std::move(ruled);
                    size = ruled_size;
                    indent = ruled_indent;
                    break;
                }
                if (rules == &anchored && ruled && ruled->size() < blocks.size()) {
                    tries.insert(tries.begin() + static_cast<std::ptrdiff_t>(t) + 1, &tight);
                }
            }
        }
        if (!on_lines) return std::nullopt;
        placed = std::move(*on_lines);
    }
    const float f = size;

    // The text's own colour: a part that opens with a link's citation is
    // not set in the link's colour.
    const Color color = callout ? callout->body_color : body_fill_color(glyphs);

    // One run per output line.
    std::vector<std::string> all_lines;
    for (const PlacedLineBlock& block : placed) all_lines.insert(all_lines.end(), block.lines.begin(), block.lines.end());
    const std::vector<std::vector<std::uint8_t>> line_flags = distribute_marker_flags_to_lines(body, all_lines, flags);
    const std::vector<std::uint32_t> source_ids = collect_glyph_ids(glyphs);
    const NoteMarkerScale factors = marker_scale_for_run(marker_scale.value_or(NoteMarkerScale{}), f);

    std::vector<TextRun> runs;
    std::size_t line_index = 0;
    for (std::size_t b = 0; b < placed.size(); ++b) {
        const PlacedLineBlock& block = placed[b];
        // A part whose source lines were set flush right keeps their right
        // edge, as the paragraph does in one part: a story whose pages
        // alternate ragged right and ragged left goes on over the page's
        // break in the next page's setting.
        std::optional<float> right_edge;
        if (context != nullptr && !interlinear && block.source_block < blocks.size()) {
            right_edge = flush_right_lines_edge(*context, blocks[block.source_block].lines, s);
        }
        const std::size_t block_start = runs.size();
        for (std::size_t j = 0; j < block.lines.size() && j < block.baselines.size(); ++j, ++line_index) {
            const std::string& line = block.lines[j];
            TextRun run;
            run.fill_color = color;
            run.output_glyph_ids = collect_text_glyph_ids(line, font);
            run.font_resource = std::string(font_resource);
            run.text = line;
            run.source_glyph_ids = source_ids;
            run.advances = collect_char_advances(line, font, f);
            run.marker_flags = line_index < line_flags.size() ? line_flags[line_index] : std::vector<std::uint8_t>{};
            if (marker_scale) {
                for (std::size_t k = 0; k < run.advances.size() && k < run.marker_flags.size(); ++k) {
                    if (run.marker_flags[k] == 1) run.advances[k] *= factors.size_factor;
                }
            }
            apply_digit_pair_widths(to_code_points(line), run.advances, digit_widths);
            run.gap_adjustments = cjk_justification_spacing(line, font, false, digit_widths, f, block.width);
            run.page_index = block.page_index;
            run.x = block.x + (b == 0 && j == 0 ? indent : 0.0f);
            run.baseline = block.baselines[j];
            run.font_size = f;
            run.skew = skew;
            run.marker_size_factor = factors.size_factor;
            run.marker_rise_factor = factors.rise_factor;
            runs.push_back(std::move(run));
        }
        if (right_edge) {
            for (std::size_t k = block_start; k < runs.size(); ++k) {
                TextRun& run = runs[k];
                float w = 0.0f;
                for (const float a : run.advances) w += a;
                for (const float g : run.gap_adjustments) w += g;
                // Only ever rightward: a line as wide as the part stays put.
                if (w > 0.0f && *right_edge - w > run.x + thresholds::kMinRightwardShiftPoints) run.x = *right_edge - w;
            }
        }
    }
    if (collect_nonblank_text_chained(runs) != body_chars) return std::nullopt;

    // The callout label goes in front, on the first body line with text, at
    // the source label's x, shrunk to end before the body.
    if (callout) {
        const TextRun* first = nullptr;
        for (const TextRun& run : runs) {
            if (!trim_white_space(run.text).empty()) {
                first = &run;
                break;
            }
        }
        if (first != nullptr) {
            const float r_size = first->font_size;
            const float size0 =
                std::fmin(std::fmax(callout->label_size * r_size / thresholds::kCalloutLabelBaseSizePoints,
                                    thresholds::kMinCalloutLabelOverSize * r_size),
                          r_size);
            const FittedLabel label =
                shrink_line_to_width(callout_split->first, font, callout->label_x, callout->body_x, size0);
            TextRun label_run = build_text_run(first->page_index, callout->label_color, label.text, font, label.x,
                                               first->baseline, label.size, skew, font_resource, source_ids);
            label_run.marker_flags.clear();
            runs.insert(runs.begin(), std::move(label_run));
        }
    }

    // The bullet keeps its colour and a lead-in its slant.
    runs = split_bullet_lead_runs(std::move(runs), blocks.front().lines, font);

    // The runs so far draw the translation; the glyphs redrawn after them
    // are the source's own.
    const std::size_t answer_runs = runs.size();
    // Source glyphs that no run covers are drawn again in the body's colour;
    // none where flowed lines were kept as they are (a hanging block, a wide
    // body block): there the runs stand for the whole source. Set between
    // the lines, the source itself stays drawn.
    if (!interlinear) {
        const std::optional<BulletColors> colors = bullet_and_body_colors(blocks.front().lines);
        bool exclude_all = hang.hanging;
        for (std::size_t i = 0; i < blocks.size() && !exclude_all; ++i) {
            exclude_all = block_class == 0 && blocks[i].lines.size() >= 2 &&
                          slots[i].width >= thresholds::kMinWideSlotOverSize * s;
        }
        const std::vector<std::uint32_t> excluded = exclude_all ? source_ids : std::vector<std::uint32_t>{};
        redraw_uncovered_glyph_chunks(runs, glyphs, font, font_resource, skew, colors ? colors->body_color : color,
                                      source_ids, excluded);
    }
    restore_subscript_digits(runs, glyphs, font, answer_runs);

    // A content stream cannot carry a NaN or an infinity: such a run never
    // leaves here, and the segment keeps its source instead.
    if (!text_runs_are_finite(runs)) return std::nullopt;
    return runs;
}

}  // namespace zvk::rewrite
