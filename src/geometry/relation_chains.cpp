#include "geometry/relation_chains.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/glyph_classes.h"
#include "geometry/math_blocks.h"
#include "geometry/line_formula_pass.h"
#include "geometry/measures.h"
#include "segment/glyph_order.h"

namespace zvk::geometry {

namespace {

// Thresholds of which glyphs of a line a relation links into one formula.
// Distances are in multiples of the line's body size s.
namespace thresholds {
// TeX stretches the spaces around a relation with the line's word spaces:
// in a justified line they reach about an em (c₀ > 0 of a narrow theorem
// column stands 1.06 sizes apart on each side) (multiples of s).
constexpr float kJustifiedRelationGap = 1.2f;
// White between an operator name and the argument after it (multiples of
// s): exp(x) with its bracket set close.
constexpr float kMaxArgumentGap = 0.35f;
// White between a colon and the equals sign it makes ":=" with (multiples
// of s).
constexpr float kMaxColonEqualsGap = 0.3f;
}  // namespace thresholds

using Ids = std::vector<std::uint32_t>;

constexpr std::array<std::string_view, 17> kLinkingRelations = {
    "=", "<", ">", "\u2264", "\u2265", "\u2248", "\u2260", "\u2261", "\u00b1", "\u00d7", "\u00b7", "\u22c5", "/",
    "+", "\u2212", "\u2192", "\u223c",
};

constexpr std::array<std::string_view, 10> kRelationSigns = {
    "=", "<", ">", "\u2264", "\u2265", "\u2248", "\u2260", "\u2261", "\u223c", "\u2192",
};

// Names of functions that TeX sets upright in the text face.
constexpr std::array<std::string_view, 20> kOperatorNames = {
    "exp", "log", "ln", "lg", "sin", "cos", "tan", "cot", "sinh", "cosh", "tanh", "max", "min",
    "det", "sup", "inf", "lim", "Pr", "arg", "tr",
};

float left_edge(const Glyph& g) { return edge_min(gx(g), g.bbox[0]); }
float right_edge(const Glyph& g) { return edge_max(gx(g), g.bbox[2]); }

bool is_single_letter(std::string_view t) { return t.size() == 1 && is_ascii_letter(t[0]); }
bool is_greek(std::string_view t) {
    const std::optional<char32_t> c = single_scalar(t);
    return c && is_greek_letter(*c);
}
bool is_opening(std::string_view t) { return t == "(" || t == "["; }
bool is_closing(std::string_view t) { return t == ")" || t == "]"; }

enum class Kind { Other, Operand, Relation, Letter };

struct Member {
    const Glyph* glyph = nullptr;
    Kind kind = Kind::Other;
    // A mark of math: a math-font glyph, a Greek letter, a script, an
    // operator name or a glyph already in a formula.
    bool math = false;
    // A letter of an operator name that takes the term after it.
    bool name = false;
};

class Chains : LineFormulaPass {
public:
    Chains(std::span<const Glyph* const> glyphs, float s, FormulaGroups& groups) : LineFormulaPass(glyphs, s, groups) {
        index_groups();
    }

    void run() {
        std::map<std::uint32_t, std::vector<const Glyph*>> pages;
        // A sign without text that a formula carries (the prime of R′)
        // bridges the white between its letter and the relation after it.
        // A big delimiter or radical of a math font often has no text at
        // all; it stands between the terms all the same.
        for (const Glyph* g : glyphs_) {
            const bool blank_sign = text_of(*g).empty() && math_font_(*g) &&
                                    g->font_size > measures_thresholds::kMaxScriptSizeOverBody * s_;
            if ((!text_of(*g).empty() || grouped(*g) || blank_sign) && !g->vertical) pages[g->page_index].push_back(g);
        }
        // A glyph set over the line at full size (the arrow of a vector
        // over its letter) stands on no line: it links nothing.
        for (const auto& [page, list] : pages) {
            for (const auto& [baseline, line] : formula_lines(list, s_, [this](const Glyph& g) { return grouped(g); })) {
                scan_line(line, baseline);
            }
        }
    }

private:
    Member classify(const Glyph& g, float baseline) {
        const std::string_view t = text_of(g);
        const bool math_font = math_font_(g);
        // A script is a term whatever it holds: the minus of 10⁻³ links
        // nothing on the line. A raised mark of a word (the 6 of "model⁶")
        // links nothing either, as no relation stands by it.
        // Digits set small in the text's font are the text's own (the 2 of
        // CO₂), no mark of math by themselves.
        if (is_script(g, baseline)) return {&g, Kind::Operand, math_font || grouped(g) || is_greek(t)};
        if (is_linking_relation_text(t)) return {&g, Kind::Relation, math_font};
        if (grouped(g)) return {&g, Kind::Operand, true};
        if (t.empty()) return {&g, Kind::Operand, false};
        if (g.font_size <= measures_thresholds::kMaxScriptSizeOverBody * s_) return {&g, Kind::Other, false};
        if (math_font) return {&g, Kind::Operand, true};
        if (is_greek(t)) return {&g, Kind::Operand, true};
        if (is_all_ascii_digits(t) || is_opening(t) || is_closing(t)) return {&g, Kind::Operand, false};
        if (is_single_letter(t)) return {&g, Kind::Letter, false};
        return {&g, Kind::Other, false};
    }

    // Letter glyphs join as operands only as a whole operator name followed
    // by its argument (a bracket, a script, a variable or a number), as the
    // upright d of a differential set against its variable (dθ, dΩ², and
    // d³x with the exponent between), or as a lone roman letter set apart
    // against a relation (the b of α + b = β); every other word stays
    // prose, a unit before a Greek letter (the G of GΩ) included. A glyph
    // outside the formulas that touches a letter of such a word, a hyphen
    // or a dash is part of that word (the 3 of NaHCO3, the 2 of O₂), and so
    // on outwards.
    void resolve_letters(std::vector<Member>& line, float baseline) {
        std::size_t i = 0;
        while (i < line.size()) {
            if (line[i].kind != Kind::Letter) {
                ++i;
                continue;
            }
            std::size_t end = i + 1;
            while (end < line.size() && line[end].kind == Kind::Letter &&
                   line[end].glyph->font_name == line[i].glyph->font_name && abuts(*line[end - 1].glyph, *line[end].glyph)) {
                ++end;
            }
            std::string word;
            for (std::size_t k = i; k < end; ++k) word += text_of(*line[k].glyph);
            const Member* next = end < line.size() ? &line[end] : nullptr;
            const float gap = next ? left_edge(*next->glyph) - right_edge(*line[end - 1].glyph) : 0.0f;
            // A word run straight into the letters before it ("min" of
            // "admin") is no name; a relation before it parts it from them
            // (the second d of dt/dz), and so does the bracket a name opens a
            // term with (the exp of [exp(x) − 1]).
            const bool clear_before = i == 0 || line[i - 1].kind == Kind::Other || line[i - 1].kind == Kind::Relation ||
                                      is_opening(text_of(*line[i - 1].glyph)) || !abuts(*line[i - 1].glyph, *line[i].glyph);
            // A name takes an argument: a bracket it closes ("(exp)") is the
            // sentence's. A display fraction stands further off: the tall
            // bracket that opens it has no text, and only its white is left
            // between the name and the fraction's first glyph (exp[−x/d]).
            const bool operator_name = clear_before && std::find(kOperatorNames.begin(), kOperatorNames.end(), word) != kOperatorNames.end();
            const bool argument = next && next->kind == Kind::Operand && !is_closing(text_of(*next->glyph)) &&
                                  gap <= thresholds::kMaxArgumentGap * s_;
            const bool tall_argument = next && next->kind != Kind::Other && gap <= 2.0f * s_ && stacked_argument(line, end, baseline);
            const bool named = operator_name && (argument || tall_argument);
            std::size_t variable = end;
            while (variable < line.size() && line[variable].kind == Kind::Operand && is_script(*line[variable].glyph, baseline) &&
                   abuts(*line[variable - 1].glyph, *line[variable].glyph)) {
                ++variable;
            }
            const bool differential = clear_before && word == "d" && variable < line.size() &&
                                      line[variable].kind == Kind::Operand && line[variable].math &&
                                      abuts(*line[variable - 1].glyph, *line[variable].glyph);
            // An English word of one letter ("a", "I") has words, not
            // relations, on either side.
            const auto relation_at = [&](std::size_t k, std::size_t from, std::size_t to) {
                return k < line.size() && line[k].kind == Kind::Relation &&
                       left_edge(*line[to].glyph) - right_edge(*line[from].glyph) <=
                           relation_chains_thresholds::kMaxTermGap * s_;
            };
            const bool clear_after = !next || next->kind == Kind::Relation || !abuts(*line[i].glyph, *next->glyph);
            const bool variable_letter = clear_before && clear_after && end == i + 1 &&
                                         ((i > 0 && relation_at(i - 1, i - 1, i)) || (next && relation_at(end, i, end)));
            for (std::size_t k = i; k < end; ++k) {
                line[k].kind = (named || differential || variable_letter) ? Kind::Operand : Kind::Other;
                line[k].math = named;
                line[k].name = named;
            }
            i = end;
        }
        // What touches a word grows it, glyph by glyph: the digits and sign
        // of 2.2e−16 and 3x10−27, the ends of the range 2.5–3.8.
        std::vector<bool> in_word(line.size(), false);
        std::vector<std::size_t> todo;
        for (std::size_t k = 0; k < line.size(); ++k) {
            const std::string_view t = text_of(*line[k].glyph);
            const bool seed = line[k].kind == Kind::Other &&
                              (std::any_of(t.begin(), t.end(), is_ascii_letter) || t == "-" || t == "\u2013");
            if (seed) {
                in_word[k] = true;
                todo.push_back(k);
            }
        }
        while (!todo.empty()) {
            const std::size_t k = todo.back();
            todo.pop_back();
            for (const std::size_t n : {k - 1, k + 1}) {
                if (n >= line.size() || in_word[n] || grouped(*line[n].glyph) || line[n].kind == Kind::Other) continue;
                const bool touching = n < k ? abuts(*line[n].glyph, *line[k].glyph) : abuts(*line[k].glyph, *line[n].glyph);
                if (!touching) continue;
                in_word[n] = true;
                line[n].kind = Kind::Other;
                todo.push_back(n);
            }
        }
    }

    void scan_line(const std::vector<const Glyph*>& glyphs, float baseline) {
        std::vector<Member> line;
        line.reserve(glyphs.size());
        for (const Glyph* g : glyphs) line.push_back(classify(*g, baseline));
        // A colon against an equals sign is the one relation ":=".
        for (std::size_t k = 0; k + 1 < line.size(); ++k) {
            if (text_of(*line[k].glyph) == ":" && text_of(*line[k + 1].glyph) == "=" &&
                left_edge(*line[k + 1].glyph) - right_edge(*line[k].glyph) <= thresholds::kMaxColonEqualsGap * s_) {
                line[k].kind = Kind::Relation;
            }
        }
        // A decimal point between two digits is part of its number.
        for (std::size_t k = 1; k + 1 < line.size(); ++k) {
            const bool point = text_of(*line[k].glyph) == "." && line[k].kind == Kind::Other;
            if (point && is_all_ascii_digits(text_of(*line[k - 1].glyph)) && is_all_ascii_digits(text_of(*line[k + 1].glyph)) &&
                abuts(*line[k - 1].glyph, *line[k].glyph) && abuts(*line[k].glyph, *line[k + 1].glyph)) {
                line[k].kind = Kind::Operand;
            }
        }
        // A number in powers of ten (4.98 × 10⁵) is written as the text
        // writes its numbers, no formula: its mantissa, sign, ten and
        // exponent stay the sentence's.
        for (std::size_t k = 1; k + 3 < line.size(); ++k) {
            const std::string_view t = text_of(*line[k].glyph);
            if (t != "\u00d7" && t != "\u00b7" && t != "\u22c5") continue;
            if (text_of(*line[k + 1].glyph) != "1" || text_of(*line[k + 2].glyph) != "0" || !is_script(*line[k + 3].glyph, baseline)) continue;
            if (!is_all_ascii_digits(text_of(*line[k - 1].glyph))) continue;
            std::size_t from = k - 1;
            while (from > 0 && (is_all_ascii_digits(text_of(*line[from - 1].glyph)) || text_of(*line[from - 1].glyph) == ".") &&
                   abuts(*line[from - 1].glyph, *line[from].glyph)) {
                --from;
            }
            std::size_t to = k + 4;
            while (to < line.size() && is_script(*line[to].glyph, baseline) && abuts(*line[to - 1].glyph, *line[to].glyph)) ++to;
            for (std::size_t n = from; n < to; ++n) {
                if (!grouped(*line[n].glyph)) line[n].kind = Kind::Other;
            }
        }
        resolve_letters(line, baseline);
        std::size_t start = 0;
        while (start < line.size()) {
            if (line[start].kind != Kind::Operand && line[start].kind != Kind::Relation) {
                ++start;
                continue;
            }
            std::size_t end = start + 1;
            while (end < line.size() && (line[end].kind == Kind::Operand || line[end].kind == Kind::Relation) &&
                   linked_across(line, end - 1, end, baseline)) {
                ++end;
            }
            take_run(std::vector<Member>(line.begin() + static_cast<std::ptrdiff_t>(start),
                                         line.begin() + static_cast<std::ptrdiff_t>(end)));
            start = end;
        }
    }

    // Terms of a formula stand no more than 0.6 s apart. A display fraction
    // (a numerator over the line, a denominator under it, both at full size)
    // stands further from the relation beside it: the relation's space, the
    // fraction's own and often a tall bracket without text lie between. Such
    // a fraction is the term the relation links across up to 2 s of white.
    bool linked_across(const std::vector<Member>& line, std::size_t a, std::size_t b, float baseline) const {
        const float gap = left_edge(*line[b].glyph) - right_edge(*line[a].glyph);
        if (gap <= relation_chains_thresholds::kMaxTermGap * s_) return true;
        if (gap <= thresholds::kJustifiedRelationGap * s_ &&
            (relation_after_formula(line, b) || relation_after_formula(line, a))) {
            return line[b].kind == Kind::Operand || line[b].kind == Kind::Relation;
        }
        const bool relation_then_fraction = line[a].kind == Kind::Relation && stacked_term_at(line, b, baseline);
        const bool fraction_then_relation = line[b].kind == Kind::Relation && stacked_term_at(line, a, baseline);
        const bool name_then_fraction = line[a].name && stacked_argument(line, b, baseline);
        return (relation_then_fraction || fraction_then_relation || name_then_fraction) && gap <= 2.0f * s_;
    }

    // The glyph at `k` is a relation proper whose left side is a formula
    // term: a mark of math no more than a justified relation space before it.
    bool relation_after_formula(const std::vector<Member>& line, std::size_t k) const {
        if (k == 0 || line[k].kind != Kind::Relation || !is_relation_sign_text(text_of(*line[k].glyph))) return false;
        const Member& left = line[k - 1];
        return is_formula_term(left) &&
               left_edge(*line[k].glyph) - right_edge(*left.glyph) <= thresholds::kJustifiedRelationGap * s_;
    }

    // A term of a formula: a mark of math with text. A sign without text
    // is a piece of a sign or a bracket (the stroke TeX draws over "=" to
    // make "≠"), no side of a relation.
    static bool is_formula_term(const Member& m) {
        return m.kind == Kind::Operand && m.math && !text_of(*m.glyph).empty();
    }

    // The glyph at `k` is a piece of a display fraction: a full-size glyph
    // of a formula set off the line (further than a glyph of the line may
    // wobble), whose formula has such pieces over the line and under it.
    // Scripts are small: x with an index and an exponent is no fraction.
    bool stacked_term_at(const std::vector<Member>& line, std::size_t k, float baseline) const {
        return off_line(*line[k].glyph, baseline) && in_stacked_term(line, k, baseline);
    }

    bool off_line(const Glyph& g, float baseline) const {
        return g.font_size > measures_thresholds::kMaxScriptSizeOverBody * s_ &&
               std::fabs(gy(g) - baseline) > measures_thresholds::kMaxOffBaselineOnLine * s_;
    }

    // The term that starts at `k` is a display fraction, its sign first
    // when it has one (the minus of exp[−x/d]).
    bool stacked_argument(const std::vector<Member>& line, std::size_t k, float baseline) const {
        if (in_stacked_term(line, k, baseline)) return true;
        return line[k].kind == Kind::Relation && k + 1 < line.size() &&
               left_edge(*line[k + 1].glyph) - right_edge(*line[k].glyph) <= 2.0f * s_ && in_stacked_term(line, k + 1, baseline);
    }

    // The glyph at `k`, on the line or off it, is in a formula that holds a
    // display fraction: full-size pieces over the line and under it.
    bool in_stacked_term(const std::vector<Member>& line, std::size_t k, float baseline) const {
        const auto group = group_of(line[k].glyph->id);
        if (!group) return false;
        bool over = false;
        bool under = false;
        for (const Member& m : line) {
            if (group_of(m.glyph->id) != group || !off_line(*m.glyph, baseline)) continue;
            over = over || gy(*m.glyph) > baseline;
            under = under || gy(*m.glyph) < baseline;
        }
        return over && under;
    }

    // A bracket whose partner lies outside the run belongs to the sentence
    // ("(where α = 1)", the ")" of "(a - 1)/(b)" before its slash): the run
    // parts there, and each part stands on its own.
    void take_run(const std::vector<Member>& run) {
        std::vector<bool> paired(run.size(), false);
        std::vector<std::size_t> open;
        for (std::size_t k = 0; k < run.size(); ++k) {
            const std::string_view t = text_of(*run[k].glyph);
            if (is_opening(t)) open.push_back(k);
            if (!is_closing(t) || open.empty()) continue;
            paired[k] = paired[open.back()] = true;
            open.pop_back();
        }
        std::size_t start = 0;
        for (std::size_t k = 0; k <= run.size(); ++k) {
            const bool cut = k == run.size() || ((is_opening(text_of(*run[k].glyph)) || is_closing(text_of(*run[k].glyph))) && !paired[k]);
            if (!cut) continue;
            if (k > start) {
                take_chain(std::vector<Member>(run.begin() + static_cast<std::ptrdiff_t>(start),
                                               run.begin() + static_cast<std::ptrdiff_t>(k)));
            }
            start = k + 1;
        }
    }

    void take_chain(std::vector<Member> chain) {
        // Signs of the text at the ends link nothing.
        while (!chain.empty() && chain.front().kind == Kind::Relation && !math_font_(*chain.front().glyph)) {
            chain.erase(chain.begin());
        }
        while (!chain.empty() && chain.back().kind == Kind::Relation && !math_font_(*chain.back().glyph)) {
            chain.pop_back();
        }
        // A relation with an operand on each side, and a mark of math.
        bool linked = false;
        bool seen_operand = false;
        for (std::size_t k = 0; k < chain.size(); ++k) {
            if (chain[k].kind == Kind::Operand) seen_operand = true;
            if (chain[k].kind != Kind::Relation || !seen_operand) continue;
            linked = linked || std::any_of(chain.begin() + static_cast<std::ptrdiff_t>(k) + 1, chain.end(),
                                           [](const Member& m) { return m.kind == Kind::Operand; });
        }
        const bool math = std::any_of(chain.begin(), chain.end(), [](const Member& m) {
            return m.math && m.kind == Kind::Operand;
        });
        // The groups the run touches become one, with its other glyphs.
        std::vector<std::size_t> touched;
        Ids fresh;
        for (const Member& m : chain) {
            if (const auto k = group_of(m.glyph->id)) {
                if (std::find(touched.begin(), touched.end(), *k) == touched.end()) touched.push_back(*k);
            } else {
                fresh.push_back(m.glyph->id);
            }
        }
        // Two formulas, or marks of math, with formula material between
        // them (the integral and its integrand across the d³ of ∫ d³x f)
        // are pieces of one, relation or none; with a space alone between
        // them they stay two, as the other rules made them.
        std::size_t loose_marks = 0;
        for (const Member& m : chain) loose_marks += m.math && m.kind == Kind::Operand && !grouped(*m.glyph) ? 1 : 0;
        const bool pieces = touched.size() + loose_marks >= 2;
        if (!(linked || pieces) || !math) return;
        // Formulas the other rules made stay as they are unless the run
        // brings a sign, a letter or a bracket of its own, or a number that
        // closes a relation whose left side is a formula ("c₀ > 0", "p <
        // 0.05"): left as text between placeholders, that number would be
        // redrawn upright in the translation's font, apart from its
        // relation. A number after a relation of numbers alone stays the
        // sentence's.
        const bool brings_sign = std::any_of(fresh.begin(), fresh.end(), [&](std::uint32_t id) {
            const auto it = std::find_if(chain.begin(), chain.end(), [&](const Member& m) { return m.glyph->id == id; });
            const std::string_view t = text_of(*it->glyph);
            return !is_all_ascii_digits(t) && t != ".";
        });
        if (!brings_sign && !closes_formula_relation(chain)) return;
        join_formula_groups(groups_, std::move(touched), std::move(fresh));
        index_groups();
    }

    // A number of no formula stands right after a relation proper with a
    // mark of math before it in the chain.
    bool closes_formula_relation(const std::vector<Member>& chain) const {
        bool formula_before = false;
        for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
            const Member& m = chain[k];
            if (is_formula_term(m)) formula_before = true;
            if (!formula_before || m.kind != Kind::Relation || !is_relation_sign_text(text_of(*m.glyph))) continue;
            const Glyph& next = *chain[k + 1].glyph;
            if (!grouped(next) && is_all_ascii_digits(text_of(next))) return true;
        }
        return false;
    }

    MathFontNameTest math_font_;
};

}  // namespace

bool is_linking_relation_text(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    return std::find(kLinkingRelations.begin(), kLinkingRelations.end(), t) != kLinkingRelations.end();
}

bool is_relation_sign_text(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    return std::find(kRelationSigns.begin(), kRelationSigns.end(), t) != kRelationSigns.end();
}

void join_formula_groups(FormulaGroups& groups, std::vector<std::size_t> touched, std::vector<std::uint32_t> fresh) {
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    Ids merged = std::move(fresh);
    for (std::size_t k : touched) merged.insert(merged.end(), groups[k].begin(), groups[k].end());
    std::sort(merged.begin(), merged.end());
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    for (auto it = touched.rbegin(); it != touched.rend(); ++it) {
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    groups.push_back(std::move(merged));
}

std::map<float, std::vector<const Glyph*>> formula_lines(std::span<const Glyph* const> page, float size,
                                                         const std::function<bool(const Glyph&)>& grouped) {
    const std::vector<float> clusters = cluster_baselines(page, size);
    std::map<float, std::vector<const Glyph*>> lines;
    for (const Glyph* g : page) {
        const auto c = nearest_cluster(clusters, gy(*g), size);
        if (!c) continue;
        const float d = std::fabs(gy(*g) - *c);
        const bool script = g->font_size <= measures_thresholds::kMaxScriptSizeOverBody * size &&
                            measures_thresholds::kMinScriptShift * size <= d &&
                            d <= measures_thresholds::kMaxScriptShift * size;
        if (d <= measures_thresholds::kMaxOffBaselineOnLine * size || script || grouped(*g)) lines[*c].push_back(g);
    }
    for (auto& [baseline, line] : lines) {
        std::stable_sort(line.begin(), line.end(), [](const Glyph* a, const Glyph* b) {
            return total_order_key(gx(*a)) < total_order_key(gx(*b));
        });
    }
    return lines;
}

void join_relation_chains(std::span<const Glyph* const> glyphs, float size, FormulaGroups& groups) {
    if (glyphs.empty()) return;
    Chains(glyphs, std::max(size, 1.0f), groups).run();
}

}  // namespace zvk::geometry
