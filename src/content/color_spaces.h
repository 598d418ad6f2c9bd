// The kind of colour space that cs/CS select, and how sc/scn read their
// operands under it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/records.h"
#include "pdf/document.h"
#include "pdf/objects.h"

namespace zvk {

enum class ColorSpaceKind : std::uint8_t {
    ByCount = 0,  // no cs seen: the space follows from the number of components
    Gray = 1,
    Rgb = 2,
    Cmyk = 3,
    Tint = 4,     // Separation or DeviceN whose tints are amounts of ink (1 darkest)
    Other = 5,    // Lab, Indexed, Pattern, a Separation /None, anything unresolved
    Lightness = 6,  // Separation or DeviceN whose tint is a lightness (0 darkest)
};

// How the one tint of a spot colour becomes a device colour: the tint
// transform's colours at no ink and at full ink in its alternate space, and
// the exponent between them.
struct TintTransform {
    ColorSpaceKind alternate = ColorSpaceKind::Gray;  // Gray, Rgb or Cmyk
    std::array<float, 4> none{};
    std::array<float, 4> full{};
    float exponent = 1.0f;
};

// A space that cs/CS selected: its kind and, for a spot colour of one
// colourant whose transform is followed, that transform.
struct ColorSpaceReading {
    ColorSpaceKind kind = ColorSpaceKind::ByCount;
    std::optional<TintTransform> tint;
};

// The space a cs/CS operand names: a device family name, or a name of the
// resources' /ColorSpace dictionary.
ColorSpaceReading read_color_space(const pdf::Document& doc, const ResourceScope& resources,
                                   const std::string& name);

// The colour a space starts with when cs/CS select it.
Color initial_color(const ColorSpaceReading& space);

// sc/scn components read under the current space.
Color color_in_space(const ColorSpaceReading& space, const std::vector<float>& components);

}  // namespace zvk
