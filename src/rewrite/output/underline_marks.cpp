#include "rewrite/output/underline_marks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>

#include "base/stable_sort.h"
#include "base/text.h"

namespace zvk::rewrite {

namespace {

// How far under the baseline an underline lies: TeX's \underline and
// \uline sit 0.1 to 0.3 of the size down, under the descenders; farther
// down is the next line's business.
constexpr float kUnderlineDrop = 0.45f;
// A rule, not a box: at most this much of the size thick.
constexpr float kUnderlineThickness = 0.15f;
// The glyphs over an underline share its baseline to this much of their size.
constexpr float kBaselineSlack = 0.1f;
// An underline reaches past the ends of the words it marks by this much of
// their size at most; a longer rule (a table's) is not theirs.
constexpr float kEndSlack = 0.5f;
// Pieces of one underline (dashes, one rule per word) lie on one level, this
// far apart at most, in points: a dash and its gap are a few points, the
// space between two underlined words a third of a size.
constexpr float kPieceLevel = 0.5f;
constexpr float kPieceGap = 6.0f;
// How far under a rule a glyph's baseline lies, in its sizes, when its ink
// reaches up to the rule: cap height and a little air.
constexpr float kUnderReach = 1.2f;
// A word of the same line this close to an end of the underline (in sizes,
// from the word's box) and not over it: the underline marks words among
// others. A justified line stretches the space beside a word that cannot
// break (a link's address) past one and a half.
constexpr float kNeighbourReach = 2.0f;

// A bar over a symbol clears the x-height: TeX's \bar and \overline sit
// over the letter's ink, half a size and more over its baseline; a rule
// lower than this strikes through the letters.
constexpr float kBarRise = 0.4f;
// Glyphs under one bar stand as one word: a gap of a space between two of
// them (even in the tightest set line, over 0.15 of the size) tells words
// apart, as a table's rule over a cell's words spans them.
constexpr float kWordGap = 0.15f;

// Shorter than this share of the size a path is a dot, no bar.
constexpr float kShortestBar = 0.2f;
// A glyph whose baseline lies this close to a rule (in its sizes) stands on
// the rule's level: TeX's \_ is a rule a tenth of a size under the baseline.
constexpr float kOnLevel = 0.25f;
// A glyph at most this share of the size of the glyphs beside it is a
// script, hung off their line.
constexpr float kScriptShare = 0.84f;

struct Mark {
    std::vector<std::size_t> pieces;  // region indices
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
};

float centre_x(const Glyph& g) {
    const float left = std::fmin(g.bbox[0], g.bbox[2]);
    const float right = std::fmax(g.bbox[0], g.bbox[2]);
    return right > left ? (left + right) / 2 : g.matrix[4];
}

bool usable(const Glyph& g) {
    return g.font_size > 0.0f && std::isfinite(g.font_size) && std::isfinite(g.matrix[4]) &&
           std::isfinite(g.matrix[5]) && std::isfinite(g.bbox[0]) && std::isfinite(g.bbox[2]);
}

// A glyph the mark underlines: its centre over the mark, its baseline over
// the mark's top by at most kUnderlineDrop of its size.
bool over_mark(const Glyph& g, const Mark& m) {
    const float x = centre_x(g);
    const float drop = g.matrix[5] - m.top;
    return x >= m.left && x <= m.right && drop > 0.0f && drop <= kUnderlineDrop * g.font_size &&
           m.top - m.bottom <= kUnderlineThickness * g.font_size;
}

// A glyph right under the mark: its centre under it, its baseline under the
// mark's bottom by at most kUnderReach of its size, so that its ink reaches
// up to the mark (the radicand under a radical's overline, a denominator
// under a fraction's bar).
bool under_mark(const Glyph& g, const Mark& m) {
    const float x = centre_x(g);
    const float depth = m.bottom - g.matrix[5];
    return x >= m.left && x <= m.right && depth >= 0.0f && depth <= kUnderReach * g.font_size;
}

// The rows of level paths on one page, joined into marks: taken from left
// to right, a piece goes on the mark of its level that it continues.
std::vector<Mark> collect_marks(std::span<const Region> regions, std::span<const std::size_t> paths) {
    std::vector<std::size_t> order(paths.begin(), paths.end());
    stable_merge_sort(order, [&](std::size_t a, std::size_t b) { return regions[a].bbox[0] < regions[b].bbox[0]; });
    std::vector<Mark> marks;
    for (const std::size_t i : order) {
        const Box& b = regions[i].bbox;
        const auto continued = std::find_if(marks.begin(), marks.end(), [&](const Mark& m) {
            return std::fabs(b[1] - m.bottom) <= kPieceLevel && std::fabs(b[3] - m.top) <= kPieceLevel &&
                   b[0] - m.right <= kPieceGap;
        });
        if (continued != marks.end()) {
            continued->pieces.push_back(i);
            continued->right = std::fmax(continued->right, b[2]);
            continue;
        }
        marks.push_back({{i}, b[0], b[2], b[1], b[3]});
    }
    return marks;
}

// A word of the line on `baseline` beside the mark, within kNeighbourReach:
// the mark is on words among others, not on a whole line.
bool has_neighbour(const Mark& m, float baseline, float size, std::span<const Glyph* const> gone,
                   std::span<const Glyph* const> staying) {
    const auto neighbour = [&](const Glyph* g) {
        if (std::fabs(g->matrix[5] - baseline) > kBaselineSlack * size || trim_white_space(g->unicode).empty()) {
            return false;
        }
        const float x = centre_x(*g);
        const float left = std::fmin(g->bbox[0], g->bbox[2]);
        const float right = std::fmax(g->bbox[0], g->bbox[2]);
        return (x < m.left && m.left - right <= kNeighbourReach * size) ||
               (x > m.right && left - m.right <= kNeighbourReach * size);
    };
    return std::any_of(gone.begin(), gone.end(), neighbour) ||
           std::any_of(staying.begin(), staying.end(), neighbour);
}

// Whether the mark underlines words among others of their line that went
// (and is erased with them), and nothing that stays.
bool marks_gone_words(const Mark& m, std::span<const Glyph* const> gone, std::span<const Glyph* const> staying,
                      std::span<const Glyph* const> /*moved*/) {
    // A glyph that stays under the rule or over it keeps it: the rule is
    // then an overline or a bar of what stays, drawn near words that went.
    if (std::any_of(staying.begin(), staying.end(),
                    [&](const Glyph* g) { return over_mark(*g, m) || under_mark(*g, m); })) {
        return false;
    }
    std::optional<float> baseline;
    float size = 0.0f;
    float words_left = m.right;
    float words_right = m.left;
    for (const Glyph* g : gone) {
        if (!over_mark(*g, m)) continue;
        if (baseline && std::fabs(g->matrix[5] - *baseline) > kBaselineSlack * g->font_size) return false;
        baseline = g->matrix[5];
        size = std::fmax(size, g->font_size);
        words_left = std::fmin(words_left, std::fmin(g->bbox[0], g->bbox[2]));
        words_right = std::fmax(words_right, std::fmax(g->bbox[0], g->bbox[2]));
    }
    if (!baseline) return false;
    if (m.left < words_left - kEndSlack * size || m.right > words_right + kEndSlack * size) return false;
    // An underline under a whole line (a title, a heading) stays, as the
    // line's translation is set over it.
    return has_neighbour(m, *baseline, size, gone, staying);
}

// Whether the mark is the bar over a symbol that went (x̄ in "a part x̄ of
// the space", sent to the translator as a word of its sentence and set as
// other text), and over nothing that stays: one rule, over glyphs of one
// baseline that lies under it by at least kBarRise and at most kUnderReach
// of their size, that stand as one word (no gap of kWordGap between them)
// with the rule no farther past them than kEndSlack, and other words of the
// line beside it. Nothing of the source stands there any more to carry the
// bar: left drawn, it marks whatever the translation sets under it.
bool bars_gone_symbol(const Mark& m, std::span<const Glyph* const> gone, std::span<const Glyph* const> staying,
                      std::span<const Glyph* const> moved) {
    if (m.pieces.size() != 1) return false;
    const auto over_or_under = [&](const Glyph* g) { return over_mark(*g, m) || under_mark(*g, m); };
    if (std::any_of(staying.begin(), staying.end(), over_or_under)) return false;
    std::optional<float> baseline;
    float size = 0.0f;
    std::vector<const Glyph*> marked;
    for (const Glyph* g : gone) {
        if (!under_mark(*g, m) || trim_white_space(g->unicode).empty()) continue;
        if (baseline && std::fabs(g->matrix[5] - *baseline) > kBaselineSlack * g->font_size) return false;
        baseline = g->matrix[5];
        size = std::fmax(size, g->font_size);
        marked.push_back(g);
    }
    if (!baseline) return false;
    if (m.bottom - *baseline < kBarRise * size || m.top - m.bottom > kUnderlineThickness * size ||
        m.right - m.left < kShortestBar * size) {
        return false;
    }
    // Text that stays standing on the rule, a line's height over it at most
    // (a form's value over the rule of its field, the label under it
    // translated away): the rule is drawn for that text.
    if (std::any_of(staying.begin(), staying.end(), [&](const Glyph* g) {
            const float left = std::fmin(g->bbox[0], g->bbox[2]);
            const float right = std::fmax(g->bbox[0], g->bbox[2]);
            const float height = g->matrix[5] - m.top;
            return g->font_size > kScriptShare * size && right > m.left && left < m.right && height > 0.0f &&
                   height <= kUnderReach * g->font_size;
        })) {
        return false;
    }
    // A letter of another line that stands on the rule's level, on it or
    // beside it, whatever became of it (a code word carried into its slot
    // leaves its underscore behind): the rule is drawn on that line (an
    // underscore between its letters, a strike), not over the symbol under
    // it. A script hung off
    // the line above (the 1 of "x(t₁)") may reach down that far.
    const float level = (m.bottom + m.top) / 2;
    const auto on_level = [&](const Glyph* g) {
        if (std::fabs(g->matrix[5] - *baseline) <= kBaselineSlack * size || g->font_size <= kScriptShare * size) {
            return false;
        }
        const float left = std::fmin(g->bbox[0], g->bbox[2]);
        const float right = std::fmax(g->bbox[0], g->bbox[2]);
        return std::fabs(g->matrix[5] - level) <= kOnLevel * g->font_size && right >= m.left - g->font_size &&
               left <= m.right + g->font_size;
    };
    if (std::any_of(gone.begin(), gone.end(), on_level) || std::any_of(staying.begin(), staying.end(), on_level) ||
        std::any_of(moved.begin(), moved.end(), on_level)) {
        return false;
    }
    // Words over the rule: it is their underline, find_blanked_underlines's
    // to judge. A script of the line above that hangs down to the bar (the
    // 1 of "x(t₁)") is no word an underline marks.
    if (std::any_of(gone.begin(), gone.end(),
                    [&](const Glyph* g) { return over_mark(*g, m) && g->font_size > kScriptShare * size; })) {
        return false;
    }
    stable_merge_sort(marked, [](const Glyph* a, const Glyph* b) { return centre_x(*a) < centre_x(*b); });
    float words_left = m.right;
    float words_right = m.left;
    for (std::size_t k = 0; k < marked.size(); ++k) {
        const float left = std::fmin(marked[k]->bbox[0], marked[k]->bbox[2]);
        const float right = std::fmax(marked[k]->bbox[0], marked[k]->bbox[2]);
        if (k > 0 && left - words_right > kWordGap * size) return false;
        words_left = std::fmin(words_left, left);
        words_right = std::fmax(words_right, right);
    }
    if (m.left < words_left - kEndSlack * size || m.right > words_right + kEndSlack * size) return false;
    return has_neighbour(m, *baseline, size, gone, staying);
}

}  // namespace

namespace {

// The marks of the pages that `judge` finds erased with the glyphs that went
// (`gone`, `staying` and `moved`, drawn anew elsewhere, of the mark's page),
// each piece as an erasing shift in region order. Rules of a content stream
// that several pages share stay.
std::vector<StrokeShift> erased_marks(std::span<const Glyph> glyphs, std::span<const Region> regions,
                                      const GlyphIdSet& blanked, const GlyphIdSet& drawn_anew,
                                      bool (*judge)(const Mark&, std::span<const Glyph* const>,
                                                    std::span<const Glyph* const>, std::span<const Glyph* const>)) {
    std::vector<StrokeShift> found;
    if (blanked.empty() || regions.empty()) return found;
    const std::map<pdf::ObjectId, bool> shared = shared_streams(regions);
    auto [gone, staying] = glyph_fates(glyphs, blanked, drawn_anew, usable);
    std::map<std::uint32_t, std::vector<const Glyph*>> moved;
    for (const Glyph& g : glyphs) {
        if (usable(g) && blanked.contains(g.id) && drawn_anew.contains(g.id)) moved[g.page_index].push_back(&g);
    }
    std::map<std::uint32_t, std::vector<std::size_t>> paths_by_page;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const Region& r = regions[i];
        if (!draws_as_path(r) || !r.place || shared.contains(r.place->stream) || !gone.contains(r.page_index)) continue;
        if (!std::all_of(r.bbox.begin(), r.bbox.end(), [](float v) { return std::isfinite(v); })) continue;
        if (!(r.bbox[2] > r.bbox[0])) continue;
        paths_by_page[r.page_index].push_back(i);
    }
    for (const auto& [page, paths] : paths_by_page) {
        const std::vector<const Glyph*>& page_gone = gone[page];
        const std::vector<const Glyph*>& page_staying = staying[page];
        for (const Mark& m : collect_marks(regions, paths)) {
            if (!judge(m, page_gone, page_staying, moved[page])) continue;
            for (const std::size_t i : m.pieces) found.push_back({i, 0.0f, 0.0f, true});
        }
    }
    stable_merge_sort(found, [](const StrokeShift& a, const StrokeShift& b) { return a.region < b.region; });
    return found;
}

}  // namespace

std::vector<StrokeShift> find_blanked_underlines(std::span<const Glyph> glyphs, std::span<const Region> regions,
                                                 const GlyphIdSet& blanked, const GlyphIdSet& drawn_anew) {
    return erased_marks(glyphs, regions, blanked, drawn_anew, marks_gone_words);
}

std::vector<StrokeShift> find_blanked_symbol_bars(std::span<const Glyph> glyphs, std::span<const Region> regions,
                                                  const GlyphIdSet& blanked, const GlyphIdSet& drawn_anew) {
    return erased_marks(glyphs, regions, blanked, drawn_anew, bars_gone_symbol);
}

}  // namespace zvk::rewrite
