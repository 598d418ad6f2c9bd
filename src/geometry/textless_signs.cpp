#include "geometry/textless_signs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "geometry/formula_order.h"
#include "geometry/glyph_classes.h"
#include "geometry/measures.h"
#include "geometry/spanning_signs.h"
#include "segment/glyph_order.h"
#include "segment/hanging_glyphs.h"
#include "segment/line_text.h"

namespace zvk::geometry {

namespace {

// How far from a line's baseline a sign may stand and still be read on that
// line: a lowered or raised letter of an inline formula (a subscript sits
// about a quarter of the size down) but not the line above or below, which
// stand a whole line pitch away.
constexpr float kBaselineReach = 0.45f;
// The room between a sign and the words beside it, in sizes: a word space
// and the thin spaces TeX puts around a relation fit; a column gap or the
// space before an equation number does not.
constexpr float kNeighbourReach = 1.5f;
// How far a sign that starts or ends a line may stand outside the segment's
// other lines across, in sizes: a margin mark stands further out.
constexpr float kExtentReach = 1.0f;
// Chains of signs are carried in a segment whose glyphs with text are at
// least this many times its signs: a sentence, whose words stand around a
// formula or two, not a line of formula with a few letters among its signs.
constexpr float kProseOverSigns = 2.0f;

// Signs that touch one another or a formula glyph: TeX sets a formula's
// signs against each other and a thin space (1/6 em) already parts a formula
// from the text around it, so the reach stays below that.
constexpr float kTouchBaseline = 0.15f;
constexpr float kTouchGap = 0.1f;
// Font sizes of one level of a formula; a script beside a full-size glyph is
// another level.
constexpr float kTouchSizeRatio = 1.25f;
// TeX sets a binary operator or a relation off by a medium or thick math
// space (4/18 or 5/18 em) on each side, stretched on a justified line up to
// about double: an operator stands that far from the formula glyphs around
// it and still belongs to them.
constexpr float kOperatorGap = 0.5f;

// An accent or a ring drawn over a glyph shares most of its width with it;
// neighbours kerned against each other share a sliver.
constexpr float kBaseShare = 0.5f;
// A glyph narrower than this share of its size takes no room along the line:
// an overlay, inking from 0.1 of its size left of its origin to 0.6 right.
constexpr float kNoRoom = 0.05f;
constexpr float kOverlayBack = 0.1f;
constexpr float kOverlayInk = 0.7f;
// A script hangs on the glyph before it: its baseline off that glyph's by
// more than a wobble and less than a line (measures_thresholds::kMinScriptShift),
// and its box starting where that glyph ends (a prime tucks in a little:
// measures_thresholds::kMaxOverlap; an index after an italic letter leaves a
// little room: kScriptGap).
// A superscript rises up to about two thirds of the size
// (measures_thresholds::kMaxScriptShift), an index sinks less than half of it
// (kScriptFall); a glyph further below (the limit under a big operator of the
// next line) hangs on nothing of this line.
constexpr float kScriptFall = 0.4f;
constexpr float kScriptGap = 0.3f;
// Letters of one word touch or nearly, below even a tightly justified word
// space: measures_thresholds::kMaxTouchingGap.
// A charge's letters, digits and brackets ([Ca2]i): at most this many
// glyphs; more is a formula or text of its own, no charge.
constexpr int kMaxChargeGlyphs = 12;

constexpr float kLargest = std::numeric_limits<float>::max();

// A sign is read on the line its ink stands on: a radical or tall bracket
// drawn down from its origin has that origin near the line above.
float sign_y(const Glyph& sign) { return seated_baseline(sign); }
float left_of(const Glyph& g) { return edge_min(gx(g), edge_min(g.bbox[0], g.bbox[2])); }
float right_of(const Glyph& g) { return edge_max(gx(g), edge_max(g.bbox[0], g.bbox[2])); }
float middle_of(const Glyph& g) { return (left_of(g) + right_of(g)) / 2; }
bool has_text(const Glyph& g) { return !is_unmapped_glyph(g) && !trim_white_space(g.unicode).empty(); }

bool finite_place(const Glyph& g) {
    return std::isfinite(gx(g)) && std::isfinite(gy(g)) && std::isfinite(g.bbox[0]) && std::isfinite(g.bbox[1]) &&
           std::isfinite(g.bbox[2]) && std::isfinite(g.bbox[3]);
}

float unit_of(float size) { return std::isnan(size) ? 1.0f : std::max(size, 1.0f); }

// A piece of a math extension font no taller than this share of its size is
// the text-style form of its sign (the integral of an inline formula stands
// 1.1 sizes tall, a \big bracket 1.2): it sits on one line, with nothing
// built around it, and a slot of that line holds it. The display forms and
// the pieces a tall bracket or radical is stacked from reach 1.8 sizes and
// more.
constexpr float kOneLineHeight = 1.5f;

// The test is on the box's height alone, so that it holds for a sign seated
// on the line its ink spans as well. A box exactly one size tall is either
// the ink of a text-size operator (TeX's inline sum hangs one size from its
// origin) or the usual box the reader gives a glyph that does not hang below
// its origin: a wide accent or a brace tip, whose ink lies on one line over
// or under the letters it marks. Each is a glyph of the formula it stands
// in; left out of the segment, it stayed where it stood while its formula
// moved with the translation.
bool fits_one_line(const Glyph& g) {
    const float height = std::fabs(g.bbox[3] - g.bbox[1]);
    return height <= kOneLineHeight * g.font_size;
}

// The segment's glyphs with text on one page, by baseline, with the extent
// of all of them across.
struct PageLines {
    std::vector<const Glyph*> by_y;  // ascending baseline
    float left = kLargest;
    float right = -kLargest;
};

// The glyphs of `lines` whose baseline lies within `reach` of y.
template <typename Visit>
void visit_near_baseline(const PageLines& lines, float y, float reach, Visit visit) {
    auto it = std::partition_point(lines.by_y.begin(), lines.by_y.end(),
                                   [&](const Glyph* g) { return gy(*g) < y - reach; });
    for (; it != lines.by_y.end() && gy(**it) <= y + reach; ++it) visit(**it);
}

// The nearest glyph of the sign's line on each side: the one before it whose
// right edge comes closest, the one after it whose left edge does.
struct Neighbours {
    const Glyph* before = nullptr;
    const Glyph* after = nullptr;
    float before_gap = kLargest;
    float after_gap = kLargest;
};

Neighbours neighbours_of(const Glyph& sign, const PageLines& lines, float s, float reach_in_sizes = kNeighbourReach) {
    Neighbours n;
    const float middle = middle_of(sign);
    visit_near_baseline(lines, sign_y(sign), kBaselineReach * s, [&](const Glyph& g) {
        if (middle_of(g) < middle) {
            const float gap = left_of(sign) - right_of(g);
            if (!n.before || gap < n.before_gap) {
                n.before = &g;
                n.before_gap = gap;
            }
        } else if (middle_of(g) > middle) {
            const float gap = left_of(g) - right_of(sign);
            if (!n.after || gap < n.after_gap) {
                n.after = &g;
                n.after_gap = gap;
            }
        }
    });
    const float reach = reach_in_sizes * s;
    if (n.before && !(n.before_gap <= reach)) n.before = nullptr;
    if (n.after && !(n.after_gap <= reach)) n.after = nullptr;
    return n;
}

}  // namespace

bool is_textless_sign(const Glyph& g) {
    // The redraw sets a moved glyph upright at its font size, which would
    // turn a rotated or slanted one.
    const bool upright = g.matrix[1] == 0.0f && g.matrix[2] == 0.0f;
    return is_drawn_without_text(g) && !g.vertical && upright && finite_place(g) &&
           std::isfinite(g.font_size) && g.font_size > 0.0f;
}

bool is_redrawable_sign(const Glyph& g) {
    return is_textless_sign(g) && g.render_mode == 0 && g.source.kind != GlyphSourceKind::AnnotationAppearance &&
           g.source.kind != GlyphSourceKind::Type3CharProc && !g.char_code.empty() && g.font_object.has_value();
}

bool is_carried_sign(const Glyph& g) {
    return is_redrawable_sign(g) && (!is_math_extension_font_name(g.font_name) || fits_one_line(g));
}

namespace {

// sign_touching_gap with `reach` sizes allowed between the boxes.
std::optional<float> gap_within(const Glyph& sign, const Glyph& g, float reach) {
    if (sign.page_index != g.page_index) return std::nullopt;
    const float a = sign.font_size;
    const float b = g.font_size;
    if (!(a > 0.0f && b > 0.0f)) return std::nullopt;
    const float size = std::fmax(a, b);
    if (!(std::fmin(a, b) * kTouchSizeRatio >= size)) return std::nullopt;
    if (!(std::fabs(sign_y(sign) - gy(g)) <= kTouchBaseline * size)) return std::nullopt;
    const float s0 = std::fmin(sign.bbox[0], sign.bbox[2]), s1 = std::fmax(sign.bbox[0], sign.bbox[2]);
    const float g0 = std::fmin(g.bbox[0], g.bbox[2]), g1 = std::fmax(g.bbox[0], g.bbox[2]);
    const float gap = std::fmax(s0 - g1, g0 - s1);
    if (!(gap <= reach * size)) return std::nullopt;
    return std::fmax(gap, 0.0f);
}

}  // namespace

std::optional<float> sign_touching_gap(const Glyph& sign, const Glyph& g) { return gap_within(sign, g, kTouchGap); }

const Glyph* glyph_under_sign(const Glyph& sign, std::span<const Glyph* const> glyphs, float size) {
    const float s = unit_of(size);
    // A sign that takes no room along the line (TeX's negation slash, drawn
    // over the "=" after it to make "≠") inks to the right of its origin.
    float sign_left = left_of(sign);
    float sign_right = right_of(sign);
    if (!(sign_right - sign_left > kNoRoom * sign.font_size)) {
        sign_left -= kOverlayBack * sign.font_size;
        sign_right = sign_left + kOverlayInk * sign.font_size;
    }
    for (const Glyph* g : glyphs) {
        if (g == &sign || !has_text(*g) || g->page_index != sign.page_index || !finite_place(*g)) continue;
        if (!(std::fabs(gy(*g) - sign_y(sign)) <= kBaselineReach * s)) continue;
        const float shared = edge_min(right_of(*g), sign_right) - edge_max(left_of(*g), sign_left);
        const float narrower = edge_min(right_of(*g) - left_of(*g), sign_right - sign_left);
        if (narrower > 0.0f && shared >= kBaseShare * narrower) return g;
    }
    return nullptr;
}

namespace {

// The signs of an inline formula set wholly in a font without text (dvips's
// Type3 fonts: "b = 4, |L| = 16") stand far from the words once the formula
// is longer than a word space on each side, yet every one of them is a sign
// of the sentence. A chain of carried signs on one baseline (one sign or
// more), each set within the neighbour reach of the next, stands inside the
// line when a word of the segment or a sign already found inside it stands
// within that reach on each end, or on one end while the chain ends or
// starts its line: all of its signs are found. Left out, the
// middle of such a formula was blanked under the translation or stayed
// where it stood, while its ends moved into their slots.
void add_sign_chains(std::span<const Glyph* const> candidates, float s, std::size_t text_glyphs, const Glyph& first,
                     const Glyph& last, const std::unordered_set<std::uint32_t>& own,
                     std::map<std::uint32_t, PageLines> pages, std::vector<const Glyph*>& found) {
    if (found.empty()) return;
    std::unordered_set<std::uint32_t> taken;
    for (const Glyph* sign : found) taken.insert(sign->id);
    std::vector<const Glyph*> rest;
    for (const Glyph* sign : candidates) {
        if (own.contains(sign->id) || taken.contains(sign->id) || !is_carried_sign(*sign)) continue;
        if (pages.contains(sign->page_index)) rest.push_back(sign);
    }
    if (rest.empty()) return;
    // The words and the signs found, as the lines the chains end against.
    for (const Glyph* sign : found) pages[sign->page_index].by_y.push_back(sign);
    for (auto& [page, lines] : pages) {
        std::stable_sort(lines.by_y.begin(), lines.by_y.end(),
                         [](const Glyph* a, const Glyph* b) { return gy(*a) < gy(*b); });
    }
    std::stable_sort(rest.begin(), rest.end(), [](const Glyph* a, const Glyph* b) {
        if (a->page_index != b->page_index) return a->page_index < b->page_index;
        return total_order_key(gx(*a)) < total_order_key(gx(*b));
    });
    const float reach = kNeighbourReach * s;
    std::vector<const Glyph*> with_chains = found;
    std::vector<bool> used(rest.size(), false);
    for (std::size_t start = 0; start < rest.size(); ++start) {
        if (used[start]) continue;
        // The chain from this sign rightwards along its baseline.
        std::vector<std::size_t> chain{start};
        used[start] = true;
        for (std::size_t k = start + 1; k < rest.size(); ++k) {
            const Glyph& tail = *rest[chain.back()];
            const Glyph& next = *rest[k];
            if (used[k] || next.page_index != tail.page_index) continue;
            if (!(std::fabs(sign_y(next) - sign_y(tail)) <= kBaselineReach * s)) continue;
            const float gap = left_of(next) - right_of(tail);
            if (gap > reach) break;
            chain.push_back(k);
            used[k] = true;
        }
        const PageLines& lines = pages.at(rest[start]->page_index);
        const Glyph& front = *rest[chain.front()];
        const Glyph& back = *rest[chain.back()];
        const Neighbours left = neighbours_of(front, lines, s);
        const Neighbours right = neighbours_of(back, lines, s);
        bool inside = left.before && right.after;
        if (!inside && (left.before || right.after)) {
            // One end only: the chain ends its line ("O(dN^{1/d})" broken
            // after its closing bracket) or starts it. As a single sign
            // there, it is the sentence's when nothing of the segment
            // stands further along the line on its open end, the segment
            // reads on past that line (its last glyph, or its first, lies
            // on another), and it stands within the segment's other lines
            // across. Left out, the formula's end stayed at the line's end
            // while the rest of it moved with the translation.
            const Glyph& open_end = left.before ? back : front;
            const Neighbours open = neighbours_of(open_end, lines, s, kLargest);
            const Glyph& edge = left.before ? last : first;
            const bool line_end = left.before ? !open.after : !open.before;
            const bool reads_past = edge.page_index != open_end.page_index ||
                                    !(std::fabs(gy(edge) - sign_y(open_end)) <= kBaselineReach * s);
            const bool within = left_of(front) >= lines.left - kExtentReach * s &&
                                right_of(back) <= lines.right + kExtentReach * s;
            inside = line_end && reads_past && within;
        }
        if (!inside) continue;
        for (const std::size_t k : chain) with_chains.push_back(rest[k]);
    }
    if (with_chains.size() == found.size()) return;
    // Only a sentence reads on through a formula so: its words outnumber
    // its signs. A line of formula with a few letters among its signs (a
    // rule's premise) is no sentence to carry them in.
    if (!(static_cast<float>(text_glyphs) >= kProseOverSigns * static_cast<float>(with_chains.size()))) return;
    found = std::move(with_chains);
    // In the order of `candidates`, as the signs found directly come.
    std::unordered_map<std::uint32_t, std::size_t> order;
    for (std::size_t k = 0; k < candidates.size(); ++k) order.try_emplace(candidates[k]->id, k);
    std::stable_sort(found.begin(), found.end(),
                     [&](const Glyph* a, const Glyph* b) { return order.at(a->id) < order.at(b->id); });
}

}  // namespace

std::vector<const Glyph*> find_textless_signs(std::span<const Glyph* const> segment_glyphs,
                                              std::span<const Glyph* const> candidates, float size) {
    std::vector<const Glyph*> found;
    if (segment_glyphs.empty() || candidates.empty()) return found;
    const float s = unit_of(size);
    std::unordered_set<std::uint32_t> own;
    const Glyph* first = nullptr;
    const Glyph* last = nullptr;
    std::size_t text_glyphs = 0;
    std::map<std::uint32_t, PageLines> pages;
    for (const Glyph* g : segment_glyphs) {
        own.insert(g->id);
        if (!has_text(*g) || !finite_place(*g)) continue;
        ++text_glyphs;
        if (!first) first = g;
        last = g;
        PageLines& page = pages[g->page_index];
        page.by_y.push_back(g);
        page.left = edge_min(page.left, left_of(*g));
        page.right = edge_max(page.right, right_of(*g));
    }
    if (!first) return found;
    for (auto& [page, lines] : pages) {
        std::stable_sort(lines.by_y.begin(), lines.by_y.end(),
                         [](const Glyph* a, const Glyph* b) { return gy(*a) < gy(*b); });
    }
    for (const Glyph* sign : candidates) {
        if (own.contains(sign->id)) continue;
        if (!is_carried_sign(*sign) && spanned_fraction(*sign, segment_glyphs).empty()) continue;
        const auto page = pages.find(sign->page_index);
        if (page == pages.end()) continue;
        const Neighbours n = neighbours_of(*sign, page->second, s);
        bool inside = n.before && n.after;
        if (!inside && (n.before || n.after)) {
            // One side only: the sign starts or ends its line. It belongs to
            // the sentence when the segment reads on past it, and it stands
            // within the segment's other lines across.
            const bool within = left_of(*sign) >= page->second.left - kExtentReach * s &&
                                right_of(*sign) <= page->second.right + kExtentReach * s;
            inside = within && (n.after ? n.after != first : n.before != last);
        }
        if (inside) found.push_back(sign);
    }
    add_sign_chains(candidates, s, text_glyphs, *first, *last, own, pages, found);
    return found;
}

std::vector<std::uint32_t> insert_sign_ids(std::span<const std::uint32_t> ids,
                                           std::span<const Glyph* const> segment_glyphs,
                                           std::span<const Glyph* const> signs, float size) {
    if (signs.empty()) return {ids.begin(), ids.end()};
    const float s = unit_of(size);
    std::map<std::uint32_t, PageLines> pages;
    for (const Glyph* g : segment_glyphs) {
        if (has_text(*g) && finite_place(*g)) pages[g->page_index].by_y.push_back(g);
    }
    for (auto& [page, lines] : pages) {
        std::stable_sort(lines.by_y.begin(), lines.by_y.end(),
                         [](const Glyph* a, const Glyph* b) { return gy(*a) < gy(*b); });
    }
    // The signs to write after (or before) each glyph id, in x order.
    std::unordered_map<std::uint32_t, std::vector<const Glyph*>> after;
    std::unordered_map<std::uint32_t, std::vector<const Glyph*>> before;
    std::vector<const Glyph*> unplaced;
    for (const Glyph* sign : signs) {
        const auto page = pages.find(sign->page_index);
        Neighbours n = page != pages.end() ? neighbours_of(*sign, page->second, s) : Neighbours{};
        // A sign of a chain (add_sign_chains) may stand further from the
        // words than a word space: it still reads after the nearest word
        // before it on its line, among the chain's other signs in x order.
        if (!n.before && !n.after && page != pages.end() && is_carried_sign(*sign)) {
            n = neighbours_of(*sign, page->second, s, kLargest);
        }
        if (n.before) {
            after[n.before->id].push_back(sign);
        } else if (n.after) {
            before[n.after->id].push_back(sign);
        } else {
            unplaced.push_back(sign);
        }
    }
    // An accent drawn over the glyph before it in the list ("R" and its
    // dot) makes one letter with it: a sign after the letter goes after the
    // accent, or the pair is parted and the accent no longer reads as the
    // letter's.
    std::unordered_map<std::uint32_t, const Glyph*> glyph_of;
    for (const Glyph* g : segment_glyphs) glyph_of.emplace(g->id, g);
    for (std::size_t k = 0; k + 1 < ids.size(); ++k) {
        const auto it = after.find(ids[k]);
        const auto letter = glyph_of.find(ids[k]);
        const auto accent = glyph_of.find(ids[k + 1]);
        if (it == after.end() || letter == glyph_of.end() || accent == glyph_of.end() ||
            !accent_stands_over(*accent->second, *letter->second)) {
            continue;
        }
        std::vector<const Glyph*> moved = std::move(it->second);
        after.erase(it);
        std::vector<const Glyph*>& list = after[ids[k + 1]];
        list.insert(list.end(), moved.begin(), moved.end());
    }
    const auto by_x = [](const Glyph* a, const Glyph* b) { return total_order_key(gx(*a)) < total_order_key(gx(*b)); };
    for (auto* table : {&after, &before}) {
        for (auto& [id, list] : *table) std::stable_sort(list.begin(), list.end(), by_x);
    }
    std::vector<std::uint32_t> out;
    out.reserve(ids.size() + signs.size());
    std::unordered_set<std::uint32_t> written;
    const auto write = [&](const std::unordered_map<std::uint32_t, std::vector<const Glyph*>>& table,
                           std::uint32_t id) {
        const auto it = table.find(id);
        if (it == table.end()) return;
        for (const Glyph* sign : it->second) {
            if (written.insert(sign->id).second) out.push_back(sign->id);
        }
    };
    for (const std::uint32_t id : ids) {
        write(before, id);
        out.push_back(id);
        write(after, id);
    }
    // A sign whose neighbour the list lacks still joins it, at the end.
    for (const Glyph* sign : signs) {
        if (written.insert(sign->id).second) out.push_back(sign->id);
    }
    return out;
}

namespace {

// The grouping step over one glyph list: which group holds each glyph, and
// the signs still to place.
class SignGrouping {
public:
    SignGrouping(std::vector<std::vector<std::uint32_t>>& groups, std::span<const Glyph* const> glyphs, float size)
        : groups_(groups), glyphs_(glyphs), s_(unit_of(size)) {
        for (std::size_t k = 0; k < groups.size(); ++k) {
            for (const std::uint32_t id : groups[k]) group_of_.try_emplace(id, k);
        }
        for (const Glyph* g : glyphs) by_id_.try_emplace(g->id, g);
    }

    void run() {
        std::vector<const Glyph*> signs;
        std::unordered_set<std::uint32_t> seen;
        for (const Glyph* g : glyphs_) {
            if (group_of_.contains(g->id) || !seen.insert(g->id).second) continue;
            if (is_carried_sign(*g)) {
                signs.push_back(g);
            } else {
                join_fraction(*g);
            }
        }
        std::vector<const Glyph*> loose;
        for (const Glyph* sign : signs) {
            if (!join_base(*sign) && !join_touched(*sign)) loose.push_back(sign);
        }
        group_loose(loose);
    }

private:
    void add(std::size_t k, const Glyph& g) {
        if (group_of_.try_emplace(g.id, k).second) groups_[k].push_back(g.id);
    }

    // A two-level sign goes into the group of the fraction it spans, with
    // the group of the piece nearest to it; a fraction no group holds (a
    // sign with no formula beside it) keeps it out of every group.
    void join_fraction(const Glyph& sign) {
        const std::vector<const Glyph*> pieces = spanned_fraction(sign, glyphs_);
        std::optional<std::size_t> best;
        float best_gap = 0.0f;
        for (const Glyph* g : pieces) {
            const auto it = group_of_.find(g->id);
            if (it == group_of_.end()) continue;
            const float gap = std::fmax(left_of(*g) - right_of(sign), left_of(sign) - right_of(*g));
            if (!best || gap < best_gap) {
                best = it->second;
                best_gap = gap;
            }
        }
        if (!best) return;
        add(*best, sign);
        std::sort(groups_[*best].begin(), groups_[*best].end());
    }

    // A sign set over or under a glyph with text (an accent, a vector arrow,
    // the ring of a copyright sign) belongs with that glyph: the two make one
    // group, or the sign joins the glyph's group. A letter of a text font
    // brings its whole word, so that no placeholder stands for part of one.
    bool join_base(const Glyph& sign) {
        const Glyph* base = base_of(sign);
        if (!base) return false;
        std::vector<const Glyph*> members = word_of(*base);
        std::optional<std::size_t> k;
        for (const Glyph* m : members) {
            if (const auto it = group_of_.find(m->id); it != group_of_.end()) {
                k = it->second;
                break;
            }
        }
        if (!k) {
            k = groups_.size();
            groups_.emplace_back();
        }
        add(*k, sign);
        for (const Glyph* m : members) add(*k, *m);
        std::sort(groups_[*k].begin(), groups_[*k].end());
        return true;
    }

    // The glyph with text the sign is drawn over or under (sharing half the
    // narrower width), or else the one it hangs on as a raised or lowered
    // script (a prime, an index): a glyph at least as large, the sign's
    // baseline 0.08 to 0.65 sizes above its own or 0.08 to 0.4 below,
    // ending right before the sign (from 0.2 sizes inside it to 0.3 sizes
    // short of it), the nearest such.
    const Glyph* base_of(const Glyph& sign) {
        if (const Glyph* under = glyph_under_sign(sign, glyphs_, s_)) return under;
        const Glyph* hung = nullptr;
        float hung_gap = 0.0f;
        for (const Glyph* g : glyphs_) {
            if (!has_text(*g) || g->page_index != sign.page_index || !finite_place(*g)) continue;
            const float gap = left_of(sign) - right_of(*g);
            const float rise = sign_y(sign) - gy(*g);
            const bool script = rise >= 0.0f ? measures_thresholds::kMinScriptShift * s_ <= rise && rise <= measures_thresholds::kMaxScriptShift * s_
                                             : measures_thresholds::kMinScriptShift * s_ <= -rise && -rise <= kScriptFall * s_;
            if (script && g->font_size >= sign.font_size &&
                -measures_thresholds::kMaxOverlap * s_ <= gap && gap <= kScriptGap * s_ && (!hung || gap < hung_gap)) {
                hung = g;
                hung_gap = gap;
            }
        }
        return hung;
    }

    // The glyph, or the word of text-font letters it is a letter of: the
    // letters of its font on its baseline, each set against the next.
    std::vector<const Glyph*> word_of(const Glyph& base) {
        if (!is_text_letter(base)) return {&base};
        std::vector<const Glyph*> line;
        for (const Glyph* g : glyphs_) {
            if (g->page_index == base.page_index && is_text_letter(*g) && g->font_name == base.font_name &&
                std::fabs(gy(*g) - gy(base)) <= kTouchBaseline * s_ && finite_place(*g)) {
                line.push_back(g);
            }
        }
        std::stable_sort(line.begin(), line.end(),
                         [](const Glyph* a, const Glyph* b) { return total_order_key(gx(*a)) < total_order_key(gx(*b)); });
        const auto at = std::find(line.begin(), line.end(), &base);
        if (at == line.end()) return {&base};
        auto first = at;
        while (first != line.begin() && left_of(**first) - right_of(**(first - 1)) <= measures_thresholds::kMaxTouchingGap * s_) --first;
        auto last = at + 1;
        while (last != line.end() && left_of(**last) - right_of(**(last - 1)) <= measures_thresholds::kMaxTouchingGap * s_) ++last;
        return {first, last};
    }

    bool is_text_letter(const Glyph& g) {
        const std::string_view t = trim_white_space(g.unicode);
        const bool letter = std::any_of(t.begin(), t.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        });
        return letter && !is_unmapped_glyph(g) && !math_font_(g);
    }

    // A sign set against a formula's glyph belongs to that formula, the
    // nearest one on a tie the earlier; a math-font operator counts as set
    // against it across the math space TeX puts around it. A lone operator
    // that no group holds (the centred dot between a norm's bars, which are
    // signs without text) is a glyph of the same formula: it goes with the
    // sign, so the bars and the dot reach the translator as one placeholder
    // instead of two with the dot as text between them.
    bool join_touched(const Glyph& sign) {
        std::optional<std::size_t> best;
        float best_gap = 0.0f;
        for (std::size_t k = 0; k < groups_.size(); ++k) {
            for (const std::uint32_t id : groups_[k]) {
                const auto it = by_id_.find(id);
                if (it == by_id_.end() || it->second == &sign) continue;
                const Glyph& g = *it->second;
                const std::optional<float> gap = is_math_operator_glyph(g, math_font_) ? gap_within(sign, g, kOperatorGap)
                                                                     : sign_touching_gap(sign, g);
                if (gap && (!best || *gap < best_gap)) {
                    best = k;
                    best_gap = *gap;
                }
            }
        }
        const Glyph* operand = nullptr;
        float operand_gap = 0.0f;
        for (const Glyph* g : glyphs_) {
            if (g == &sign || group_of_.contains(g->id) || !is_math_operator_glyph(*g, math_font_)) continue;
            const std::optional<float> gap = gap_within(sign, *g, kOperatorGap);
            if (gap && (!operand || *gap < operand_gap)) {
                operand = g;
                operand_gap = *gap;
            }
        }
        if (!operand) {
            if (!best) return false;
            add(*best, sign);
            return true;
        }
        // The operator goes where the sign goes; a sign that touches no
        // group goes into one set against the operator's other side (the
        // other bar of the norm, with its index), else the two make a group
        // of their own.
        std::optional<std::size_t> other;
        float other_gap = 0.0f;
        for (std::size_t k = 0; k < groups_.size(); ++k) {
            for (const std::uint32_t id : groups_[k]) {
                const auto it = by_id_.find(id);
                if (it == by_id_.end() || it->second == &sign) continue;
                const std::optional<float> gap = gap_within(*operand, *it->second, kOperatorGap);
                if (gap && (!other || *gap < other_gap)) {
                    other = k;
                    other_gap = *gap;
                }
            }
        }
        const std::size_t k = best ? *best : other ? *other : groups_.size();
        if (k == groups_.size()) groups_.emplace_back();
        add(k, *operand);
        add(k, sign);
        std::sort(groups_[k].begin(), groups_[k].end());
        return true;
    }

    // The rest in reading order; a sign set against the one before it on
    // its line joins its group.
    void group_loose(std::span<const Glyph* const> loose) {
        std::vector<std::size_t> order(loose.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        sort_glyph_indices_by_position(order, loose);
        std::vector<std::vector<const Glyph*>> runs;
        for (const std::size_t i : order) {
            const Glyph* sign = loose[i];
            if (!runs.empty() && sign_touching_gap(*sign, *runs.back().back())) {
                runs.back().push_back(sign);
            } else {
                runs.push_back({sign});
            }
        }
        for (const auto& run : runs) {
            std::vector<std::uint32_t> ids;
            for (const Glyph* g : run) ids.push_back(g->id);
            std::sort(ids.begin(), ids.end());
            groups_.push_back(std::move(ids));
        }
    }

    std::vector<std::vector<std::uint32_t>>& groups_;
    std::span<const Glyph* const> glyphs_;
    float s_;
    std::unordered_map<std::uint32_t, std::size_t> group_of_;
    std::unordered_map<std::uint32_t, const Glyph*> by_id_;
    MathFontNameTest math_font_;
};

}  // namespace

void group_textless_signs(std::vector<std::vector<std::uint32_t>>& groups, std::span<const Glyph* const> glyphs,
                          float size) {
    SignGrouping(groups, glyphs, size).run();
}

bool is_textless_group(std::span<const std::uint32_t> group, std::span<const Glyph* const> glyphs) {
    if (group.empty()) return false;
    std::unordered_map<std::uint32_t, const Glyph*> by_id;
    for (const Glyph* g : glyphs) by_id.try_emplace(g->id, g);
    return std::all_of(group.begin(), group.end(), [&](std::uint32_t id) {
        const auto it = by_id.find(id);
        return it != by_id.end() && is_carried_sign(*it->second);
    });
}

std::optional<std::string> overlay_text_of_sign_group(std::span<const std::uint32_t> group,
                                                      std::span<const Glyph* const> glyphs) {
    std::unordered_map<std::uint32_t, const Glyph*> by_id;
    for (const Glyph* g : glyphs) by_id.try_emplace(g->id, g);
    bool sign = false;
    std::vector<const Glyph*> lettered;
    for (const std::uint32_t id : group) {
        const auto it = by_id.find(id);
        if (it == by_id.end()) return std::nullopt;
        const Glyph& g = *it->second;
        if (is_carried_sign(g)) {
            sign = true;
            continue;
        }
        const std::string_view t = trim_white_space(g.unicode);
        if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '[' ||
                       c == ']' || c == '(' || c == ')';
            })) {
            return std::nullopt;
        }
        lettered.push_back(&g);
    }
    if (!sign || lettered.empty() || lettered.size() > kMaxChargeGlyphs) return std::nullopt;
    std::stable_sort(lettered.begin(), lettered.end(), [](const Glyph* a, const Glyph* b) {
        return total_order_key(a->matrix[4]) < total_order_key(b->matrix[4]);
    });
    std::string text;
    for (const Glyph* g : lettered) text += trim_white_space(g->unicode);
    return text;
}

}  // namespace zvk::geometry
