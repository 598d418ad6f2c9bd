/*
 * Gives each record enum the word its JSON form uses, builds colours in the three device spaces,
 * and decides which regions are drawn as paths. The word functions return a fixed default for a
 * value outside their listed members. is_bar_image decides from the placed box alone, plus the
 * image's pixel count.
 */
#include "content/records.h"

#include <cmath>

namespace zvk {

std::string_view color_space_word(ColorSpace space) {
    switch (space) {
    case ColorSpace::DeviceGray: return "DeviceGray";
    case ColorSpace::DeviceRGB: return "DeviceRGB";
    case ColorSpace::DeviceCMYK: return "DeviceCMYK";
    case ColorSpace::Unknown: return "unknown";
    }
    // A value outside the four members, such as one cast from a stray byte, reads as "unknown".
    return "unknown";
}

Color make_gray_color(float g) { return {ColorSpace::DeviceGray, {g}}; }
Color make_rgb_color(float r, float g, float b) { return {ColorSpace::DeviceRGB, {r, g, b}}; }
Color make_cmyk_color(float c, float m, float y, float k) {
    return {ColorSpace::DeviceCMYK, {c, m, y, k}};
}
Color make_black_color() { return make_gray_color(0.0f); }

std::string_view glyph_source_kind_word(GlyphSourceKind kind) {
    switch (kind) {
    case GlyphSourceKind::PageContent: return "page_content";
    case GlyphSourceKind::FormXObject: return "form_x_object";
    case GlyphSourceKind::AnnotationAppearance: return "annotation_appearance";
    case GlyphSourceKind::Type3CharProc: return "type3_char_proc";
    }
    // An unlisted value falls back to the default kind a GlyphSource starts with.
    return "page_content";
}

std::string_view disposition_state_word(DispositionState state) {
    switch (state) {
    case DispositionState::Pending: return "pending";
    case DispositionState::TranslatedPendingRewrite: return "translated_pending_rewrite";
    case DispositionState::Rewritten: return "rewritten";
    case DispositionState::KeptOriginal: return "kept_original";
    case DispositionState::NonText: return "non_text";
    }
    // An unlisted value falls back to the state a new disposition starts with.
    return "pending";
}

namespace {

constexpr float kBarLength = 3.0f;
constexpr float kBarAspect = 3.0f;
constexpr float kHairline = 1.0f;
constexpr float kScaledPixelThickness = 2.5f;
constexpr std::int64_t kScaledPixels = 4;

}  // namespace

bool draws_as_path(const Region& region) { return region.kind == "path" || region.bar; }

bool is_bar_image(const Box& box, std::int64_t pixels) {
    // fabs lets the box's corners come in either order.
    const float width = std::fabs(box[2] - box[0]);
    const float height = std::fabs(box[3] - box[1]);
    const float length = std::fmax(width, height);
    const float thickness = std::fmin(width, height);
    // Written so that a NaN makes no bar.
    if (!(length >= kBarLength && length >= kBarAspect * thickness)) return false;
    // Box {0,0,100,0.5} has thickness 0.5, so it is a bar whatever its pixel count.
    if (thickness < kHairline) return true;
    // Box {0,0,100,2} is a bar only for 1 to 4 pixels, since 2 <= 2.5; with pixels 0 (unknown) it
    // is not.
    return pixels > 0 && pixels <= kScaledPixels && thickness <= kScaledPixelThickness;
}

}  // namespace zvk
