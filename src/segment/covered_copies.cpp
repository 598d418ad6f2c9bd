#include "segment/covered_copies.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "base/text.h"
#include "segment/glyph_order.h"
#include "segment/line_text.h"

namespace zvk {

namespace {

bool may_be_copied(const Glyph& g) { return !g.unmapped && !is_white_space_only(g.unicode); }

// A glyph drawn again over itself some few times (fake bold strikes two to
// four times, an embossed line twice) is one character; a stack of more
// copies than this at one place keeps the rest in the walk, so that no line
// grows past its ceiling (glyph_lines.h) by what is put back into it.
constexpr std::size_t kMaxCoveredCopies = 8;
// A later copy covers a glyph when their boxes share more than this share of
// the smaller box: glyphs set side by side a fraction of a point apart (a
// row of dots, a hostile line of one letter) each stand beside the next, not
// over it.
constexpr float kMinCoveredShare = 0.5f;

float box_area(const Box& b) { return std::max(0.0f, b[2] - b[0]) * std::max(0.0f, b[3] - b[1]); }

bool boxes_coincide(const Glyph& a, const Glyph& b) {
    const float w = std::min(a.bbox[2], b.bbox[2]) - std::max(a.bbox[0], b.bbox[0]);
    const float h = std::min(a.bbox[3], b.bbox[3]) - std::max(a.bbox[1], b.bbox[1]);
    const float smaller = std::min(box_area(a.bbox), box_area(b.bbox));
    // A NaN edge or an empty box covers nothing.
    return w > 0.0f && h > 0.0f && smaller > 0.0f && w * h > kMinCoveredShare * smaller;
}

// Whether `later` covers `g`: drawn after it, seen, the same glyph again
// over it.
bool covers(const Glyph& later, const Glyph& g) {
    return later.id > g.id && !later.invisible && draws_glyph_again(g, later) && boxes_coincide(g, later);
}

}  // namespace

CoveredCopies::CoveredCopies(std::span<const Glyph> glyphs) {
    // By page, then origin x: the copies of a glyph are looked for among
    // its neighbours alone.
    std::vector<const Glyph*> by_x;
    for (const Glyph& g : glyphs) {
        if (may_be_copied(g) && std::isfinite(gx(g)) && std::isfinite(gy(g))) by_x.push_back(&g);
    }
    std::ranges::stable_sort(by_x, [](const Glyph* a, const Glyph* b) {
        if (a->page_index != b->page_index) return a->page_index < b->page_index;
        return total_order_key(gx(*a)) < total_order_key(gx(*b));
    });
    std::vector<std::pair<const Glyph*, const Glyph*>> pairs;  // (covered, cover)
    for (std::size_t k = 0; k < by_x.size(); ++k) {
        const Glyph& g = *by_x[k];
        // A glyph's copies stand within kOverprintOffsetOverSize of it
        // either way; the first glyph past that ends the look on its side.
        const float reach = kOverprintOffsetOverSize * std::fabs(g.font_size);
        const Glyph* top = nullptr;
        for (std::size_t j = k + 1; j < by_x.size(); ++j) {
            const Glyph& other = *by_x[j];
            if (other.page_index != g.page_index || !(gx(other) - gx(g) <= reach)) break;
            if (covers(other, g) && (!top || other.id > top->id)) top = &other;
        }
        for (std::size_t j = k; j-- > 0;) {
            const Glyph& other = *by_x[j];
            if (other.page_index != g.page_index || !(gx(g) - gx(other) <= reach)) break;
            if (covers(other, g) && (!top || other.id > top->id)) top = &other;
        }
        if (top) pairs.emplace_back(&g, top);
    }
    std::unordered_map<const Glyph*, const Glyph*> next;
    for (const auto& [under, over] : pairs) next.emplace(under, over);
    // A cover that is itself covered (three drawings, each a hair off the
    // one before) hands its glyphs on to the one on top; each step goes to
    // a later glyph, so the walk ends. In the order drawn, so that the first
    // drawings are those a stack past kMaxCoveredCopies puts back.
    std::ranges::stable_sort(pairs, [](const auto& a, const auto& b) { return a.first->id < b.first->id; });
    std::unordered_map<const Glyph*, std::size_t> taken;
    for (const auto& [under, over] : pairs) {
        const Glyph* top = over;
        for (auto it = next.find(top); it != next.end(); it = next.find(top)) top = it->second;
        if (++taken[top] > kMaxCoveredCopies) continue;
        cover_.emplace(under, top);
        covered_.push_back(under);
    }
    // Pointers into the one span: their order is the glyphs' order.
    std::ranges::stable_sort(covered_, [&](const Glyph* a, const Glyph* b) {
        const Glyph* ca = cover_.at(a);
        const Glyph* cb = cover_.at(b);
        return ca != cb ? std::less<const Glyph*>{}(ca, cb) : std::less<const Glyph*>{}(a, b);
    });
}

bool CoveredCopies::covered(const Glyph& g) const { return cover_.contains(&g); }

void CoveredCopies::put_back(std::vector<std::vector<const Glyph*>>& lines) const {
    if (covered_.empty()) return;
    for (std::vector<const Glyph*>& line : lines) {
        std::vector<const Glyph*> out;
        for (const Glyph* g : line) {
            auto it = std::ranges::partition_point(
                covered_, [&](const Glyph* c) { return std::less<const Glyph*>{}(cover_.at(c), g); });
            for (; it != covered_.end() && cover_.at(*it) == g; ++it) out.push_back(*it);
            out.push_back(g);
        }
        if (out.size() != line.size()) line = std::move(out);
    }
}

}  // namespace zvk
