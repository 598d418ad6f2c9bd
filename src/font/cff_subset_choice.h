// Which subsetter cuts a CFF-based font: the library in process when the
// build has it and it takes the face, else the fontTools child.
// ZVK_CFF_SUBSETTER=fonttools sends every face to the child (to compare the
// two on a document).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "font/cff_subset.h"
#include "font/subset_font.h"

namespace zvk::font {

using CffSubsetFunction = std::function<std::optional<SubsetFont>(
    const std::string& font_path, std::uint32_t face, std::span<const std::uint32_t> code_points)>;

// The child also takes its time limit (none: by the size of the request)
// and tells how it ended.
using CffChildFunction = std::function<std::optional<SubsetFont>(
    const std::string& font_path, std::uint32_t face, std::span<const std::uint32_t> code_points,
    std::optional<std::chrono::milliseconds> time_limit, ChildEnding* ending)>;

// The two ways, apart so that a test can make either fail.
struct CffSubsetters {
    CffSubsetFunction in_process;
    CffChildFunction child;
};

// subset_cff_font_in_process and subset_cff_font_external (with its time
// limit).
const CffSubsetters& default_cff_subsetters();

// The subset from the first way that gives one; none when neither does.
// `child_ending` receives how the child ended when it ran.
std::optional<SubsetFont> subset_cff_font(const std::string& font_path, std::uint32_t face,
                                          std::span<const std::uint32_t> code_points,
                                          std::optional<std::chrono::milliseconds> child_time_limit = {},
                                          ChildEnding* child_ending = nullptr,
                                          const CffSubsetters& subsetters = default_cff_subsetters());

}  // namespace zvk::font
