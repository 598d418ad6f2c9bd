// The size and leading factors of a rewrite: the font-size scales of the
// four block classes, the line-pitch factors of the fitting and the least
// size a translation is set at while its room allows.
#pragma once

namespace zvk {

struct CjkSizeLadder {
    float k0 = 1.0f;           // body text scale
    float k1 = 1.0f;           // bold or numbered single line
    float k2 = 1.0f;           // small heading
    float k3 = 1.0f;           // display heading
    float leading = 1.5f;      // line pitch over font size
    float min_leading = 1.4f;  // the smallest acceptable pitch factor
    // No translation is set under this size (or under its source's own
    // size, when that is smaller) while a larger fit exists; 0: no floor.
    float least_size = 0.0f;
};

// From the size scale s and the leading L, clamped first to [0.65, 1.05] and
// [1.25, 2.2] (a NaN falls to the lower bound).
CjkSizeLadder make_cjk_size_ladder(float size_scale, float leading);

// The ladder with the least size of a document whose body text is set at
// `body_size`: 0.7 of the body, or the body's own translated size when the
// scale sets that lower; no floor for a size that is not a positive number.
CjkSizeLadder with_legible_floor(CjkSizeLadder ladder, float body_size);

}  // namespace zvk
