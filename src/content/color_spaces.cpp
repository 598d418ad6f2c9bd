// Colour spaces as far as the colour of text needs them: which family a space
// belongs to, so that sc/scn components are not read as gray, RGB or CMYK by
// their count alone (a spot colour's full tint of 1 is ink, not white).
#include "content/color_spaces.h"

#include <algorithm>
#include <cmath>

namespace zvk {

namespace {

// ICCBased spaces may name an alternate that is itself an array; a bound
// keeps a file whose alternates lead back to themselves finite.
constexpr int kMaxSpaceDepth = 4;

ColorSpaceKind family_kind(const std::string& family) {
    if (family == "DeviceGray" || family == "G" || family == "CalGray") return ColorSpaceKind::Gray;
    if (family == "DeviceRGB" || family == "RGB" || family == "CalRGB") return ColorSpaceKind::Rgb;
    if (family == "DeviceCMYK" || family == "CMYK") return ColorSpaceKind::Cmyk;
    return ColorSpaceKind::Other;
}

ColorSpaceKind kind_of_object(const pdf::Document& doc, const pdf::Object& stored, int depth);

ColorSpaceKind icc_kind(const pdf::Document& doc, const pdf::Object& stream_ref, int depth) {
    auto reached = reach_stream(doc, stream_ref);
    if (!reached) return ColorSpaceKind::Other;
    pdf::Object dict = reached->stream.stream_dict();
    if (auto n = number_value(resolved_entry(doc, dict, "N"))) {
        if (*n == 1.0f) return ColorSpaceKind::Gray;
        if (*n == 3.0f) return ColorSpaceKind::Rgb;
        if (*n == 4.0f) return ColorSpaceKind::Cmyk;
        return ColorSpaceKind::Other;
    }
    if (dict.has_key("Alternate")) return kind_of_object(doc, dict.get("Alternate"), depth + 1);
    return ColorSpaceKind::Other;
}

ColorSpaceKind kind_of_object(const pdf::Document& doc, const pdf::Object& stored, int depth) {
    if (depth > kMaxSpaceDepth) return ColorSpaceKind::Other;
    pdf::Object space = resolve_object(doc, stored);
    if (auto name = object_as_name(space)) return family_kind(*name);
    auto items = resolve_array(doc, space);
    if (!items || items->empty()) return ColorSpaceKind::Other;
    auto family = object_as_name(resolve_object(doc, (*items)[0]));
    if (!family) return ColorSpaceKind::Other;
    if (*family == "ICCBased") {
        return items->size() >= 2 ? icc_kind(doc, (*items)[1], depth) : ColorSpaceKind::Other;
    }
    if (*family == "Separation") {
        // The colourant /None draws nothing: its colour says nothing of ink.
        if (items->size() >= 2) {
            auto colorant = object_as_name(resolve_object(doc, (*items)[1]));
            if (colorant && *colorant == "None") return ColorSpaceKind::Other;
        }
        return ColorSpaceKind::Tint;
    }
    if (*family == "DeviceN") return ColorSpaceKind::Tint;
    return family_kind(*family);
}

}  // namespace

ColorSpaceKind color_space_kind(const pdf::Document& doc, const ResourceScope& resources,
                                const std::string& name) {
    if (name == "DeviceGray") return ColorSpaceKind::Gray;
    if (name == "DeviceRGB") return ColorSpaceKind::Rgb;
    if (name == "DeviceCMYK") return ColorSpaceKind::Cmyk;
    const pdf::Object* entry = resources.find_color_space(name);
    if (!entry) return ColorSpaceKind::Other;
    return kind_of_object(doc, *entry, 0);
}

Color initial_color(ColorSpaceKind kind) {
    switch (kind) {
    case ColorSpaceKind::Rgb: return make_rgb_color(0, 0, 0);
    case ColorSpaceKind::Cmyk: return make_cmyk_color(0, 0, 0, 1);
    case ColorSpaceKind::Other: return Color{ColorSpace::Unknown, {}};
    // A tint of 1 is full ink: read as dark, like the other blacks.
    case ColorSpaceKind::ByCount: case ColorSpaceKind::Gray: case ColorSpaceKind::Tint: break;
    }
    return make_black_color();
}

Color color_in_space(ColorSpaceKind kind, const std::vector<float>& v) {
    const std::size_t n = v.size();
    switch (kind) {
    case ColorSpaceKind::Gray: if (n == 1) return make_gray_color(v[0]); break;
    case ColorSpaceKind::Rgb: if (n == 3) return make_rgb_color(v[0], v[1], v[2]); break;
    case ColorSpaceKind::Cmyk: if (n == 4) return make_cmyk_color(v[0], v[1], v[2], v[3]); break;
    case ColorSpaceKind::Tint: {
        // An approximation: the most ink any colourant puts down, as gray.
        // It keeps full-tint text dark whatever the ink's hue.
        float ink = 0.0f;
        for (float t : v) {
            if (t > ink) ink = t;
        }
        return make_gray_color(1.0f - std::min(ink, 1.0f));
    }
    case ColorSpaceKind::Other: return Color{ColorSpace::Unknown, v};
    case ColorSpaceKind::ByCount: break;
    }
    // No space seen, or one whose count does not match: by the count, as
    // before any cs.
    switch (n) {
    case 1: return make_gray_color(v[0]);
    case 3: return make_rgb_color(v[0], v[1], v[2]);
    case 4: return make_cmyk_color(v[0], v[1], v[2], v[3]);
    default: return Color{ColorSpace::Unknown, v};
    }
}

}  // namespace zvk
