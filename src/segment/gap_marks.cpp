/*
 * Finds, for each glyph line of a page, the other lines that hold only one exponent set tight
 * after one of its glyphs. Each candidate mark is checked, then every glyph of the other lines is
 * tried as its base; the nearest base wins, and its line records it with the mark's right edge.
 */
#include "segment/gap_marks.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/text.h"
#include "segment/glyph_order.h"
#include "segment/script_bases.h"

namespace zvk {

std::vector<std::vector<MarkAfter>> find_lone_marks_after_bases(std::span<const GlyphRun> lines) {
    std::vector<std::vector<MarkAfter>> out(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<const Glyph*> mark;
        for (const Glyph* g : lines[i]) {
            if (!trim_white_space(g->unicode).empty()) mark.push_back(g);
        }
        // Blanks are dropped first, so a mark padded with spaces still counts.
        if (mark.empty() || mark.size() > script_bases_thresholds::kMaxExponentGlyphs) continue;
        bool finite = true;
        for (const Glyph* g : mark) {
            finite = finite && std::isfinite(glyph_box_left(*g)) && std::isfinite(glyph_box_right(*g));
        }
        if (!finite) continue;
        std::stable_sort(mark.begin(), mark.end(),
                         [](const Glyph* a, const Glyph* b) { return glyph_box_left(*a) < glyph_box_left(*b); });
        if (!reads_as_one_exponent(mark)) continue;
        float left = glyph_box_left(*mark.front());
        float right = glyph_box_right(*mark.front());
        for (const Glyph* g : mark) {
            left = std::min(left, glyph_box_left(*g));
            right = std::max(right, glyph_box_right(*g));
        }
        std::optional<std::size_t> line;
        const Glyph* base = nullptr;
        float best = 0.0f;
        for (std::size_t j = 0; j < lines.size(); ++j) {
            if (j == i) continue;
            for (const Glyph* g : lines[j]) {
                // A base ends where its mark starts: most glyphs are passed
                // over by that alone.
                const float gap = std::fabs(left - glyph_box_right(*g));
                // A NaN gap fails this test too. For a base of size 10 the gap may be up to 5: a
                // right edge at 100 and a mark at 103 pass.
                if (!(gap <= 0.5f * std::max(g->font_size, 1.0f)) || g->page_index != mark.front()->page_index ||
                    !is_tight_exponent_of(*g, mark)) {
                    continue;
                }
                // Only a strictly smaller gap replaces the best, so the earlier of two equally
                // near bases stays.
                if (line && !(gap < best)) continue;
                line = j;
                base = g;
                best = gap;
            }
        }
        // A mark line goes to at most one base line.
        if (line) out[*line].push_back({base, right});
    }
    return out;
}

}  // namespace zvk
