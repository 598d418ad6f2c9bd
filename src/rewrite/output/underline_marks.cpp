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

// Whether the mark underlines words among others of their line that went
// (and is erased with them), and nothing that stays.
bool marks_gone_words(const Mark& m, std::span<const Glyph* const> gone, std::span<const Glyph* const> staying) {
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
    // A word of the line beside the mark: it marks words among others. An
    // underline under a whole line (a title, a heading) stays, as the
    // line's translation is set over it.
    const auto neighbour = [&](const Glyph* g) {
        if (std::fabs(g->matrix[5] - *baseline) > kBaselineSlack * size || trim_white_space(g->unicode).empty()) {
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

}  // namespace

std::vector<StrokeShift> find_blanked_underlines(std::span<const Glyph> glyphs, std::span<const Region> regions,
                                                 const GlyphIdSet& blanked, const GlyphIdSet& drawn_anew) {
    std::vector<StrokeShift> found;
    if (blanked.empty() || regions.empty()) return found;
    const std::map<pdf::ObjectId, bool> shared = shared_streams(regions);
    auto [gone, staying] = glyph_fates(glyphs, blanked, drawn_anew, usable);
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
            if (!marks_gone_words(m, page_gone, page_staying)) continue;
            for (const std::size_t i : m.pieces) found.push_back({i, 0.0f, 0.0f, true});
        }
    }
    stable_merge_sort(found, [](const StrokeShift& a, const StrokeShift& b) { return a.region < b.region; });
    return found;
}

}  // namespace zvk::rewrite
