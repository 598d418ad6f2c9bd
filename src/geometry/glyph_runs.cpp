#include "geometry/glyph_runs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "base/utf8.h"
#include "base/union_find.h"
#include "geometry/bracket_tuples.h"
#include "geometry/code_runs.h"
#include "geometry/delimiter_exponents.h"
#include "geometry/formula_order.h"
#include "geometry/glyph_classes.h"
#include "geometry/hanging_seats.h"
#include "geometry/italic_variables.h"
#include "geometry/math_blocks.h"
#include "geometry/measures.h"
#include "geometry/operator_terms.h"
#include "geometry/relation_chains.h"
#include "geometry/signed_exponents.h"
#include "geometry/stacked_formulas.h"
#include "geometry/textless_signs.h"
#include "geometry/whole_terms.h"
#include "segment/baseline_bands.h"
#include "segment/glyph_order.h"
#include "segment/line_text.h"
#include "segment/script_bases.h"

namespace zvk::geometry {

namespace {

// Thresholds of which glyphs of a segment form a formula: scripts, their
// bases, the brackets, limits and letters set against them. Every distance
// and size is in multiples of the segment's body size (s_); ratios bare.
namespace thresholds {
// White between the letter a script hangs on and the script (sizes).
constexpr float kMaxLetterToScriptGap = 0.2f;
// Horizontal offset of an exponent stacked over an index (sizes): the 2 and
// 4 of chi squared with 4 degrees start at the same place.
constexpr float kMaxStackedScriptOffset = 0.3f;
// Scripts of one group (sizes): near enough across and up or down to be one
// block of scripts.
constexpr float kMaxScriptNeighbourDx = 1.15f;
constexpr float kMaxScriptNeighbourDy = 0.4f;
// The window on line glyphs' origins around a script's origin in which its
// base lies (sizes): a base starts up to almost a size before its script.
constexpr float kBaseReachLeft = 0.95f;
constexpr float kBaseReachRight = 0.2f;
// Width of a script block (sizes) from which the base is searched over the
// whole block and extended to the left.
constexpr float kMinWideScriptBlock = 1.3f;
// How far past a wide block's right end a base's origin may lie (sizes).
constexpr float kWideBlockBaseReachRight = 0.08f;
// The left extension of a wide block's base (glyphs; sizes): at most five
// glyphs, each ending this close to the next.
constexpr int kMaxLeftExtensionSteps = 5;
constexpr float kMaxLeftExtensionGap = 0.28f;
// The window on a narrow block's base origins around its left edge (sizes).
constexpr float kNarrowBlockBaseReachLeft = 0.85f;
constexpr float kNarrowBlockBaseReachRight = 0.25f;
// White between a base glyph and the script after it (sizes).
constexpr float kMaxBaseToScriptGap = 0.3f;
// White between two math glyphs that stay one run of a formula (sizes).
constexpr float kMaxRunJoinGap = 0.55f;
// A limit over or under a big operator (sizes): within 0.7 sizes of the
// operator's baseline and over its width, this much to either side.
constexpr float kMaxLimitRise = 0.7f;
constexpr float kLimitOverhang = 0.3f;
// The window in which a stray small glyph joins a formula (sizes): left
// and right of the group's ends, and off its mean baseline.
constexpr float kStrayReachLeft = 0.2f;
constexpr float kStrayReachRight = 0.45f;
constexpr float kMaxStrayRise = 0.7f;
// Overlap or white of a glyph set against a formula on both sides (sizes),
// such as brackets around [Ca²⁺].
constexpr float kSetAgainstReach = 0.2f;
// Distance of a word's letters from the base's baseline (sizes): the word a
// text-font base belongs to.
constexpr float kMaxWordBaselineOffset = 0.15f;
// Distance of a bracket, an operator or a Greek letter from a formula's mean
// baseline (sizes) that still sets it on the formula's line.
constexpr float kMaxOffGroupBaseline = 0.4f;
// How near a bracket or a lone Greek letter must come to a formula's ends
// to join it (sizes).
constexpr float kMaxReachToGroup = 0.45f;
// How far past a lone Greek letter's right edge its script's origin may lie
// (sizes).
constexpr float kMaxScriptPastLetter = 0.2f;
}  // namespace thresholds

using Ids = std::vector<std::uint32_t>;
using IdSet = std::unordered_set<std::uint32_t>;

float left_edge(const Glyph& g) { return edge_min(gx(g), g.bbox[0]); }
float right_edge(const Glyph& g) { return edge_max(gx(g), g.bbox[2]); }

bool is_bracket_text(std::string_view t) { return t == "(" || t == ")" || t == "[" || t == "]"; }

void claim_all(IdSet& claimed, const FormulaGroups& groups) {
    claimed.clear();
    for (const Ids& group : groups) claimed.insert(group.begin(), group.end());
}

// What steps 7, 8 and 10 read of a group: its glyphs found through the id
// map, their leftmost origin, rightmost edge and mean baseline.
struct GroupExtent {
    std::vector<const Glyph*> glyphs;
    float left = std::numeric_limits<float>::max();
    float right = -std::numeric_limits<float>::max();
    float mean_baseline = 0.0f;
};

class Analysis {
public:
    Analysis(std::span<const Glyph* const> glyphs, float s)
        : glyphs_(glyphs), s_(s), italic_words_(find_italic_variables(glyphs, s)) {
        for (const Ids& word : italic_words_) italic_variables_.insert(italic_variables_.end(), word.begin(), word.end());
        std::sort(italic_variables_.begin(), italic_variables_.end());
        for (std::size_t i = 0; i < glyphs.size(); ++i) position_.emplace(glyphs[i]->id, i);
        for (const Glyph* g : glyphs) pages_[g->page_index].push_back(g);
        for (auto& [page, list] : pages_) clusters_[page] = cluster_baselines(list, s);
    }

    FormulaGroups run() {
        result_ = find_math_blocks(glyphs_, s_);
        claim_all(claimed_, result_);
        script_stack_letters();
        script_groups();
        formula_runs();
        stray_small_glyphs();
        tight_exponents();
        brackets();
        enclosed_operators();
        hats();
        // An inline fraction's numerator and denominator are one formula.
        merge_stacked_groups(result_, glyphs_, s_);
        // Signs without text have no other way into the translation: each
        // is carried by a formula, its own when it touches none.
        group_textless_signs(result_, glyphs_, s_);
        // Such a sign may be a big operator: its limits and operands were
        // gathered apart from it.
        join_operator_terms(result_, glyphs_, s_);
        // Upright Greek capitals come from the text font: one standing
        // against a formula is its letter, not a word of the sentence.
        greek_letters();
        // Terms linked by relations of the text's own font ("Λ = 0",
        // "t = 2ν") are one formula, though few of their glyphs are math.
        join_relation_chains(glyphs_, s_, result_);
        // Their commas and a relation at a line's end are the formula's too.
        join_bracket_tuples(glyphs_, s_, result_);
        // An index under a sign without text (the 11 of Θ⋆₁₁ when the star
        // has no text) found no group before the sign's group was made.
        stray_small_glyphs(true);
        script_sign_neighbours();
        italic_words();
        // A token stands for whole numbers and whole bracket pairs: the
        // passes above stop at a thousands comma or a bracket of the text.
        complete_formula_terms(glyphs_, s_, result_);
        // An exponent of a grown delimiter has no base in the segment: it
        // follows the formula the delimiter closes.
        join_delimiter_exponents(glyphs_, s_, result_);
        // Words of a code face among prose come back as written, in their
        // own face, as a formula does.
        join_code_runs(glyphs_, s_, result_);
        order();
        return std::move(result_);
    }

private:
    const std::vector<float>& clusters_of(const Glyph& g) { return clusters_[g.page_index]; }

    // A variable of a text italic is a math letter like one of a math font.
    bool in_math_font(const Glyph& g) { return math_font_(g) || is_italic_variable(g); }

    bool is_italic_variable(const Glyph& g) const {
        return std::binary_search(italic_variables_.begin(), italic_variables_.end(), g.id);
    }

    // A glyph set small and off its line, as an exponent or an index is;
    // a sign without text (the + of a charge) may be one too.
    bool is_script(const Glyph& g) {
        if (!(g.font_size <= measures_thresholds::kMaxScriptSizeOverBody * s_)) return false;
        const auto c = nearest_cluster(clusters_of(g), gy(g), s_);
        if (!c) return false;
        const float d = std::fabs(gy(g) - *c);
        return measures_thresholds::kMinScriptShift * s_ <= d && d <= measures_thresholds::kMaxScriptShift * s_;
    }

    // A glyph with text set as a script: an exponent or an index.
    bool is_script_like(const Glyph& g) { return !is_blank(g) && is_script(g); }

    // A block of scripts alone (an exponent stacked over an index, the 2
    // and 4 of chi squared with 4 degrees) hangs on the math-font letter
    // that ends just before it on its line: without that letter, the letter
    // would go to the translator as text and the scripts be drawn apart.
    void script_stack_letters() {
        for (Ids& block : result_) {
            std::vector<const Glyph*> members;
            for (std::uint32_t id : block) {
                const auto it = position_.find(id);
                // A space the block took along is neither script nor letter.
                if (it != position_.end() && !is_blank(*glyphs_[it->second])) members.push_back(glyphs_[it->second]);
            }
            if (members.empty() || !std::all_of(members.begin(), members.end(),
                                                [&](const Glyph* m) { return is_script_like(*m); })) {
                continue;
            }
            float left = std::numeric_limits<float>::max();
            std::vector<float> ys;
            for (const Glyph* m : members) {
                left = edge_min(left, left_edge(*m));
                ys.push_back(gy(*m));
            }
            const Glyph& first = *members.front();
            const auto c = nearest_cluster(clusters_of(first), upper_median(ys), s_);
            if (!c) continue;
            const Glyph* letter = nullptr;
            for (const Glyph* g : glyphs_) {
                if (g->page_index != first.page_index || claimed_.contains(g->id) || is_blank(*g)) continue;
                if (!(g->font_size > measures_thresholds::kMaxScriptSizeOverBody * s_) ||
                    !(std::fabs(gy(*g) - *c) <= measures_thresholds::kMaxOffBaselineOnLine * s_) || !in_math_font(*g)) {
                    continue;
                }
                const float gap = left - right_edge(*g);
                if (-measures_thresholds::kMaxOverlap * s_ <= gap && gap <= thresholds::kMaxLetterToScriptGap * s_ &&
                    (!letter || gx(*g) > gx(*letter))) {
                    letter = g;
                }
            }
            if (!letter) continue;
            block.insert(std::lower_bound(block.begin(), block.end(), letter->id), letter->id);
            claimed_.insert(letter->id);
        }
    }

    // Steps 1 to 5. Clusters are those of the glyph's own page, so a script on
    // one page never takes its baseline from a line on another.
    void script_groups() {
        std::vector<const Glyph*> candidates;
        // The line each candidate is a script of, and on which side.
        std::vector<std::pair<float, bool>> placement;
        for (const Glyph* g : glyphs_) {
            if (claimed_.contains(g->id) || is_blank(*g) ||
                !(g->font_size <= measures_thresholds::kMaxScriptSizeOverBody * s_)) {
                continue;
            }
            const auto c = nearest_cluster(clusters_of(*g), gy(*g), s_);
            if (!c) continue;
            const float d = std::fabs(gy(*g) - *c);
            if (measures_thresholds::kMinScriptShift * s_ <= d && d <= measures_thresholds::kMaxScriptShift * s_) {
                candidates.push_back(g);
                placement.emplace_back(*c, gy(*g) < *c);
                if (gy(*g) < *c) lowered_.push_back({g, *c});
            }
        }
        // An exponent set over an index at the same place (the 2 and 4 of
        // chi squared with 4 degrees) belongs to one letter: as two groups
        // each would claim that letter, and one glyph cannot stand in two
        // places of the translation.
        const auto stacked = [&](std::size_t a, std::size_t b) {
            return placement[a].first == placement[b].first && placement[a].second != placement[b].second &&
                   std::fabs(gx(*candidates[a]) - gx(*candidates[b])) <= thresholds::kMaxStackedScriptOffset * s_;
        };
        std::vector<std::size_t> parent(candidates.size());
        std::iota(parent.begin(), parent.end(), std::size_t{0});
        for (std::size_t a = 0; a < candidates.size(); ++a) {
            for (std::size_t b = a + 1; b < candidates.size(); ++b) {
                const Glyph& ga = *candidates[a];
                const Glyph& gb = *candidates[b];
                if (ga.page_index != gb.page_index) continue;
                const bool near = std::fabs(gx(ga) - gx(gb)) <= thresholds::kMaxScriptNeighbourDx * s_ &&
                                  std::fabs(gy(ga) - gy(gb)) <= thresholds::kMaxScriptNeighbourDy * s_;
                if (!near && !stacked(a, b)) continue;
                const std::size_t ra = find_root(parent, a);
                const std::size_t rb = find_root(parent, b);
                if (ra != rb) parent[rb] = ra;
            }
        }
        // Groups in the order of their first member, the same on every call.
        std::vector<std::vector<const Glyph*>> groups;
        std::unordered_map<std::size_t, std::size_t> group_of_root;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const std::size_t root = find_root(parent, i);
            auto [it, fresh] = group_of_root.emplace(root, groups.size());
            if (fresh) groups.emplace_back();
            groups[it->second].push_back(candidates[i]);
        }
        FormulaGroups made;
        for (const auto& members : groups) {
            if (auto ids = script_group(members)) made.push_back(std::move(*ids));
        }
        for (auto& group : made) result_.push_back(std::move(group));
    }

    std::optional<Ids> script_group(const std::vector<const Glyph*>& members) {
        const Glyph& first = *members.front();
        bool member_math = false;
        float left = std::numeric_limits<float>::max();
        float right = -std::numeric_limits<float>::max();
        IdSet member_ids;
        std::vector<float> ys;
        for (const Glyph* m : members) {
            member_math = member_math || in_math_font(*m);
            left = edge_min(left, left_edge(*m));
            right = edge_max(right, right_edge(*m));
            member_ids.insert(m->id);
            ys.push_back(gy(*m));
        }
        const float width = right - left;
        const auto c = nearest_cluster(clusters_of(first), upper_median(ys), s_);
        if (!c) return std::nullopt;

        std::vector<const Glyph*> line;
        for (const Glyph* g : glyphs_) {
            if (g->page_index != first.page_index || claimed_.contains(g->id) || member_ids.contains(g->id)) continue;
            if (g->font_size > measures_thresholds::kMaxScriptSizeOverBody * s_ &&
                std::fabs(gy(*g) - *c) <= measures_thresholds::kMaxOffBaselineOnLine * s_) {
                line.push_back(g);
            }
        }
        const auto by_x = [](const Glyph* a, const Glyph* b) { return total_less(gx(*a), gx(*b)); };
        std::stable_sort(line.begin(), line.end(), by_x);

        std::vector<const Glyph*> bases;
        const auto add_base = [&](const Glyph* g) {
            if (g && std::find(bases.begin(), bases.end(), g) == bases.end()) bases.push_back(g);
        };
        // The rightmost line glyph whose origin lies in [lo, hi], the later on
        // equal x.
        const auto rightmost_in = [&](float lo, float hi) -> const Glyph* {
            const Glyph* best = nullptr;
            for (const Glyph* g : line) {
                if (lo <= gx(*g) && gx(*g) <= hi && (!best || gx(*g) >= gx(*best))) best = g;
            }
            return best;
        };
        // The line glyph a script abuts: its right edge ends at the script's
        // origin. A wide capital (the W of W₂) starts more than a size
        // before its index, out of reach of the window on origins.
        const auto abutted_by = [&](const Glyph& m) -> const Glyph* {
            const Glyph* best = nullptr;
            for (const Glyph* g : line) {
                const float gap = gx(m) - right_edge(*g);
                if (gx(*g) < gx(m) && -measures_thresholds::kMaxOverlap * s_ <= gap &&
                    gap <= thresholds::kMaxLetterToScriptGap * s_ && (!best || gx(*g) >= gx(*best))) {
                    best = g;
                }
            }
            return best;
        };
        for (const Glyph* m : members) {
            const Glyph* near =
                rightmost_in(gx(*m) - thresholds::kBaseReachLeft * s_, gx(*m) + thresholds::kBaseReachRight * s_);
            add_base(near ? near : abutted_by(*m));
        }
        if (width > thresholds::kMinWideScriptBlock * s_) {
            for (const Glyph* g : line) {
                if (left - thresholds::kBaseReachLeft * s_ <= gx(*g) &&
                    gx(*g) <= right + thresholds::kWideBlockBaseReachRight * s_) {
                    add_base(g);
                }
            }
            std::stable_sort(bases.begin(), bases.end(), by_x);
            for (int step = 0; step < thresholds::kMaxLeftExtensionSteps && !bases.empty(); ++step) {
                const Glyph& f = *bases.front();
                const Glyph* g = nullptr;
                for (auto it = line.rbegin(); it != line.rend(); ++it) {
                    if (gx(**it) < gx(f) - 0.5f && gx(f) - right_edge(**it) <= thresholds::kMaxLeftExtensionGap * s_) {
                        g = *it;
                        break;
                    }
                }
                if (!g || std::find(bases.begin(), bases.end(), g) != bases.end()) break;
                // The word before a math letter or a sign is prose, however
                // tightly the line is justified: a letter of a text font
                // joins only a letter (the rest of a name such as "arg max")
                // or a glyph it touches (the "x" of "0.3x10").
                if (is_text_letter(*g) && !is_text_letter(f) && !abuts(*g, f)) break;
                // Nor does a space glyph carry the reach over to it: the
                // word before the space of "and t₁" is the sentence's.
                if (is_text_letter(*g) && is_blank(f)) {
                    const auto ink = std::find_if(bases.begin(), bases.end(), [&](const Glyph* b) { return !is_blank(*b); });
                    if (ink != bases.end() && !is_text_letter(**ink)) break;
                }
                bases.insert(bases.begin(), g);
            }
        } else {
            add_base(rightmost_in(left - thresholds::kNarrowBlockBaseReachLeft * s_,
                                  left + thresholds::kNarrowBlockBaseReachRight * s_));
            std::stable_sort(bases.begin(), bases.end(), by_x);
        }
        // An accent the reach took (a wide hat over Δ in a math extension
        // font, whose origin lies right of its letter's) is no base of its
        // own: it marks the glyph it stands over, and the script hangs on
        // the two together. Without that glyph the accent and the index
        // became one placeholder while the letter went to the text.
        for (std::size_t k = 0; k < bases.size(); ++k) {
            if (!is_textless_sign(*bases[k])) continue;
            if (const Glyph* under = glyph_under_sign(*bases[k], line, s_)) add_base(under);
        }
        std::stable_sort(bases.begin(), bases.end(), by_x);
        // The glyphs the scripts hang on, before words cut are given back.
        const std::vector<const Glyph*> hung_on = bases;
        give_back_cut_words(line, bases);

        // Digits and signs raised alone may be note markers. One lowered
        // under its line is an index of the letter before it (the 1 of ℓ₁),
        // and so is one raised over such an index (the 2 of χ²₄): each
        // belongs to that letter's formula when the letter is math.
        const bool all_note_like = std::all_of(members.begin(), members.end(),
                                               [](const Glyph* m) { return is_note_marker_like_text(text_of(*m)); });
        const bool on_index = std::any_of(members.begin(), members.end(), [&](const Glyph* m) {
            return std::any_of(lowered_.begin(), lowered_.end(), [&](const LoweredScript& l) {
                return l.glyph->page_index == m->page_index && l.line == *c &&
                       std::fabs(gx(*l.glyph) - gx(*m)) <= thresholds::kMaxStackedScriptOffset * s_;
            });
        });
        // A note marker ends its word and a space follows it; a digit raised
        // against the closing bracket after it is an exponent (the 2 of
        // log(d²)).
        const auto closes_bracket = [&](const Glyph* m) {
            return std::any_of(line.begin(), line.end(), [&](const Glyph* g) {
                const float gap = left_edge(*g) - right_edge(*m);
                return gx(*g) > gx(*m) && -measures_thresholds::kMaxOverlap * s_ <= gap &&
                       gap <= measures_thresholds::kMaxTouchingGap * s_ && (text_of(*g) == ")" || text_of(*g) == "]");
            });
        };
        const bool before_bracket = closes_bracket(members.back());
        // A raised number with its sign set tight after a number, a unit or
        // a variable (10−5, mm−1) is that term's exponent, whatever the
        // fonts: no note marker carries a sign. Where the rules below would
        // leave the scripts to the text, they and their term are one formula
        // all the same; sent as text, the sign and digits come back on the
        // baseline, or the digits without their sign.
        const auto left_to_text = [&]() -> std::optional<Ids> {
            const std::vector<const Glyph*> term = signed_exponent_term(members, line, *c, s_);
            if (term.empty()) return std::nullopt;
            Ids ids;
            for (const Glyph* m : members) ids.push_back(m->id);
            for (const Glyph* t : term) ids.push_back(t->id);
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        if (all_note_like && !member_math && !on_index && !before_bracket) return left_to_text();
        // Letters set small against a letter that stands alone are its
        // index, whatever their fonts. A word of the text that the reach to
        // the left took before that letter (the "and" of "R and f_decomp")
        // is the sentence's, with all before it; signs and math letters
        // set against the letter stay (the "R :" of "R : ℝ^{d×d}"). The
        // word space the reach under a long index took after it is the
        // sentence's too.
        const Glyph* letter = indexed_lone_letter(members, hung_on, line);
        if (letter) {
            const Glyph* word_end = nullptr;
            for (const Glyph* b : bases) {
                if (total_less(gx(*b), gx(*letter)) && is_text_letter(*b) && (!word_end || gx(*b) > gx(*word_end))) {
                    word_end = b;
                }
            }
            std::erase_if(bases, [&](const Glyph* b) {
                return (word_end && !total_less(gx(*word_end), gx(*b))) || (b != letter && is_blank(*b));
            });
            if (std::find(bases.begin(), bases.end(), letter) == bases.end()) bases.insert(bases.begin(), letter);
        }
        const bool base_math = std::any_of(bases.begin(), bases.end(), [&](const Glyph* b) { return in_math_font(*b); });
        if (!member_math && !base_math && !letter) return left_to_text();
        // Digits raised in the very font of the word or number they hang on
        // are the text's own, though a symbol font lends them a sign, unless
        // they are a signed exponent (left_to_text).
        const bool digits_in_base_font = !hung_on.empty() && std::all_of(members.begin(), members.end(), [&](const Glyph* m) {
            const std::string_view t = text_of(*m);
            if (std::none_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
            return std::any_of(hung_on.begin(), hung_on.end(), [&](const Glyph* b) { return b->font_name == m->font_name; });
        });
        if (all_note_like && !base_math && !on_index && !before_bracket && digits_in_base_font) return left_to_text();
        const bool all_footnote = std::all_of(members.begin(), members.end(),
                                              [](const Glyph* m) { return is_footnote_marker_text(m->unicode); });
        if (all_footnote) {
            const bool letterless_base =
                std::any_of(bases.begin(), bases.end(), [](const Glyph* b) { return !holds_ascii_letter(b->unicode); });
            if (!base_math && !letterless_base) return std::nullopt;
        }
        Ids ids;
        for (const Glyph* m : members) ids.push_back(m->id);
        for (const Glyph* b : bases) ids.push_back(b->id);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        if (ids.size() < 2) return std::nullopt;
        return ids;
    }

    // The letter that scripts with letters hang on when it stands alone,
    // a one-letter word (the f of f_decomp, upright in a roman face as
    // often as italic in a math font): no letter or digit of the line
    // touches it, and it ends right before the scripts. Prose never sets
    // letters small and off its line against a one-letter word; sent as
    // text, such an index would come back on the baseline, joined to its
    // letter as one word ("fdecomp"). The scripts hold two letters or more:
    // a word, where a single small letter of a text face may be a note's
    // mark, and a text's own subscripts (the 1 of w1..wk) are re-set as
    // the text's. Returns that letter, or null.
    const Glyph* indexed_lone_letter(const std::vector<const Glyph*>& members, const std::vector<const Glyph*>& hung_on,
                                     const std::vector<const Glyph*>& line) {
        std::size_t letters = 0;
        float left = std::numeric_limits<float>::max();
        for (const Glyph* m : members) {
            letters += holds_ascii_letter(text_of(*m)) ? 1 : 0;
            left = edge_min(left, left_edge(*m));
        }
        if (letters < 2) return nullptr;
        const auto alnum = [](std::string_view t) {
            return holds_ascii_letter(t) || std::any_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        const auto lone = std::find_if(hung_on.begin(), hung_on.end(), [&](const Glyph* b) {
            const std::string_view t = text_of(*b);
            if (b->font_size <= measures_thresholds::kMaxScriptSizeOverBody * s_ || t.size() != 1 ||
                !holds_ascii_letter(t)) {
                return false;
            }
            const float gap = left - right_edge(*b);
            if (!(gx(*b) < left && -measures_thresholds::kMaxOverlap * s_ <= gap &&
                  gap <= thresholds::kMaxBaseToScriptGap * s_)) {
                return false;
            }
            return std::none_of(line.begin(), line.end(), [&](const Glyph* g) {
                if (g == b || is_blank(*g) || g->page_index != b->page_index || !alnum(text_of(*g))) return false;
                // A letter or digit of the same word on either side.
                return (gx(*g) < gx(*b) && abuts(*g, *b)) || (gx(*g) > gx(*b) && abuts(*b, *g));
            });
        });
        return lone == hung_on.end() ? nullptr : *lone;
    }

    // An ASCII letter in a font that is not a math font: a letter of a word.
    bool is_text_letter(const Glyph& g) { return holds_ascii_letter(g.unicode) && !in_math_font(g); }

    // Letters of one word touch or nearly: 0.12 s stays below even a tightly
    // justified word space.
    bool abuts(const Glyph& a, const Glyph& b) {
        return left_edge(b) - right_edge(a) <= measures_thresholds::kMaxTouchingGap * s_;
    }

    // A word of a text font belongs to a formula whole or not at all. The
    // windows and the five-glyph reach of the left extension can end inside
    // a word (only the "c" of "pc" under its exponent, or the last five
    // letters of a long name); what was taken of such a word goes back to
    // the text. A word is a run of the line's text letters of one font, each
    // abutting the next.
    void give_back_cut_words(const std::vector<const Glyph*>& line, std::vector<const Glyph*>& bases) {
        const auto is_base = [&](const Glyph* g) { return std::find(bases.begin(), bases.end(), g) != bases.end(); };
        std::unordered_set<const Glyph*> cut;
        // A number of the text is as whole as a word: an exponent over 10
        // takes the whole 10 or none of it, never its 0.
        const auto kind = [&](const Glyph& g) {
            if (is_text_letter(g)) return 1;
            const std::string_view t = text_of(g);
            const bool digits = !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
            return digits && !in_math_font(g) ? 2 : 0;
        };
        std::size_t start = 0;
        while (start < line.size()) {
            std::size_t end = start + 1;
            if (const int k = kind(*line[start]); k != 0) {
                while (end < line.size() && kind(*line[end]) == k &&
                       line[end]->font_name == line[start]->font_name && abuts(*line[end - 1], *line[end])) {
                    ++end;
                }
                const auto first = line.begin() + static_cast<std::ptrdiff_t>(start);
                const auto last = line.begin() + static_cast<std::ptrdiff_t>(end);
                if (std::any_of(first, last, is_base) && !std::all_of(first, last, is_base)) cut.insert(first, last);
            }
            start = end;
        }
        if (cut.empty()) return;
        std::erase_if(bases, [&](const Glyph* g) { return cut.contains(g); });
    }

    // An arrow set on its line between words, not over a letter: the arrow
    // of a vector accent stands over its letter, less than a size above its
    // baseline, and goes with that letter's formula or text, not as a
    // formula of its own drawn apart from it.
    bool is_arrow_between_words(const Glyph& arrow) const {
        if (!is_arrow_sign_text(arrow.unicode)) return false;
        return std::none_of(glyphs_.begin(), glyphs_.end(), [&](const Glyph* g) {
            if (g == &arrow || g->page_index != arrow.page_index || is_blank(*g)) return false;
            const float size = edge_max(arrow.font_size, g->font_size);
            if (!(std::fabs(g->matrix[5] - arrow.matrix[5]) < size)) return false;
            const float shared = edge_min(g->bbox[2], arrow.bbox[2]) - edge_max(g->bbox[0], arrow.bbox[0]);
            const float narrower = edge_min(g->bbox[2] - g->bbox[0], arrow.bbox[2] - arrow.bbox[0]);
            return narrower > 0.0f && shared >= 0.5f * narrower;
        });
    }

    // The glyph's trimmed text is one Greek letter.
    static bool is_single_greek_letter(const Glyph& g) {
        const std::optional<char32_t> c = single_scalar(text_of(g));
        return c && is_greek_letter(*c);
    }

    // Step 6: runs of formula glyphs in reading order, one page at a time.
    void formula_runs() {
        claim_all(claimed_, result_);
        std::vector<std::size_t> formula;
        for (std::size_t i = 0; i < glyphs_.size(); ++i) {
            const Glyph* g = glyphs_[i];
            // An arrow between phrases is a relation whatever font draws it
            // (a Type 3 glyph, a symbol of the text face): the translation's
            // font may lack it, and a translator may drop it.
            if (!claimed_.contains(g->id) && !is_blank(*g) &&
                (has_formula_skip_reason(*g, math_font_) || is_italic_variable(*g) || is_arrow_between_words(*g))) {
                formula.push_back(i);
            }
        }
        sort_glyph_indices_by_position(formula, glyphs_);
        std::vector<const Glyph*> run;
        // A relation of a math font standing alone (the = and < of
        // "= 151, p = 2.2e-16 < 0.001"), or an arrow of any font ("injured
        // → wounded"), is a formula of its own: sent as text, it would be
        // redrawn in the translation's font, which may lack it, or dropped.
        const auto lone_relation = [&] {
            if (run.size() != 1) return false;
            const std::string_view t = text_of(*run.front());
            return t == "=" || t == "<" || t == ">" || t == "\u2264" || t == "\u2265" || t == "\u2260" ||
                   t == "\u2248" || t == "\u2261" || is_arrow_between_words(*run.front());
        };
        // A letter of a math font standing alone between words (the J and
        // C of "the matrices J and C", the n of "n words", the θ of θ²
        // whose 2 TeX takes from a text font) is a variable, no word of the
        // sentence: sent as text, a translator's answer brings it back drawn
        // in the text font, or drops it, and its script would come back on
        // the baseline as a digit of the sentence. A small one is a script
        // or a limit: the formula it stands by takes it later.
        const auto lone_math_letter = [&] {
            if (run.size() != 1 || !in_math_font(*run.front()) ||
                !(run.front()->font_size > measures_thresholds::kMaxScriptSizeOverBody * s_)) {
                return false;
            }
            const std::string_view t = text_of(*run.front());
            return (t.size() == 1 && holds_ascii_letter(t)) || is_single_greek_letter(*run.front());
        };
        const auto close = [&] {
            if (run.size() >= 2 || lone_relation() || lone_math_letter()) {
                Ids ids;
                for (const Glyph* g : run) ids.push_back(g->id);
                result_.push_back(std::move(ids));
            }
            run.clear();
        };
        // A glyph of the text between two formula glyphs parts them: the
        // minus and the point of -0.43, both of a math font around the 0 of
        // the text, are no formula that would take the 0's place.
        IdSet in_formula;
        for (std::size_t i : formula) in_formula.insert(glyphs_[i]->id);
        // A letter or digit stands in the white between them (its middle
        // there); brackets of a text font do not part a formula (M(S)).
        const auto text_between = [&](const Glyph& a, const Glyph& b) {
            const auto& page = pages_[a.page_index];
            return std::any_of(page.begin(), page.end(), [&](const Glyph* t) {
                const float middle = 0.5f * (left_edge(*t) + right_edge(*t));
                const std::string_view u = text_of(*t);
                const bool alnum = holds_ascii_letter(u) || std::any_of(u.begin(), u.end(), [](char c) {
                    return c >= '0' && c <= '9';
                });
                return alnum && !in_formula.contains(t->id) && !claimed_.contains(t->id) && right_edge(a) < middle &&
                       middle < left_edge(b) &&
                       std::fabs(gy(*t) - gy(a)) <= measures_thresholds::kMaxOffBaselineOnLine * s_;
            });
        };
        for (std::size_t i : formula) {
            const Glyph* g = glyphs_[i];
            if (!run.empty()) {
                const Glyph& p = *run.back();
                const float gap = gx(*g) - right_edge(p);
                const bool joins = p.page_index == g->page_index && -measures_thresholds::kMaxOverlap * s_ <= gap &&
                                   gap <= thresholds::kMaxRunJoinGap * s_ &&
                                   std::fabs(gy(p) - gy(*g)) <= measures_thresholds::kMaxOffBaselineOnLine * s_ &&
                                   !text_between(p, *g);
                if (!joins) close();
            }
            run.push_back(g);
        }
        close();
    }

    GroupExtent extent(const Ids& group) {
        GroupExtent e;
        float fsum = 0.0f;
        for (std::uint32_t id : group) {
            const auto it = position_.find(id);
            if (it == position_.end()) continue;
            const Glyph* g = glyphs_[it->second];
            e.glyphs.push_back(g);
            e.left = edge_min(e.left, gx(*g));
            e.right = edge_max(e.right, right_edge(*g));
            fsum += gy(*g);
        }
        if (!e.glyphs.empty()) e.mean_baseline = fsum / static_cast<float>(e.glyphs.size());
        return e;
    }

    // The horizontal distance of x from the group: 0 inside it.
    static float distance(const GroupExtent& e, float x) {
        if (x < e.left) return e.left - x;
        if (x > e.right) return x - e.right;
        return 0.0f;
    }

    // A group reaches a glyph only on the page its glyphs stand on.
    static bool same_page(const GroupExtent& e, const Glyph& g) {
        return e.glyphs.front()->page_index == g.page_index;
    }

    // A limit over or under a big operator of the group (a math-font glyph
    // at body size or larger, a sum or an integral): within 0.7 sizes of
    // the operator's baseline and over its width, however far the group's
    // other glyphs stand from it.
    bool is_limit_of(const GroupExtent& e, const Glyph& g) {
        return std::any_of(e.glyphs.begin(), e.glyphs.end(), [&](const Glyph* m) {
            return m->font_size > measures_thresholds::kMaxScriptSizeOverBody * s_ && in_math_font(*m) &&
                   std::fabs(gy(g) - gy(*m)) <= thresholds::kMaxLimitRise * s_ &&
                   left_edge(*m) - thresholds::kLimitOverhang * s_ <= gx(g) &&
                   gx(g) <= right_edge(*m) + thresholds::kLimitOverhang * s_;
        });
    }

    // Step 7. With `lowered_only`, only the scripts set under their line
    // are taken: an index, never a note marker.
    void stray_small_glyphs(bool lowered_only = false) {
        claim_all(claimed_, result_);
        if (result_.empty()) return;
        for (const Glyph* g : glyphs_) {
            if (claimed_.contains(g->id) || is_blank(*g) ||
                !(g->font_size <= measures_thresholds::kMaxScriptSizeOverBody * s_)) {
                continue;
            }
            const auto own = std::find_if(lowered_.begin(), lowered_.end(), [&](const LoweredScript& l) { return l.glyph == g; });
            if (lowered_only && own == lowered_.end()) continue;
            std::optional<std::size_t> winner;
            float best = 0.0f;
            GroupExtent winner_extent;
            for (std::size_t k = 0; k < result_.size(); ++k) {
                GroupExtent e = extent(result_[k]);
                if (e.glyphs.empty() || !same_page(e, *g)) continue;
                if (!(e.left - thresholds::kStrayReachLeft * s_ <= gx(*g) &&
                      gx(*g) <= e.right + thresholds::kStrayReachRight * s_)) {
                    continue;
                }
                const bool limit = is_limit_of(e, *g);
                if (!(std::fabs(gy(*g) - e.mean_baseline) <= thresholds::kMaxStrayRise * s_) && !limit) continue;
                // An index under its line goes with a formula of that line,
                // never with one raised over the line below it.
                if (own != lowered_.end() && !limit && !holds_glyph_of_line(e, own->line)) continue;
                const float d = distance(e, gx(*g));
                if (!winner || d < best) {
                    winner = k;
                    best = d;
                    winner_extent = std::move(e);
                }
            }
            if (!winner) continue;
            const bool group_math = std::any_of(winner_extent.glyphs.begin(), winner_extent.glyphs.end(),
                                                [&](const Glyph* m) { return in_math_font(*m); });
            if (is_note_marker_like_text(text_of(*g)) && !in_math_font(*g) && !group_math) continue;
            result_[*winner].push_back(g->id);
            claimed_.insert(g->id);
        }
    }

    // An exponent set tight at the upper right of a formula glyph is that
    // glyph's, though another line's baseline lies nearer: the numerator of
    // a fraction in script size raises its exponent toward the line above,
    // where the passes by baseline take it for an index of that line. Left
    // out, it would be sent as text into that line. An exponent of an
    // exponent joined so goes too. A digit or sign that could be a note's
    // mark joins only a math glyph.
    void tight_exponents() {
        if (result_.empty()) return;
        for (bool grown = true; grown;) {
            grown = tight_exponent_clusters();
            std::unordered_map<std::uint32_t, std::size_t> group_of = group_index();
            for (const Glyph* g : glyphs_) {
                if (group_of.contains(g->id) || is_blank(*g) ||
                    !(g->font_size <= measures_thresholds::kMaxScriptSizeOverBody * s_)) {
                    continue;
                }
                const Glyph* const one[] = {g};
                if (const auto into = exponent_base_group(one, group_of)) {
                    result_[*into].push_back(g->id);
                    group_of.emplace(g->id, *into);
                    grown = true;
                }
            }
        }
        claim_all(claimed_, result_);
    }

    std::unordered_map<std::uint32_t, std::size_t> group_index() const {
        std::unordered_map<std::uint32_t, std::size_t> group_of;
        for (std::size_t k = 0; k < result_.size(); ++k) {
            for (const std::uint32_t id : result_[k]) group_of.emplace(id, k);
        }
        return group_of;
    }

    // The first group (the same on every call) with a glyph that the
    // cluster is a tight exponent of, none of the cluster's own groups.
    std::optional<std::size_t> exponent_base_group(std::span<const Glyph* const> cluster,
                                                   const std::unordered_map<std::uint32_t, std::size_t>& group_of) {
        std::string text;
        bool math = false;
        for (const Glyph* g : cluster) {
            text += text_of(*g);
            math = math || in_math_font(*g);
        }
        const bool note_like = is_note_marker_like_text(text) && !math;
        std::optional<std::size_t> into;
        for (const auto& [id, k] : group_of) {
            if (into && k >= *into) continue;
            const auto it = position_.find(id);
            if (it == position_.end()) continue;
            const Glyph* q = glyphs_[it->second];
            if (q->page_index != cluster.front()->page_index || is_blank(*q)) continue;
            if (note_like && !in_math_font(*q)) continue;
            const bool own = std::any_of(cluster.begin(), cluster.end(), [&](const Glyph* g) {
                const auto at = group_of.find(g->id);
                return g == q || (at != group_of.end() && at->second == k);
            });
            if (own || !is_tight_exponent_of(*q, cluster)) continue;
            into = k;
        }
        return into;
    }

    // An exponent of two or three glyphs (the -1 of x^-1) is tested whole:
    // its second glyph is no script of its first. Its glyphs are script
    // glyphs on one baseline, each within half a size of the one before,
    // with at most one letter, and not yet in a formula or making one of
    // their own (a run of two math glyphs is one). Returns whether a
    // cluster joined a formula.
    bool tight_exponent_clusters() {
        std::unordered_map<std::uint32_t, std::size_t> group_of = group_index();
        std::vector<std::size_t> group_size(result_.size(), 0);
        for (const auto& [id, k] : group_of) ++group_size[k];
        bool joined = false;
        for (const std::vector<const Glyph*>& found : small_glyph_clusters(glyphs_, s_)) {
            const std::span<const Glyph* const> cluster(found);
            if (cluster.size() < 2 || !reads_as_one_exponent(cluster)) continue;
            std::optional<std::size_t> own;
            if (!free_or_whole_formula(cluster, group_of, group_size, own)) continue;
            const auto into = exponent_base_group(cluster, group_of);
            if (!into) continue;
            for (const Glyph* g : cluster) {
                if (!group_of.contains(g->id)) result_[*into].push_back(g->id);
                group_of[g->id] = *into;
            }
            if (own) {
                result_[*into].insert(result_[*into].end(), result_[*own].begin(), result_[*own].end());
                result_[*own].clear();
                group_size[*own] = 0;
            }
            group_size[*into] += cluster.size();
            joined = true;
        }
        std::erase_if(result_, [](const Ids& group) { return group.empty(); });
        return joined;
    }

    // A sign without text set as a script (the + of Ca²⁺, raised over its
    // line) is one formula with the script glyphs set against it on its
    // script baseline (the 2 of the charge): sent as text, the digits would
    // come back at full size on the line while the sign keeps its raised
    // place. A glyph of the line between two glyphs of such a formula, set
    // against both (the bracket of [Ca²⁺]ᵢ between the charge and the
    // index), is one of its glyphs as well: the formula would be drawn
    // over it.
    void script_sign_neighbours() {
        claim_all(claimed_, result_);
        const auto glyph_of = [&](std::uint32_t id) -> const Glyph* {
            const auto it = position_.find(id);
            return it == position_.end() ? nullptr : glyphs_[it->second];
        };
        for (Ids& group : result_) {
            std::vector<const Glyph*> members;
            for (const std::uint32_t id : group) {
                if (const Glyph* g = glyph_of(id)) members.push_back(g);
            }
            const bool script_sign = std::any_of(members.begin(), members.end(), [&](const Glyph* m) {
                return is_carried_sign(*m) && is_script(*m);
            });
            if (!script_sign) continue;
            const auto take = [&](const Glyph* g) {
                group.push_back(g->id);
                claimed_.insert(g->id);
                members.push_back(g);
            };
            for (bool grown = true; grown;) {
                grown = false;
                for (const Glyph* g : glyphs_) {
                    if (claimed_.contains(g->id) || is_blank(*g) || !is_script(*g)) continue;
                    const bool touches = std::any_of(members.begin(), members.end(), [&](const Glyph* m) {
                        return m->font_size <= measures_thresholds::kMaxScriptSizeOverBody * s_ &&
                               sign_touching_gap(*g, *m).has_value();
                    });
                    if (!touches) continue;
                    take(g);
                    grown = true;
                }
            }
            take_script_base(members, take);
            const float reach = thresholds::kSetAgainstReach * s_;
            for (const Glyph* g : glyphs_) {
                if (claimed_.contains(g->id) || is_blank(*g)) continue;
                bool before = false;
                bool after = false;
                for (const Glyph* m : members) {
                    if (m->page_index != g->page_index || !same_line(*m, *g)) continue;
                    const float gap_before = left_edge(*g) - right_edge(*m);
                    const float gap_after = left_edge(*m) - right_edge(*g);
                    before = before || (gx(*m) < gx(*g) && -reach <= gap_before && gap_before <= reach);
                    after = after || (gx(*m) > gx(*g) && -reach <= gap_after && gap_after <= reach);
                }
                if (before && after) take(g);
            }
            take_enclosing_brackets(members, take);
            std::sort(group.begin(), group.end());
        }
    }

    // Brackets set against such a formula on both sides ([Ca²⁺]) are its
    // own, with the index hung on the closing one ([Ca²⁺]ᵢ): a formula
    // taken out of its brackets leaves them as text that the translation
    // moves away from it.
    template <typename Take>
    void take_enclosing_brackets(const std::vector<const Glyph*>& members, Take&& take) {
        const float reach = thresholds::kSetAgainstReach * s_;
        const auto set_against = [&](const Glyph& left, const Glyph& right) {
            const float gap = left_edge(right) - right_edge(left);
            return left.page_index == right.page_index && gx(left) < gx(right) && -reach <= gap && gap <= reach;
        };
        const auto on_line = [&](const Glyph& a, const Glyph& b) { return same_line(a, b); };
        const Glyph* open = nullptr;
        const Glyph* close = nullptr;
        for (const Glyph* m : members) {
            const std::string_view t = text_of(*m);
            if (t == "]" || t == ")") close = m;
        }
        for (const Glyph* g : glyphs_) {
            const std::string_view t = text_of(*g);
            const bool opening = t == "(" || t == "[";
            const bool closing = t == ")" || t == "]";
            if (claimed_.contains(g->id) || !(opening || closing)) continue;
            for (const Glyph* m : members) {
                if (!on_line(*m, *g)) continue;
                if (opening && set_against(*g, *m)) open = g;
                if (closing && !close && set_against(*m, *g)) close = g;
            }
        }
        if (!open || !close || (text_of(*open) == "(") != (text_of(*close) == ")")) return;
        for (const Glyph* g : {open, close}) {
            if (!claimed_.contains(g->id)) take(g);
        }
        for (const Glyph* g : glyphs_) {
            if (claimed_.contains(g->id) || is_blank(*g) || !is_script(*g) || g->page_index != close->page_index) continue;
            const float gap = left_edge(*g) - right_edge(*close);
            if (gx(*g) > gx(*close) && -reach <= gap && gap <= thresholds::kMaxBaseToScriptGap * s_ &&
                on_line(*g, *close)) {
                take(g);
                break;
            }
        }
    }

    // The glyph of the line that such a script hangs on (ending right before
    // its first glyph, at least 0.3 sizes short of it, the nearest) joins it,
    // with its whole word when it is a letter of a text font (the Ca of
    // Ca²⁺): a word goes into a formula whole or not at all, and a symbol
    // given to the translator apart from its charge comes back translated.
    template <typename Take>
    void take_script_base(const std::vector<const Glyph*>& members, Take&& take) {
        const Glyph* first = nullptr;
        for (const Glyph* m : members) {
            if (!first || total_less(left_edge(*m), left_edge(*first))) first = m;
        }
        if (!first) return;
        const Glyph* base = nullptr;
        float base_gap = 0.0f;
        for (const Glyph* g : glyphs_) {
            if (claimed_.contains(g->id) || is_blank(*g) || g->page_index != first->page_index) continue;
            if (!(g->font_size > measures_thresholds::kMaxScriptSizeOverBody * s_) || !(gx(*g) < gx(*first))) continue;
            const float rise = std::fabs(gy(*first) - gy(*g));
            const float gap = left_edge(*first) - right_edge(*g);
            if (!(measures_thresholds::kMinScriptShift * s_ <= rise &&
                  rise <= measures_thresholds::kMaxScriptShift * s_) ||
                !(-measures_thresholds::kMaxOverlap * s_ <= gap && gap <= thresholds::kMaxBaseToScriptGap * s_)) {
                continue;
            }
            if (!base || gap < base_gap) {
                base = g;
                base_gap = gap;
            }
        }
        if (!base) return;
        std::vector<const Glyph*> word = {base};
        if (is_text_letter(*base)) {
            std::vector<const Glyph*> line;
            for (const Glyph* g : glyphs_) {
                if (g->page_index == base->page_index && is_text_letter(*g) && g->font_name == base->font_name &&
                    std::fabs(gy(*g) - gy(*base)) <= thresholds::kMaxWordBaselineOffset * s_) {
                    line.push_back(g);
                }
            }
            std::stable_sort(line.begin(), line.end(), [](const Glyph* a, const Glyph* b) { return total_less(gx(*a), gx(*b)); });
            const auto at = std::find(line.begin(), line.end(), base);
            auto from = at;
            while (from != line.begin() && abuts(**(from - 1), **from)) --from;
            auto to = at + 1;
            while (to != line.end() && abuts(**(to - 1), **to)) ++to;
            word.assign(from, to);
        }
        if (std::any_of(word.begin(), word.end(), [&](const Glyph* g) { return claimed_.contains(g->id); })) return;
        for (const Glyph* g : word) take(g);
    }

    // Two glyphs of one page that stand on, or are set as scripts of, the
    // same line.
    bool same_line(const Glyph& a, const Glyph& b) {
        if (a.page_index != b.page_index) return false;
        const auto ca = nearest_cluster(clusters_of(a), gy(a), s_);
        const auto cb = nearest_cluster(clusters_of(b), gy(b), s_);
        return ca && cb && *ca == *cb;
    }

    // Whether a glyph of the group stands on the line whose baseline is
    // `line` or is set as a script of it.
    bool holds_glyph_of_line(const GroupExtent& e, float line) {
        return std::any_of(e.glyphs.begin(), e.glyphs.end(), [&](const Glyph* m) {
            const auto c = nearest_cluster(clusters_of(*m), gy(*m), s_);
            return c && *c == line;
        });
    }

    // Step 8.
    void brackets() {
        claim_all(claimed_, result_);
        if (result_.empty()) return;
        for (const Glyph* g : glyphs_) {
            if (claimed_.contains(g->id) || !is_bracket_text(text_of(*g))) continue;
            std::optional<std::size_t> winner;
            float best = 0.0f;
            for (std::size_t k = 0; k < result_.size(); ++k) {
                const GroupExtent e = extent(result_[k]);
                if (e.glyphs.empty() || !same_page(e, *g)) continue;
                if (!(std::fabs(gy(*g) - e.mean_baseline) <= thresholds::kMaxOffGroupBaseline * s_)) continue;
                const float d = distance(e, gx(*g));
                if (!(d <= thresholds::kMaxReachToGroup * s_)) continue;
                if (opens_away(e, *g)) continue;
                if (!winner || d < best) {
                    winner = k;
                    best = d;
                }
            }
            if (!winner) continue;
            result_[*winner].push_back(g->id);
            claimed_.insert(g->id);
        }
    }

    // A bracket that opens the text after a formula, a word space on
    // ("V_e (first row"), or closes the text before it: the sentence's own,
    // not the formula's. Sent inside the formula, it would leave its
    // partner alone in the text and take the word space with it.
    bool opens_away(const GroupExtent& e, const Glyph& g) {
        const std::string_view t = text_of(g);
        if ((t == "(" || t == "[") && gx(g) >= e.right) {
            return left_edge(g) - e.right > measures_thresholds::kMaxTouchingGap * s_;
        }
        if ((t == ")" || t == "]") && right_edge(g) <= e.left) {
            return e.left - right_edge(g) > measures_thresholds::kMaxTouchingGap * s_;
        }
        return false;
    }

    // A math-font operator left alone between glyphs of one formula (the dot
    // of R*(·), whose letter went to a script group and whose brackets came
    // after it) is part of that formula: sent as text, the translation would
    // drop it or move it out of the formula.
    void enclosed_operators() {
        claim_all(claimed_, result_);
        if (result_.empty()) return;
        for (const Glyph* g : glyphs_) {
            if (claimed_.contains(g->id) || !is_math_operator_glyph(*g, math_font_)) continue;
            for (std::size_t k = 0; k < result_.size(); ++k) {
                const GroupExtent e = extent(result_[k]);
                if (e.glyphs.empty() || !same_page(e, *g)) continue;
                if (!(std::fabs(gy(*g) - e.mean_baseline) <= thresholds::kMaxOffGroupBaseline * s_)) continue;
                if (!(e.left < left_edge(*g) && right_edge(*g) < e.right)) continue;
                result_[k].push_back(g->id);
                claimed_.insert(g->id);
                break;
            }
        }
    }

    // A Greek letter of a text font standing alone: no letter of body size
    // touches it on its line, as letters of a word do.
    bool is_lone_text_greek(const Glyph& g) {
        if (in_math_font(g) || !(g.font_size > measures_thresholds::kMaxScriptSizeOverBody * s_)) return false;
        const std::string_view t = text_of(g);
        const auto step = Utf8Range(t).begin();
        if (t.empty() || !(*step).valid || (*step).length != t.size() || !is_greek_letter((*step).scalar)) return false;
        return std::none_of(glyphs_.begin(), glyphs_.end(), [&](const Glyph* h) {
            if (h == &g || h->page_index != g.page_index ||
                !(h->font_size > measures_thresholds::kMaxScriptSizeOverBody * s_)) {
                return false;
            }
            if (!(std::fabs(gy(*h) - gy(g)) <= measures_thresholds::kMaxOffBaselineOnLine * s_) ||
                !holds_letter(text_of(*h))) {
                return false;
            }
            return gap_between(g, *h) <= measures_thresholds::kMaxTouchingGap * s_;
        });
    }

    static bool holds_letter(std::string_view t) {
        if (holds_ascii_letter(t)) return true;
        for (const auto step : Utf8Range(t)) {
            if (step.valid && is_greek_letter(step.scalar)) return true;
        }
        return false;
    }

    // The white between two glyphs side by side; negative when they overlap.
    static float gap_between(const Glyph& a, const Glyph& b) {
        return std::max(left_edge(b) - right_edge(a), left_edge(a) - right_edge(b));
    }

    // A lone Greek letter of a text font that touches a formula (within
    // 0.45 sizes of its ends, on its baseline) is a letter of it: Θ between
    // the bars of its norm, the Ψ of Ψ²(M(S)). It joins that formula, and
    // the formulas on both its sides become one; its scripts and the
    // brackets against it come with it. Sent as text, it would be redrawn
    // apart from the signs around it and its script put on the baseline.
    void greek_letters() {
        claim_all(claimed_, result_);
        if (result_.empty()) return;
        for (const Glyph* g : glyphs_) {
            if (claimed_.contains(g->id) || !is_lone_text_greek(*g)) continue;
            std::vector<std::size_t> touched;
            for (std::size_t k = 0; k < result_.size(); ++k) {
                const GroupExtent e = extent(result_[k]);
                if (e.glyphs.empty() || !same_page(e, *g)) continue;
                if (!(std::fabs(gy(*g) - e.mean_baseline) <= thresholds::kMaxOffGroupBaseline * s_)) continue;
                const float gap = std::max(e.left - right_edge(*g), left_edge(*g) - e.right);
                if (gap <= thresholds::kMaxReachToGroup * s_) touched.push_back(k);
            }
            if (touched.empty()) continue;
            Ids& group = result_[touched.front()];
            for (auto it = touched.rbegin(); it + 1 != touched.rend(); ++it) {
                group.insert(group.end(), result_[*it].begin(), result_[*it].end());
                result_.erase(result_.begin() + static_cast<std::ptrdiff_t>(*it));
            }
            group.push_back(g->id);
            claimed_.insert(g->id);
            for (const Glyph* h : glyphs_) {
                if (claimed_.contains(h->id) || is_blank(*h) || h->page_index != g->page_index) continue;
                const float dy = std::fabs(gy(*h) - gy(*g));
                const bool script = h->font_size <= measures_thresholds::kMaxScriptSizeOverBody * s_ &&
                                    measures_thresholds::kMinScriptShift * s_ <= dy &&
                                    dy <= measures_thresholds::kMaxScriptShift * s_ && gx(*g) < gx(*h) &&
                                    gx(*h) <= right_edge(*g) + thresholds::kMaxScriptPastLetter * s_;
                const bool bracket = is_bracket_text(text_of(*h)) && dy <= thresholds::kMaxOffGroupBaseline * s_ &&
                                     gap_between(*g, *h) <= thresholds::kMaxReachToGroup * s_;
                if (!script && !bracket) continue;
                group.push_back(h->id);
                claimed_.insert(h->id);
            }
        }
    }

    // Step 9.
    void hats() {
        claim_all(claimed_, result_);
        FormulaGroups hat_groups;
        for (const Glyph* h : glyphs_) {
            if (claimed_.contains(h->id) || !is_hat_text(text_of(*h))) continue;
            const Glyph* base = nullptr;
            for (std::size_t i = 0; i < glyphs_.size(); ++i) {
                if (is_glyph_just_below(*h, *glyphs_[i], s_)) {
                    base = &find_base_glyph_under(*h, s_, *glyphs_[i], glyphs_.subspan(i + 1));
                    break;
                }
            }
            if (!base) continue;
            const auto holds = [&](const Ids& group) {
                return std::find(group.begin(), group.end(), base->id) != group.end();
            };
            if (auto it = std::find_if(result_.begin(), result_.end(), holds); it != result_.end()) {
                it->push_back(h->id);
            } else if (auto jt = std::find_if(hat_groups.begin(), hat_groups.end(), holds); jt != hat_groups.end()) {
                jt->push_back(h->id);
            } else if (in_math_font(*base)) {
                hat_groups.push_back({base->id, h->id});
                claimed_.insert(base->id);
            } else {
                continue;
            }
            claimed_.insert(h->id);
        }
        for (auto& group : hat_groups) result_.push_back(std::move(group));
        // A spacing accent drawn as a glyph of its own over the letter beside
        // it in the order (TeX's \ddot a) belongs to that letter's formula:
        // left out, it goes to the translator as text and is drawn apart
        // from its letter. Over a letter of a word it stays with the word.
        for (std::size_t i = 0; i + 1 < glyphs_.size(); ++i) {
            const std::optional<AccentedLetter> pair = accented_pair(*glyphs_[i], *glyphs_[i + 1]);
            if (!pair) continue;
            const Glyph* letter = pair->letter;
            const Glyph* accent = letter == glyphs_[i] ? glyphs_[i + 1] : glyphs_[i];
            if (claimed_.contains(accent->id)) continue;
            const auto holds = [&](const Ids& group) {
                return std::find(group.begin(), group.end(), letter->id) != group.end();
            };
            if (auto it = std::find_if(result_.begin(), result_.end(), holds); it != result_.end()) {
                it->push_back(accent->id);
            } else if (in_math_font(*letter) && !claimed_.contains(letter->id)) {
                result_.push_back({letter->id, accent->id});
                claimed_.insert(letter->id);
            } else {
                continue;
            }
            claimed_.insert(accent->id);
        }
    }

    // A variable of a text italic is one formula with the function name and
    // brackets of its word (O(n²)): the passes above may have cut it where
    // a script took its letter.
    void italic_words() {
        claim_all(claimed_, result_);
        for (const Ids& word : italic_words_) {
            std::vector<std::size_t> holding;
            for (std::size_t k = 0; k < result_.size(); ++k) {
                const bool holds = std::any_of(result_[k].begin(), result_[k].end(), [&](std::uint32_t id) {
                    return std::binary_search(word.begin(), word.end(), id);
                });
                if (holds) holding.push_back(k);
            }
            if (holding.empty()) continue;
            Ids& group = result_[holding.front()];
            for (auto it = holding.rbegin(); it + 1 != holding.rend(); ++it) {
                group.insert(group.end(), result_[*it].begin(), result_[*it].end());
                result_.erase(result_.begin() + static_cast<std::ptrdiff_t>(*it));
            }
            for (std::uint32_t id : word) {
                if (claimed_.insert(id).second) group.push_back(id);
            }
        }
    }

    // Step 10: snapped median baseline down the page, then left to right.
    void order() { sort_formula_groups(result_, glyphs_, position_, s_); }

    std::span<const Glyph* const> glyphs_;
    float s_;
    // The variables of a text italic, word by word and all ids ascending.
    FormulaGroups italic_words_;
    std::vector<std::uint32_t> italic_variables_;
    std::unordered_map<std::uint32_t, std::size_t> position_;
    std::map<std::uint32_t, std::vector<const Glyph*>> pages_;
    std::unordered_map<std::uint32_t, std::vector<float>> clusters_;
    MathFontNameTest math_font_;
    // The scripts set under their line, with that line's baseline.
    struct LoweredScript {
        const Glyph* glyph = nullptr;
        float line = 0.0f;
    };
    std::vector<LoweredScript> lowered_;
    FormulaGroups result_;
    IdSet claimed_;
};

}  // namespace

bool is_note_marker_like_text(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (is_footnote_marker_text(t)) return true;
    if (t.empty()) return false;
    std::size_t count = 0;
    for (const auto step : Utf8Range(t)) {
        const char32_t c = step.scalar;
        const bool ok = (c >= U'0' && c <= U'9') || c == U'*' || c == U'+' || c == U'-' || c == 0x2020 ||
                        c == 0x2021 || c == 0x2212 || c == 0x207A;
        if (!ok || ++count > 2) return false;
    }
    return true;
}

FormulaGroups analyze_segment_glyph_runs(std::span<const Glyph* const> glyphs, float size) {
    if (glyphs.empty()) return {};
    const float s = std::isnan(size) ? 1.0f : std::max(size, 1.0f);
    // A radical or an integral is read on the line its ink stands on, with
    // the glyphs it belongs to, not on the line its origin is nearer.
    const SeatedGlyphs seated = seat_hanging_glyphs(glyphs, s);
    return Analysis(seated.glyphs, s).run();
}

}  // namespace zvk::geometry
