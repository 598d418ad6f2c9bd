// The respacing walk, top down over one page's groups. Each group is first
// classified (code, text, a contents page's anchor, or skipped: folios,
// leader rows, labels beside code). For a moving group the stages run in
// this order: take the block above from the group's own column; relate the
// group to that block by the first layout case that applies (it follows in
// the flow, starts a flow, or carries on the block's line); choose its move
// (held numbered and section headings, a label over a block gone up first);
// stop it under kept text; hold a run-in heading with its paragraph; keep a
// paragraph across two columns; end a lead-in on its display; apply the
// move (text runs; a code group keeps its place) and remember the group
// for its column.
// After the walk, moves down onto text that keeps its place are refused,
// and quote marks and kept item marks are redrawn with their blocks.
#include "rewrite/placement/respacing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/stable_sort.h"
#include "base/text.h"
#include "geometry/glyph_classes.h"
#include "geometry/math_blocks.h"
#include "rewrite/placement/code_side_labels.h"
#include "rewrite/placement/folio_leader_tests.h"
#include "rewrite/placement/heading_guards.h"
#include "rewrite/placement/item_kept_glyphs.h"
#include "rewrite/placement/kept_lines_below.h"
#include "segment/block_predicates.h"
#include "segment/glyph_order.h"
#include "segment/record_order.h"
#include "translate/translation_run.h"

namespace zvk::rewrite {

namespace {

// Thresholds of the respacing walk: when a block follows the one above it in
// its flow, how far it may move, and what it must not leave behind or land
// on. Distances are in points or in multiples of the block's (or run's, or
// glyph's) font size, as each name says; ratios are bare.
namespace thresholds {
// A run's drawn extent (multiples of its size): a fifth of a size below its
// baseline for descenders, 0.9 of it above for capitals and ascenders. Where
// a group stands on the page, what it may not reach, and what lies under a
// line's descenders are all measured by these.
constexpr float kDescentOverSize = 0.2f;
constexpr float kAscentOverSize = 0.9f;
// A move smaller than this (points) is no move: the group counts as keeping
// its place, nothing it holds is redrawn, no heading is pulled back for it.
constexpr float kMinMovePoints = 0.4f;
// A source glyph whose baseline lies within this of a block's first or last
// source line stands on that line (multiples of the block's size); also the
// band kept around a block's lines, a third of a size over its first and
// under its last, where kept text counts as among them.
constexpr float kGlyphOnLineOverSize = 0.35f;
// Two runs, or two blocks' lines, whose baselines lie within this stand on
// one line; a block whose top and bottom lines lie within it has one line
// (multiples of the size).
constexpr float kSameLineOverSize = 0.45f;
// Neighbours on a line share its baseline: within this (multiples of the
// larger size). The lines of two columns only come near each other, as a
// list item does beside a paragraph of the other column that starts a third
// of a line higher.
constexpr float kSameBaselineOverSize = 0.15f;
// About an em (multiples of the size): two blocks' sources that meet within
// it stand together on their line (a run-in label and its paragraph); a wider
// stretch between them is a gutter, with another column after it.
constexpr float kEmOverSize = 1.2f;
// The widest gap between a block's last source line and the first line of
// what stands under it in the same flow (multiples of the size): a paragraph
// after the one above it, a block right under a heading that runs on into the
// next column, a display formula that a lead-in runs into. A wider gap is a
// break the flow stops at.
constexpr float kMaxFlowGapOverSize = 3.4f;
// A block set smaller than this ratio of the size of the text over it (or of
// the page's body text) may be text of the page's foot: a footnote, a
// journal's running foot, a column's last caption.
constexpr float kSmallerSizeRatio = 0.9f;

// Contents pages (multiples of the group's size): a glyph kept as contents
// text within this of the group's top baseline puts the group on its line;
constexpr float kTocLineOverSize = 0.8f;
// with at least this many visible glyphs kept as contents text (glyphs), a
// group within this margin over or under their lines stands among them.
constexpr int kMinTocGlyphs = 3;
constexpr float kTocBandMarginOverSize = 3.2f;

// Equation numbers beside a displayed formula: at least this many math-font
// glyphs (glyphs) on the number's line, within this reach left of it
// (multiples of the size); a number is no wider than this (multiples of the
// size): wider, it is words of a sentence a wide space set apart.
constexpr int kMinFormulaGlyphsBesideNumber = 4;
constexpr float kFormulaReachLeftOfNumberOverSize = 12.0f;
constexpr float kMaxEquationNumberWidthOverSize = 8.0f;

// Large quote marks beside a block's first lines, which move with it: their
// baseline from this far over the block's top line to this far under its last
// (multiples of the size), their origin (with this slack in points) left of a
// point this far into the block's text, and their right edge within this
// reach left of the block (multiples of the size).
constexpr float kQuoteAboveTopOverSize = 0.8f;
constexpr float kQuoteBelowBottomOverSize = 1.4f;
constexpr float kQuoteOriginSlackPoints = 1.0f;
constexpr float kQuoteStartPastTextOverSize = 2.0f;
constexpr float kQuoteReachLeftOverSize = 8.0f;

// A list item's mark or label kept just left of its first line ends within
// this reach left of where the line starts (multiples of the size).
constexpr float kMarkReachLeftOverSize = 3.0f;

// A label line over a block is narrower than this ratio of the block's source
// width (an item's "(i) Models 1 and 2" over the item's text).
constexpr float kMaxLabelWidthRatio = 0.6f;

// Whether a block is related to the one above it (multiples of the size):
// code lines whose left edges lie within this of each other (code indents
// deeply);
constexpr float kCodeIndentReachOverSize = 16.0f;
// text blocks whose left edges lie within this of each other, or that share
// more than this much width;
constexpr float kRelatedIndentOverSize = 4.0f;
constexpr float kMinRelatedOverlapOverSize = 1.5f;
// code lines under code follow it across a gap of less than this;
constexpr float kMaxCodeGapOverSize = 4.0f;
// a block that starts on the line of the block above it, right of its start
// by less than this, is part of its line; it continues that line when it
// starts less than this right of the other's end.
constexpr float kBesideReachOverSize = 8.0f;
constexpr float kContinuesGapOverSize = 4.0f;

// A block under the translation of the block above it, when that translation
// ends lower than its source, keeps at least this gap to it (multiples of the
// size); pushed down, it goes to its source distance, at least this.
constexpr float kMinGapUnderTranslationOverSize = 0.85f;
constexpr float kMinSourceGapOverSize = 1.05f;

// After a held numbered heading, a change of the gap smaller than this
// (multiples of the block's size) is not made: the block stays with it.
constexpr float kHeldJitterOverSize = 0.7f;

// A code line box within this of a code group's lines (points) belongs to
// the group, for the labels beside code.
constexpr float kCodeBoxTouchPoints = 0.6f;

// A drawing (an image, a plot's paths) at least this wide and tall
// (multiples of the group's size) is a figure the text is set around; a
// smaller one is a sign among the text, a rule or a mark.
constexpr float kMinFigureOverSize = 2.0f;
}  // namespace thresholds

enum class Role { Code, Text, Skip, Anchor };

bool is_toc_kept(const Glyph& g) {
    return g.disposition.state == DispositionState::KeptOriginal &&
           is_keep_word(g.disposition.payload, KeepReason::Toc);
}

// A contents page keeps its own layout: the group holds, or lies on the line
// of, or among the lines of, glyphs kept as contents text.
bool is_toc_anchor(const StructureGroup& c, const StructureContext& context) {
    const float s = edge_max(c.size, 1.0f);
    for (const std::size_t r : c.run_indices) {
        for (const std::uint32_t id : context.runs[r].source_glyph_ids) {
            const Glyph* g = glyph_for_id(context.document, context.index, id);
            if (g != nullptr && is_toc_kept(*g)) return true;
        }
    }
    const auto toc = context.page.toc_glyphs;
    std::size_t nonblank = 0;
    float ymin = NAN;
    float ymax = NAN;
    for (const Glyph* g : toc) {
        if (std::fabs(g->matrix[5] - c.glyph_y_max) <= thresholds::kTocLineOverSize * s) return true;
        if (trim_white_space(g->unicode).empty()) continue;
        ++nonblank;
        ymin = edge_min(ymin, g->matrix[5]);
        ymax = edge_max(ymax, g->matrix[5]);
    }
    return nonblank >= thresholds::kMinTocGlyphs &&
           c.glyph_y_max >= ymin - thresholds::kTocBandMarginOverSize * s &&
           c.glyph_y_min <= ymax + thresholds::kTocBandMarginOverSize * s;
}

bool is_table_kept(const Glyph& g) {
    return g.disposition.state == DispositionState::KeptOriginal &&
           is_keep_word(g.disposition.payload, KeepReason::Table);
}

// A cell of a kept table's row: text kept as the table's stands beside the
// group on its first source line. The cell's row holds it where it is,
// whatever the cells above it in its column took: moved, it would leave the
// figures and labels of its row behind.
bool is_table_row_cell(const StructureGroup& c, const StructureContext& context) {
    const float s = edge_max(c.size, 1.0f);
    return std::any_of(context.page.glyphs.begin(), context.page.glyphs.end(), [&](const Glyph* g) {
        if (!is_table_kept(*g) || trim_white_space(g->unicode).empty()) return false;
        if (!(std::fabs(g->matrix[5] - c.glyph_y_max) <= thresholds::kGlyphOnLineOverSize * s)) return false;
        return g->bbox[2] <= c.x_min || g->bbox[0] >= c.x_max;
    });
}

Role classify(const StructureGroup& c, const StructureContext& context) {
    if (c.is_code) return Role::Code;
    if (is_folio_group(c, context)) return Role::Skip;
    const bool leaders = std::all_of(c.run_indices.begin(), c.run_indices.end(),
                                     [&](std::size_t r) { return geometry::is_dot_leader_text(context.runs[r].text); });
    if (leaders) return Role::Skip;
    if (is_toc_anchor(c, context) || is_table_row_cell(c, context)) return Role::Anchor;
    if (!context.boxes.empty()) {
        const bool beside_code = std::all_of(c.run_indices.begin(), c.run_indices.end(), [&](std::size_t r) {
            return find_box_left_of_short_text(context.runs[r].source_glyph_ids, context.boxes, context.document,
                                               context.index)
                .has_value();
        });
        if (beside_code) return Role::Skip;
    }
    return Role::Text;
}

// Math-font glyphs on the group's first source line just left of it, and
// the group's source on that line reads as a parenthesised label ("(3)",
// "(A.2)", "(3a)"): the group is an equation number beside a displayed
// formula. Words of a sentence that a wide space set apart from a formula
// on an item's line are no number: held back, they would leave the rest of
// their item to go up without them.
bool is_equation_number(const StructureGroup& c, float s1, const StructureContext& context) {
    GlyphIdSet own;
    std::vector<const Glyph*> first_line;
    for (const std::size_t r : c.run_indices) {
        for (const std::uint32_t id : context.runs[r].source_glyph_ids) {
            if (!own.insert(id).second) continue;
            const Glyph* g = glyph_for_id(context.document, context.index, id);
            if (g != nullptr && std::fabs(g->matrix[5] - c.glyph_y_max) <= thresholds::kGlyphOnLineOverSize * s1) {
                first_line.push_back(g);
            }
        }
    }
    sort_line_glyphs_by_box_left(first_line);
    std::string label;
    for (const Glyph* g : first_line) label += g->unicode;
    if (!is_equation_number_text(label)) return false;
    std::size_t count = 0;
    for (const Glyph* g : context.page.math_glyphs) {
        if (own.contains(g->id)) continue;
        if (!(std::fabs(g->matrix[5] - c.glyph_y_max) <= thresholds::kGlyphOnLineOverSize * s1)) continue;
        const float x = g->matrix[4];
        if (x > c.x_min - thresholds::kFormulaReachLeftOfNumberOverSize * s1 && x < c.x_min) ++count;
    }
    return count >= thresholds::kMinFormulaGlyphsBesideNumber;
}

// Large quote marks beside the group's first lines, not yet redrawn.
std::vector<std::uint32_t> quotes_beside(const StructureGroup& c, float s1, const StructureContext& context) {
    std::vector<std::uint32_t> ids;
    for (const Glyph* g : context.page.quote_glyphs) {
        if (context.claimed.contains(g->id) || context.quote_ids.contains(g->id)) continue;
        const float y = g->matrix[5];
        if (!(y <= c.glyph_y_max + thresholds::kQuoteAboveTopOverSize * s1 &&
              y >= c.glyph_y_min - thresholds::kQuoteBelowBottomOverSize * s1)) {
            continue;
        }
        const float x = g->matrix[4];
        if (!(x + thresholds::kQuoteOriginSlackPoints < c.x_min + thresholds::kQuoteStartPastTextOverSize * s1)) {
            continue;
        }
        const float right = edge_max(edge_max(g->bbox[0], g->bbox[2]), x + (g->advance[0] > 0.0f ? g->advance[0] : 0.0f));
        if (!(right >= c.x_min - thresholds::kQuoteReachLeftOverSize * s1) || !(x <= c.x_max)) continue;
        ids.push_back(g->id);
    }
    return ids;
}

// Whether every run of the group, moved by dy, still stands inside its
// page's media box (from a fifth of its size below the baseline to 0.9 of it
// above). A page without a record passes.
bool stays_on_page(const StructureGroup& c, float dy, const StructureContext& context) {
    // Pages are listed by index: the page's own position first, a scan only
    // when the list is ordered otherwise (asked only for a group that moves).
    const std::span<const PageInfo> pages = context.document.pages;
    const PageInfo* info = nullptr;
    if (context.page.page < pages.size() && pages[context.page.page].index == context.page.page) {
        info = &pages[context.page.page];
    } else {
        for (const PageInfo& page : pages) {
            if (page.index == context.page.page) info = &page;
        }
    }
    if (info == nullptr) return true;
    const float y0 = info->media_box[1], y1 = info->media_box[3];
    for (const std::size_t r : c.run_indices) {
        const TextRun& run = context.runs[r];
        const float s = edge_max(run.font_size, 1.0f);
        const float b = run.baseline + dy;
        if (!(b - thresholds::kDescentOverSize * s >= y0) || !(b + thresholds::kAscentOverSize * s <= y1)) return false;
    }
    return true;
}

// The vertical extent of a group where it is drawn now: from a fifth of a
// size below its lowest baseline to 0.9 of a size above its highest, as
// stays_on_page measures a run; a code line group, which has no runs, by
// its source lines.
Band drawn_band(const StructureGroup& c, const StructureContext& context) {
    if (c.run_indices.empty()) {
        const float s = edge_max(c.size, 1.0f);
        return Band{c.glyph_y_min - thresholds::kDescentOverSize * s, c.glyph_y_max + thresholds::kAscentOverSize * s};
    }
    Band band;
    for (const std::size_t r : c.run_indices) {
        const TextRun& run = context.runs[r];
        const float s = edge_max(run.font_size, 1.0f);
        band.low = edge_min(band.low, run.baseline - thresholds::kDescentOverSize * s);
        band.high = edge_max(band.high, run.baseline + thresholds::kAscentOverSize * s);
    }
    return band;
}

// Whether the group, moved down to where it stands now, reaches onto a group
// under it (below its source, sharing some of its width) that keeps its
// place: text drawn over it, or past it and out of the column's text.
// `bands` are the groups' drawn bands after the walk.
bool lands_on_kept_text(std::size_t i, std::span<const StructureGroup> groups, std::span<const float> moves,
                        std::span<const Band> bands) {
    const StructureGroup& c = groups[i];
    for (std::size_t j = 0; j < groups.size(); ++j) {
        if (j == i || std::fabs(moves[j]) > thresholds::kMinMovePoints) continue;
        const StructureGroup& k = groups[j];
        if (!(k.glyph_y_max < c.glyph_y_min)) continue;
        if (!(edge_min(c.x_max, k.x_max) > edge_max(c.x_min, k.x_min))) continue;
        if (bands[i].low < bands[j].high) return true;
    }
    return false;
}

// Whether source text that no group of the page carries, and that so stays
// where it is drawn (a heading or a line kept in its source drawing), stands
// between P's last source line and C's first one, within the width of
// either. Closing the hole above C over it would set C's translation on or
// above that text: C would cross the heading of its own section. Either
// width, not only the one both share: a display formula kept in place
// between a paragraph and its equation number stands under the paragraph
// and left of the number, and the number and the text after it must stay
// under the formula.
bool kept_text_between(const StructureGroup& p, const StructureGroup& c, float s, const StructureContext& context) {
    const float left = edge_min(p.x_min, c.x_min) - s;
    const float right = edge_max(p.x_max, c.x_max);
    if (!(right > left)) return false;
    const float top = p.glyph_y_min - 0.5f * s;
    const float bottom = c.glyph_y_max + 0.5f * s;
    if (!(top > bottom)) return false;
    for (const Glyph* g : context.page.glyphs) {
        if (g->invisible || context.claimed.contains(g->id) || context.code_ids.contains(g->id)) continue;
        const float y = g->matrix[5];
        const float x = g->matrix[4];
        if (!(y < top && y > bottom && x >= left && x <= right)) continue;
        if (!trim_white_space(g->unicode).empty()) return true;
    }
    return false;
}

// The page's visible text that no run carries and no code group holds.
std::vector<const Glyph*> kept_text_glyphs(const StructureContext& context) {
    std::vector<const Glyph*> kept;
    for (const Glyph* g : context.page.glyphs) {
        if (g->invisible || context.claimed.contains(g->id) || context.code_ids.contains(g->id)) continue;
        if (!trim_white_space(g->unicode).empty()) kept.push_back(g);
    }
    return kept;
}

// The page's glyphs drawn without text (a proof's closing box, the signs of
// a formula in a font that maps none of them) that no run carries and no
// code group holds, standing on lines above C's first source line: they
// stay where the source drew them, as kept text does.
std::vector<const Glyph*> textless_ink_above(const StructureGroup& c, const StructureContext& context) {
    std::vector<const Glyph*> ink;
    const float top = c.glyph_y_max + thresholds::kSameLineOverSize * edge_max(c.size, 1.0f);
    for (const Glyph* g : context.page.glyphs) {
        if (context.claimed.contains(g->id) || context.code_ids.contains(g->id)) continue;
        if (geometry::is_drawn_without_text(*g) && g->matrix[5] > top) ink.push_back(g);
    }
    return ink;
}

// What stands above a run and may stop it going up: the baseline and size
// of its line and its extent along x.
struct Obstacle {
    float baseline = 0.0f;
    float size = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
};

// How far C's runs may go up before one of them reaches the foot of an
// obstacle (`obstacle_of` of an item and the run; none: the item does not
// stand in that run's way) standing above that run's line, over its width:
// infinite when none stands there.
template <typename Items, typename ObstacleOf>
float rise_under_obstacles(const StructureGroup& c, const StructureContext& context, const Items& items,
                           ObstacleOf obstacle_of) {
    float rise = std::numeric_limits<float>::infinity();
    for (const std::size_t r : c.run_indices) {
        const TextRun& run = context.runs[r];
        const float s = edge_max(run.font_size, 1.0f);
        const float top = run.baseline + thresholds::kAscentOverSize * s;
        const float left = run.x;
        const float right = text_run_right_end(run);
        for (const auto& item : items) {
            const std::optional<Obstacle> o = obstacle_of(item, run);
            if (!o || !(o->baseline > run.baseline + thresholds::kSameLineOverSize * s)) continue;
            if (!(o->right > left && o->left < right)) continue;
            rise = edge_min(rise, o->baseline - thresholds::kDescentOverSize * edge_max(o->size, 1.0f) - top);
        }
    }
    return rise;
}

// How far C's runs may go up before one of them reaches kept text (`kept`,
// from kept_text_glyphs: a web address or a name given back unchanged and
// kept as it stands) above that run's line, over its width: infinite when
// nothing stands there. A shorter translation above C leaves room on its own
// lines only; the part of its last line that kept text fills stays taken,
// and C moved up into it would be drawn over that text and go with it.
float rise_under_kept_text(const StructureGroup& c, std::span<const Glyph* const> kept,
                           const StructureContext& context) {
    return rise_under_obstacles(c, context, kept, [](const Glyph* g, const TextRun&) -> std::optional<Obstacle> {
        return Obstacle{g->matrix[5], g->font_size, glyph_box_left(*g), glyph_box_right(*g)};
    });
}

// A stretch of one source line of the page's text, between gaps wider than
// about an em (a column's gutter, the room left for a figure).
struct LineStretch {
    float baseline = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
};

// The stretches of the page's visible source text, line by line.
std::vector<LineStretch> text_line_stretches(const StructureContext& context) {
    std::vector<const Glyph*> glyphs;
    for (const Glyph* g : context.page.glyphs) {
        if (!g->invisible && !trim_white_space(g->unicode).empty()) glyphs.push_back(g);
    }
    stable_merge_sort(glyphs, [](const Glyph* a, const Glyph* b) {
        return total_order_key(a->matrix[5]) > total_order_key(b->matrix[5]);
    });
    std::vector<LineStretch> stretches;
    std::size_t first = 0;
    while (first < glyphs.size()) {
        const float baseline = glyphs[first]->matrix[5];
        const float s = edge_max(glyphs[first]->font_size, 1.0f);
        std::size_t end = first;
        while (end < glyphs.size() &&
               std::fabs(glyphs[end]->matrix[5] - baseline) <= thresholds::kSameBaselineOverSize * s) {
            ++end;
        }
        std::vector<const Glyph*> line(glyphs.begin() + static_cast<std::ptrdiff_t>(first),
                                       glyphs.begin() + static_cast<std::ptrdiff_t>(end));
        sort_line_glyphs_by_box_left(line);
        std::optional<LineStretch> open;
        for (const Glyph* g : line) {
            const float left = glyph_box_left(*g);
            const float right = glyph_box_right(*g);
            const float em = thresholds::kEmOverSize * edge_max(g->font_size, 1.0f);
            if (open && left - open->right > em) {
                stretches.push_back(*open);
                open.reset();
            }
            if (!open) {
                open = LineStretch{baseline, left, right};
            } else {
                open->right = edge_max(open->right, right);
            }
        }
        if (open) stretches.push_back(*open);
        first = end;
    }
    return stretches;
}

// The page's drawings (`drawings`) that no translated text stands on: a
// drawing with the origin of a glyph some run carries inside it is a
// background the text is set over (a watermark, a shaded box), not a
// figure the text is set around.
std::vector<Box> drawings_without_translated_text(std::span<const Box> drawings, const StructureContext& context) {
    std::vector<const Glyph*> carried;
    for (const Glyph* g : context.page.glyphs) {
        if (context.claimed.contains(g->id)) carried.push_back(g);
    }
    std::vector<Box> out;
    for (const Box& d : drawings) {
        const bool holds = std::any_of(carried.begin(), carried.end(), [&](const Glyph* g) {
            return g->matrix[4] > d[0] && g->matrix[4] < d[2] && g->matrix[5] > d[1] && g->matrix[5] < d[3];
        });
        if (!holds) out.push_back(d);
    }
    return out;
}

// How far C's runs may go up before the highest of them reaches the foot of
// a figure (`drawings`: an image, a plot's paths) that stands above C's
// source: over C's width, or beside it in C's own column, where a line of
// the source text (`stretches`) at or under C's first line runs on from
// C's width into the figure's without a gutter. The text set around a
// figure is the text the source set beside it; a block under the figure
// gone up into its height would stand beside it in a column narrower than
// its own, apart from the lines of its paragraph that stay under it, and
// its translation would be set over the text there. Infinite when no such
// figure stands above C.
float rise_under_figures(const StructureGroup& c, std::span<const Box> drawings,
                         std::span<const LineStretch> stretches, const StructureContext& context) {
    float rise = std::numeric_limits<float>::infinity();
    const float s = edge_max(c.size, 1.0f);
    const float least = thresholds::kMinFigureOverSize * s;
    const float first_line = c.glyph_y_max + thresholds::kGlyphOnLineOverSize * s;
    for (const Box& d : drawings) {
        if (!(d[2] - d[0] >= least && d[3] - d[1] >= least) || !(d[1] > c.glyph_y_max)) continue;
        const bool over = d[0] < c.x_max && d[2] > c.x_min;
        const bool beside = !over && std::any_of(stretches.begin(), stretches.end(), [&](const LineStretch& l) {
            return l.baseline < d[1] && l.baseline <= first_line && l.left < c.x_max && l.right > c.x_min &&
                   l.left < d[2] && l.right > d[0];
        });
        if (!over && !beside) continue;
        for (const std::size_t r : c.run_indices) {
            const TextRun& run = context.runs[r];
            const float top = run.baseline + thresholds::kAscentOverSize * edge_max(run.font_size, 1.0f);
            rise = edge_min(rise, d[1] - top);
        }
    }
    return rise;
}

// The extent along x of P's last line: its source glyphs on its lowest
// source baseline and its translation's runs, whichever reach further.
Band last_line_extent(const StructureGroup& p, const StructureContext& context) {
    Band extent{p.x_min, p.x_max};
    const float near = thresholds::kGlyphOnLineOverSize * edge_max(p.size, 1.0f);
    for (const std::size_t r : p.run_indices) {
        for (const std::uint32_t id : context.runs[r].source_glyph_ids) {
            const Glyph* g = glyph_for_id(context.document, context.index, id);
            if (g == nullptr || g->page_index != context.page.page || !(std::fabs(g->matrix[5] - p.glyph_y_min) <= near)) {
                continue;
            }
            extent.low = edge_min(extent.low, glyph_box_left(*g));
            extent.high = edge_max(extent.high, glyph_box_right(*g));
        }
    }
    return extent;
}

// How far C's runs may go up before one of them reaches the translation of
// another block (`others`, indices of runs where they are drawn now) above
// that run's line, over its width: infinite when none stands there. The room
// a shorter block above left is free only in that block's width: a group
// wider than it (a paragraph's full lines under its lines beside a figure)
// moved up by all of it would be drawn over what stands beside that block
// (the figure's caption), and both translations would go back to English.
// A run on one of C's own lines (an item's mark or run-in label before its
// first line) stands beside C, not above it: C's lower lines reach it only
// with the line it stands on.
float rise_under_other_runs(const StructureGroup& c, std::span<const std::size_t> others,
                            const StructureContext& context) {
    const auto on_own_line = [&](const TextRun& other) {
        return std::any_of(c.run_indices.begin(), c.run_indices.end(), [&](std::size_t r) {
            const TextRun& run = context.runs[r];
            const float s = edge_max(edge_max(run.font_size, other.font_size), 1.0f);
            return std::fabs(other.baseline - run.baseline) <= thresholds::kSameLineOverSize * s;
        });
    };
    return rise_under_obstacles(c, context, others, [&](std::size_t o, const TextRun& run) -> std::optional<Obstacle> {
        const TextRun& other = context.runs[o];
        if (other.text.empty() || other.page_index != run.page_index || on_own_line(other)) return std::nullopt;
        return Obstacle{other.baseline, other.font_size, other.x, text_run_right_end(other)};
    });
}

// Whether a drawn level rule stands wholly between P's last source line and
// C's first one (under P's descenders, over C's letters) and reaches into the
// width both share: a note's separator, a table's rule, the edge of a form's
// cell drawn as a box. The flow stops there: closing the hole above C would
// draw a footnote up over its separator into the text it annotates, or a
// form's label up out of its cell onto the rule above it. A rule under P's
// baseline but among its descenders stops it too when it runs on a size or
// more past P's last line at either end: an underline runs under the words it
// marks, while the edge of a form's cell drawn tight under the text in it
// runs the cell's width.
bool rule_between(const StructureGroup& p, const StructureGroup& c, const StructureContext& context) {
    const float left = edge_max(p.x_min, c.x_min);
    const float right = edge_min(p.x_max, c.x_max);
    if (!(right > left)) return false;
    const float size = edge_max(p.size, 1.0f);
    const float top = p.glyph_y_min - thresholds::kDescentOverSize * size;
    const float bottom = c.glyph_y_max + 0.5f * edge_max(c.size, 1.0f);
    if (!(top > bottom)) return false;
    std::optional<Band> line;
    for (const Box& b : context.page.rules) {
        if (!(b[0] < right && b[2] > left && b[1] > bottom)) continue;
        if (b[3] < top) return true;
        if (!(b[3] < p.glyph_y_min)) continue;
        if (!line) line = last_line_extent(p, context);
        if (b[0] <= line->low - size || b[2] >= line->high + size) return true;
    }
    return false;
}

// C is text of the page's foot: set smaller than the page's body text, with
// no body-size text under it in its width (a footnote, a journal's running
// foot, a column's last caption), page numbers aside. It stands where the
// page's foot puts it, not where the flow above it would pull it: closing
// the hole a shorter translation left above would draw the notes and the
// foot line up into the middle of the page.
bool is_page_foot_text(const StructureGroup& c, float body, const StructureContext& context) {
    if (!(c.size < thresholds::kSmallerSizeRatio * body)) return false;
    const float below = c.glyph_y_min - thresholds::kDescentOverSize * c.size;
    for (const Glyph* g : context.page.glyphs) {
        if (g->invisible || !(g->font_size >= thresholds::kSmallerSizeRatio * body) || !(g->matrix[5] < below)) {
            continue;
        }
        if (!(glyph_box_right(*g) > c.x_min && glyph_box_left(*g) < c.x_max)) continue;
        const std::string_view t = trim_white_space(g->unicode);
        if (t.empty() || is_all_ascii_digits(t)) continue;
        return false;
    }
    return true;
}


// P and C start on one source line and stand together there: their source
// spans overlap (one runs on under the other) or meet within about an em.
bool starts_beside(const StructureGroup& p, const StructureGroup& c, float s, const StructureContext& context) {
    if (p.is_code || c.is_code || !(std::fabs(p.glyph_y_max - c.glyph_y_max) <= thresholds::kSameLineOverSize * s)) {
        return false;
    }
    const Band a = source_x_extent(p, context);
    const Band b = source_x_extent(c, context);
    if (std::isnan(a.low) || std::isnan(b.low)) return false;
    return edge_max(a.low, b.low) - edge_min(a.high, b.high) <= thresholds::kEmOverSize * s;
}

// A large quote mark beside a block, which moves with it.
bool is_large_quote(const Glyph& g, const StructureContext& context) {
    const auto quotes = context.page.quote_glyphs;
    return std::find(quotes.begin(), quotes.end(), &g) != quotes.end();
}

// A list item's mark or label (a symbol font's bullet drawn without text, a
// bullet or a bold label kept as it stands), which no translation carries and
// so stays where the source drew it, just left of the group's first source
// line. Moved up alone, the item would leave its mark and run on the lines
// of the item above: it moves only with its mark. Large quote marks beside a
// block are not counted: they move with it.
bool kept_mark_before(const StructureGroup& c, const StructureContext& context) {
    const float s = edge_max(c.size, 1.0f);
    Band source = source_x_extent(c, context);
    if (std::isnan(source.low)) return false;
    // Where the first line starts: the item's later lines may hang under its label.
    const float first = first_line_source_left(c, context);
    if (!std::isnan(first)) source.low = first;
    for (const Glyph* g : context.page.glyphs) {
        if (g->invisible || (!g->unmapped && trim_white_space(g->unicode).empty())) continue;
        if (context.claimed.contains(g->id) || context.code_ids.contains(g->id)) continue;
        if (!(std::fabs(g->matrix[5] - c.glyph_y_max) <= thresholds::kGlyphOnLineOverSize * s)) continue;
        const float right = glyph_box_right(*g);
        if (!(right <= source.low + 0.5f && right >= source.low - thresholds::kMarkReachLeftOverSize * s)) continue;
        if (!is_large_quote(*g, context)) return true;
    }
    return false;
}

// Kept text (`kept`, from kept_text_glyphs) standing among C's source lines,
// from a third of a size over its first to a third under its last, over the
// width of its source: a formula kept where it
// stands, which the runs were set around. The move of C would leave it
// behind, under or over the text of another line. Large quote marks are
// not counted: they move with the block.
bool kept_text_among_lines(const StructureGroup& c, std::span<const Glyph* const> kept,
                           const StructureContext& context) {
    const float s = edge_max(c.size, 1.0f);
    const Band source = source_x_extent(c, context);
    if (std::isnan(source.low)) return false;
    const float first = first_line_source_left(c, context);
    for (const Glyph* g : kept) {
        const float y = g->matrix[5];
        if (!(y <= c.glyph_y_max + thresholds::kGlyphOnLineOverSize * s &&
              y >= c.glyph_y_min - thresholds::kGlyphOnLineOverSize * s)) {
            continue;
        }
        // The mark or label before the first line, over the lines hanging under it.
        if (std::fabs(y - c.glyph_y_max) <= thresholds::kGlyphOnLineOverSize * s &&
            glyph_box_right(*g) <= first + 0.5f) {
            continue;
        }
        if (!(glyph_box_right(*g) > source.low && glyph_box_left(*g) < source.high)) continue;
        if (!is_large_quote(*g, context)) return true;
    }
    return false;
}

// Whether C runs into a display formula kept where the source drew it: the
// first thing under C's last source line within its width, and within 3.4
// sizes of it, is kept text (`kept`, from kept_text_glyphs; list bullets
// aside) with glyphs of a math face within a size under its top (a display's top may be a script or
// a numerator in the text face, over its first line of symbols), and no
// other block's source stands between them. C is the lead-in that
// introduces the display ("... are obtained:"). The display keeps its
// place, so C moved up into the room a shorter block above left would stand
// far above the equations it runs into.
bool runs_into_kept_display(const StructureGroup& c, std::span<const Glyph* const> kept,
                            const StructureContext& context) {
    const float s = edge_max(c.size, 1.0f);
    const Band width = source_x_extent(c, context);
    if (std::isnan(width.low)) return false;
    const float below = c.glyph_y_min - 0.5f * s;
    const float reach = c.glyph_y_min - thresholds::kMaxFlowGapOverSize * s;
    // A list's bullets are kept in their symbol face too, but the items they
    // mark are text that moves: a lead-in over a list sits where it is set.
    auto in_reach = [&](const Glyph& g) {
        return g.matrix[5] < below && g.matrix[5] > reach && glyph_box_right(g) > width.low &&
               glyph_box_left(g) < width.high && !geometry::is_bullet_glyph(g);
    };
    float top = NAN;
    for (const Glyph* g : kept) {
        if (in_reach(*g)) top = edge_max(top, g->matrix[5]);
    }
    if (std::isnan(top)) return false;
    bool math = false;
    for (const Glyph* g : kept) {
        if (in_reach(*g) && g->matrix[5] >= top - s && geometry::is_math_font_glyph(*g)) {
            math = true;
            break;
        }
    }
    if (!math) return false;
    GlyphIdSet own;
    for (const std::size_t r : c.run_indices) {
        own.insert(context.runs[r].source_glyph_ids.begin(), context.runs[r].source_glyph_ids.end());
    }
    // Another block's line above the display's top line (an equation number
    // on the display's own line is no block between them).
    for (const Glyph* g : context.page.glyphs) {
        if (g->invisible || own.contains(g->id) || !context.claimed.contains(g->id)) continue;
        if (!in_reach(*g) || !(g->matrix[5] > top + thresholds::kGlyphOnLineOverSize * s)) continue;
        if (!trim_white_space(g->unicode).empty()) return false;
    }
    return true;
}

// How far item `i`, with a mark or label kept before its first line, may go
// up taking those glyphs along (put in `own`; the rest of `kept` into
// `others`): as far as they go without reaching other kept text above them.
// None when one of them belongs to another block as well: the item stays
// with it, as it stays with any kept glyph the redraw cannot move.
float rise_with_own_kept_glyphs(std::size_t i, std::span<const StructureGroup> groups,
                                std::span<const Glyph* const> kept, std::vector<const Glyph*>& others,
                                const StructureContext& context, std::vector<std::uint32_t>& own) {
    own.clear();
    others.assign(kept.begin(), kept.end());
    float left = first_line_source_left(groups[i], context);
    if (std::isnan(left)) left = source_x_extent(groups[i], context).low;
    if (std::isnan(left)) return 0.0f;
    std::optional<std::vector<std::uint32_t>> ids = glyphs_kept_before_group(i, groups, left, context);
    if (!ids || ids->empty()) return 0.0f;
    const GlyphIdSet taken(ids->begin(), ids->end());
    std::erase_if(others, [&](const Glyph* g) { return taken.contains(g->id); });
    own = std::move(*ids);
    return edge_max(rise_of_glyphs_under_kept_text(own, others, context), 0.0f);
}

// Two of C's runs stand on different lines, one starting more than an em
// right of where the other ends, in two columns: a paragraph that runs on
// from the foot of one column to the head of the next. The later one stands
// clear of C's runs to its left: none of them reaches across its start.
// (Two runs of one line, with a formula's slot between them, are no such
// pair, nor is the part after a slot and a short last line under it: the
// paragraph's full lines run on under that part.) The walk measures one
// column at a time, and one move would carry the part in the other column
// by a room that is not its own. The part at the head of the next column
// starts a line there: a run with another of C's runs before it on its own
// line goes on that line (a list item's text after its label, over a short
// last line that wraps back under the label), and is no such part.
bool runs_in_two_columns(const StructureGroup& c, const StructureContext& context) {
    const float s = edge_max(c.size, 1.0f);
    // A run of the group on rb's line ends left of rb, and the page's
    // glyphs go on between the two on that line: rb is the part after a
    // formula's slot on a line of the group, whatever the lines under it
    // hold (an item's lines of formulas and a short last line may all end
    // left of its start), not the head of a column. A gutter holds no
    // glyph.
    auto after_a_slot = [&](const TextRun& rb) {
        for (const std::size_t r : c.run_indices) {
            const TextRun& rc = context.runs[r];
            if (!(std::fabs(rc.baseline - rb.baseline) <= thresholds::kSameLineOverSize * s)) continue;
            const float lo = text_run_right_end(rc);
            if (!(rc.x < rb.x && lo <= rb.x + 0.5f)) continue;
            for (const Glyph* g : context.page.glyphs) {
                if (trim_white_space(g->unicode).empty() ||
                    !(std::fabs(g->matrix[5] - rb.baseline) <= thresholds::kSameLineOverSize * s)) {
                    continue;
                }
                if (g->matrix[4] >= lo - 0.5f && g->matrix[4] < rb.x - 0.5f) return true;
            }
        }
        return false;
    };
    auto stands_clear = [&](const TextRun& rb) {
        if (after_a_slot(rb)) return false;
        return std::none_of(c.run_indices.begin(), c.run_indices.end(), [&](std::size_t r) {
            const TextRun& rc = context.runs[r];
            if (!(rc.x < rb.x - 0.5f)) return false;
            // A run that meets rb on its line within an em (an item's label
            // before its text) makes it the rest of that line; a wider empty
            // stretch may be a gutter, with a column's head after it.
            const float end = text_run_right_end(rc);
            return end > rb.x + 0.5f ||
                   (std::fabs(rc.baseline - rb.baseline) <= thresholds::kSameLineOverSize * s && end > rb.x - s);
        });
    };
    for (const std::size_t a : c.run_indices) {
        const TextRun& ra = context.runs[a];
        const float right = text_run_right_end(ra);
        // A list's mark hung left of the block's text (the group's left edge
        // leaves it out) ends no line of the text.
        if (right <= c.x_min + 0.5f) continue;
        for (const std::size_t b : c.run_indices) {
            const TextRun& rb = context.runs[b];
            if (rb.x > right + thresholds::kEmOverSize * s &&
                std::fabs(rb.baseline - ra.baseline) > thresholds::kSameLineOverSize * s && stands_clear(rb)) {
                return true;
            }
        }
    }
    return false;
}

// Whether a source glyph of C lies on another page: its paragraph runs on
// over a page break, and the part on this page starts or ends it mid-sentence.
bool runs_over_a_page_break(const StructureGroup& c, const StructureContext& context) {
    for (const std::size_t r : c.run_indices) {
        for (const std::uint32_t id : context.runs[r].source_glyph_ids) {
            const Glyph* g = glyph_for_id(context.document, context.index, id);
            if (g != nullptr && g->page_index != context.page.page) return true;
        }
    }
    return false;
}

// Whether C's last source line ends a sentence: a paragraph that closes
// before what stands under it (an end-of-proof mark, say), no lead-in that
// runs into it.
bool last_line_ends_sentence(const StructureGroup& c, const StructureContext& context) {
    const float s = edge_max(c.size, 1.0f);
    GlyphIdSet seen;
    std::vector<const Glyph*> line;
    for (const std::size_t r : c.run_indices) {
        for (const std::uint32_t id : context.runs[r].source_glyph_ids) {
            if (!seen.insert(id).second) continue;
            const Glyph* g = glyph_for_id(context.document, context.index, id);
            if (g == nullptr || g->page_index != context.page.page || g->invisible) continue;
            if (std::fabs(g->matrix[5] - c.glyph_y_min) <= thresholds::kGlyphOnLineOverSize * s) line.push_back(g);
        }
    }
    sort_line_glyphs_by_box_left(line);
    std::string text;
    for (const Glyph* g : line) text += g->unicode;
    return ends_sentence(text);
}

// P and C share some of their width: one stands under the other.
bool shares_width(const StructureGroup& p, const StructureGroup& c) {
    return edge_min(p.x_max, c.x_max) > edge_max(p.x_min, c.x_min);
}

// C stands in another column than P: they share no width, more than an em
// lies between them (a run-in label meets its paragraph within that), and
// they start on different lines (two headings side by side, a label and
// the text beside it, stay each other's neighbours). Neighbours on a line
// share its baseline; the columns' own lines only happen to come near each
// other, as a list item does beside a paragraph of the other column that
// starts a third of a line higher: taken for its neighbour, the item would
// drop out of its list's flow and stay while the item above it moves up.
// Two blocks of several lines each that start on one baseline are two
// columns' paragraphs, not neighbours on a line: taken for the other's
// neighbour, C would keep its place under the room its own column's block
// above left.
bool in_other_column(const StructureGroup& p, const StructureGroup& c) {
    const float s = edge_max(edge_max(p.size, c.size), 1.0f);
    if (shares_width(p, c)) return false;
    const bool both_run_on = p.glyph_y_max - p.glyph_y_min > thresholds::kSameLineOverSize * s &&
                             c.glyph_y_max - c.glyph_y_min > thresholds::kSameLineOverSize * s;
    if (std::fabs(p.glyph_y_max - c.glyph_y_max) <= thresholds::kSameBaselineOverSize * s && !both_run_on) return false;
    return c.x_min > p.x_max + thresholds::kEmOverSize * s || p.x_min > c.x_max + thresholds::kEmOverSize * s;
}

// Whether block C's source, in H's width, starts right under H's last
// line (within 3.4 sizes): the part of it under H when it runs on into
// another column.
bool stands_right_under(const StructureGroup& c, const StructureGroup& h, const StructureContext& context) {
    const Band width = source_x_extent(h, context);
    if (std::isnan(width.low)) return false;
    const float s = edge_max(h.size, 1.0f);
    float top = NAN;
    for (const std::size_t r : c.run_indices) {
        for (const std::uint32_t id : context.runs[r].source_glyph_ids) {
            const Glyph* g = glyph_for_id(context.document, context.index, id);
            if (g == nullptr || g->page_index != context.page.page || g->invisible) continue;
            if (!(g->matrix[5] < h.glyph_y_min) || trim_white_space(g->unicode).empty()) continue;
            if (!(glyph_box_right(*g) > width.low && glyph_box_left(*g) < width.high)) continue;
            top = edge_max(top, g->matrix[5]);
        }
    }
    const float d = h.glyph_y_min - top;
    return d > 0.5f * s && d < thresholds::kMaxFlowGapOverSize * s;
}

// H is a label over C: one source line, less than 0.6 of C's source width
// (an item's "(i) Models 1 and 2" over the item's text).
bool is_label_line_over(const StructureGroup& h, const StructureGroup& c, const StructureContext& context) {
    const float s = edge_max(h.size, 1.0f);
    if (!(h.glyph_y_max - h.glyph_y_min <= thresholds::kSameLineOverSize * s)) return false;
    const Band hw = source_x_extent(h, context);
    const Band cw = source_x_extent(c, context);
    if (std::isnan(hw.low) || std::isnan(cw.low)) return false;
    return hw.high - hw.low < thresholds::kMaxLabelWidthRatio * (cw.high - cw.low);
}

// How far a section heading H (or a label line over C), moved up by
// `h_move`, goes back down so that it moves no further up than C, the block
// right under it that it heads, moved by `c_move` (0 when it need not). C
// stays where it is when it may not move (it runs on into the next column, a
// mark or formula kept beside it or a display kept under it holds it): the
// heading, gone up alone into the room a shorter block above left, would
// stand far above its own text with a hole between. With `c_down` (C went
// down to end on its display) H follows C down as well.
float heading_pull_back(const StructureGroup& h, float h_move, const StructureGroup& c, float c_move, bool c_down,
                        float body, const StructureContext& context) {
    const float back = h_move - (c_down ? c_move : edge_max(c_move, 0.0f));
    if (!(back > thresholds::kMinMovePoints) || !shares_width(h, c)) return 0.0f;
    return heads_section(h, body, context) || is_label_line_over(h, c, context) ? back : 0.0f;
}

// How a group relates to the block above it in the walk.
enum class Relation {
    // It follows that block in its flow: the gap between them returns to the
    // source gap, on top of what the flow carried.
    Follows,
    // The flow breaks above it: it starts a flow of its own, carrying nothing.
    StartsFlow,
    // It stands on that block's line and carries its move on unchanged.
    CarriesOn,
};

// What the choice among layout cases reads of a group and the block above it.
struct PairMeasures {
    const StructureGroup& above;
    const StructureGroup& group;
    bool code_like;
    // The larger size of the two (the block's own when the group has none), at least 1.
    float size;
    // From the block's last source baseline down to the group's first one.
    float source_gap;
    // The two share their left edge or some width (code: indent) closely enough to be one flow.
    bool related;
};

// One layout case: where it applies, and how the group then relates to the block above.
struct LayoutCase {
    const char* name;
    bool (*applies)(const PairMeasures&);
    Relation (*relation)(const PairMeasures&);
};

// The layout cases in the order they are tried; the first that applies decides.
constexpr LayoutCase kLayoutCases[] = {
    {"code under code, or text beside code",
     [](const PairMeasures& m) { return m.code_like || m.above.is_code; },
     [](const PairMeasures& m) {
         return m.source_gap > 0.0f && m.related && m.source_gap < thresholds::kMaxCodeGapOverSize * m.size
                    ? Relation::Follows
                    : Relation::StartsFlow;
     }},
    {"starts on the block's first line, right of its start",
     [](const PairMeasures& m) {
         return m.above.x_min < m.group.x_min &&
                std::fabs(m.above.glyph_y_max - m.group.glyph_y_max) <= thresholds::kSameLineOverSize * m.size &&
                m.group.x_min - m.above.x_min < thresholds::kBesideReachOverSize * m.size;
     },
     [](const PairMeasures& m) {
         if (m.related && m.source_gap > 0.0f && m.source_gap < thresholds::kMaxFlowGapOverSize * m.size) {
             return Relation::Follows;
         }
         if (m.group.x_min < m.above.x_max + thresholds::kContinuesGapOverSize * m.size) return Relation::CarriesOn;
         return Relation::StartsFlow;
     }},
    // The group's first line within half a size of the block's last one
    // stands beside it (a note in a smaller size at the end of the block's
    // last line), not under it: closing the gap to the block's translation
    // would set it on the line above.
    {"under the block",
     [](const PairMeasures&) { return true; },
     [](const PairMeasures& m) {
         return m.related && m.source_gap > 0.5f * m.size && m.source_gap < thresholds::kMaxFlowGapOverSize * m.size
                    ? Relation::Follows
                    : Relation::StartsFlow;
     }},
};

Relation relation_by_layout(const PairMeasures& measures) {
    for (const LayoutCase& layout : kLayoutCases) {
        if (layout.applies(measures)) return layout.relation(measures);
    }
    return Relation::StartsFlow;  // not reached: the last case always applies
}

// The position of no group: where `previous` came from after an anchor.
constexpr std::size_t kNoGroup = static_cast<std::size_t>(-1);

// The walk's state just after a group, kept for the groups walked since the
// last anchor: what a later group of its column takes up again.
struct WalkedGroup {
    // The group as it stands after its move (a run-in pair: both).
    StructureGroup moved;
    // Its move, which the flow under it carries on.
    float carried = 0.0f;
    // It is a numbered heading held in place.
    bool held = false;
    // It is text of the page's foot.
    bool foot = false;
    // It is a paragraph across two columns, kept in place.
    bool spans = false;
};

// What the walk decides for the group it is at, stage by stage.
struct GroupStep {
    std::size_t index = 0;
    const StructureGroup* group = nullptr;
    // A code group, which keeps its place.
    bool code_like = false;
    // How far the gap to the block above changes on top of what the flow
    // carried: the room its shorter translation left closes (up), or the
    // group goes down under a longer one.
    float gap_change = 0.0f;
    // The group is text of the page's foot, which keeps its place.
    bool foot = false;
    // The group and the block above start on one source line and one runs
    // on under the other: a run-in label and the paragraph it opens,
    // translated apart. They move as one, by the move of whichever the walk
    // met first; apart, the paragraph would go up into the room a shorter
    // block above left while its label stays, and its text would stand
    // above it.
    bool beside = false;
    // The group stands in the block's flow right under it (neither beside it
    // nor past a break the flow stops at).
    bool under_previous = false;
    // The group's move, before the checks that apply it.
    float move = 0.0f;
    // The group is a numbered heading held in place.
    bool held = false;
    // The group's first line has a mark or label kept just left of it.
    bool marked = false;
    // Kept text, or another block's translation, above the group's
    // translation stopped its rise.
    bool under_kept_text = false;
    // The group is a paragraph that runs on into the other column.
    bool spans = false;
    // The group is a lead-in that goes down to end on the display kept under it.
    bool sits_low = false;
};

// The walk down one page's groups, top first: the flow's state from group
// to group, what it records by group for the passes after it, and the
// stages that decide one group's move.
class RespacingWalk {
public:
    RespacingWalk(std::vector<StructureGroup>& groups, StructureContext& context, std::vector<GlyphShift>& shifts)
        : groups_(groups),
          context_(context),
          shifts_(shifts),
          moves_(groups.size(), 0.0f),
          is_text_(groups.size(), 0),
          walked_(groups.size()),
          own_kept_(groups.size()) {}

    // Walks group `index`: a skipped group leaves the flow as it is, an
    // anchor starts it afresh, any other group moves with it.
    void walk_group(std::size_t index) {
        const Role role = classify(groups_[index], context_);
        if (role == Role::Skip) return;
        if (role == Role::Anchor) {
            restart_flow_at_anchor(index);
            return;
        }
        step_ = GroupStep{};
        step_.index = index;
        step_.group = &groups_[index];
        step_.code_like = role == Role::Code;
        take_block_above_in_own_column();
        if (previous_) relate_to_block_above();
        choose_move();
        stop_under_kept_text();
        hold_run_in_heading_with_paragraph();
        keep_paragraph_across_columns();
        end_lead_in_on_its_display();
        if (!step_.code_like) {
            move_text_group();
        } else {
            keep_code_group_in_place();
        }
        record_walked_group();
    }

    // A move down that lands a group on text under it that keeps its place
    // (a footer, or a block whose own move was refused) is not made either:
    // a group carried by a long way would otherwise pass over the rest of
    // its column and be drawn over the footer or below it. The flow below
    // it keeps its carry, as with a move refused for leaving the page.
    // Whether a group keeps its place is read from the walk's moves alone: a
    // move refused here does not refuse the moves above it in turn.
    void refuse_moves_onto_kept_text() {
        const std::vector<float> walked_moves = moves_;
        std::vector<Band> bands;
        if (std::any_of(walked_moves.begin(), walked_moves.end(),
                        [](float m) { return m < -thresholds::kMinMovePoints; })) {
            bands.reserve(groups_.size());
            for (const StructureGroup& group : groups_) bands.push_back(drawn_band(group, context_));
        }
        for (std::size_t i = 0; i < groups_.size(); ++i) {
            if (!is_text_[i] || !(walked_moves[i] < -thresholds::kMinMovePoints) ||
                !lands_on_kept_text(i, groups_, walked_moves, bands)) {
                continue;
            }
            for (const std::size_t r : groups_[i].run_indices) context_.runs[r].baseline -= walked_moves[i];
            moves_[i] = 0.0f;
        }
    }

    // Large quote marks beside a moved text group, and the kept marks and
    // labels an item took up with it, are redrawn by its move.
    void redraw_quotes_and_kept_marks() {
        for (std::size_t i = 0; i < groups_.size(); ++i) {
            if (!is_text_[i] || !(std::fabs(moves_[i]) > thresholds::kMinMovePoints)) continue;
            const StructureGroup& group = groups_[i];
            std::vector<std::uint32_t> quotes = quotes_beside(group, edge_max(group.size, 1.0f), context_);
            if (!quotes.empty()) {
                context_.quote_ids.insert(quotes.begin(), quotes.end());
                shifts_.push_back(GlyphShift{std::move(quotes), context_.page.page, 0.0f, moves_[i], NAN});
            }
            if (moves_[i] > thresholds::kMinMovePoints && !own_kept_[i].empty()) {
                shifts_.push_back(GlyphShift{std::move(own_kept_[i]), context_.page.page, 0.0f, moves_[i], NAN});
            }
        }
    }

private:
    // A contents page's group keeps its place and heads a fresh flow.
    void restart_flow_at_anchor(std::size_t index) {
        previous_ = groups_[index];
        previous_index_ = kNoGroup;
        carried_ = 0.0f;
        previous_foot_ = false;
        flow_start_ = index + 1;
    }

    // Groups are walked by height across the page, so on a page of two
    // columns the group walked last is often the other column's. The block
    // before this group is then the last one walked in its own column (the
    // nearest that shares its width): measured against the other column's
    // block, the group would take no part in its own column's flow, and a
    // hole a shorter translation left above it would stay open.
    void take_block_above_in_own_column() {
        const StructureGroup& group = *step_.group;
        if (!previous_ || previous_index_ == kNoGroup || step_.code_like || previous_->is_code ||
            !in_other_column(*previous_, group)) {
            return;
        }
        for (std::size_t k = step_.index; k-- > flow_start_;) {
            if (!walked_[k] || walked_[k]->moved.is_code || walked_[k]->spans) continue;
            if (!shares_width(walked_[k]->moved, group)) continue;
            previous_ = walked_[k]->moved;
            previous_index_ = k;
            carried_ = walked_[k]->carried;
            held_ = walked_[k]->held;
            previous_foot_ = walked_[k]->foot;
            break;
        }
    }

    // How the group relates to the block above it (which exists), and so
    // how far the gap between them changes.
    void relate_to_block_above() {
        const StructureGroup& above = *previous_;
        const StructureGroup& group = *step_.group;
        const bool code_like = step_.code_like;
        const float size =
            edge_max(std::isnan(group.size) ? above.size : edge_max(above.size, group.size), 1.0f);
        const float source_gap = above.glyph_y_min - group.glyph_y_max;
        step_.beside = !code_like && starts_beside(above, group, size, context_) &&
                       std::fabs(above.run_y_max - (group.run_y_max + carried_)) <=
                           thresholds::kSameLineOverSize * size;
        bool related;
        if (code_like && above.is_code) {
            related = std::fabs(above.x_min - group.x_min) < thresholds::kCodeIndentReachOverSize * size;
        } else {
            const float overlap = edge_min(above.x_max, group.x_max) - edge_max(above.x_min, group.x_min);
            related = std::fabs(above.x_min - group.x_min) < thresholds::kRelatedIndentOverSize * size ||
                      overlap > thresholds::kMinRelatedOverlapOverSize * size;
        }
        Relation relation = relation_by_layout(PairMeasures{above, group, code_like, size, source_gap, related});
        if (relation == Relation::Follows &&
            (kept_text_between(above, group, size, context_) || rule_between(above, group, context_))) {
            relation = Relation::StartsFlow;
        }
        // A caption over its table (or any block over content kept as
        // the source drew it) stays with what it heads.
        // The block above still heads the group: a heading over such a block
        // comes back down with it (heading_pull_back) rather than go up alone.
        bool heads_kept = false;
        if (relation == Relation::Follows && heads_kept_lines(above, group, size, context_)) {
            relation = Relation::StartsFlow;
            heads_kept = true;
        }
        // Text of the page's foot below body text, or below foot text.
        step_.foot = !code_like && (group.size < thresholds::kSmallerSizeRatio * above.size || previous_foot_) &&
                     is_page_foot_text(group, body_size(), context_);
        if (relation == Relation::Follows && step_.foot) relation = Relation::StartsFlow;
        if (step_.beside) relation = Relation::CarriesOn;
        step_.under_previous = (relation == Relation::Follows || heads_kept) && !code_like && !above.is_code;
        if (relation == Relation::Follows) {
            const float gap = above.run_y_min - (group.run_y_max + carried_);
            step_.gap_change = gap > source_gap + 1.0f ? gap - source_gap : 0.0f;
        } else if (relation == Relation::StartsFlow) {
            carried_ = 0.0f;
            step_.gap_change = 0.0f;
        }
        // The group must not start above the block's translation: when that
        // translation ends lower than its source and the group would come
        // closer to it than 0.85 × size, the group goes down to the source
        // distance (at least 1.05 × size) below the block's last run. Only
        // when the group stands under the block: a block of the other column
        // never meets its translation, and pushing it down would set it over
        // its own neighbour below.
        const bool under = shares_width(above, group);
        if (!step_.beside && under && source_gap > 0.0f && above.glyph_y_min > above.run_y_min + 0.5f) {
            const float gap_now = above.run_y_min - (group.run_y_max + carried_);
            if (gap_now < thresholds::kMinGapUnderTranslationOverSize * size) {
                step_.gap_change = step_.gap_change + gap_now -
                                   edge_max(source_gap, thresholds::kMinSourceGapOverSize * size);
            }
        }
    }

    // The group's move: its flow's carry and its gap change, held for a
    // numbered heading, a section heading and a label over a block that
    // went up first in the other column.
    void choose_move() {
        const StructureGroup& group = *step_.group;
        const bool code_like = step_.code_like;
        if (step_.beside) {
            step_.move = carried_;
            return;
        }
        if (!code_like && is_held_numbered_heading(group, carried_ + step_.gap_change, context_)) {
            step_.move = 0.0f;
            step_.held = true;
            return;
        }
        if (held_ && std::fabs(step_.gap_change) < thresholds::kHeldJitterOverSize * edge_max(group.size, 1.0f)) {
            step_.gap_change = 0.0f;
        }
        float move = carried_ + step_.gap_change;
        // A section's heading goes up as far as its source line, never
        // into the room the section before it left: there it would stand
        // among that section's source, and its own section would follow
        // it up there.
        const float room = edge_max(group.glyph_y_max - group.run_y_max, 0.0f);
        if (!code_like && move > room + 0.5f && is_section_heading_group(group, body_size(), context_)) move = room;
        step_.marked = !code_like && move > thresholds::kMinMovePoints && kept_mark_before(group, context_);
        // The block the group heads may have been walked already, by a part
        // of it in the other column that stands higher (a paragraph that
        // runs on there): the group goes up no further than that block went.
        if (!code_like && move > thresholds::kMinMovePoints) {
            for (std::size_t j = flow_start_; j < step_.index; ++j) {
                if (!is_text_[j] || !(moves_[j] < move - thresholds::kMinMovePoints)) continue;
                if (!stands_right_under(groups_[j], group, context_)) continue;
                if (heads_section(group, body_size(), context_) || is_label_line_over(group, groups_[j], context_)) {
                    move = edge_max(moves_[j], 0.0f);
                }
                break;
            }
        }
        step_.move = move;
    }

    // Kept text above the group's translation stops its rise, and so does
    // another block's translation: it stands between the group and the
    // block above, which then heads it no more.
    void stop_under_kept_text() {
        const StructureGroup& group = *step_.group;
        const std::size_t i = step_.index;
        float& move = step_.move;
        if (step_.code_like || !(move > thresholds::kMinMovePoints)) return;
        const std::vector<const Glyph*>& page_kept = page_kept_text();
        // Measured where the source drew it: what the group keeps among its lines.
        const bool among = !step_.beside && kept_text_among_lines(group, page_kept, context_);
        // A formula kept among the lines, which the translation was set
        // around, goes up with them as a mark does. When the item cannot
        // take all of it along (it goes on past the lines, or stands on
        // another block's line too), the item keeps its place rather
        // than go up without it.
        std::optional<std::vector<std::uint32_t>> formula;
        if (among) formula = glyphs_kept_among_lines(i, groups_, context_);
        const bool takes_formula = formula && !formula->empty();
        // Measured where it is drawn now: what the group may not reach going up.
        std::span<const Glyph* const> kept = moved_kept_.where_drawn(page_kept);
        std::vector<const Glyph*> kept_by_others;
        if (step_.marked && (!among || takes_formula)) {
            move = edge_min(move, rise_with_own_kept_glyphs(i, groups_, kept, kept_by_others, context_, own_kept_[i]));
            kept = kept_by_others;
        }
        std::vector<const Glyph*> kept_off_formula;
        if (takes_formula) {
            const GlyphIdSet taken(formula->begin(), formula->end());
            for (const Glyph* g : kept) {
                if (!taken.contains(g->id)) kept_off_formula.push_back(g);
            }
            kept = kept_off_formula;
            move = edge_min(move, edge_max(rise_of_glyphs_under_kept_text(*formula, kept, context_), 0.0f));
            own_kept_[i].insert(own_kept_[i].end(), formula->begin(), formula->end());
        }
        float rise = edge_max(rise_under_kept_text(group, kept, context_), 0.0f);
        // Ink without text on the lines above stops the rise too: the end
        // of the block above, shorter in translation, leaves its closing box
        // or formula where it was, and the group moved up onto it would be
        // drawn over it and go back to its English.
        const std::vector<const Glyph*> ink = textless_ink_above(group, context_);
        rise = edge_min(rise, edge_max(rise_under_kept_text(group, ink, context_), 0.0f));
        // So do the translations of the page's other blocks, the block
        // above in its flow aside (the group closes up to that one by the
        // gap the source left).
        std::unordered_set<std::size_t> own(group.run_indices.begin(), group.run_indices.end());
        if (previous_) own.insert(previous_->run_indices.begin(), previous_->run_indices.end());
        std::vector<std::size_t> others;
        for (const std::size_t r : context_.page.runs) {
            if (!own.contains(r)) others.push_back(r);
        }
        rise = edge_min(rise, edge_max(rise_under_other_runs(group, others, context_), 0.0f));
        // And so does a figure over the group or beside it in its column
        // (a drawing translated text is set over is a background, no figure).
        if (!context_.page.drawings.empty()) {
            if (!line_stretches_) line_stretches_ = text_line_stretches(context_);
            if (!figures_) figures_ = drawings_without_translated_text(context_.page.drawings, context_);
            rise = edge_min(rise, edge_max(rise_under_figures(group, *figures_, *line_stretches_, context_), 0.0f));
        }
        step_.under_kept_text = rise < move;
        move = edge_min(move, rise);
        if (among && !takes_formula) move = 0.0f;
        // The lead-in of a display kept in place stays with it; the
        // heading or label over it comes back down with it
        // (heading_pull_back).
        if (!step_.beside && move > thresholds::kMinMovePoints && runs_into_kept_display(group, page_kept, context_)) {
            move = 0.0f;
        }
    }

    // A run-in heading met after its paragraph holds the pair: the
    // paragraph goes back by what the heading may not go up.
    void hold_run_in_heading_with_paragraph() {
        const StructureGroup& group = *step_.group;
        if (!step_.beside || previous_index_ == kNoGroup) return;
        const float room = edge_max(group.glyph_y_max - group.run_y_max, 0.0f);
        if (!(step_.move > room + 0.5f && is_section_heading_group(group, body_size(), context_))) return;
        const float back = step_.move - room;
        step_.move = room;
        for (const std::size_t r : groups_[previous_index_].run_indices) context_.runs[r].baseline -= back;
        moves_[previous_index_] -= back;
        previous_->run_y_max -= back;
        previous_->run_y_min -= back;
        if (walked_[previous_index_]) {
            walked_[previous_index_]->moved.run_y_max -= back;
            walked_[previous_index_]->moved.run_y_min -= back;
        }
    }

    // A paragraph that runs on into the other column keeps its place.
    void keep_paragraph_across_columns() {
        step_.spans = !step_.code_like && runs_in_two_columns(*step_.group, context_);
        if (step_.spans) step_.move = 0.0f;
    }

    // The lead-in of a display kept in place, translated shorter than its
    // source, ends where its source ended: set from its first line down,
    // it would leave the lines it frees between the sentence and the
    // equations it runs into. Ending on the display, it leaves them above
    // it, where the block before may close up or they read as a paragraph
    // break. Not when it would leave behind a mark kept before it or kept
    // text among its lines, nor when its text runs on from another page
    // (the room would open at the page's head, mid-sentence); a block
    // whose last line ends a sentence leads into nothing.
    void end_lead_in_on_its_display() {
        const StructureGroup& group = *step_.group;
        if (step_.code_like || step_.beside || step_.spans) return;
        const float low = group.glyph_y_min - group.run_y_min;
        if (!(step_.move > low + 0.5f)) return;
        const std::vector<const Glyph*>& page_kept = page_kept_text();
        step_.sits_low = runs_into_kept_display(group, page_kept, context_) &&
                         !kept_text_among_lines(group, page_kept, context_) && !kept_mark_before(group, context_) &&
                         !runs_over_a_page_break(group, context_) && !last_line_ends_sentence(group, context_);
        if (step_.sits_low) step_.move = low;
    }

    // Moves a text group's runs (an equation number beside its formula and
    // a move off the page excepted), takes its kept marks along, and pulls
    // the heading over it back down to it.
    void move_text_group() {
        const StructureGroup& group = *step_.group;
        const std::size_t i = step_.index;
        const float size = edge_max(group.size, 1.0f);
        float applied = step_.move;
        if (std::fabs(step_.move) > thresholds::kMinMovePoints &&
            group.x_max - group.x_min <= thresholds::kMaxEquationNumberWidthOverSize * size &&
            is_equation_number(group, size, context_)) {
            applied = 0.0f;
        }
        // A move that would take a run off its page is not made: the
        // text stays where placement put it.
        if (applied != 0.0f && !stays_on_page(group, applied, context_)) applied = 0.0f;
        for (const std::size_t r : group.run_indices) context_.runs[r].baseline += applied;
        moves_[i] = applied;
        if (applied > thresholds::kMinMovePoints) moved_kept_.add(own_kept_[i], applied, context_);
        is_text_[i] = 1;
        if (!step_.under_previous || step_.under_kept_text || previous_index_ == kNoGroup ||
            !is_text_[previous_index_]) {
            return;
        }
        const float back = heading_pull_back(groups_[previous_index_], moves_[previous_index_], group, applied,
                                             step_.sits_low, body_size(), context_);
        if (back > 0.0f) {
            for (const std::size_t r : groups_[previous_index_].run_indices) context_.runs[r].baseline -= back;
            moves_[previous_index_] -= back;
            if (walked_[previous_index_]) {
                walked_[previous_index_]->moved.run_y_max -= back;
                walked_[previous_index_]->moved.run_y_min -= back;
            }
        }
    }

    // A code group keeps the place the source drew it at, whatever room the
    // translations above it freed or took: a listing carried with its column
    // lands on the lines of the other column, on formulas kept beside it or
    // on text that keeps its place, and a reader comparing it with the source
    // finds it elsewhere. The text under it closes up to it where it stands.
    // Its line boxes are recorded (unmoved) for the labels beside code,
    // which are put back on their lines.
    void keep_code_group_in_place() {
        const StructureGroup& group = *step_.group;
        step_.move = 0.0f;
        moves_[step_.index] = 0.0f;
        for (const CodeLineBox& box : context_.boxes) {
            if (group.glyph_y_max + thresholds::kCodeBoxTouchPoints >= box.y &&
                box.y + thresholds::kCodeBoxTouchPoints >= group.glyph_y_min) {
                context_.moves.push_back(CodeLineMove{context_.page.page, box, 0.0f});
            }
        }
    }

    // The group, as moved, becomes the block above the next one; its state
    // is kept for later groups of its column.
    void record_walked_group() {
        StructureGroup moved = *step_.group;
        moved.run_y_max += step_.move;
        moved.run_y_min += step_.move;
        if (step_.beside) {
            // The pair ends where the lower of the two ends.
            const StructureGroup& above = *previous_;
            widen_group_bounds(moved, above);
            moved.run_indices.insert(moved.run_indices.end(), above.run_indices.begin(), above.run_indices.end());
        }
        previous_ = std::move(moved);
        previous_index_ = step_.index;
        carried_ = step_.move;
        held_ = step_.held;
        previous_foot_ = step_.foot;
        walked_[step_.index] = WalkedGroup{*previous_, carried_, held_, previous_foot_, step_.spans};
    }

    // The size of the page's body text, measured on the first heading asked about.
    float body_size() {
        if (!page_body_size_) {
            std::vector<const Glyph*> visible;
            for (const Glyph* g : context_.page.glyphs) {
                if (!g->invisible) visible.push_back(g);
            }
            page_body_size_ = geometry::typical_glyph_size(visible);
        }
        return *page_body_size_;
    }

    // The page's kept text, gathered on the first move up that asks.
    const std::vector<const Glyph*>& page_kept_text() {
        if (!page_kept_text_) page_kept_text_ = kept_text_glyphs(context_);
        return *page_kept_text_;
    }

    std::vector<StructureGroup>& groups_;
    StructureContext& context_;
    std::vector<GlyphShift>& shifts_;

    // The block the next group is measured against: the group walked last
    // (or the last of its own column), as moved; none before the first.
    std::optional<StructureGroup> previous_;
    // The position of the group `previous_` was taken from (kNoGroup after an anchor).
    std::size_t previous_index_ = kNoGroup;
    // The move of the flow `previous_` belongs to, which the next group of
    // that flow carries on.
    float carried_ = 0.0f;
    // `previous_` is a numbered heading held in place.
    bool held_ = false;
    // `previous_` is text of the page's foot.
    bool previous_foot_ = false;
    // The first group after the last anchor: where a search back for a
    // group of the same flow stops.
    std::size_t flow_start_ = 0;
    // By group: how far the walk moved it (a code group: never), and
    // whether it is a text group, whose runs the walk moves.
    std::vector<float> moves_;
    std::vector<char> is_text_;
    // By group: the walk's state just after it, for the groups walked since
    // the last anchor.
    std::vector<std::optional<WalkedGroup>> walked_;
    // By group: the kept mark and label of an item, which go with it when it moves.
    std::vector<std::vector<std::uint32_t>> own_kept_;
    // The kept glyphs moved so far, where they are drawn now.
    MovedKeptGlyphs moved_kept_;
    // The page's kept text, gathered once (page_kept_text()).
    std::optional<std::vector<const Glyph*>> page_kept_text_;
    // The stretches of the page's source lines, gathered on the first
    // move up beside a drawing.
    std::optional<std::vector<LineStretch>> line_stretches_;
    // The page's drawings that no translated text stands on, gathered with them.
    std::optional<std::vector<Box>> figures_;
    // The size of the page's body text, measured once (body_size()).
    std::optional<float> page_body_size_;
    // The group being walked.
    GroupStep step_;
};

}  // namespace

bool is_folio_group(const StructureGroup& group, const StructureContext& context) {
    if (group.run_indices.empty()) return false;
    return std::all_of(group.run_indices.begin(), group.run_indices.end(), [&](std::size_t r) {
        return is_folio_only_run(context.runs[r], context.document.glyphs, context.index);
    });
}

void respace_page_groups(std::vector<StructureGroup>& groups, StructureContext& context,
                         std::vector<GlyphShift>& shifts) {
    // Top first, by the highest run baseline.
    stable_merge_sort(groups, [](const StructureGroup& a, const StructureGroup& b) {
        return total_order_key(a.run_y_max) > total_order_key(b.run_y_max);
    });
    RespacingWalk walk(groups, context, shifts);
    for (std::size_t i = 0; i < groups.size(); ++i) walk.walk_group(i);
    walk.refuse_moves_onto_kept_text();
    walk.redraw_quotes_and_kept_marks();
}

}  // namespace zvk::rewrite
