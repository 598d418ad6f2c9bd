// Colour spaces as far as the colour of text needs them: which family a space
// belongs to, so that sc/scn components are not read as gray, RGB or CMYK by
// their count alone (a spot colour's full tint of 1 is ink, not white).
#include "content/color_spaces.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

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

ColorSpaceReading reading_of_object(const pdf::Document& doc, const pdf::Object& stored, int depth);

ColorSpaceKind kind_of_object(const pdf::Document& doc, const pdf::Object& stored, int depth) {
    return reading_of_object(doc, stored, depth).kind;
}

std::size_t component_count(ColorSpaceKind kind) {
    switch (kind) {
    case ColorSpaceKind::Gray: return 1;
    case ColorSpaceKind::Rgb: return 3;
    case ColorSpaceKind::Cmyk: return 4;
    default: return 0;
    }
}

// The numbers of an array entry of a dictionary, or `fallback` without one.
std::vector<float> numbers_of(const pdf::Document& doc, const pdf::Object& dict, const char* key,
                              std::vector<float> fallback) {
    if (!dict.has_key(key)) return fallback;
    auto items = resolve_array(doc, dict.get(key));
    if (!items) return {};
    std::vector<float> out;
    for (const pdf::Object& item : *items) {
        auto v = number_value(resolve_object(doc, item));
        if (!v) return {};
        out.push_back(*v);
    }
    return out;
}

// How light a colour of a device family is, 0 black to 1 white; none for
// another family or a colour of the wrong size.
std::optional<float> lightness(ColorSpaceKind kind, const std::vector<float>& c) {
    if (kind == ColorSpaceKind::Gray && c.size() == 1) return c[0];
    if (kind == ColorSpaceKind::Rgb && c.size() == 3) return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
    if (kind == ColorSpaceKind::Cmyk && c.size() == 4) {
        return 1.0f - std::min(1.0f, 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2] + c[3]);
    }
    return std::nullopt;
}

// The bound on a sampled tint transform's data: its first and last samples
// are all that is read.
constexpr std::uint64_t kMaxSampledFunctionBytes = 1u << 20;

// The tint transform's colours at no ink (all tints 0) and at full ink (all
// tints 1), in its alternate space: exponential functions (C0, C1) and
// one-input sampled ones (first and last sample). None for other functions.
struct TintEnds {
    std::vector<float> none;
    std::vector<float> full;
    float exponent = 1.0f;
};

std::optional<TintEnds> tint_ends(const pdf::Document& doc, const pdf::Object& stored) {
    pdf::Object fn = resolve_object(doc, stored);
    pdf::Object dict = fn.is_stream() ? fn.stream_dict() : fn;
    if (!dict.is_dictionary()) return std::nullopt;
    const std::optional<float> type = number_value(resolved_entry(doc, dict, "FunctionType"));
    if (type == 2.0f) {
        std::vector<float> c0 = numbers_of(doc, dict, "C0", {0.0f});
        std::vector<float> c1 = numbers_of(doc, dict, "C1", {1.0f});
        if (c0.empty() || c0.size() != c1.size()) return std::nullopt;
        const float exponent = number_value(resolved_entry(doc, dict, "N")).value_or(1.0f);
        if (!std::isfinite(exponent) || exponent <= 0.0f) return std::nullopt;
        return TintEnds{c0, c1, exponent};
    }
    if (type != 0.0f) return std::nullopt;
    const std::vector<float> size = numbers_of(doc, dict, "Size", {});
    const std::vector<float> range = numbers_of(doc, dict, "Range", {});
    const std::optional<float> bits = number_value(resolved_entry(doc, dict, "BitsPerSample"));
    if (size.size() != 1 || !(size[0] >= 1.0f) || range.empty() || range.size() % 2 != 0 || bits != 8.0f) {
        return std::nullopt;
    }
    const std::vector<float> decode = numbers_of(doc, dict, "Decode", range);
    if (decode.size() != range.size()) return std::nullopt;
    auto loaded = load_stream_data(doc, stored, kMaxSampledFunctionBytes);
    if (!loaded) return std::nullopt;
    const std::size_t outputs = range.size() / 2;
    const std::size_t samples = static_cast<std::size_t>(size[0]);
    if (loaded->data.size() < samples * outputs) return std::nullopt;
    auto sample = [&](std::size_t index) {
        std::vector<float> c(outputs);
        for (std::size_t j = 0; j < outputs; ++j) {
            const float raw = static_cast<unsigned char>(loaded->data[index * outputs + j]) / 255.0f;
            c[j] = decode[2 * j] + raw * (decode[2 * j + 1] - decode[2 * j]);
        }
        return c;
    };
    return TintEnds{sample(0), sample(samples - 1), 1.0f};
}

// A Separation or DeviceN space reads as ink (more tint, darker) when its
// tint transform says so; one whose full tint is lighter than no tint (a
// "fake gray" whose tint is the lightness) reads the other way; one whose
// transform is not followed is of no known colour, drawn black. A space of
// one colourant whose transform gives a device colour keeps that transform,
// so that its text is drawn in the ink's own hue (a red spot heading stays
// red), not only as dark or light.
ColorSpaceReading tint_reading(const pdf::Document& doc, const std::vector<pdf::Object>& items,
                               std::size_t colourants, int depth) {
    if (items.size() < 4) return {ColorSpaceKind::Other, std::nullopt};
    const ColorSpaceKind alternate = kind_of_object(doc, items[2], depth + 1);
    auto ends = tint_ends(doc, items[3]);
    if (!ends) return {ColorSpaceKind::Other, std::nullopt};
    const std::optional<float> none = lightness(alternate, ends->none);
    const std::optional<float> full = lightness(alternate, ends->full);
    if (!none || !full || *none == *full) return {ColorSpaceKind::Other, std::nullopt};
    ColorSpaceReading reading{*full < *none ? ColorSpaceKind::Tint : ColorSpaceKind::Lightness, std::nullopt};
    const std::size_t n = component_count(alternate);
    if (colourants == 1 && n != 0 && ends->none.size() == n && ends->full.size() == n) {
        TintTransform tint;
        tint.alternate = alternate;
        std::copy(ends->none.begin(), ends->none.end(), tint.none.begin());
        std::copy(ends->full.begin(), ends->full.end(), tint.full.begin());
        tint.exponent = ends->exponent;
        reading.tint = tint;
    }
    return reading;
}

// The number of colourants a DeviceN space names; 0 when unreadable.
std::size_t devicen_colourants(const pdf::Document& doc, const std::vector<pdf::Object>& items) {
    if (items.size() < 2) return 0;
    auto names = resolve_array(doc, items[1]);
    return names ? names->size() : 0;
}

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

ColorSpaceReading reading_of_object(const pdf::Document& doc, const pdf::Object& stored, int depth) {
    const ColorSpaceReading other{ColorSpaceKind::Other, std::nullopt};
    if (depth > kMaxSpaceDepth) return other;
    pdf::Object space = resolve_object(doc, stored);
    if (auto name = object_as_name(space)) return {family_kind(*name), std::nullopt};
    auto items = resolve_array(doc, space);
    if (!items || items->empty()) return other;
    auto family = object_as_name(resolve_object(doc, (*items)[0]));
    if (!family) return other;
    if (*family == "ICCBased") {
        return {items->size() >= 2 ? icc_kind(doc, (*items)[1], depth) : ColorSpaceKind::Other, std::nullopt};
    }
    if (*family == "Separation") {
        // The colourant /None draws nothing: its colour says nothing of ink.
        if (items->size() >= 2) {
            auto colorant = object_as_name(resolve_object(doc, (*items)[1]));
            if (colorant && *colorant == "None") return other;
        }
        return tint_reading(doc, *items, 1, depth);
    }
    if (*family == "DeviceN") return tint_reading(doc, *items, devicen_colourants(doc, *items), depth);
    return {family_kind(*family), std::nullopt};
}

Color device_color(ColorSpaceKind kind, const std::array<float, 4>& c) {
    switch (kind) {
    case ColorSpaceKind::Rgb: return make_rgb_color(c[0], c[1], c[2]);
    case ColorSpaceKind::Cmyk: return make_cmyk_color(c[0], c[1], c[2], c[3]);
    default: return make_gray_color(c[0]);
    }
}

// The transform's colour at one tint, clamped to its domain [0, 1].
Color tint_color(const TintTransform& tint, float t) {
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    const float f = tint.exponent == 1.0f ? t : std::pow(t, tint.exponent);
    std::array<float, 4> c{};
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = tint.none[i] + f * (tint.full[i] - tint.none[i]);
    return device_color(tint.alternate, c);
}

}  // namespace

ColorSpaceReading read_color_space(const pdf::Document& doc, const ResourceScope& resources,
                                   const std::string& name) {
    if (name == "DeviceGray") return {ColorSpaceKind::Gray, std::nullopt};
    if (name == "DeviceRGB") return {ColorSpaceKind::Rgb, std::nullopt};
    if (name == "DeviceCMYK") return {ColorSpaceKind::Cmyk, std::nullopt};
    const pdf::Object* entry = resources.find_color_space(name);
    if (!entry) return {ColorSpaceKind::Other, std::nullopt};
    return reading_of_object(doc, *entry, 0);
}

Color initial_color(const ColorSpaceReading& space) {
    // A spot colour starts at full tint.
    if (space.tint) return tint_color(*space.tint, 1.0f);
    switch (space.kind) {
    case ColorSpaceKind::Rgb: return make_rgb_color(0, 0, 0);
    case ColorSpaceKind::Cmyk: return make_cmyk_color(0, 0, 0, 1);
    case ColorSpaceKind::Other: return Color{ColorSpace::Unknown, {}};
    // A tint of 1 is the lightest colour of such a space.
    case ColorSpaceKind::Lightness: return make_gray_color(1.0f);
    // A tint of 1 is full ink: read as dark, like the other blacks.
    case ColorSpaceKind::ByCount: case ColorSpaceKind::Gray: case ColorSpaceKind::Tint: break;
    }
    return make_black_color();
}

Color color_in_space(const ColorSpaceReading& space, const std::vector<float>& v) {
    const std::size_t n = v.size();
    if (space.tint && n == 1) return tint_color(*space.tint, v[0]);
    switch (space.kind) {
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
    case ColorSpaceKind::Lightness: {
        // The least tint of any colourant, as gray: 0 is black.
        float light = 1.0f;
        for (float t : v) {
            if (t < light) light = t;
        }
        return make_gray_color(std::max(light, 0.0f));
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
