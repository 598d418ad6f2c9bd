// The kind of colour space that cs/CS select, and how sc/scn read their
// operands under it.
#pragma once

#include <cstdint>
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

// The kind of the space a cs/CS operand names: a device family name, or a
// name of the resources' /ColorSpace dictionary.
ColorSpaceKind color_space_kind(const pdf::Document& doc, const ResourceScope& resources,
                                const std::string& name);

// The colour a space starts with when cs/CS select it.
Color initial_color(ColorSpaceKind kind);

// sc/scn components read under the current space.
Color color_in_space(ColorSpaceKind kind, const std::vector<float>& components);

}  // namespace zvk
