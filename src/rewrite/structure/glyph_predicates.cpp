#include "rewrite/structure/glyph_predicates.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/glyph_classes.h"
#include "segment/font_names.h"
#include "segment/glyph_order.h"
#include "segment/line_text.h"

namespace zvk::rewrite {

bool is_large_non_accent_glyph(float reference, const Glyph& glyph) {
    if (!(glyph.font_size > 0.84f * reference)) return false;
    const std::string_view t = trim_white_space(glyph.unicode);
    // A spacing accent (a tilde raised over its letter) stands on no
    // baseline of its block: the block's gaps are measured from its letters.
    const std::optional<char32_t> c = single_scalar(t);
    if (c && combining_mark_of(*c) != 0) return false;
    return t != "\u02C6" && t != "\u0302" && t != "\uF8F8";
}

bool is_unclaimed_monospace_glyph(std::uint32_t page, const GlyphIdSet& ids, const Glyph& glyph) {
    return glyph.page_index == page && !ids.contains(glyph.id) && !glyph.invisible &&
           !geometry::is_quarter_turned(glyph.matrix) && !glyph.unicode.empty() && is_monospace_glyph(glyph);
}

bool is_in_set_not_excluded(const GlyphIdSet& ids, const std::unordered_map<std::uint32_t, std::string>& words,
                            std::uint32_t id) {
    return ids.contains(id) && !words.contains(id);
}

bool is_toc_page_label_candidate(const GlyphIdSet& selected, const GlyphIdSet& excluded, const Glyph& glyph) {
    if (!geometry::is_single_numeral_char(glyph.unicode)) return false;
    const bool toc_kept =
        glyph.disposition.state == DispositionState::KeptOriginal &&
        is_keep_word(glyph.disposition.payload, KeepReason::Toc);
    return (selected.contains(glyph.id) || toc_kept) && !excluded.contains(glyph.id);
}

std::string remove_whitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (Utf8Step step : Utf8Range(text)) {
        if (step.valid && is_unicode_white_space(step.scalar)) continue;
        out.append(text.substr(step.offset, step.length));
    }
    return out;
}

std::string concat_glyph_texts(std::span<const Glyph* const> glyphs) {
    std::string out;
    for (const Glyph* g : glyphs) out += trim_white_space(g->unicode);
    return out;
}

PageCount largest_count_entry(PageCount first, std::map<std::uint32_t, std::size_t> counts) {
    PageCount best = first;
    for (const auto& [page, count] : counts) {
        if (count >= best.second) best = {page, count};
    }
    return best;
}

namespace {

// The glyphs a reader of the source cannot see for what they are (a flag
// a position): those drawn invisibly, and those another of the glyphs
// draws again over themselves later. A line shown twice at one place, first
// in white and then in grey for an embossed look, or first in a shadow's
// colour, reads in the colour of its last drawing, which covers the other:
// the earlier one must not give the translation its colour (a tie of the two
// would go to it, as it comes first). When every glyph is unseen, none is.
std::vector<bool> unseen_glyphs(std::span<const Glyph* const> glyphs) {
    std::vector<bool> unseen(glyphs.size(), false);
    // By page, then origin x: the copies of a glyph are looked for among its
    // neighbours alone.
    std::vector<std::size_t> by_x(glyphs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) by_x[i] = i;
    std::ranges::stable_sort(by_x, [&](std::size_t a, std::size_t b) {
        if (glyphs[a]->page_index != glyphs[b]->page_index) return glyphs[a]->page_index < glyphs[b]->page_index;
        return total_order_key(gx(*glyphs[a])) < total_order_key(gx(*glyphs[b]));
    });
    for (std::size_t k = 0; k < by_x.size(); ++k) {
        const Glyph& g = *glyphs[by_x[k]];
        if (g.invisible) {
            unseen[by_x[k]] = true;
            continue;
        }
        // Past kOverprintOffsetOverSize to the right no copy stands; a NaN
        // origin ends the look too.
        const float reach = kOverprintOffsetOverSize * std::fabs(g.font_size);
        for (std::size_t j = k + 1; j < by_x.size(); ++j) {
            const Glyph& other = *glyphs[by_x[j]];
            if (other.page_index != g.page_index || !(gx(other) - gx(g) <= reach)) break;
            if (other.id > g.id && !other.invisible && draws_glyph_again(g, other)) unseen[by_x[k]] = true;
            if (g.id > other.id && !g.invisible && draws_glyph_again(other, g)) unseen[by_x[j]] = true;
        }
    }
    if (std::ranges::all_of(unseen, [](bool u) { return u; })) unseen.assign(glyphs.size(), false);
    return unseen;
}

// The colour with the largest weight, summed over the glyphs a reader sees
// (a glyph of weight 0 does not count), the first met on a tie.
template <typename Weight>
std::optional<Color> majority_color(std::span<const Glyph* const> glyphs, Weight weight) {
    std::vector<std::pair<const Color*, std::size_t>> counts;
    const std::vector<bool> unseen = unseen_glyphs(glyphs);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph* g = glyphs[i];
        if (unseen[i]) continue;
        const std::size_t w = weight(*g);
        if (w == 0) continue;
        const auto it = std::ranges::find_if(counts, [&](const auto& c) { return *c.first == g->fill_color; });
        if (it != counts.end()) {
            it->second += w;
        } else {
            counts.emplace_back(&g->fill_color, w);
        }
    }
    if (counts.empty()) return std::nullopt;
    const auto* best = &counts.front();
    for (const auto& c : counts) {
        if (c.second > best->second) best = &c;
    }
    return *best->first;
}

}  // namespace

std::optional<Color> lettered_majority_color(std::span<const Glyph* const> glyphs) {
    // Letters, not glyphs, are counted: a ligature or a word drawn as one
    // glyph weighs what it reads.
    return majority_color(glyphs, [](const Glyph& g) {
        return static_cast<std::size_t>(std::ranges::count_if(g.unicode, [](char c) { return is_ascii_letter(c); }));
    });
}

Color body_fill_color(std::span<const Glyph* const> glyphs) {
    if (std::optional<Color> lettered = lettered_majority_color(glyphs)) return std::move(*lettered);
    if (std::optional<Color> visible = majority_color(glyphs, [](const Glyph& g) { return is_blank(g.unicode) ? 0u : 1u; })) {
        return std::move(*visible);
    }
    return glyphs.empty() ? make_black_color() : glyphs.front()->fill_color;
}

}  // namespace zvk::rewrite
