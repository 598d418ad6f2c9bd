// The records of an extraction: one Glyph per shown character code with its
// source and disposition, the pages, painted regions, diagnostics and colours,
// and the ExtractedDocument that holds them. Every later stage reads these.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry.h"
#include "base/text.h"
#include "pdf/object.h"

namespace zvk {

using pdf::ObjectId;

enum class ColorSpace : std::uint8_t { DeviceGray, DeviceRGB, DeviceCMYK, Unknown };

// "DeviceGray", "DeviceRGB", "DeviceCMYK" or "unknown".
std::string_view color_space_word(ColorSpace space);

struct Color {
    ColorSpace space = ColorSpace::DeviceGray;
    std::vector<float> components;

    bool operator==(const Color&) const = default;
};

Color make_gray_color(float g);
Color make_rgb_color(float r, float g, float b);
Color make_cmyk_color(float c, float m, float y, float k);
// DeviceGray 0: the initial fill and stroke colour of every graphics state.
Color make_black_color();

enum class GlyphSourceKind : std::uint8_t {
    PageContent = 0,
    FormXObject = 1,
    AnnotationAppearance = 2,
    Type3CharProc = 3,
};

// "page_content", "form_x_object", "annotation_appearance", "type3_char_proc".
std::string_view glyph_source_kind_word(GlyphSourceKind kind);

struct GlyphSource {
    GlyphSourceKind kind = GlyphSourceKind::PageContent;
    std::optional<ObjectId> object_id;
    std::uint32_t stream_index = 0;
    std::uint32_t operator_index = 0;
    std::uint64_t byte_start = 0;
    std::uint64_t byte_end = 0;
    std::optional<std::string> resource_name;
};

enum class DispositionState : std::uint8_t {
    Pending = 0,
    TranslatedPendingRewrite = 1,
    Rewritten = 2,
    KeptOriginal = 3,
    NonText = 4,
};

// "pending", "translated_pending_rewrite", "rewritten", "kept_original", "non_text".
std::string_view disposition_state_word(DispositionState state);

// Whether the "translated_pending_rewrite" and "rewritten" states carry their
// unit's text. `translate` writes it in its JSON; `save` writes a PDF and reads
// none of it, and a copy of each unit's text in every one of its glyphs costs
// a long book hundreds of megabytes.
enum class DispositionTexts : std::uint8_t { Kept, Omitted };

// A tagged value: the payload is the text (translated_pending_rewrite,
// rewritten) or the reason (kept_original, non_text); pending has none.
struct GlyphDisposition {
    DispositionState state = DispositionState::Pending;
    std::string payload;

    static GlyphDisposition pending() { return {}; }
    static GlyphDisposition translated_pending_rewrite(std::string text) {
        return {DispositionState::TranslatedPendingRewrite, std::move(text)};
    }
    static GlyphDisposition rewritten(std::string text) {
        return {DispositionState::Rewritten, std::move(text)};
    }
    static GlyphDisposition kept_original(std::string reason) {
        return {DispositionState::KeptOriginal, std::move(reason)};
    }
    static GlyphDisposition non_text(std::string reason) {
        return {DispositionState::NonText, std::move(reason)};
    }

    // Rewritten, kept_original and non_text never change again.
    bool is_final() const {
        return state == DispositionState::Rewritten || state == DispositionState::KeptOriginal ||
               state == DispositionState::NonText;
    }

    bool operator==(const GlyphDisposition&) const = default;
};

struct Glyph {
    std::uint32_t id = 0;
    std::uint32_t page_index = 0;
    std::string unicode;
    bool unmapped = false;
    std::string char_code;  // the code's bytes as they stood in the string
    std::optional<std::uint32_t> gid;
    std::string font_resource = "unknown";
    std::string font_name = "unknown";
    std::optional<ObjectId> font_object;
    float font_size = 0.0f;
    Matrix matrix{1, 0, 0, 1, 0, 0};
    Box bbox{0, 0, 0, 0};
    std::array<float, 2> advance{0, 0};
    Color fill_color = make_black_color();
    Color stroke_color = make_black_color();
    std::uint8_t render_mode = 0;
    // A reader cannot see it: drawn in a mode that paints nothing, fully
    // transparent, painted over later by an opaque fill or image, or drawn
    // in the colour of what lies under it.
    bool invisible = false;
    bool clipped = false;
    bool clip_uncertain = false;
    bool vertical = false;
    // Its font's program draws the stems of a bold cut, whatever the font's
    // name says (font/stem_weight.h).
    bool heavy_font = false;
    // Its font is a monospace face by its flag or widths (font/fixed_pitch.h),
    // whatever the font's name says.
    bool monospace_font = false;
    // Its font has no name to tell, and its letters stand alone as a
    // formula's variables do: a math font by its use
    // (segment/math_usage_fonts.h), whatever the resource name says.
    bool math_font = false;
    // The colour (RGB, 0 to 1) of what lies under the glyph where it is
    // drawn: the last opaque fill under it before it, else the page's white;
    // none where that is not known (a picture, a see-through fill). Set with
    // the invisibility of text covered later or drawn in its ground's colour
    // (content/unseen_text.h). Not part of the JSON form.
    std::optional<std::array<float, 3>> ground;
    GlyphDisposition disposition;
    GlyphSource source;
};

// Whether the glyph's text is empty or only White_Space.
inline bool is_blank(const Glyph& g) { return is_blank(g.unicode); }
// The glyph's origin (the translation of its matrix), x and y.
inline float gx(const Glyph& g) { return g.matrix[4]; }
inline float gy(const Glyph& g) { return g.matrix[5]; }
// The glyph's text without White_Space at either end.
inline std::string_view text_of(const Glyph& g) { return trim_white_space(g.unicode); }

struct PageInfo {
    std::uint32_t index = 0;
    ObjectId object_id;
    Box media_box{0, 0, 612, 792};
    std::int32_t rotate = 0;
    // Whether all of the page's content was interpreted: false for a page
    // listed past the document's budget or cut short by a budget, whose
    // glyphs are not all among the extraction's. Not part of the JSON form.
    bool read_whole = true;
};

// Where a painted path of a page's own content stream stands: the stream,
// its bytes from the first operator that builds the path through the one
// that paints it (nothing else between them), and the transformation they
// were drawn under. A rewrite that moves a formula moves its rules by it.
struct PathPlace {
    ObjectId stream;
    std::uint64_t byte_start = 0;
    std::uint64_t byte_end = 0;
    Matrix ctm{1, 0, 0, 1, 0, 0};
};

struct Region {
    std::uint32_t page_index = 0;
    Box bbox{0, 0, 0, 0};
    std::string kind;  // "path" or "image"
    // Paths drawn by the page's content streams themselves, built and painted
    // by path operators alone and not clipping; not part of the JSON form.
    std::optional<PathPlace> place = std::nullopt;
    // An image drawn as a thin bar (TeX's drivers draw rules, fraction bars
    // and radical overlines as one pixel scaled to a line): the eye reads it
    // as a rule, so everything that looks for rules counts it; not part of
    // the JSON form, where it stays an image.
    bool bar = false;
    // A path that is one rectangle and is filled (a coloured bar, a box's
    // background, a rule drawn as a thin box): not part of the JSON form.
    bool filled_rectangle = false;
    // A path that is one rectangle, stroked and not filled (a form's cell, a
    // frame): its edges are drawn lines; not part of the JSON form.
    bool stroked_rectangle = false;
};

// Whether the region is drawn as a path is: a path, or an image drawn as a
// thin bar. Rules, strokes and frames are looked for among these.
bool draws_as_path(const Region& region);

// Whether an image placed in `box` and `pixels` pixels large (0 when
// unknown) is drawn as a bar: at least 3 pt long and 3 times as long as it
// is thick, and under 1 pt thick, or, an image of at most 4 pixels scaled
// to a line, at most 2.5 pt thick.
bool is_bar_image(const Box& box, std::int64_t pixels);

struct Diagnostic {
    std::optional<std::uint32_t> page_index;
    std::string message;
};

inline constexpr std::string_view kCoordinateSpace = "pdf-user-space-origin-bottom-left-y-up";

struct ExtractedDocument {
    std::string coordinate_space{kCoordinateSpace};
    std::vector<PageInfo> pages;
    std::vector<Glyph> glyphs;
    std::vector<Region> regions;
    std::vector<Diagnostic> diagnostics;
};

}  // namespace zvk
