#include "rewrite/placement/larger_fits.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"

namespace zvk::rewrite {

namespace {

// Per thread: segments are fitted on worker threads, each one whole on one
// thread, so a fit's choice never reaches another segment's.
thread_local bool allowed = true;
thread_local bool marked = false;

}  // namespace

OrdinaryFitOnly::OrdinaryFitOnly() : was_allowed_(allowed) {
    allowed = false;
    marked = false;
}

OrdinaryFitOnly::~OrdinaryFitOnly() { allowed = was_allowed_; }

bool larger_fits_allowed() { return allowed; }

void mark_larger_fit() { marked = true; }

bool take_larger_fit_mark() {
    const bool was = marked;
    marked = false;
    return was;
}

bool single_line_may_run_on(std::span<const Glyph* const> page_glyphs, std::span<const Region* const> page_regions,
                            float left, float right, float y, float size) {
    if (!(right - left >= 8.0f * size)) return false;
    const bool text_above = std::ranges::any_of(page_glyphs, [&](const Glyph* g) {
        return !g->invisible && !trim_white_space(g->unicode).empty() && g->matrix[5] > y + size;
    });
    if (!text_above) return false;
    return std::ranges::none_of(page_regions, [&](const Region* r) {
        const Box& b = r->bbox;
        return std::fmin(b[0], b[2]) < right && std::fmax(b[0], b[2]) > left && std::fmin(b[1], b[3]) < y &&
               std::fmax(b[1], b[3]) > y;
    });
}

}  // namespace zvk::rewrite
