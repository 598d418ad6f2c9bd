#include "geometry/formula_marks.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "base/text.h"
#include "base/utf8.h"
#include "geometry/formula_placeholders.h"
#include "geometry/glyph_classes.h"
#include "geometry/italic_variables.h"
#include "geometry/math_blocks.h"
#include "geometry/measures.h"
#include "geometry/relation_chains.h"
#include "segment/glyph_order.h"

namespace zvk::geometry {

namespace {

float left_edge(const Glyph& g) { return edge_min(gx(g), g.bbox[0]); }
float right_edge(const Glyph& g) { return edge_max(gx(g), g.bbox[2]); }

bool is_math_letter(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || is_greek_letter(c) ||
           (c >= 0x1D400 && c <= 0x1D7CB);
}

// The trimmed text is one letter that a variable is written with.
bool is_single_letter_text(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    std::size_t count = 0;
    bool letter = false;
    for (const auto step : Utf8Range(t)) {
        letter = step.valid && is_math_letter(step.scalar);
        ++count;
    }
    return count == 1 && letter;
}

bool holds_script(std::span<const Glyph* const> members) {
    float largest = 0.0f;
    for (const Glyph* g : members) largest = edge_max(largest, g->font_size);
    if (!(largest >= 1.0f)) return false;
    std::vector<float> body = collect_body_baselines(members, largest);
    if (body.empty()) return false;
    const float base = upper_median(body);
    return std::any_of(members.begin(), members.end(), [&](const Glyph* g) {
        return g->font_size <= measures_thresholds::kMaxScriptSizeOverBody * largest &&
               std::fabs(gy(*g) - base) >= measures_thresholds::kMinScriptShift * largest &&
               !trim_white_space(g->unicode).empty();
    });
}

// A relation of the text's font with terms on both sides, as a formula
// set in the roman face holds it ("Λ = 0"): a lone sign is no such mark.
bool holds_linked_terms(std::span<const Glyph* const> members) {
    const auto linking = [](const Glyph* g) { return is_linking_relation_text(g->unicode); };
    const auto terms = std::count_if(members.begin(), members.end(), [&](const Glyph* g) {
        return !linking(g) && !trim_white_space(g->unicode).empty();
    });
    return terms >= 2 && std::any_of(members.begin(), members.end(), linking);
}

// A list bullet set in a math font (LaTeX takes its • from CMSY) marks an
// item, not a formula; the centred dot of a product or of f(·) is an
// operator, whatever a list may use it for.
bool is_centred_dot(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    return t == "\u00b7" || t == "\u22c5";
}

// An arrow counts whatever its font: it links two phrases as a relation
// does, and a text font's arrow is no more the translation's than a math
// font's.
bool holds_operator(std::span<const Glyph* const> members, MathFontNameTest& math_font) {
    return std::any_of(members.begin(), members.end(), [&](const Glyph* g) {
        return (is_math_operator_glyph(*g, math_font) && !is_math_bracket_glyph(*g) &&
                (!is_bullet_glyph(*g) || is_centred_dot(g->unicode))) ||
               is_arrow_sign_text(g->unicode);
    });
}

// Math-font letters in runs by x; a run continues while the next letter
// abuts the last one (a gap of at most 0.12 of the larger size) on its
// baseline.
bool holds_variable(std::span<const Glyph* const> members, MathFontNameTest& math_font) {
    std::vector<const Glyph*> letters;
    for (const Glyph* g : members) {
        if (math_font(*g) && is_single_letter_text(g->unicode)) letters.push_back(g);
    }
    std::stable_sort(letters.begin(), letters.end(), [](const Glyph* a, const Glyph* b) {
        return total_order_key(gx(*a)) < total_order_key(gx(*b));
    });
    std::size_t run = 0;
    const Glyph* previous = nullptr;
    for (const Glyph* g : letters) {
        const float size = std::max({g->font_size, previous ? previous->font_size : 0.0f, 1.0f});
        const bool joins = previous &&
                           std::fabs(gy(*g) - gy(*previous)) <= measures_thresholds::kMaxOffBaselineOnLine * size &&
                           left_edge(*g) - right_edge(*previous) <= measures_thresholds::kMaxTouchingGap * size;
        if (!joins) {
            if (previous && run <= 2) return true;
            run = 0;
        }
        ++run;
        previous = g;
    }
    return previous && run <= 2;
}

}  // namespace

bool formula_groups_hold_math(std::span<const Glyph* const> glyphs, const FormulaGroups& groups) {
    std::unordered_map<std::uint32_t, const Glyph*> by_id;
    for (const Glyph* g : glyphs) by_id.emplace(g->id, g);
    MathFontNameTest math_font;
    std::vector<std::uint32_t> italic;
    if (!groups.empty()) {
        for (const auto& word : find_italic_variables(glyphs, typical_glyph_size(glyphs))) {
            italic.insert(italic.end(), word.begin(), word.end());
        }
        std::sort(italic.begin(), italic.end());
    }
    std::vector<const Glyph*> members;
    for (const auto& group : groups) {
        const bool italic_variable = std::any_of(group.begin(), group.end(), [&](std::uint32_t id) {
            return std::binary_search(italic.begin(), italic.end(), id);
        });
        if (italic_variable) return true;
        members.clear();
        for (std::uint32_t id : group) {
            if (const auto it = by_id.find(id); it != by_id.end()) members.push_back(it->second);
        }
        if (members.empty()) continue;
        if (holds_script(members) || holds_operator(members, math_font) || holds_variable(members, math_font) ||
            holds_linked_terms(members)) {
            return true;
        }
    }
    return false;
}

}  // namespace zvk::geometry
