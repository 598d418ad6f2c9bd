#include "geometry/run_in_labels.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/ascii.h"
#include "geometry/glyph_classes.h"
#include "segment/glyph_order.h"
#include "segment/text_trims.h"

namespace zvk::geometry {

namespace {

// Thresholds of whether a line opens with a run-in label and whether a wide
// strip splits glyphs into two columns. Sizes and distances are in multiples
// of the line's body size T (or the segment's size for the gutter); counts
// are glyphs.
namespace thresholds {
// Glyphs of a label (glyphs): a label is a word, from three glyphs to a
// long keyword; its letters alike.
constexpr int kMinLabelGlyphs = 3;
constexpr int kMaxLabelGlyphs = 17;
constexpr int kMinLabelLetters = 3;
constexpr int kMaxLabelLetters = 16;
// A line needs more than five glyphs to hold a label and a body (glyphs).
constexpr int kMinLabelLineGlyphs = 6;
// White after a keyword that sets it off from the body (multiples of T).
constexpr float kMinKeywordGap = 0.15f;
// White that ends a label found by its gap alone (multiples of T): the
// first gap over 0.45 × T.
constexpr float kMinLabelGap = 0.45f;
// Sizes of small capitals and of full-size letters (ratios of T): between
// 0.85 and 0.9 × T the small run goes on.
constexpr float kMaxSmallCapSize = 0.85f;
constexpr float kMinFullSize = 0.9f;
// Distance from the label's start to the body (multiples of T): a body
// nearer than this is no body after a label.
constexpr float kMinLabelToBody = 0.8f;
// A gutter needs glyphs on both sides (glyphs).
constexpr int kMinGutterGlyphs = 8;
// Width of a gutter between two columns, and of each column (multiples of
// the size).
constexpr float kMinGutterWidth = 1.15f;
constexpr float kMinColumnWidth = 8.0f;
}  // namespace thresholds

constexpr std::size_t kKeywordScanGlyphs = 22;
constexpr std::size_t kGapScanGlyphs = 24;

bool has_ascii_letter(const Glyph& g) {
    for (char c : g.unicode) {
        if (is_ascii_letter(static_cast<unsigned char>(c))) return true;
    }
    return false;
}

bool has_upper_ascii_letter(const Glyph& g) {
    for (char c : g.unicode) {
        if (c >= 'A' && c <= 'Z') return true;
    }
    return false;
}

// The gap from the previous glyph's right edge to this glyph's origin.
float gap_before(const std::vector<const Glyph*>& g, std::size_t k) {
    return g[k]->matrix[4] - glyph_right_edge(*g[k - 1]);
}

// First try: a keyword at the line's start, confirmed by a gap or by the
// change from small capitals to a full-size body letter; the label's length.
std::optional<std::size_t> keyword_label_length(const std::vector<const Glyph*>& g, float t) {
    const std::size_t n = g.size();
    std::string letters;
    std::optional<std::size_t> keyword_end;
    for (std::size_t i = 0; i < std::min(n, kKeywordScanGlyphs); ++i) {
        if (!has_ascii_letter(*g[i])) continue;
        std::string next = letters + keep_ascii_letters(g[i]->unicode);
        if (!is_prompt_section_keyword_prefix(ascii_upper(next))) break;
        letters = std::move(next);
        // The scan goes on after a match, so the longest keyword wins.
        if (is_prompt_section_keyword(letters)) keyword_end = i + 1;
    }
    if (!keyword_end) return std::nullopt;
    std::size_t k = *keyword_end;
    while (k < n && !has_ascii_letter(*g[k])) ++k;
    if (k < thresholds::kMinLabelGlyphs || k >= n) return std::nullopt;
    const bool gap = gap_before(g, k) > thresholds::kMinKeywordGap * t;
    const bool small_caps_end =
        g[k]->font_size >= thresholds::kMinFullSize * t && g[k - 1]->font_size <= thresholds::kMaxSmallCapSize * t;
    if (gap || small_caps_end) return k;
    return std::nullopt;
}

// Second try: the first gap over 0.45 × T among the first 24 glyphs.
std::optional<std::size_t> gap_label_length(const std::vector<const Glyph*>& g, float t) {
    const std::size_t m = std::min(g.size(), kGapScanGlyphs);
    for (std::size_t k = 1; k < m; ++k) {
        if (gap_before(g, k) > thresholds::kMinLabelGap * t) return k;
    }
    return std::nullopt;
}

// Last try: a run of small glyphs followed by a full-size one, accepted only
// when the small run spells a keyword; decides "no label" otherwise.
std::optional<std::size_t> small_caps_label_length(const std::vector<const Glyph*>& g, float t) {
    const std::size_t m = std::min(g.size(), kGapScanGlyphs);
    bool previous_small = false;
    for (std::size_t k = 1; k < m; ++k) {
        const bool small = g[k]->font_size <= thresholds::kMaxSmallCapSize * t;
        if (!previous_small || small) {
            previous_small = small;
            continue;
        }
        if (g[k]->font_size < thresholds::kMinFullSize * t) {
            previous_small = true;  // between 0.85 and 0.9 × T the small run goes on
            continue;
        }
        std::span<const Glyph* const> label(g.data(), k);
        if (is_prompt_section_keyword(collect_ascii_letters(label))) return k;
        return std::nullopt;
    }
    return std::nullopt;
}

// Whether a label of k glyphs holds: its size and letters, its kind (small
// capitals or keyword) and the place of the body after it.
std::optional<RunInLabel> accept_label(const std::vector<const Glyph*>& g, std::size_t k, float t) {
    if (k < thresholds::kMinLabelGlyphs || k > thresholds::kMaxLabelGlyphs) return std::nullopt;
    std::span<const Glyph* const> label(g.data(), k);
    std::size_t letter_glyphs = 0, upper_glyphs = 0;
    bool any_small = false;
    for (const Glyph* glyph : label) {
        letter_glyphs += has_ascii_letter(*glyph) ? 1 : 0;
        upper_glyphs += has_upper_ascii_letter(*glyph) ? 1 : 0;
        any_small = any_small || glyph->font_size <= thresholds::kMaxSmallCapSize * t;
    }
    if (letter_glyphs < thresholds::kMinLabelLetters || letter_glyphs > thresholds::kMaxLabelLetters) {
        return std::nullopt;
    }
    const bool is_keyword = is_prompt_section_keyword(collect_ascii_letters(label));
    const bool small_caps = 2 * upper_glyphs >= letter_glyphs && any_small;
    if (!small_caps && !(has_upper_ascii_letter(*g[k]) && is_keyword)) return std::nullopt;

    RunInLabel result;
    result.label_x0 = g[0]->matrix[4];
    result.body_x = g[k]->matrix[4];
    result.label_x1 = glyph_right_edge(*g[0]);
    for (const Glyph* glyph : label) {
        result.label_x1 = edge_max(result.label_x1, glyph_right_edge(*glyph));
        result.glyph_ids.push_back(glyph->id);
    }
    if (result.label_x0 + thresholds::kMinLabelToBody * t > result.body_x) {
        return std::nullopt;  // body too near the label's start
    }
    if (result.label_x1 > result.body_x + 1.0f) return std::nullopt;      // the label overlaps the body
    if (g[k]->font_size < thresholds::kMinFullSize * t) return std::nullopt;
    result.is_keyword = is_keyword;
    return result;
}

ColumnBox column_box(std::span<const Glyph* const> side) {
    constexpr float kLargest = std::numeric_limits<float>::max();
    ColumnBox box{kLargest, -kLargest, -kLargest, kLargest};
    for (const Glyph* g : side) {
        box.x0 = edge_min(box.x0, edge_min(g->matrix[4], g->bbox[0]));
        box.x1 = edge_max(box.x1, edge_max(g->matrix[4], g->bbox[2]));
        box.y_max = edge_max(box.y_max, g->matrix[5]);
        box.y_min = edge_min(box.y_min, g->matrix[5]);
    }
    return box;
}

}  // namespace

std::optional<RunInLabel> detect_run_in_label(std::span<const RewriteLine> lines) {
    if (lines.empty() || lines.front().glyphs.size() < thresholds::kMinLabelLineGlyphs) return std::nullopt;
    std::vector<const Glyph*> g = lines.front().glyphs;
    sort_origin_x(g);
    const std::size_t n = g.size();

    // T, the line's body size: the size three quarters up the sorted sizes,
    // at least 1, so that a small-capital label does not pull it down.
    std::vector<float> sizes;
    sizes.reserve(n);
    for (const Glyph* glyph : g) sizes.push_back(glyph->font_size);
    std::sort(sizes.begin(), sizes.end(), [](float a, float b) { return total_order_key(a) < total_order_key(b); });
    float t = sizes[3 * n / 4];
    if (!(t >= 1.0f)) t = 1.0f;

    if (auto k = keyword_label_length(g, t)) return accept_label(g, *k, t);
    std::optional<std::size_t> k = gap_label_length(g, t);
    if (!k) k = small_caps_label_length(g, t);
    if (!k) return std::nullopt;
    return accept_label(g, *k, t);
}

std::optional<ColumnSplit> find_column_gutter(std::span<const Glyph* const> glyphs, float size) {
    if (glyphs.size() < thresholds::kMinGutterGlyphs) return std::nullopt;
    std::vector<const Glyph*> g(glyphs.begin(), glyphs.end());
    sort_origin_x(g);
    const float s = size >= 1.0f ? size : 1.0f;

    float widest = 0.0f;
    std::size_t at = 0;
    for (std::size_t i = 1; i < g.size(); ++i) {
        const float gap = edge_min(g[i]->matrix[4], g[i]->bbox[0]) - edge_max(g[i - 1]->matrix[4], g[i - 1]->bbox[2]);
        if (gap > widest) {  // the first of equal gaps wins; NaN never does
            widest = gap;
            at = i;
        }
    }
    if (at == 0 || widest < thresholds::kMinGutterWidth * s) return std::nullopt;
    const std::span<const Glyph* const> all(g);
    ColumnSplit split{column_box(all.first(at)), column_box(all.subspan(at))};
    if (split.right.x0 - split.left.x1 < thresholds::kMinGutterWidth * s) {
        return std::nullopt;  // a left glyph reaches into the gutter
    }
    if (split.left.x1 - split.left.x0 < thresholds::kMinColumnWidth * s) return std::nullopt;
    if (split.right.x1 - split.right.x0 < thresholds::kMinColumnWidth * s) return std::nullopt;
    return split;
}

}  // namespace zvk::geometry
