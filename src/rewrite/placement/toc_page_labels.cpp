// Stage 4 of the contents pass: the page numbers (and section numbers) of
// contents lines, grouped into labels and each redrawn as one run,
// right-aligned where it stood, when its operation is blanked.
#include <algorithm>
#include <cmath>

#include "base/ascii.h"
#include "rewrite/placement/toc_rewrite_pass.h"
#include "rewrite/structure/glyph_predicates.h"

namespace zvk::rewrite::toc {
namespace {

// Thresholds of telling a contents line's page label from a stray numeral.
// Distances are in points or in multiples of the label's first glyph's size.
namespace thresholds {
// Multiples of the larger size: a glyph more than this past the label's last
// glyph or off its baseline starts another label; a glyph this near the
// label's first baseline stands on its line.
constexpr float kLabelReachOverSize = 0.45f;
// Points: a glyph that starts more than this left of the one before starts
// another label.
constexpr float kMaxLabelBackstepPoints = 0.4f;
// Multiples of the size: leader dots that end at most this far before the
// label lead to it.
constexpr float kMaxLeaderGapOverSize = 0.8f;
// Multiples of the size: text at least this far after the label follows it
// on its line; a lone numeral there counts only this far off (beside it, it
// is a piece of the same number).
constexpr float kMinTextAfterGapOverSize = 0.15f;
constexpr float kMinNumeralAfterGapOverSize = 1.2f;
// Multiples of the size: digits that start at most this far after text
// finish it ("Chapter 3").
constexpr float kMaxDigitsAfterTextGapOverSize = 0.8f;
}  // namespace thresholds


using Group = std::vector<const Glyph*>;

// Candidates joined into labels, page by page from the bottom up: a glyph
// joins the previous one's label unless it starts more than w past it, sits
// more than w off its baseline, or starts more than 0.4 left of it. NaN
// positions never split a label.
std::vector<Group> group_label_candidates(const TocPass& pass) {
    std::vector<const Glyph*> candidates;
    for (const Glyph& g : pass.glyphs) {
        if (is_toc_page_label_candidate(pass.co_drawn_ids, pass.erased_ids, g)) candidates.push_back(&g);
    }
    order_glyphs_by_page_bottom_up(candidates);
    std::vector<Group> groups;
    for (const Glyph* g : candidates) {
        if (!groups.empty()) {
            const Glyph* p = groups.back().back();
            const float w = thresholds::kLabelReachOverSize * edge_max(edge_max(p->font_size, g->font_size), 1.0f);
            const bool splits = glyph_left_edge(*g) - glyph_right_edge(*p) > w ||
                                std::fabs(baseline_of(*g) - baseline_of(*p)) > w ||
                                glyph_left_edge(*p) > glyph_left_edge(*g) + thresholds::kMaxLabelBackstepPoints;
            if (p->page_index == g->page_index && !splits) {
                groups.back().push_back(g);
                continue;
            }
        }
        groups.push_back({g});
    }
    return groups;
}

bool holds(const Group& group, std::uint32_t id) {
    return std::any_of(group.begin(), group.end(), [&](const Glyph* g) { return g->id == id; });
}

struct LabelFrame {
    const Glyph* first;
    float s;      // the first glyph's size, at least 1
    float w;      // 0.45 s: how far off the baseline a glyph still is on the line
    float right;  // the group's right end, from 0
};

// The tests that tell a page label from a stray numeral; the first that holds
// decides. `same_page` are the groups of the label's page.
bool is_recognised_label(TocPass& pass, const Group& group, const LabelFrame& frame,
                         std::span<const Group> same_page) {
    const Glyph& f = *frame.first;
    const float y = baseline_of(f);
    const float left_f = glyph_left_edge(f);
    // a. The driver found every digit beside a placed line.
    if (!pass.toc_numeral_ids.empty() &&
        std::all_of(group.begin(), group.end(), [&](const Glyph* g) { return pass.toc_numeral_ids.contains(g->id); }))
        return true;
    const std::span<const std::uint32_t> line = pass.lines.near(f.page_index, y, frame.w);
    const auto on_line = [&](const Glyph& q) { return std::fabs(baseline_of(q) - y) <= frame.w; };
    // b. Leader dots end just before it.
    for (const std::uint32_t position : line) {
        const Glyph& q = pass.glyphs[position];
        if (!on_line(q) || !is_leader_glyph(q)) continue;
        if (!pass.co_drawn_ids.contains(q.id) && !is_toc_glyph(q)) continue;
        const float right_q = glyph_right_edge(q);
        if (right_q <= left_f + 1.0f && left_f - right_q < thresholds::kMaxLeaderGapOverSize * frame.s) return true;
    }
    // c. Another number on the line.
    for (const Group& other : same_page) {
        if (other.front()->id != f.id && std::fabs(baseline_of(*other.front()) - y) <= frame.w) return true;
    }
    // d. Text after it.
    for (const std::uint32_t position : line) {
        const Glyph& q = pass.glyphs[position];
        if (!on_line(q) || holds(group, q.id) || is_blank(q) || is_leader_glyph(q)) continue;
        const float left_q = glyph_left_edge(q);
        if (!(left_q >= frame.right + thresholds::kMinTextAfterGapOverSize * frame.s)) continue;
        if (!geometry::is_single_numeral_char(q.unicode) ||
            left_q - frame.right >= thresholds::kMinNumeralAfterGapOverSize * frame.s) {
            return true;
        }
    }
    // e. Digits right after text, as in "Chapter 3".
    if (!is_all_ascii_digits(concat_glyph_texts(group))) return false;
    for (const std::uint32_t position : line) {
        const Glyph& q = pass.glyphs[position];
        if (!on_line(q) || holds(group, q.id) || is_blank(q) || is_leader_glyph(q)) continue;
        if (geometry::is_single_numeral_char(q.unicode)) continue;
        const float gap = left_f - glyph_right_edge(q);
        if (gap >= 0.0f && gap <= thresholds::kMaxDigitsAfterTextGapOverSize * frame.s) return true;
    }
    return false;
}

// The label's operations draw something else that stays: a non-blank glyph
// that is no leader dot and is not erased. Found through the operations
// themselves, not by scanning the page.
bool operations_draw_more(const TocPass& pass, const Group& group) {
    for (const Glyph* g : group) {
        const auto key = geometry::operator_key_of(g->source);
        if (!key) continue;
        const auto it = pass.operator_glyphs.find(*key);
        if (it == pass.operator_glyphs.end()) continue;
        for (const std::uint32_t id : it->second) {
            if (holds(group, id) || pass.erased_ids.contains(id)) continue;
            const Glyph* b = pass.glyph(id);
            if (b != nullptr && !is_blank(*b) && !is_leader_glyph(*b)) return true;
        }
    }
    return false;
}

// A glyph the document gives no text for (a dvips Type3 font's period,
// comma or "=") is drawn within the label's span or set against it on its
// line: the digits are then a number of a formula ("1.0", "k3 = 2"), and a
// run set from their text alone would read another number ("10") and leave
// the sign out, as no output font can set a glyph without text. The source
// drawing stays, the sign with it, where no blanked operation takes the
// digits away.
bool meets_textless_glyph(TocPass& pass, const Group& group, const LabelFrame& frame) {
    for (const Glyph* g : group) {
        const auto key = geometry::operator_key_of(g->source);
        if (!key || pass.erased_keys.contains(*key)) return false;
    }
    const Glyph& f = *frame.first;
    const float y = baseline_of(f);
    float left = glyph_left_edge(f);
    for (const Glyph* g : group) left = edge_min(left, glyph_left_edge(*g));
    for (const std::uint32_t position : pass.lines.near(f.page_index, y, frame.w)) {
        const Glyph& q = pass.glyphs[position];
        if (!(std::fabs(baseline_of(q) - y) <= frame.w) || holds(group, q.id)) continue;
        if (!geometry::is_drawn_without_text(q)) continue;
        if (glyph_left_edge(q) <= frame.right + frame.w && glyph_right_edge(q) >= left - frame.w) return true;
    }
    return false;
}

// Co-drawn, and every operation that draws it is blanked anyway.
bool blanked_co_drawn_number(const TocPass& pass, const Group& group) {
    if (pass.co_drawn_ids.empty()) return false;
    return std::all_of(group.begin(), group.end(), [&](const Glyph* g) {
        if (!pass.co_drawn_ids.contains(g->id)) return false;
        const auto key = geometry::operator_key_of(g->source);
        return key && pass.erased_keys.contains(*key);
    });
}

}  // namespace

void redraw_toc_page_labels(TocPass& pass) {
    const std::vector<Group> groups = group_label_candidates(pass);
    // Groups come page by page: [page_first, page_end) share the page.
    std::size_t page_first = 0, page_end = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Group& group = groups[i];
        const Glyph& f = *group.front();
        if (i == page_end) {
            page_first = i;
            while (page_end < groups.size() && groups[page_end].front()->page_index == f.page_index) ++page_end;
        }
        LabelFrame frame{&f, size_at_least_one(f.font_size), 0.0f, 0.0f};
        frame.w = thresholds::kLabelReachOverSize * frame.s;
        for (const Glyph* g : group) frame.right = edge_max(frame.right, glyph_right_edge(*g));
        const std::span<const Group> same_page(groups.data() + page_first, page_end - page_first);
        // The number keeps its source drawing.
        if (meets_textless_glyph(pass, group, frame)) continue;
        const bool redraw = is_recognised_label(pass, group, frame, same_page)
                                ? !operations_draw_more(pass, group)
                                : blanked_co_drawn_number(pass, group);
        if (!redraw) continue;
        const auto choice = select_covering_font(f, pass.font_entries, pass.font_styles);
        if (!choice) continue;
        auto run = build_text_run_for_glyphs(group, *choice->font, choice->resource_name, frame.right, choice->slant);
        if (!run) continue;
        for (const Glyph* g : group) {
            pass.label_ids.insert(g->id);
            pass.erased_ids.insert(g->id);
        }
        pass.new_runs.push_back(std::move(*run));
    }
}

}  // namespace zvk::rewrite::toc
