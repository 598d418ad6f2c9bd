#include "rewrite/placement/stray_formula_runs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "geometry/glyph_runs.h"
#include "geometry/math_blocks.h"
#include "rewrite/placement/line_typesetting.h"

namespace zvk::rewrite {

namespace {

constexpr std::string_view kOpen = "\u27E6";
constexpr std::string_view kClose = "\u27E7";

// Sizes of the text: how far outside the lines' baselines a piece's
// baseline may stand and still count as on the height of those lines (a
// line number set a little under the baseline of the last line beside it).
constexpr float kBaselineSlackOverSize = 0.3f;
// Sizes of the text: a piece this far right of the paragraph's text stands
// beside it, wider apart than words are.
constexpr float kBesideGapOverSize = 0.5f;

struct Band {
    float bottom;
    float top;
};

Band baseline_band(std::span<const Glyph* const> run) {
    Band band{run.front()->matrix[5], run.front()->matrix[5]};
    for (const Glyph* g : run) {
        band.bottom = std::fmin(band.bottom, g->matrix[5]);
        band.top = std::fmax(band.top, g->matrix[5]);
    }
    return band;
}

// The text with each token of a group in `dropped` taken out (with one space
// before it) and each other token's number put through `renumber`; a token
// naming no group stays as written.
std::string rewrite_tokens(std::string_view text, const std::unordered_set<std::size_t>& dropped,
                           const std::unordered_map<std::size_t, std::size_t>& renumber) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find(kOpen, at);
        if (open == std::string_view::npos) break;
        out.append(text.substr(at, open - at));
        const std::size_t close = text.find(kClose, open + kOpen.size());
        if (close == std::string_view::npos) {
            at = open;
            break;
        }
        const std::string_view inner = text.substr(open + kOpen.size(), close - open - kOpen.size());
        const bool plus = !inner.empty() && inner.front() == '+';
        const std::string_view digits = plus ? inner.substr(1) : inner;
        std::size_t n = 0;
        bool number = !digits.empty() && digits.size() <= 3;
        for (const char c : digits) {
            if (c < '0' || c > '9') number = false;
            n = n * 10 + static_cast<std::size_t>(c - '0');
        }
        at = close + kClose.size();
        if (number && dropped.contains(n)) {
            if (!out.empty() && out.back() == ' ') out.pop_back();
            continue;
        }
        const auto to = number ? renumber.find(n) : renumber.end();
        if (to == renumber.end()) {
            out.append(text.substr(open, at - open));
        } else {
            out.append(kOpen);
            if (plus) out.push_back('+');
            out.append(std::to_string(to->second));
            out.append(kClose);
        }
    }
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

}  // namespace

std::optional<StrayFormulas> set_apart_stray_formula_runs(std::span<const Glyph* const> glyphs,
                                                          std::string_view text) {
    const std::vector<std::vector<const Glyph*>> runs = split_segment_into_column_runs(glyphs);
    if (glyphs.empty() || text.find(kOpen) == std::string_view::npos) return std::nullopt;
    const float size = geometry::typical_glyph_size(glyphs);
    const geometry::FormulaGroups groups = geometry::analyze_segment_glyph_runs(glyphs, size);
    if (groups.empty()) return std::nullopt;
    const float slack = kBaselineSlackOverSize * std::fmax(size, 1.0f);
    std::unordered_map<std::uint32_t, std::size_t> group_of;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        for (const std::uint32_t id : groups[k]) group_of.emplace(id, k);
    }
    std::unordered_set<std::size_t> stray;
    const std::vector<const Glyph*>* before = &runs.front();
    for (std::size_t r = 1; r < runs.size(); ++r) {
        const std::vector<const Glyph*>& run = runs[r];
        bool apart = run.front()->page_index == before->front()->page_index;
        const Band band = baseline_band(*before);
        std::unordered_set<std::size_t> in_run;
        std::unordered_set<std::uint32_t> ids;
        for (const Glyph* g : run) {
            ids.insert(g->id);
            const auto k = group_of.find(g->id);
            if (k == group_of.end()) {
                apart = apart && trim_white_space(g->unicode).empty();
                continue;
            }
            in_run.insert(k->second);
            apart = apart && g->matrix[5] >= band.bottom - slack &&
                    g->matrix[5] <= band.top + slack;
        }
        for (const std::size_t k : in_run) {
            apart = apart && std::ranges::all_of(groups[k], [&](std::uint32_t id) { return ids.contains(id); });
        }
        if (apart && !in_run.empty()) {
            stray.insert(in_run.begin(), in_run.end());
        } else {
            before = &run;
        }
    }
    // A group wholly right of the paragraph's text, past a gap wider than
    // any space between words, on the height of two or more of its lines.
    // Justified lines end at one edge, so a formula that ends a line of the
    // paragraph starts left of the other lines' ends.
    const std::uint32_t page = glyphs.front()->page_index;
    std::optional<Band> text_band;
    float text_right = -std::numeric_limits<float>::infinity();
    std::unordered_set<float> text_baselines;
    for (const Glyph* g : glyphs) {
        if (g->page_index != page || group_of.contains(g->id) || trim_white_space(g->unicode).empty()) continue;
        text_right = std::fmax(text_right, std::fmax(g->bbox[0], g->bbox[2]));
        text_baselines.insert(g->matrix[5]);
        if (!text_band) text_band = Band{g->matrix[5], g->matrix[5]};
        text_band->bottom = std::fmin(text_band->bottom, g->matrix[5]);
        text_band->top = std::fmax(text_band->top, g->matrix[5]);
    }
    if (text_band && text_baselines.size() >= 2) {
        const float gap = kBesideGapOverSize * std::fmax(size, 1.0f);
        for (std::size_t k = 0; k < groups.size(); ++k) {
            if (stray.contains(k)) continue;
            bool beside = true;
            for (const std::uint32_t id : groups[k]) {
                const auto g = std::ranges::find_if(glyphs, [&](const Glyph* x) { return x->id == id; });
                if (g == glyphs.end()) {
                    beside = false;
                    break;
                }
                const Glyph& glyph = **g;
                beside = beside && glyph.page_index == page &&
                         std::fmin(glyph.bbox[0], glyph.bbox[2]) >= text_right + gap &&
                         glyph.matrix[5] >= text_band->bottom - slack &&
                         glyph.matrix[5] <= text_band->top + slack;
            }
            if (beside) stray.insert(k);
        }
    }
    if (stray.empty()) return std::nullopt;

    StrayFormulas out;
    for (const Glyph* g : glyphs) {
        const auto k = group_of.find(g->id);
        const bool kept = k != group_of.end() && stray.contains(k->second);
        (kept ? out.kept : out.rest).push_back(g);
    }
    if (out.rest.empty() || split_segment_into_column_runs(out.rest).size() > runs.size()) return std::nullopt;
    // The rest's groups must be the other groups, glyph for glyph, for their
    // tokens to be renumbered.
    const geometry::FormulaGroups left =
        geometry::analyze_segment_glyph_runs(out.rest, geometry::typical_glyph_size(out.rest));
    if (left.size() + stray.size() != groups.size()) return std::nullopt;
    std::unordered_map<std::size_t, std::size_t> renumber;
    for (std::size_t j = 0; j < left.size(); ++j) {
        if (left[j].empty()) return std::nullopt;
        const auto k = group_of.find(left[j].front());
        if (k == group_of.end() || stray.contains(k->second)) return std::nullopt;
        std::vector<std::uint32_t> a = groups[k->second];
        std::vector<std::uint32_t> b = left[j];
        std::ranges::sort(a);
        std::ranges::sort(b);
        if (a != b) return std::nullopt;
        renumber.emplace(k->second, j);
    }
    out.text = rewrite_tokens(text, stray, renumber);
    return out;
}

}  // namespace zvk::rewrite
