// The graphics state that q saves and Q restores, what is known of the clip,
// and the bounds of the current path.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "content/color_spaces.h"
#include "content/geometry.h"
#include "content/records.h"
#include "pdf/object.h"

namespace zvk {

namespace font {
struct PdfFont;
}

enum class ClipState : std::uint8_t {
    None = 0,       // no clip has been set
    Rect = 1,       // the clip is the clip box, axis-aligned in page space
    Empty = 2,      // rectangle clips intersected to nothing
    Uncertain = 3,  // a clip of a shape the interpreter does not follow
};

enum class PathKind : std::uint8_t { None = 0, SingleRectangle = 1, General = 2 };

// The current path as far as regions and clips need it: its kind and a box in
// user space (before the ctm) holding every point added so far.
struct PathBounds {
    PathKind kind = PathKind::None;
    Box box{0, 0, 0, 0};
    // Subpaths begun (m, re): one closed shape fills its bounds but for its
    // corners, several (a table's rules drawn as one path) do not.
    std::uint32_t subpaths = 0;
    // The points of a path of straight lines while it has at most five (a
    // rectangle drawn by m, l, l, l and h, as many producers draw their
    // clips and boxes); `straight` is false once a curve is added.
    std::array<Point, 5> corners{};
    std::uint8_t corner_count = 0;
    bool straight = true;
    // Where the path's first operator stands in its stream, and whether only
    // path operators (no clip, no other operator) have come since: such a
    // path can be drawn elsewhere by wrapping its bytes alone.
    std::optional<ObjectId> stream;
    std::uint32_t stream_index = 0;
    std::uint64_t byte_start = 0;
    bool plain = true;
};

// The font that Tf or a graphics-state Font entry selected: the name it was
// selected under, the font object as it stood in the resources (or in the
// graphics-state array), and the font loaded from it (never null).
// The rectangle the path is, in user space: one re, or one subpath of lines
// along the rectangle's four sides; none for any other shape.
std::optional<Box> drawn_rectangle(const PathBounds& path);
// The overlap of two boxes (x0 > x1 or y0 > y1 where there is none).
Box meet_boxes(const Box& a, const Box& b);

struct FontSelection {
    std::string resource_name;
    pdf::Object entry;
    std::shared_ptr<const font::PdfFont> font;
};

struct GraphicsState {
    std::optional<FontSelection> font;
    Color fill_color = make_black_color();
    Color stroke_color = make_black_color();
    ColorSpaceReading fill_space;
    ColorSpaceReading stroke_space;
    Matrix ctm = kIdentityMatrix;
    ClipState clip = ClipState::None;
    Box clip_box{0, 0, 0, 0};  // meaningful only when clip is Rect
    // While clip is Uncertain only through rectangles drawn by lines (as
    // slide exporters and tiling producers draw their clips), the rectangle
    // left: what is painted is cut to it. Glyphs keep the Uncertain clip,
    // as they always have: a tiled page draws each line once per tile.
    std::optional<Box> paint_clip_box;
    float fill_alpha = 1.0f;
    float stroke_alpha = 1.0f;
    // A blend mode other than Normal or a soft mask: what is painted does not
    // simply hide what lies under it, nor show in its own colour.
    bool blended = false;
    float char_spacing = 0.0f;        // Tc
    float word_spacing = 0.0f;        // Tw
    float horizontal_scaling = 100.0f;  // Tz, percent
    float leading = 0.0f;             // TL
    float rise = 0.0f;                // Ts
    float font_size = 0.0f;           // Tfs
    std::uint8_t render_mode = 0;     // Tr
};

}  // namespace zvk
