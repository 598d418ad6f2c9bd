#include "segment/script_bases.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

#include "base/ascii.h"
#include "base/text.h"
#include "segment/attach_passes.h"
#include "segment/baseline_bands.h"
#include "segment/formula_holes.h"
#include "segment/glyph_order.h"
#include "segment/hanging_glyphs.h"

namespace zvk {

namespace {

// Thresholds of finding the base glyph of an exponent or index: an exponent
// of a tall glyph is set at most the script share of its size of
// formula_holes.h; the other thresholds of this unit stand below.


// How far a script may start from its base's right edge, in the base's
// sizes: a superscript follows its base at once (an italic base's overhang
// or a script space apart); a word space is far wider.
constexpr float kTightBefore = 0.1f;
constexpr float kTightAfter = 0.2f;
// A glyph whose ink is taller than this many of its sizes is a big
// delimiter or operator: no letter or text bracket reaches it.
constexpr float kTallInk = 1.15f;


float size_of(const Glyph& g) { return edge_max(g.font_size, 1.0f); }

// Every glyph of the cluster is a script of q.
bool is_script_of(const Glyph& q, std::span<const Glyph* const> cluster) {
    const float e = size_of(q);
    for (const Glyph* g : cluster) {
        if (!is_script_beside(*g, e, q.matrix[5])) return false;
    }
    return true;
}

// Every glyph of the cluster is an exponent of q: a script of it, raised. A
// smaller text beside a larger glyph's lower right (the words beside a drop
// capital) is no index of it.
bool is_exponent_of(const Glyph& q, std::span<const Glyph* const> cluster) {
    for (const Glyph* g : cluster) {
        if (!(g->matrix[5] > q.matrix[5])) return false;
    }
    return is_script_of(q, cluster);
}

// A big delimiter or operator: its ink (the box extraction gives a glyph
// drawn down from its origin) is taller than any letter of its size.
bool is_tall_glyph(const Glyph& g) {
    const float height = g.bbox[3] - g.bbox[1];
    return std::isfinite(height) && height > kTallInk * size_of(g);
}

// Every glyph of the cluster is an exponent of the tall glyph q: TeX raises
// a big delimiter's exponent with the delimiter's height, into the upper
// half of its ink, however far that lies above the line q stands on (and
// whatever q's origin, which stands at the top of its ink).
bool is_exponent_of_tall(const Glyph& q, std::span<const Glyph* const> cluster) {
    if (!is_tall_glyph(q)) return false;
    const float middle = (q.bbox[1] + q.bbox[3]) / 2.0f;
    const float e = size_of(q);
    for (const Glyph* g : cluster) {
        if (is_blank(*g) || !(g->font_size <= formula_holes_thresholds::kMaxScriptSizeRatio * e)) return false;
        if (!(g->matrix[5] >= middle && g->matrix[5] <= q.bbox[3])) return false;
    }
    return true;
}

// Where the cluster starts from the base's right edge, past it positive.
float gap_after(const Glyph& base, std::span<const Glyph* const> cluster) {
    float left = glyph_box_left(*cluster.front());
    for (const Glyph* g : cluster) left = edge_min(left, glyph_box_left(*g));
    return left - glyph_box_right(base);
}

struct Cluster {
    std::size_t line = 0;
    std::vector<const Glyph*> glyphs;
    float left = 0.0f;
    float right = 0.0f;
    // The cluster is all its line holds.
    bool alone = false;
};

// The clusters of line i that stand alone on their baseline: the line's
// inked glyphs by baseline, each baseline's glyphs, by box left, that read
// as one exponent.
void collect_clusters(std::size_t i, const GlyphRun& line, std::vector<Cluster>& out) {
    GlyphRun inked;
    for (const Glyph* g : line) {
        if (!is_blank(*g) && std::isfinite(g->matrix[5]) && std::isfinite(glyph_box_left(*g)) &&
            std::isfinite(glyph_box_right(*g))) {
            inked.push_back(g);
        }
    }
    std::stable_sort(inked.begin(), inked.end(), [](const Glyph* a, const Glyph* b) {
        if (a->matrix[5] != b->matrix[5]) return a->matrix[5] > b->matrix[5];
        return glyph_box_left(*a) < glyph_box_left(*b);
    });
    for (std::size_t first = 0; first < inked.size();) {
        std::size_t last = first + 1;
        while (last < inked.size() && std::fabs(inked[first]->matrix[5] - inked[last]->matrix[5]) <= kSameBaseline) {
            ++last;
        }
        std::vector<const Glyph*> band(inked.begin() + static_cast<std::ptrdiff_t>(first),
                                       inked.begin() + static_cast<std::ptrdiff_t>(last));
        first = last;
        std::stable_sort(band.begin(), band.end(),
                         [](const Glyph* a, const Glyph* b) { return glyph_box_left(*a) < glyph_box_left(*b); });
        // A list of note numbers parted by word spaces is left whole to the
        // passes that know such lists.
        if (!reads_as_one_exponent(band)) continue;
        Cluster c;
        c.line = i;
        c.alone = band.size() == inked.size();
        c.glyphs = std::move(band);
        c.left = glyph_box_left(*c.glyphs.front());
        c.right = glyph_box_right(*c.glyphs.back());
        for (const Glyph* g : c.glyphs) {
            c.left = edge_min(c.left, glyph_box_left(*g));
            c.right = edge_max(c.right, glyph_box_right(*g));
        }
        out.push_back(std::move(c));
    }
}

// The inked glyphs of a line by box right and by box left, and its
// largest size: a base touches its script's left or right edge, so a
// cluster looks only at the glyphs ending or starting near it, however
// many baselines a slanted line of labels spreads its glyphs over.
struct LineEdges {
    std::vector<const Glyph*> by_right;
    std::vector<const Glyph*> by_left;
    float largest = 1.0f;
};

LineEdges edges_of(const GlyphRun& line) {
    LineEdges edges;
    for (const Glyph* g : line) {
        if (is_blank(*g) || !std::isfinite(glyph_box_left(*g)) || !std::isfinite(glyph_box_right(*g))) continue;
        edges.by_right.push_back(g);
        edges.largest = edge_max(edges.largest, size_of(*g));
    }
    edges.by_left = edges.by_right;
    std::stable_sort(edges.by_right.begin(), edges.by_right.end(),
                     [](const Glyph* a, const Glyph* b) { return glyph_box_right(*a) < glyph_box_right(*b); });
    std::stable_sort(edges.by_left.begin(), edges.by_left.end(),
                     [](const Glyph* a, const Glyph* b) { return glyph_box_left(*a) < glyph_box_left(*b); });
    return edges;
}

// Whether the cluster is a script of a glyph of its own line that it
// touches: one ending within half its size of the cluster's left edge (the
// base before it) or starting within half its size of its right edge.
bool has_base_in_line(const Cluster& c, const LineEdges& edges) {
    const float reach = 0.5f * edges.largest;
    auto touches = [&](const Glyph* q) {
        if (std::find(c.glyphs.begin(), c.glyphs.end(), q) != c.glyphs.end()) return false;
        if (!is_script_of(*q, c.glyphs)) return false;
        const float half = 0.5f * size_of(*q);
        return std::fabs(c.left - glyph_box_right(*q)) <= half || std::fabs(glyph_box_left(*q) - c.right) <= half;
    };
    auto r = std::lower_bound(edges.by_right.begin(), edges.by_right.end(), c.left - reach,
                              [](const Glyph* q, float x) { return glyph_box_right(*q) < x; });
    for (; r != edges.by_right.end() && glyph_box_right(**r) <= c.left + reach; ++r) {
        if (touches(*r)) return true;
    }
    auto l = std::lower_bound(edges.by_left.begin(), edges.by_left.end(), c.right - reach,
                              [](const Glyph* q, float x) { return glyph_box_left(*q) < x; });
    for (; l != edges.by_left.end() && glyph_box_left(**l) <= c.right + reach; ++l) {
        if (touches(*l)) return true;
    }
    return false;
}

struct Inked {
    const Glyph* glyph;
    std::size_t line;
};

// The glyph of the lines that seats the tall glyph t, which stands in no
// line: of the inked glyphs other than the cluster's that stand within half
// t's size of it and whose baselines its ink spans, the one nearest the
// baseline t's ink is centred on (the first in line order of two as near).
std::optional<Inked> seat_of(const Glyph& t, const Cluster& c, std::span<const Inked> page) {
    const float reach = 0.5f * size_of(t);
    const float left = glyph_box_left(t);
    const float right = glyph_box_right(t);
    const float seated = seated_baseline(t);
    std::optional<Inked> best;
    float best_d = 0.0f;
    for (const Inked& q : page) {
        const Glyph& g = *q.glyph;
        if (g.page_index != t.page_index || !(g.matrix[5] >= t.bbox[1] && g.matrix[5] <= t.bbox[3])) continue;
        if (!(glyph_box_left(g) <= right + reach && glyph_box_right(g) >= left - reach)) continue;
        if (std::find(c.glyphs.begin(), c.glyphs.end(), q.glyph) != c.glyphs.end()) continue;
        const float d = std::fabs(g.matrix[5] - seated);
        if (best && !(d < best_d || (d == best_d && q.line < best->line))) continue;
        best = q;
        best_d = d;
    }
    return best;
}

}  // namespace

bool reads_as_one_exponent(std::span<const Glyph* const> by_left) {
    if (by_left.empty() || by_left.size() > script_bases_thresholds::kMaxExponentGlyphs || !is_script_glyphs(by_left)) return false;
    std::size_t letters = 0;
    for (std::size_t k = 0; k < by_left.size(); ++k) {
        if (k > 0 && !(glyph_box_left(*by_left[k]) - glyph_box_right(*by_left[k - 1]) <= 0.5f * size_of(*by_left[k]))) {
            return false;
        }
        for (const char ch : by_left[k]->unicode) letters += is_ascii_letter(static_cast<unsigned char>(ch)) ? 1 : 0;
    }
    return letters <= 1;
}

bool is_tight_exponent_of(const Glyph& base, std::span<const Glyph* const> cluster) {
    if (cluster.empty() || !(is_exponent_of(base, cluster) || is_exponent_of_tall(base, cluster))) return false;
    const float e = size_of(base);
    const float gap = gap_after(base, cluster);
    return gap >= -kTightBefore * e && gap <= kTightAfter * e;
}

std::vector<DelimiterSpan> fold_scripts_onto_their_bases(std::vector<GlyphRun>& lines,
                                                         std::span<const Glyph* const> unmapped) {
    if (lines.size() < 2) return {};
    std::vector<Cluster> clusters;
    for (std::size_t i = 0; i < lines.size(); ++i) collect_clusters(i, lines[i], clusters);
    if (clusters.empty()) return {};
    // The page's inked glyphs by right edge: a base ends where its script
    // starts, so a cluster looks only at the few that end near it.
    std::vector<Inked> by_right;
    float largest = 1.0f;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const Glyph* g : lines[i]) {
            if (is_blank(*g) || !std::isfinite(glyph_box_right(*g)) || !std::isfinite(g->matrix[5])) continue;
            by_right.push_back({g, i});
            largest = edge_max(largest, size_of(*g));
        }
    }
    std::stable_sort(by_right.begin(), by_right.end(),
                     [](const Inked& a, const Inked& b) { return glyph_box_right(*a.glyph) < glyph_box_right(*b.glyph); });

    struct Move {
        std::size_t cluster;
        std::size_t line;
        const Glyph* base;
        // The move seats the cluster by a tall glyph without a line.
        bool tall = false;
    };
    // The seat of the nearest tall glyph without a line that the cluster is
    // an exponent of, when it lies in another line than the cluster's.
    auto tall_base_line = [&](const Cluster& c) -> std::optional<Inked> {
        std::optional<Inked> seat;
        float best_gap = 0.0f;
        for (const Glyph* t : unmapped) {
            if (!is_tall_glyph(*t) || !is_tight_exponent_of(*t, c.glyphs)) continue;
            const float gap = std::fabs(c.left - glyph_box_right(*t));
            if (seat && !(gap < best_gap)) continue;
            if (const auto s = seat_of(*t, c, by_right)) {
                seat = s;
                best_gap = gap;
            }
        }
        if (!seat || seat->line == c.line) return std::nullopt;
        return seat;
    };
    std::vector<Move> moves;
    std::optional<std::size_t> edges_line;
    LineEdges edges;
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        const Cluster& c = clusters[k];
        // The clusters come line by line: each line's edges are sorted once.
        if (edges_line != c.line) {
            edges = edges_of(lines[c.line]);
            edges_line = c.line;
        }
        if (has_base_in_line(c, edges)) continue;
        // A big delimiter maps to no text and stands in no line: a cluster
        // set tight at its upper right goes to the line that seats it.
        if (const auto tall = tall_base_line(c)) {
            moves.push_back({k, tall->line, tall->glyph, true});
            continue;
        }
        // A line of scripts alone is left to the passes that give such
        // lines to the line they fill a hole in or stand at the end of.
        if (c.alone) continue;
        const auto first = std::lower_bound(by_right.begin(), by_right.end(), c.left - kTightAfter * largest,
                                            [](const Inked& a, float x) { return glyph_box_right(*a.glyph) < x; });
        std::optional<Inked> best;
        float best_gap = 0.0f;
        for (auto it = first; it != by_right.end() && glyph_box_right(*it->glyph) <= c.left + kTightBefore * largest; ++it) {
            if (it->line == c.line || !is_tight_exponent_of(*it->glyph, c.glyphs)) continue;
            const float gap = c.left - glyph_box_right(*it->glyph);
            // Of two bases as near, the first in line order.
            if (best && !(std::fabs(gap) < best_gap || (std::fabs(gap) == best_gap && it->line < best->line))) continue;
            best = *it;
            best_gap = std::fabs(gap);
        }
        if (best) moves.push_back({k, best->line, best->glyph});
    }
    if (moves.empty()) return {};
    // A base that moves with a cluster of its own takes its scripts along;
    // each step of such a chain is a smaller script, and a chain that does
    // not end within as many steps as there are moves is left where it is.
    auto moved_with = [&](const Glyph* g) -> std::optional<std::size_t> {
        for (std::size_t m = 0; m < moves.size(); ++m) {
            const auto& gs = clusters[moves[m].cluster].glyphs;
            if (std::find(gs.begin(), gs.end(), g) != gs.end()) return m;
        }
        return std::nullopt;
    };
    std::vector<std::optional<std::size_t>> target(moves.size());
    for (std::size_t m = 0; m < moves.size(); ++m) {
        std::size_t at = m;
        std::size_t steps = 0;
        std::optional<std::size_t> next;
        while ((next = moved_with(moves[at].base)) && steps < moves.size()) {
            at = *next;
            ++steps;
        }
        if (!next) target[m] = moves[at].line;
    }
    std::vector<GlyphRun> taken(lines.size());
    std::vector<const Glyph*> gone;
    std::vector<DelimiterSpan> spans;
    for (std::size_t m = 0; m < moves.size(); ++m) {
        if (!target[m] || *target[m] == clusters[moves[m].cluster].line) continue;
        const Cluster& c = clusters[moves[m].cluster];
        if (moves[m].tall) spans.push_back({c.glyphs.front(), glyph_box_right(*moves[m].base), c.left});
        const auto& gs = c.glyphs;
        taken[*target[m]].insert(taken[*target[m]].end(), gs.begin(), gs.end());
        gone.insert(gone.end(), gs.begin(), gs.end());
    }
    if (gone.empty()) return spans;
    std::sort(gone.begin(), gone.end());
    for (GlyphRun& line : lines) {
        std::erase_if(line, [&](const Glyph* g) { return std::binary_search(gone.begin(), gone.end(), g); });
    }
    for (std::size_t j = 0; j < lines.size(); ++j) lines[j].insert(lines[j].end(), taken[j].begin(), taken[j].end());
    std::erase_if(lines, [](const GlyphRun& line) { return line.empty(); });
    return spans;
}

}  // namespace zvk
