#include "rewrite/placement/respacing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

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
        if (std::fabs(g->matrix[5] - c.glyph_y_max) <= 0.8f * s) return true;
        if (trim_white_space(g->unicode).empty()) continue;
        ++nonblank;
        ymin = edge_min(ymin, g->matrix[5]);
        ymax = edge_max(ymax, g->matrix[5]);
    }
    return nonblank >= 3 && c.glyph_y_max >= ymin - 3.2f * s && c.glyph_y_min <= ymax + 3.2f * s;
}

Role classify(const StructureGroup& c, const StructureContext& context) {
    if (c.is_code) return Role::Code;
    if (is_folio_group(c, context)) return Role::Skip;
    const bool leaders = std::all_of(c.run_indices.begin(), c.run_indices.end(),
                                     [&](std::size_t r) { return geometry::is_dot_leader_text(context.runs[r].text); });
    if (leaders) return Role::Skip;
    if (is_toc_anchor(c, context)) return Role::Anchor;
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
            if (g != nullptr && std::fabs(g->matrix[5] - c.glyph_y_max) <= 0.35f * s1) first_line.push_back(g);
        }
    }
    sort_line_glyphs_by_box_left(first_line);
    std::string label;
    for (const Glyph* g : first_line) label += g->unicode;
    if (!is_equation_number_text(label)) return false;
    std::size_t count = 0;
    for (const Glyph* g : context.page.math_glyphs) {
        if (own.contains(g->id)) continue;
        if (!(std::fabs(g->matrix[5] - c.glyph_y_max) <= 0.35f * s1)) continue;
        const float x = g->matrix[4];
        if (x > c.x_min - 12.0f * s1 && x < c.x_min) ++count;
    }
    return count >= 4;
}

// Large quote marks beside the group's first lines, not yet redrawn.
std::vector<std::uint32_t> quotes_beside(const StructureGroup& c, float s1, const StructureContext& context) {
    std::vector<std::uint32_t> ids;
    for (const Glyph* g : context.page.quote_glyphs) {
        if (context.claimed.contains(g->id) || context.quote_ids.contains(g->id)) continue;
        const float y = g->matrix[5];
        if (!(y <= c.glyph_y_max + 0.8f * s1 && y >= c.glyph_y_min - 1.4f * s1)) continue;
        const float x = g->matrix[4];
        if (!(x + 1.0f < c.x_min + 2.0f * s1)) continue;
        const float right = edge_max(edge_max(g->bbox[0], g->bbox[2]), x + (g->advance[0] > 0.0f ? g->advance[0] : 0.0f));
        if (!(right >= c.x_min - 8.0f * s1) || !(x <= c.x_max)) continue;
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
        if (!(b - 0.2f * s >= y0) || !(b + 0.9f * s <= y1)) return false;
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
        return Band{c.glyph_y_min - 0.2f * s, c.glyph_y_max + 0.9f * s};
    }
    Band band;
    for (const std::size_t r : c.run_indices) {
        const TextRun& run = context.runs[r];
        const float s = edge_max(run.font_size, 1.0f);
        band.low = edge_min(band.low, run.baseline - 0.2f * s);
        band.high = edge_max(band.high, run.baseline + 0.9f * s);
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
        if (j == i || std::fabs(moves[j]) > 0.4f) continue;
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

// How far C's runs may go up before one of them reaches kept text (`kept`,
// from kept_text_glyphs: a web address or a name given back unchanged and
// kept as it stands) above that run's line, over its width: infinite when
// nothing stands there. A shorter translation above C leaves room on its own
// lines only; the part of its last line that kept text fills stays taken,
// and C moved up into it would be drawn over that text and go with it.
float rise_under_kept_text(const StructureGroup& c, std::span<const Glyph* const> kept,
                           const StructureContext& context) {
    float rise = std::numeric_limits<float>::infinity();
    for (const std::size_t r : c.run_indices) {
        const TextRun& run = context.runs[r];
        const float s = edge_max(run.font_size, 1.0f);
        const float top = run.baseline + 0.9f * s;
        const float left = run.x;
        const float right = text_run_right_end(run);
        for (const Glyph* g : kept) {
            if (!(g->matrix[5] > run.baseline + 0.45f * s)) continue;
            if (!(glyph_box_right(*g) > left && glyph_box_left(*g) < right)) continue;
            rise = edge_min(rise, g->matrix[5] - 0.2f * edge_max(g->font_size, 1.0f) - top);
        }
    }
    return rise;
}

// Whether a drawn level rule stands wholly between P's last source line and
// C's first one (under P's descenders, over C's letters) and reaches into the
// width both share: a note's separator, a table's rule. The flow stops there:
// closing the hole above C would draw a footnote up over its separator into
// the text it annotates.
bool rule_between(const StructureGroup& p, const StructureGroup& c, const StructureContext& context) {
    const float left = edge_max(p.x_min, c.x_min);
    const float right = edge_min(p.x_max, c.x_max);
    if (!(right > left)) return false;
    const float top = p.glyph_y_min - 0.2f * edge_max(p.size, 1.0f);
    const float bottom = c.glyph_y_max + 0.5f * edge_max(c.size, 1.0f);
    if (!(top > bottom)) return false;
    for (const Region* r : context.page.rules) {
        const Box& b = r->bbox;
        if (b[0] < right && b[2] > left && b[3] < top && b[1] > bottom) return true;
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
    if (!(c.size < 0.9f * body)) return false;
    const float below = c.glyph_y_min - 0.2f * c.size;
    for (const Glyph* g : context.page.glyphs) {
        if (g->invisible || !(g->font_size >= 0.9f * body) || !(g->matrix[5] < below)) continue;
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
    if (p.is_code || c.is_code || !(std::fabs(p.glyph_y_max - c.glyph_y_max) <= 0.45f * s)) return false;
    const Band a = source_x_extent(p, context);
    const Band b = source_x_extent(c, context);
    if (std::isnan(a.low) || std::isnan(b.low)) return false;
    return edge_max(a.low, b.low) - edge_min(a.high, b.high) <= 1.2f * s;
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
        if (!(std::fabs(g->matrix[5] - c.glyph_y_max) <= 0.35f * s)) continue;
        const float right = glyph_box_right(*g);
        if (!(right <= source.low + 0.5f && right >= source.low - 3.0f * s)) continue;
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
        if (!(y <= c.glyph_y_max + 0.35f * s && y >= c.glyph_y_min - 0.35f * s)) continue;
        // The mark or label before the first line, over the lines hanging under it.
        if (std::fabs(y - c.glyph_y_max) <= 0.35f * s && glyph_box_right(*g) <= first + 0.5f) continue;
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
    const float reach = c.glyph_y_min - 3.4f * s;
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
        if (in_reach(*g) && g->matrix[5] >= top - s && geometry::is_math_font_name(g->font_name)) {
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
        if (!in_reach(*g) || !(g->matrix[5] > top + 0.35f * s)) continue;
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
            if (!(std::fabs(rc.baseline - rb.baseline) <= 0.45f * s)) continue;
            const float lo = text_run_right_end(rc);
            if (!(rc.x < rb.x && lo <= rb.x + 0.5f)) continue;
            for (const Glyph* g : context.page.glyphs) {
                if (trim_white_space(g->unicode).empty() || !(std::fabs(g->matrix[5] - rb.baseline) <= 0.45f * s)) {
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
            return end > rb.x + 0.5f || (std::fabs(rc.baseline - rb.baseline) <= 0.45f * s && end > rb.x - s);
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
            if (rb.x > right + 1.2f * s && std::fabs(rb.baseline - ra.baseline) > 0.45f * s && stands_clear(rb)) {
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
            if (std::fabs(g->matrix[5] - c.glyph_y_min) <= 0.35f * s) line.push_back(g);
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
    const bool both_run_on = p.glyph_y_max - p.glyph_y_min > 0.45f * s && c.glyph_y_max - c.glyph_y_min > 0.45f * s;
    if (std::fabs(p.glyph_y_max - c.glyph_y_max) <= 0.15f * s && !both_run_on) return false;
    return c.x_min > p.x_max + 1.2f * s || p.x_min > c.x_max + 1.2f * s;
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
    return d > 0.5f * s && d < 3.4f * s;
}

// H is a label over C: one source line, less than 0.6 of C's source width
// (an item's "(i) Models 1 and 2" over the item's text).
bool is_label_line_over(const StructureGroup& h, const StructureGroup& c, const StructureContext& context) {
    const float s = edge_max(h.size, 1.0f);
    if (!(h.glyph_y_max - h.glyph_y_min <= 0.45f * s)) return false;
    const Band hw = source_x_extent(h, context);
    const Band cw = source_x_extent(c, context);
    if (std::isnan(hw.low) || std::isnan(cw.low)) return false;
    return hw.high - hw.low < 0.6f * (cw.high - cw.low);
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
    if (!(back > 0.4f) || !shares_width(h, c)) return 0.0f;
    return heads_section(h, body, context) || is_label_line_over(h, c, context) ? back : 0.0f;
}

}  // namespace

bool is_folio_group(const StructureGroup& group, const StructureContext& context) {
    if (group.run_indices.empty()) return false;
    return std::all_of(group.run_indices.begin(), group.run_indices.end(), [&](std::size_t r) {
        return is_folio_only_run(context.runs[r], context.document.glyphs, context.index);
    });
}

void respace_page_groups(std::vector<StructureGroup>& groups, StructureContext& context,
                         std::vector<GlyphShift>& shifts) {
    stable_merge_sort(groups, [](const StructureGroup& a, const StructureGroup& b) {
        return total_order_key(a.run_y_max) > total_order_key(b.run_y_max);
    });
    std::optional<StructureGroup> previous;
    // The position of the group `previous` was taken from (none after an anchor).
    constexpr std::size_t kNoGroup = static_cast<std::size_t>(-1);
    std::size_t previous_index = kNoGroup;
    float carried = 0.0f;
    bool held = false;
    // `previous` is text of the page's foot.
    bool previous_foot = false;
    // By group: how far the walk moved it (a code group by redraw), and
    // whether it is a text group, whose runs the walk moves.
    std::vector<float> moves(groups.size(), 0.0f);
    std::vector<char> is_text(groups.size(), 0);
    // By group: the walk's state just after it, for the groups walked since
    // the last anchor: what a later group of its column takes up again.
    struct Walked {
        StructureGroup moved;
        float carried = 0.0f;
        bool held = false;
        bool foot = false;
        bool spans = false;
    };
    std::vector<std::optional<Walked>> walked_state(groups.size());
    // By group: the kept mark and label of an item, which go with it when it moves.
    std::vector<std::vector<std::uint32_t>> own_kept(groups.size());
    MovedKeptGlyphs moved_kept;
    std::size_t flow_start = 0;
    // The page's kept text, gathered on the first move up.
    std::optional<std::vector<const Glyph*>> page_kept_text;
    // The size of the page's body text, measured on the first heading asked about.
    std::optional<float> page_body_size;
    auto body_size = [&] {
        if (!page_body_size) {
            std::vector<const Glyph*> visible;
            for (const Glyph* g : context.page.glyphs) {
                if (!g->invisible) visible.push_back(g);
            }
            page_body_size = geometry::typical_glyph_size(visible);
        }
        return *page_body_size;
    };
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const StructureGroup& c = groups[i];
        const Role role = classify(c, context);
        if (role == Role::Skip) continue;
        if (role == Role::Anchor) {
            previous = c;
            previous_index = kNoGroup;
            carried = 0.0f;
            previous_foot = false;
            flow_start = i + 1;
            continue;
        }
        const bool code_like = role == Role::Code;
        // Groups are walked by height across the page, so on a page of two
        // columns the group walked last is often the other column's. The
        // block before C is then the last one walked in C's own column (the
        // nearest that shares its width): measured against the other
        // column's block, C would take no part in its own column's flow, and
        // a hole a shorter translation left above it would stay open.
        if (previous && previous_index != kNoGroup && !code_like && !previous->is_code &&
            in_other_column(*previous, c)) {
            for (std::size_t k = i; k-- > flow_start;) {
                if (!walked_state[k] || walked_state[k]->moved.is_code || walked_state[k]->spans) continue;
                if (!shares_width(walked_state[k]->moved, c)) continue;
                previous = walked_state[k]->moved;
                previous_index = k;
                carried = walked_state[k]->carried;
                held = walked_state[k]->held;
                previous_foot = walked_state[k]->foot;
                break;
            }
        }

        float bits = 0.0f;
        bool foot = false;
        // C and P start on one source line and one runs on under the other:
        // a run-in label and the paragraph it opens, translated apart. They
        // move as one, by the move of whichever the walk met first; apart,
        // the paragraph would go up into the room a shorter block above
        // left while its label stays, and its text would stand above it.
        bool beside = false;
        // C stands in P's flow right under it (neither beside it nor past a
        // break the flow stops at).
        bool under_previous = false;
        if (previous) {
            const StructureGroup& p = *previous;
            const float s = edge_max(std::isnan(c.size) ? p.size : edge_max(p.size, c.size), 1.0f);
            const float d = p.glyph_y_min - c.glyph_y_max;
            beside = !code_like && starts_beside(p, c, s, context) &&
                     std::fabs(p.run_y_max - (c.run_y_max + carried)) <= 0.45f * s;
            bool related;
            if (code_like && p.is_code) {
                related = std::fabs(p.x_min - c.x_min) < 16.0f * s;
            } else {
                const float overlap = edge_min(p.x_max, c.x_max) - edge_max(p.x_min, c.x_min);
                related = std::fabs(p.x_min - c.x_min) < 4.0f * s || overlap > 1.5f * s;
            }
            enum class Case { Same, New, Continues } kind;
            if (code_like || p.is_code) {
                kind = d > 0.0f && related && d < 4.0f * s ? Case::Same : Case::New;
            } else if (p.x_min < c.x_min && std::fabs(p.glyph_y_max - c.glyph_y_max) <= 0.45f * s &&
                       c.x_min - p.x_min < 8.0f * s) {
                if (related && d > 0.0f && d < 3.4f * s) {
                    kind = Case::Same;
                } else if (c.x_min < p.x_max + 4.0f * s) {
                    kind = Case::Continues;
                } else {
                    kind = Case::New;
                }
            } else {
                // C's first line within half a size of P's last one stands
                // beside it (a note in a smaller size at the end of P's last
                // line), not under it: closing the gap to P's translation
                // would set it on the line above.
                kind = related && d > 0.5f * s && d < 3.4f * s ? Case::Same : Case::New;
            }
            if (kind == Case::Same && (kept_text_between(p, c, s, context) || rule_between(p, c, context))) {
                kind = Case::New;
            }
            // A caption over its table (or any block over content kept as
            // the source drew it) stays with what it heads.
            // P still heads C: a heading over such a block comes back down
            // with it (heading_pull_back) rather than go up alone.
            bool heads_kept = false;
            if (kind == Case::Same && heads_kept_lines(p, c, s, context)) {
                kind = Case::New;
                heads_kept = true;
            }
            // Text of the page's foot below body text, or below foot text.
            foot = !code_like && (c.size < 0.9f * p.size || previous_foot) &&
                   is_page_foot_text(c, body_size(), context);
            if (kind == Case::Same && foot) kind = Case::New;
            if (beside) kind = Case::Continues;
            under_previous = (kind == Case::Same || heads_kept) && !code_like && !p.is_code;
            if (kind == Case::Same) {
                const float gap = p.run_y_min - (c.run_y_max + carried);
                bits = gap > d + 1.0f ? gap - d : 0.0f;
            } else if (kind == Case::New) {
                carried = 0.0f;
                bits = 0.0f;
            }
            // C must not start above P's translation: when P's translation
            // ends lower than its source and C would come closer to it than
            // 0.85 × size, C goes down to the source distance (at least 1.05 ×
            // size) below P's last run. Only when C stands under P: a block of
            // the other column never meets P's translation, and pushing it
            // down would set it over its own neighbour below.
            const bool under = shares_width(p, c);
            if (!beside && under && d > 0.0f && p.glyph_y_min > p.run_y_min + 0.5f) {
                const float gap_now = p.run_y_min - (c.run_y_max + carried);
                if (gap_now < 0.85f * s) bits = bits + gap_now - edge_max(d, 1.05f * s);
            }
        }

        float total;
        bool is_held = false;
        // C's first line has a mark or label kept just left of it.
        bool marked = false;
        if (beside) {
            total = carried;
        } else if (!code_like && is_held_numbered_heading(c, carried + bits, context)) {
            total = 0.0f;
            is_held = true;
        } else {
            if (held && std::fabs(bits) < 0.7f * edge_max(c.size, 1.0f)) bits = 0.0f;
            total = carried + bits;
            // A section's heading goes up as far as its source line, never
            // into the room the section before it left: there it would stand
            // among that section's source, and its own section would follow
            // it up there.
            const float room = edge_max(c.glyph_y_max - c.run_y_max, 0.0f);
            if (!code_like && total > room + 0.5f && is_section_heading_group(c, body_size(), context)) total = room;
            marked = !code_like && total > 0.4f && kept_mark_before(c, context);
            // The block C heads may have been walked already, by a part of
            // it in the other column that stands higher (a paragraph that
            // runs on there): C goes up no further than that block went.
            if (!code_like && total > 0.4f) {
                for (std::size_t j = flow_start; j < i; ++j) {
                    if (!is_text[j] || !(moves[j] < total - 0.4f)) continue;
                    if (!stands_right_under(groups[j], c, context)) continue;
                    if (heads_section(c, body_size(), context) || is_label_line_over(c, groups[j], context)) {
                        total = edge_max(moves[j], 0.0f);
                    }
                    break;
                }
            }
        }
        // Kept text above C's translation stops its rise: it stands between
        // C and the block above, which then heads C no more.
        bool under_kept_text = false;
        if (!code_like && total > 0.4f) {
            if (!page_kept_text) page_kept_text = kept_text_glyphs(context);
            // Measured where the source drew it: what C keeps among its lines.
            const bool among = !beside && kept_text_among_lines(c, *page_kept_text, context);
            // A formula kept among the lines, which the translation was set
            // around, goes up with them as a mark does. When the item cannot
            // take all of it along (it goes on past the lines, or stands on
            // another block's line too), the item keeps its place rather
            // than go up without it.
            std::optional<std::vector<std::uint32_t>> formula;
            if (among) formula = glyphs_kept_among_lines(i, groups, context);
            const bool takes_formula = formula && !formula->empty();
            // Measured where it is drawn now: what C may not reach going up.
            std::span<const Glyph* const> kept = moved_kept.where_drawn(*page_kept_text);
            std::vector<const Glyph*> kept_by_others;
            if (marked && (!among || takes_formula)) {
                total = edge_min(total, rise_with_own_kept_glyphs(i, groups, kept, kept_by_others, context,
                                                                  own_kept[i]));
                kept = kept_by_others;
            }
            std::vector<const Glyph*> kept_off_formula;
            if (takes_formula) {
                const GlyphIdSet taken(formula->begin(), formula->end());
                for (const Glyph* g : kept) {
                    if (!taken.contains(g->id)) kept_off_formula.push_back(g);
                }
                kept = kept_off_formula;
                total = edge_min(total, edge_max(rise_of_glyphs_under_kept_text(*formula, kept, context), 0.0f));
                own_kept[i].insert(own_kept[i].end(), formula->begin(), formula->end());
            }
            const float rise = edge_max(rise_under_kept_text(c, kept, context), 0.0f);
            under_kept_text = rise < total;
            total = edge_min(total, rise);
            if (among && !takes_formula) total = 0.0f;
            // The lead-in of a display kept in place stays with it; the
            // heading or label over it comes back down with it
            // (heading_pull_back).
            if (!beside && total > 0.4f && runs_into_kept_display(c, *page_kept_text, context)) total = 0.0f;
        }
        // A run-in heading met after its paragraph holds the pair: the
        // paragraph goes back by what the heading may not go up.
        if (beside && previous_index != kNoGroup) {
            const float room = edge_max(c.glyph_y_max - c.run_y_max, 0.0f);
            if (total > room + 0.5f && is_section_heading_group(c, body_size(), context)) {
                const float back = total - room;
                total = room;
                for (const std::size_t r : groups[previous_index].run_indices) context.runs[r].baseline -= back;
                moves[previous_index] -= back;
                previous->run_y_max -= back;
                previous->run_y_min -= back;
                if (walked_state[previous_index]) {
                    walked_state[previous_index]->moved.run_y_max -= back;
                    walked_state[previous_index]->moved.run_y_min -= back;
                }
            }
        }

        const bool spans = !code_like && runs_in_two_columns(c, context);
        if (spans) total = 0.0f;
        // The lead-in of a display kept in place, translated shorter than its
        // source, ends where its source ended: set from its first line down,
        // it would leave the lines it frees between the sentence and the
        // equations it runs into. Ending on the display, it leaves them above
        // it, where the block before may close up or they read as a paragraph
        // break. Not when it would leave behind a mark kept before it or kept
        // text among its lines, nor when its text runs on from another page
        // (the room would open at the page's head, mid-sentence); a block
        // whose last line ends a sentence leads into nothing.
        bool sits_low = false;
        if (!code_like && !beside && !spans) {
            const float low = c.glyph_y_min - c.run_y_min;
            if (total > low + 0.5f) {
                if (!page_kept_text) page_kept_text = kept_text_glyphs(context);
                sits_low = runs_into_kept_display(c, *page_kept_text, context) &&
                           !kept_text_among_lines(c, *page_kept_text, context) && !kept_mark_before(c, context) &&
                           !runs_over_a_page_break(c, context) && !last_line_ends_sentence(c, context);
                if (sits_low) total = low;
            }
        }
        if (!code_like) {
            const float s1 = edge_max(c.size, 1.0f);
            float applied = total;
            if (std::fabs(total) > 0.4f && c.x_max - c.x_min <= 8.0f * s1 && is_equation_number(c, s1, context)) {
                applied = 0.0f;
            }
            // A move that would take a run off its page is not made: the
            // text stays where placement put it.
            if (applied != 0.0f && !stays_on_page(c, applied, context)) applied = 0.0f;
            for (const std::size_t r : c.run_indices) context.runs[r].baseline += applied;
            moves[i] = applied;
            if (applied > 0.4f) moved_kept.add(own_kept[i], applied, context);
            is_text[i] = 1;
            if (under_previous && !under_kept_text && previous_index != kNoGroup && is_text[previous_index]) {
                const float back = heading_pull_back(groups[previous_index], moves[previous_index], c, applied,
                                                     sits_low, body_size(), context);
                if (back > 0.0f) {
                    for (const std::size_t r : groups[previous_index].run_indices) context.runs[r].baseline -= back;
                    moves[previous_index] -= back;
                    if (walked_state[previous_index]) {
                        walked_state[previous_index]->moved.run_y_max -= back;
                        walked_state[previous_index]->moved.run_y_min -= back;
                    }
                }
            }
        } else {
            moves[i] = total;
            for (const CodeLineBox& box : context.boxes) {
                if (c.glyph_y_max + 0.6f >= box.y && box.y + 0.6f >= c.glyph_y_min) {
                    context.moves.push_back(CodeLineMove{context.page.page, box, total});
                }
            }
            if (std::fabs(total) > 0.4f) shifts.push_back(GlyphShift{c.glyph_ids, context.page.page, 0.0f, total, NAN});
        }

        StructureGroup moved = c;
        moved.run_y_max += total;
        moved.run_y_min += total;
        if (beside) {
            // The pair ends where the lower of the two ends.
            const StructureGroup& p = *previous;
            widen_group_bounds(moved, p);
            moved.run_indices.insert(moved.run_indices.end(), p.run_indices.begin(), p.run_indices.end());
        }
        previous = std::move(moved);
        previous_index = i;
        carried = total;
        held = is_held;
        previous_foot = foot;
        walked_state[i] = Walked{*previous, carried, held, previous_foot, spans};
    }

    // A move down that lands a group on text under it that keeps its place
    // (a footer, or a block whose own move was refused) is not made either:
    // a group carried by a long way would otherwise pass over the rest of
    // its column and be drawn over the footer or below it. The flow below
    // it keeps its carry, as with a move refused for leaving the page.
    // Whether a group keeps its place is read from the walk's moves alone: a
    // move refused here does not refuse the moves above it in turn.
    const std::vector<float> walked = moves;
    std::vector<Band> bands;
    if (std::any_of(walked.begin(), walked.end(), [](float m) { return m < -0.4f; })) {
        bands.reserve(groups.size());
        for (const StructureGroup& c : groups) bands.push_back(drawn_band(c, context));
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (!is_text[i] || !(walked[i] < -0.4f) || !lands_on_kept_text(i, groups, walked, bands)) continue;
        for (const std::size_t r : groups[i].run_indices) context.runs[r].baseline -= walked[i];
        moves[i] = 0.0f;
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (!is_text[i] || !(std::fabs(moves[i]) > 0.4f)) continue;
        const StructureGroup& c = groups[i];
        std::vector<std::uint32_t> quotes = quotes_beside(c, edge_max(c.size, 1.0f), context);
        if (!quotes.empty()) {
            context.quote_ids.insert(quotes.begin(), quotes.end());
            shifts.push_back(GlyphShift{std::move(quotes), context.page.page, 0.0f, moves[i], NAN});
        }
        if (moves[i] > 0.4f && !own_kept[i].empty()) {
            shifts.push_back(GlyphShift{std::move(own_kept[i]), context.page.page, 0.0f, moves[i], NAN});
        }
    }
}

}  // namespace zvk::rewrite
