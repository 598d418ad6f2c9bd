#include "geometry/bracket_tuples.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/glyph_classes.h"
#include "geometry/math_blocks.h"
#include "geometry/line_formula_pass.h"
#include "geometry/measures.h"
#include "geometry/relation_chains.h"
#include "segment/glyph_order.h"

namespace zvk::geometry {

namespace {

// Thresholds of when brackets around a tuple and the relations beside them
// join a line's formulas. Distances are in multiples of the line's body
// size s.
namespace thresholds {
// White between a function letter and its bracket (multiples of s): TeX
// sets the bracket of f(x, y) at the letter's italic correction, some 0.14
// em off.
constexpr float kMaxFunctionLetterGap = 0.2f;
// A relation with no text within this much white on one side (multiples
// of s) ends or opens its line: a gap wider than any word space ends a
// line as well (two columns share a baseline).
constexpr float kAloneOnSideReach = 1.5f;
}  // namespace thresholds

using Ids = std::vector<std::uint32_t>;

float left_edge(const Glyph& g) { return edge_min(gx(g), g.bbox[0]); }
float right_edge(const Glyph& g) { return edge_max(gx(g), g.bbox[2]); }

bool is_opening(std::string_view t) { return t == "(" || t == "[" || t == "{"; }
bool is_closing(std::string_view t) { return t == ")" || t == "]" || t == "}"; }
bool partners(std::string_view open, std::string_view close) {
    return (open == "(" && close == ")") || (open == "[" && close == "]") || (open == "{" && close == "}");
}
bool is_greek(std::string_view t) {
    const std::optional<char32_t> c = single_scalar(t);
    return c && is_greek_letter(*c);
}

class Tuples : LineFormulaPass {
public:
    Tuples(std::span<const Glyph* const> glyphs, float s, FormulaGroups& groups) : LineFormulaPass(glyphs, s, groups) {
        index_groups();
    }

    void run() {
        std::map<std::uint32_t, std::vector<const Glyph*>> pages;
        for (const Glyph* g : glyphs_) {
            if ((!text_of(*g).empty() || grouped(*g)) && !g->vertical) pages[g->page_index].push_back(g);
        }
        for (const auto& [page, list] : pages) {
            for (const auto& [baseline, line] : formula_lines(list, s_, [this](const Glyph& g) { return grouped(g); })) {
                scan_line(line, list, baseline);
            }
        }
    }

private:
    static bool is_separator(std::string_view t) { return t == "," || is_linking_relation_text(t); }

    // A glyph that may stand in a formula's term; `math` tells whether it
    // is a mark of math beyond digits and points.
    bool term_glyph(const Glyph& g, float baseline, bool& math) {
        const std::string_view t = text_of(g);
        if (grouped(g) || math_font_(g) || is_greek(t)) {
            math = true;
            return true;
        }
        if (is_script(g, baseline)) return true;
        return is_all_ascii_digits(t) || t == "." || t == "\u2026" || t == "|" || t.empty();
    }

    void scan_line(const std::vector<const Glyph*>& line, const std::vector<const Glyph*>& page, float baseline) {
        for (std::size_t open = 0; open < line.size(); ++open) {
            const std::string_view t = text_of(*line[open]);
            if (!is_opening(t)) continue;
            const std::optional<std::size_t> close = partner_of(line, open);
            if (!close || !holds_tuple(line, open, *close, baseline)) continue;
            std::vector<const Glyph*> members(line.begin() + static_cast<std::ptrdiff_t>(open),
                                              line.begin() + static_cast<std::ptrdiff_t>(*close) + 1);
            // The function letter of f(x, y) and P(w1, ..., wn): TeX sets the
            // bracket at the letter's italic correction, some 0.14 em off.
            if (open > 0) {
                const Glyph& before = *line[open - 1];
                const bool letter = grouped(before) || math_font_(before) || is_greek(text_of(before));
                if (letter && left_edge(*line[open]) - right_edge(before) <= thresholds::kMaxFunctionLetterGap * s_) {
                    members.insert(members.begin(), &before);
                }
            }
            merge(members);
            open = *close;
        }
        // A relation between two formulas ("C = {c1, c2}") links them into
        // one. A relation at an end of a line belongs to the formula it
        // stands against; the terms on the next or previous line are
        // formulas of their own. Lines of two columns share a baseline: a
        // gap wider than any word space ends a line as well.
        // Glyphs set off the baseline count too: the numerator and
        // denominator of a fraction after "≤" stand on lines of their own.
        const auto gap = [&](std::size_t a, std::size_t b) { return left_edge(*line[b]) - right_edge(*line[a]); };
        const auto alone_on_side = [&](const Glyph& r, bool after) {
            return std::none_of(page.begin(), page.end(), [&](const Glyph* g) {
                if (g == &r || text_of(*g).empty() || std::fabs(gy(*g) - baseline) > s_) return false;
                const float d = after ? left_edge(*g) - right_edge(r) : left_edge(r) - right_edge(*g);
                return (after ? gx(*g) > gx(r) : gx(*g) < gx(r)) && d <= thresholds::kAloneOnSideReach * s_;
            });
        };
        for (std::size_t k = 0; k < line.size(); ++k) {
            const Glyph& r = *line[k];
            if (!is_linking_relation_text(text_of(r)) || grouped(r)) continue;
            const bool ends = alone_on_side(r, true);
            const bool opens = alone_on_side(r, false);
            const bool between = k > 0 && k + 1 < line.size() && grouped(*line[k - 1]) && grouped(*line[k + 1]) &&
                                 gap(k - 1, k) <= relation_chains_thresholds::kMaxTermGap * s_ &&
                                 gap(k, k + 1) <= relation_chains_thresholds::kMaxTermGap * s_;
            if (between) {
                merge({line[k - 1], &r, line[k + 1]});
            } else if (!is_relation_sign_text(text_of(r))) {
                continue;
            } else if (ends && k > 0 && !opens && grouped(*line[k - 1])) {
                merge({line[k - 1], &r});
            } else if (opens && k + 1 < line.size() && !ends && grouped(*line[k + 1])) {
                merge({&r, line[k + 1]});
            }
        }
    }

    std::optional<std::size_t> partner_of(const std::vector<const Glyph*>& line, std::size_t open) const {
        std::vector<std::string_view> stack{text_of(*line[open])};
        for (std::size_t k = open + 1; k < line.size(); ++k) {
            const std::string_view t = text_of(*line[k]);
            if (is_opening(t)) stack.push_back(t);
            if (!is_closing(t)) continue;
            if (!partners(stack.back(), t)) return std::nullopt;
            stack.pop_back();
            if (stack.empty()) return k;
        }
        return std::nullopt;
    }

    // Terms parted by at least one separator, each made of formula glyphs
    // only, one of them more than a number.
    bool holds_tuple(const std::vector<const Glyph*>& line, std::size_t open, std::size_t close, float baseline) {
        bool math = false;
        bool separated = false;
        bool term_open = false;
        for (std::size_t k = open + 1; k < close; ++k) {
            const Glyph& g = *line[k];
            const std::string_view t = text_of(g);
            if (is_opening(t) || is_closing(t)) {
                term_open = true;
                continue;
            }
            if (is_separator(t) && !is_script(g, baseline)) {
                if (!term_open) return false;
                separated = true;
                term_open = false;
                continue;
            }
            if (!term_glyph(g, baseline, math)) return false;
            if (!t.empty() || grouped(g)) term_open = true;
        }
        return separated && term_open && math;
    }

    void merge(const std::vector<const Glyph*>& members) {
        std::vector<std::size_t> touched;
        Ids merged;
        for (const Glyph* g : members) {
            const auto it = group_of_id_.find(g->id);
            if (it == group_of_id_.end()) {
                merged.push_back(g->id);
            } else if (std::find(touched.begin(), touched.end(), it->second) == touched.end()) {
                touched.push_back(it->second);
            }
        }
        if (merged.empty() && touched.size() <= 1) return;
        join_formula_groups(groups_, std::move(touched), std::move(merged));
        index_groups();
    }

    MathFontNameTest math_font_;
};

}  // namespace

void join_bracket_tuples(std::span<const Glyph* const> glyphs, float size, FormulaGroups& groups) {
    if (glyphs.empty()) return;
    Tuples(glyphs, std::max(size, 1.0f), groups).run();
}

}  // namespace zvk::geometry
