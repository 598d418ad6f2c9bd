#include "geometry/whole_terms.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/glyph_classes.h"
#include "geometry/line_formula_pass.h"
#include "geometry/measures.h"
#include "geometry/relation_chains.h"
#include "segment/glyph_order.h"

namespace zvk::geometry {

namespace {

// Thresholds of how a line's formulas grow to whole terms. Counts are
// rounds and digits.
namespace thresholds {
// Each join can bring a bracket or a number to a formula's edge, each a
// few glyphs: a few rounds settle every line (rounds).
constexpr int kJoinRounds = 4;
// A comma parts thousands only before exactly three digits (digits): 1,000
// is one number, the 1, 2 of a list are two.
constexpr int kThousandsGroupDigits = 3;
}  // namespace thresholds

using Ids = std::vector<std::uint32_t>;

char closing_of(std::string_view t) {
    if (t == "(") return ')';
    if (t == "[") return ']';
    if (t == "{") return '}';
    return 0;
}
bool is_closing(std::string_view t) { return t == ")" || t == "]" || t == "}"; }

class Terms : LineFormulaPass {
public:
    Terms(std::span<const Glyph* const> glyphs, float s, FormulaGroups& groups) : LineFormulaPass(glyphs, s, groups) {}

    void run() {
        // Each join can bring a bracket or a number to a formula's edge,
        // each a few glyphs: a few rounds settle every line.
        for (int round = 0; round < thresholds::kJoinRounds; ++round) {
            index_groups();
            changed_ = false;
            std::map<std::uint32_t, std::vector<const Glyph*>> pages;
            for (const Glyph* g : glyphs_) {
                if ((!text_of(*g).empty() || grouped(*g)) && !g->vertical) pages[g->page_index].push_back(g);
            }
            for (const auto& [page, list] : pages) {
                for (const auto& [baseline, line] : formula_lines(list, s_, [this](const Glyph& g) { return grouped(g); })) {
                    brackets(line, baseline);
                    numbers(line, baseline);
                }
            }
            if (!changed_) break;
        }
    }

private:
    // The glyphs at [from, to) of the line, and the formulas that hold any
    // of them, become one formula.
    void join(const std::vector<const Glyph*>& line, std::size_t from, std::size_t to) {
        std::vector<std::size_t> touched;
        Ids fresh;
        for (std::size_t k = from; k < to; ++k) {
            if (const auto g = group_of(line[k]->id)) {
                touched.push_back(*g);
            } else {
                fresh.push_back(line[k]->id);
            }
        }
        join_formula_groups(groups_, std::move(touched), std::move(fresh));
        index_groups();
        changed_ = true;
    }

    void give_back(const Glyph& g) {
        const auto k = group_of(g.id);
        if (!k) return;
        Ids& group = groups_[*k];
        group.erase(std::remove(group.begin(), group.end(), g.id), group.end());
        if (group.empty()) groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(*k));
        index_groups();
        changed_ = true;
    }

    // What may stand inside a formula's brackets: the formula's own glyphs,
    // math-font glyphs, Greek letters, digits, scripts, signs and a letter
    // standing alone (the s and t of P(s | t)); a word of two letters or
    // more is the sentence's.
    bool formula_material(const std::vector<const Glyph*>& line, std::size_t k, float baseline) {
        const Glyph& g = *line[k];
        const std::string_view t = text_of(g);
        if (grouped(g) || is_script(g, baseline) || math_font_(g) || !holds_ascii_letter(t)) return true;
        const std::optional<char32_t> c = single_scalar(t);
        if (c && is_greek_letter(*c)) return true;
        if (t.size() != 1) return false;
        const auto letter_against = [&](std::size_t n, bool before) {
            if (n >= line.size() || !holds_ascii_letter(text_of(*line[n])) || is_script(*line[n], baseline)) return false;
            return before ? abuts(*line[n], g) : abuts(g, *line[n]);
        };
        return !letter_against(k - 1, true) && !letter_against(k + 1, false);
    }

    // A bracket pair is wholly inside one formula or wholly outside.
    void brackets(const std::vector<const Glyph*>& line, float baseline) {
        std::vector<std::size_t> open;
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        for (std::size_t k = 0; k < line.size(); ++k) {
            const std::string_view t = text_of(*line[k]);
            if (closing_of(t) != 0) {
                open.push_back(k);
            } else if (is_closing(t) && !open.empty() && closing_of(text_of(*line[open.back()])) == t[0]) {
                pairs.emplace_back(open.back(), k);
                open.pop_back();
            }
        }
        for (const auto& [o, c] : pairs) {
            const auto go = group_of(line[o]->id);
            const auto gc = group_of(line[c]->id);
            if ((!go && !gc) || (go && gc && *go == *gc)) continue;
            bool material = true;
            for (std::size_t k = o + 1; k < c && material; ++k) material = formula_material(line, k, baseline);
            if (material) {
                join(line, o, c + 1);
                continue;
            }
            give_back(*line[o]);
            give_back(*line[c]);
        }
    }

    // The end of the number that starts at `at`: its digits, each group of
    // three after a comma and the decimals after a point, all touching.
    std::size_t number_end(const std::vector<const Glyph*>& line, std::size_t at, float baseline) const {
        const auto digits_at = [&](std::size_t k, std::size_t prev) {
            return k < line.size() && is_all_ascii_digits(text_of(*line[k])) && !is_script(*line[k], baseline) && abuts(*line[prev], *line[k]);
        };
        std::size_t end = at + 1;
        while (end < line.size()) {
            if (digits_at(end, end - 1)) {
                ++end;
                continue;
            }
            const std::string_view t = text_of(*line[end]);
            if ((t != "," && t != ".") || !abuts(*line[end - 1], *line[end])) break;
            std::size_t next = end + 1;
            std::size_t count = 0;
            while (digits_at(next, next - 1)) count += text_of(*line[next++]).size();
            if (count == 0 || (t == "," && count != thresholds::kThousandsGroupDigits)) break;
            end = next;
        }
        return end;
    }

    // A number is wholly inside one formula or wholly outside.
    void numbers(const std::vector<const Glyph*>& line, float baseline) {
        std::size_t k = 0;
        while (k < line.size()) {
            const Glyph& g = *line[k];
            // Digits run into a word's letters (the 3 of NaHCO3) are the
            // word's, no number.
            const bool after_letter = k > 0 && holds_ascii_letter(text_of(*line[k - 1])) && abuts(*line[k - 1], g);
            if (!is_all_ascii_digits(text_of(g)) || is_script(g, baseline) || after_letter) {
                ++k;
                continue;
            }
            const std::size_t end = number_end(line, k, baseline);
            std::optional<std::size_t> first;
            bool split = false;
            for (std::size_t n = k; n < end; ++n) {
                const auto group = group_of(line[n]->id);
                if (n == k) first = group;
                split = split || group != first;
            }
            if (split) join(line, k, end);
            k = end;
        }
    }

    MathFontNameTest math_font_;
    bool changed_ = false;
};

}  // namespace

void complete_formula_terms(std::span<const Glyph* const> glyphs, float size, FormulaGroups& groups) {
    if (glyphs.empty() || groups.empty()) return;
    Terms(glyphs, std::max(size, 1.0f), groups).run();
}

}  // namespace zvk::geometry
