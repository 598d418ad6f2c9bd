#include "layout/size_ladder.h"

#include <cmath>

namespace zvk {

CjkSizeLadder make_cjk_size_ladder(float size_scale, float leading) {
    const float s = std::fmin(std::fmax(size_scale, 0.65f), 1.05f);
    const float l = std::fmin(std::fmax(leading, 1.25f), 2.2f);
    CjkSizeLadder ladder;
    ladder.k0 = s;
    ladder.k1 = std::fmax(s, std::fmin(s + 0.12f, 1.05f));
    ladder.k2 = std::fmax(s, std::fmin(std::fmax(0.96f, s + 0.06f), 1.0f));
    ladder.k3 = std::fmin(s + 0.06f, 1.0f);
    ladder.leading = l;
    ladder.min_leading = std::fmin(l, std::fmax(0.88f * l, 1.4f));
    return ladder;
}

CjkSizeLadder with_legible_floor(CjkSizeLadder ladder, float body_size) {
    // Chinese set much under the body's size stops being legible sooner
    // than Latin letters of that size do: a note or a cell set at 0.7 of
    // the body in the source reads in Latin, but its strokes fill in when
    // the class scale and a narrow box take it further down. The floor
    // never lifts a text above what the scale makes of the body itself.
    constexpr float kLegibleShareOfBody = 0.7f;
    ladder.least_size = body_size > 0.0f && std::isfinite(body_size)
                            ? std::fmin(kLegibleShareOfBody * body_size, ladder.k0 * body_size)
                            : 0.0f;
    return ladder;
}

}  // namespace zvk
