// Text that is painted yet cannot be seen: painted over later by an opaque
// fill or image (a heading under a white page-sized box, a small label behind
// a banner), or drawn in the colour of what lies under it (white text on a
// white page or a white box). Such glyphs are marked invisible at the end of
// their page, as text drawn in render mode 3 is: a translation of them would
// be drawn over everything, where the source showed nothing.
//
// The interpreter notes every area painted (fills, images, shadings), in
// painting order and with the number of the page's glyphs drawn before it;
// at the end of the page each glyph is judged by the paints after it (does
// one cover it?) and by the last paint under it before it (its ground). What
// is not followed exactly (a clip of another shape than a rectangle, a
// see-through fill, a blend mode, a picture, a shading) never hides a glyph
// and makes its ground unknown: the worst such text gets is to stay
// translated, as it was before.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "content/records.h"

namespace zvk {

enum class PaintKind : std::uint8_t {
    // One opaque colour over exactly its area (a rectangle filled under no
    // clip or a rectangular one): hides what it covers, and is the ground of
    // what is drawn on it.
    Solid,
    // One opaque colour over one closed shape of another form (a rounded
    // box): the ground of what lies wholly inside its bounds, never a cover,
    // as its bounds hold corners it does not paint.
    Shape,
    // An opaque image over exactly its area: hides what it covers, but its
    // colours are not known.
    Picture,
    // Anything else that paints (a see-through fill, several shapes in one
    // path, a shading, a masked image, a clip not followed): a ground of
    // unknown colour.
    Unknown,
};

struct PagePaint {
    Box area{0, 0, 0, 0};  // page space, within a rectangular clip
    // How many of the page's glyphs were drawn before it.
    std::size_t glyphs_before = 0;
    PaintKind kind = PaintKind::Unknown;
    std::array<float, 3> rgb{0, 0, 0};  // Solid and Shape only
};

// The colour in RGB (0 to 1) of a device colour; none for a colour of an
// unknown space or with the wrong number of components.
std::optional<std::array<float, 3>> rgb_of(const Color& color);

// Whether two colours cannot be told apart on the page.
bool same_looking(const std::array<float, 3>& a, const std::array<float, 3>& b);

// Marks the page's glyphs (in drawing order) that a later Solid or Picture
// covers, or that are drawn in their ground's colour, invisible; sets every
// glyph's ground. `blended` lists (ascending) the indices of glyphs drawn
// with a blend mode or a soft mask, whose colour on the page is not their
// own: they are never judged by their colour.
void mark_unseen_glyphs(std::span<Glyph> glyphs, std::span<const PagePaint> paints,
                        std::span<const std::size_t> blended);

}  // namespace zvk
