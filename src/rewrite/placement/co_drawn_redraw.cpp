// Stage 5 of the contents pass: the glyphs that vanish with a blanked
// operation are drawn again, one run per glyph, except leader dots: a
// leader row is laid out anew from just after the translated title to just
// before the page number, or, where the line does not allow that, its dots
// are redrawn where they were.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "base/ascii.h"
#include "base/utf8.h"
#include "rewrite/placement/toc_rewrite_pass.h"
#include "rewrite/structure/glyph_predicates.h"

namespace zvk::rewrite::toc {
namespace {
// Thresholds of laying out a contents line's leader dots anew after its title
// was translated. Distances are in points or in multiples of the row's font
// size (s); counts are characters.
namespace thresholds {
// Same row (multiples of the size): glyphs whose baselines lie within this of
// a row's share its line.
constexpr float kSameRowOverSize = 0.45f;
// Title (multiples of the size): translated runs within this of the row's
// baseline are its title.
constexpr float kTitleOnRowOverSize = 0.7f;
// Leader (multiples of the size): the new dots start this far after the
// title, end this far before the page number, and need at least two sizes.
constexpr float kLeaderStartGapOverSize = 0.75f;
constexpr float kLeaderEndGapOverSize = 0.35f;
constexpr float kMinLeaderWidthOverSize = 2.0f;
// Leader (points): a dot whose advance is this or less is no dot to repeat.
constexpr float kMinLeaderAdvancePoints = 0.2f;
// Leader (characters): fewer dots than this make no leader.
constexpr float kMinLeaderChars = 4.0f;
// Covered dots (multiples of the size): old dots starting before the title's
// end plus this stay away with their operation.
constexpr float kCoveredDotReachOverSize = 0.35f;
// Point of a number (multiples of the size): the digits on either side of
// it stand within this of the point.
constexpr float kPointOfNumberReachOverSize = 1.0f;
}  // namespace thresholds


// A leader longer than this is no contents line: such a width comes only
// from absurd coordinates, and the dots are then redrawn where they were.
constexpr std::uint32_t kMaxLeaderChars = 65536;

using Row = std::vector<const Glyph*>;

struct LaidOutRow {
    std::uint32_t page;
    float y0;
    float s;
};

// The co-drawn ids in ascending order, so runs come out in the same order
// on every run; then the leader dots of contents lines whose operation shows
// a pending glyph (their operation is blanked with the title).
std::vector<std::uint32_t> collect_redraw_list(TocPass& pass) {
    std::vector<std::uint32_t> list(pass.co_drawn_ids.begin(), pass.co_drawn_ids.end());
    std::sort(list.begin(), list.end());
    // Whether an operation shows a pending glyph; nothing here changes that.
    std::unordered_map<geometry::OperatorKey, bool, geometry::OperatorKeyHash> shows_pending;
    GlyphIdSet added;
    for (const Glyph& b : pass.glyphs) {
        if (!is_toc_glyph(b) || !is_leader_glyph(b)) continue;
        if (pass.co_drawn_ids.contains(b.id) || added.contains(b.id)) continue;
        const auto key = geometry::operator_key_of(b.source);
        if (!key) continue;
        const auto it = pass.operator_glyphs.find(*key);
        if (it == pass.operator_glyphs.end()) continue;
        auto [memo, fresh] = shows_pending.try_emplace(*key, false);
        if (fresh) {
            memo->second = std::any_of(it->second.begin(), it->second.end(),
                                       [&](std::uint32_t id) { return pass.pending(id); });
        }
        if (!memo->second) continue;
        added.insert(b.id);
        list.push_back(b.id);
        pass.erased_keys.insert(*key);
    }
    return list;
}

// Bottom-up leader glyphs cut into rows: a glyph joins the row of the one
// before it on its page within 0.45 x their size of its baseline.
std::vector<Row> cut_rows(std::vector<const Glyph*> leaders) {
    order_glyphs_by_page_bottom_up(leaders);
    std::vector<Row> rows;
    for (const Glyph* g : leaders) {
        if (!rows.empty()) {
            const Glyph* p = rows.back().back();
            const float reach = thresholds::kSameRowOverSize * edge_max(edge_max(p->font_size, g->font_size), 1.0f);
            if (p->page_index == g->page_index && std::fabs(baseline_of(*g) - baseline_of(*p)) <= reach) {
                rows.back().push_back(g);
                continue;
            }
        }
        rows.push_back({g});
    }
    return rows;
}

// The first leader character in the row's untrimmed texts.
std::optional<char32_t> leader_char(const Row& row) {
    for (const Glyph* g : row) {
        for (const Utf8Step step : Utf8Range(g->unicode)) {
            const std::string_view one = std::string_view(g->unicode).substr(step.offset, step.length);
            if (step.valid && geometry::is_dot_leader_text(one)) return step.scalar;
        }
    }
    return std::nullopt;
}

// Runs of `runs` indexed by page, built once: the title ends of a page's
// rows are looked up among that page's runs only.
using RunsByPage = std::map<std::uint32_t, std::vector<std::size_t>>;

float row_left_edge(const Row& row) {
    float row_left = glyph_left_edge(*row.front());
    for (const Glyph* g : row) row_left = edge_min(row_left, glyph_left_edge(*g));
    return row_left;
}

// Where the translated title left of a leader row ends: the largest right
// end of the translated runs on the row's line that start left of its dots.
std::optional<float> translated_title_right(const TocPass& pass, const RunsByPage& runs_by_page, const Row& row,
                                            float s) {
    const Glyph& r0 = *row.front();
    const float y0 = baseline_of(r0);
    const float row_left = row_left_edge(row);
    std::optional<float> title_right;
    if (const auto page = runs_by_page.find(r0.page_index); page != runs_by_page.end()) {
        for (const std::size_t i : page->second) {
            const TextRun& run = pass.runs[i];
            if (!(std::fabs(run.baseline - y0) <= thresholds::kTitleOnRowOverSize * s) || !(run.x < row_left)) continue;
            const float right = text_run_right_end(run);
            title_right = title_right ? edge_max(*title_right, right) : right;
        }
    }
    return title_right;
}

// The new leader run of a row, or none when the line does not allow one.
std::optional<TextRun> lay_out_leader(TocPass& pass, const RunsByPage& runs_by_page, const Row& row,
                                      const FontChoice& choice, float s) {
    const Glyph& r0 = *row.front();
    const float y0 = baseline_of(r0);
    const float row_left = row_left_edge(row);
    const std::optional<float> title_right = translated_title_right(pass, runs_by_page, row, s);
    if (!title_right) return std::nullopt;
    // The page number after them.
    std::optional<float> label_left;
    for (const std::uint32_t position : pass.lines.near(r0.page_index, y0, thresholds::kSameRowOverSize * s)) {
        const Glyph& g = pass.glyphs[position];
        if (!pass.co_drawn_ids.contains(g.id) && !is_toc_glyph(g)) continue;
        if (!geometry::is_single_numeral_char(g.unicode) ||
            !(std::fabs(baseline_of(g) - y0) <= thresholds::kSameRowOverSize * s)) {
            continue;
        }
        const float left = glyph_left_edge(g);
        if (!(left + 1.0f >= row_left)) continue;
        label_left = label_left ? edge_min(*label_left, left) : left;
    }
    if (!label_left) return std::nullopt;
    const float start = *title_right + thresholds::kLeaderStartGapOverSize * s;
    if (!(start + s < row_left)) return std::nullopt;  // the title reaches the old dots
    const float width = *label_left - thresholds::kLeaderEndGapOverSize * s - start;
    if (!(width >= thresholds::kMinLeaderWidthOverSize * s)) return std::nullopt;
    const std::optional<char32_t> c = leader_char(row);
    if (!c || !choice.font->glyphs.contains(static_cast<std::uint32_t>(*c))) return std::nullopt;
    const float adv = char_advance(*choice.font, *c, s);
    if (!(adv > thresholds::kMinLeaderAdvancePoints)) return std::nullopt;
    const float count = std::floor(width / adv);
    if (!(count >= thresholds::kMinLeaderChars) || count > static_cast<float>(kMaxLeaderChars)) return std::nullopt;
    const auto n = static_cast<std::uint32_t>(count);
    std::string one;
    append_utf8(one, *c);
    std::string text;
    text.reserve(one.size() * n);
    for (std::uint32_t i = 0; i < n; ++i) text += one;
    std::vector<std::uint32_t> ids;
    ids.reserve(row.size());
    for (const Glyph* g : row) ids.push_back(g->id);
    TextRun run = build_text_run(r0.page_index, r0.fill_color, text, *choice.font, start, y0, s, 0.0f,
                                 choice.resource_name, std::move(ids));
    float total = 0.0f;
    for (const float a : run.advances) total += a;
    // The dots spread so that the leader ends 0.35 x size before the number.
    const float gap = edge_max(width - total, 0.0f) / static_cast<float>(n - 1);
    run.gap_adjustments.assign(n - 1, gap);
    return run;
}

// Whether the dot may be erased without losing anything else: its
// operation is drawn once (blanking splits it around what stays), or every
// other glyph of it but the dots of its line goes anyway (blank, erased or
// spared).
bool operation_may_go(const TocPass& pass, const Glyph& dot, const LaidOutRow& row) {
    const auto key = geometry::operator_key_of(dot.source);
    if (!key) return true;
    const auto it = pass.operator_glyphs.find(*key);
    if (it == pass.operator_glyphs.end()) return true;
    if (drawn_once(it->second, pass.glyphs, pass.glyph_index)) return true;
    const float reach = thresholds::kSameRowOverSize * size_at_least_one(row.s);
    return std::all_of(it->second.begin(), it->second.end(), [&](std::uint32_t id) {
        if (id == dot.id || pass.erased_ids.contains(id) || pass.spared_ids.contains(id)) return true;
        const Glyph* g = pass.glyph(id);
        if (g == nullptr) return false;
        if (is_blank(*g)) return true;
        return is_leader_glyph(*g) && g->page_index == row.page && std::fabs(baseline_of(*g) - row.y0) <= reach;
    });
}

// The point of a number ("1.1" of a section label on the line): the glyphs
// drawn just before and after it are digits on its baseline, one on each
// side within a size of it. The new leader starts after the title, so such
// a dot erased with the leader's would leave "1 1" behind.
bool is_point_of_number(const TocPass& pass, const Glyph& dot) {
    if (dot.id == 0) return false;
    const Glyph* before = pass.glyph(dot.id - 1);
    const Glyph* after = pass.glyph(dot.id + 1);
    if (before == nullptr || after == nullptr) return false;
    const float s = size_at_least_one(dot.font_size);
    const auto digit_beside = [&](const Glyph& g) {
        return g.page_index == dot.page_index && g.unicode.size() == 1 && is_ascii_digit(g.unicode[0]) &&
               std::fabs(baseline_of(g) - baseline_of(dot)) <= thresholds::kSameRowOverSize * s &&
               std::fabs(g.matrix[4] - dot.matrix[4]) <= thresholds::kPointOfNumberReachOverSize * s;
    };
    return digit_beside(*before) && digit_beside(*after) && before->matrix[4] < dot.matrix[4] &&
           dot.matrix[4] < after->matrix[4];
}

// Every dot on a line whose leader was laid out anew is replaced by the new
// run, also dots that were in no row, as long as blanking their operation
// loses nothing else (a number left alone, a kept title); the point of a
// number stays with its digits. The answer is the
// same for every dot of one operation on one line, so each operation is
// asked once per line: a line's dots would otherwise each scan the line.
void erase_dots_of_laid_out_lines(TocPass& pass, const std::vector<LaidOutRow>& laid_out) {
    if (laid_out.empty()) return;
    std::map<std::uint32_t, std::vector<std::size_t>> rows_by_page;
    for (std::size_t i = 0; i < laid_out.size(); ++i) rows_by_page[laid_out[i].page].push_back(i);
    // By operation: the laid-out row last asked about and the answer.
    std::unordered_map<geometry::OperatorKey, std::pair<std::size_t, bool>, geometry::OperatorKeyHash> answers;
    for (const Glyph& b : pass.glyphs) {
        const auto page = rows_by_page.find(b.page_index);
        if (page == rows_by_page.end() || !is_leader_glyph(b) || is_point_of_number(pass, b)) continue;
        const auto row = std::find_if(page->second.begin(), page->second.end(), [&](std::size_t i) {
            return std::fabs(baseline_of(b) - laid_out[i].y0) <=
                   thresholds::kSameRowOverSize * size_at_least_one(laid_out[i].s);
        });
        if (row == page->second.end()) continue;
        bool may_go = true;
        if (const auto key = geometry::operator_key_of(b.source)) {
            auto [answer, fresh] = answers.try_emplace(*key, *row, false);
            if (fresh || answer->second.first != *row) {
                answer->second = {*row, operation_may_go(pass, b, laid_out[*row])};
            }
            may_go = answer->second.second;
        }
        if (!may_go) continue;
        pass.keep_reasons.erase(b.id);
        pass.erased_ids.insert(b.id);
    }
}

}  // namespace

void redraw_co_drawn_glyphs(TocPass& pass) {
    const std::vector<std::uint32_t> list = collect_redraw_list(pass);
    std::vector<const Glyph*> leaders;
    for (const std::uint32_t id : list) {
        if (pass.label_ids.contains(id)) continue;
        const Glyph* g = pass.glyph(id);
        if (g == nullptr) continue;
        const auto key = geometry::operator_key_of(g->source);
        if (!key || !pass.erased_keys.contains(*key)) continue;  // its drawing stays
        if (is_leader_glyph(*g)) {
            leaders.push_back(g);
            continue;
        }
        const auto choice = select_covering_font(*g, pass.font_entries, pass.font_styles);
        if (!choice) continue;
        if (auto run = build_text_run_for_glyph(*g, *choice->font, choice->resource_name, choice->slant)) {
            pass.erased_ids.insert(g->id);
            pass.new_runs.push_back(std::move(*run));
        }
    }
    RunsByPage runs_by_page;
    for (std::size_t i = 0; i < pass.runs.size(); ++i) runs_by_page[pass.runs[i].page_index].push_back(i);
    std::vector<LaidOutRow> laid_out;
    for (const Row& row : cut_rows(std::move(leaders))) {
        const Glyph& r0 = *row.front();
        const auto choice = select_covering_font(r0, pass.font_entries, pass.font_styles);
        if (!choice) continue;
        float s = 1.0f;
        for (const Glyph* g : row) s = edge_max(s, g->font_size);
        if (auto run = lay_out_leader(pass, runs_by_page, row, *choice, s)) {
            laid_out.push_back({r0.page_index, baseline_of(r0), s});
            for (const Glyph* g : row) pass.erased_ids.insert(g->id);
            pass.new_runs.push_back(std::move(*run));
            continue;
        }
        // The old dots again where they were, upright; those the translated
        // title now covers stay away with their operation (drawn again they
        // would stand over the translation's last characters).
        const std::optional<float> title_right = translated_title_right(pass, runs_by_page, row, s);
        for (const Glyph* g : row) {
            if (title_right && glyph_left_edge(*g) < *title_right + thresholds::kCoveredDotReachOverSize * s) {
                pass.keep_reasons.erase(g->id);
                pass.erased_ids.insert(g->id);
                continue;
            }
            if (auto run = build_text_run_for_glyph(*g, *choice->font, choice->resource_name, 0.0f)) {
                pass.erased_ids.insert(g->id);
                pass.new_runs.push_back(std::move(*run));
            }
        }
    }
    erase_dots_of_laid_out_lines(pass, laid_out);
}

}  // namespace zvk::rewrite::toc
