/*
 * Chooses how a CFF font is subset: the in-process subsetter first, falling back to the python3
 * child when it gives none, or the child alone when ZVK_CFF_SUBSETTER is "fonttools". Callers may
 * pass their own pair of subsetters in place of the default.
 */
#include "font/cff_subset_choice.h"

#include "font/cff_subset.h"
#include "font/cjk_fonts.h"
#include "font/hb_subset.h"

namespace zvk::font {

namespace {

bool child_forced() {
    const auto choice = env_nonempty_trimmed("ZVK_CFF_SUBSETTER");
    return choice && *choice == "fonttools";
}

}  // namespace

const CffSubsetters& default_cff_subsetters() {
    // Built once, on the first call, and shared by every later caller.
    static const CffSubsetters subsetters{
        subset_cff_font_in_process,
        [](const std::string& font_path, std::uint32_t face, std::span<const std::uint32_t> code_points,
           std::optional<std::chrono::milliseconds> time_limit, ChildEnding* ending) {
            return subset_cff_font_external(font_path, face, code_points, time_limit, ending);
        },
    };
    return subsetters;
}

std::optional<SubsetFont> subset_cff_font(const std::string& font_path, std::uint32_t face,
                                          std::span<const std::uint32_t> code_points,
                                          std::optional<std::chrono::milliseconds> child_time_limit,
                                          ChildEnding* child_ending, const CffSubsetters& subsetters) {
    if (!child_forced()) {
        // An in-process success returns here, leaving child_ending unwritten.
        if (auto font = subsetters.in_process(font_path, face, code_points)) return font;
    }
    // child_time_limit and child_ending only take effect on this path.
    return subsetters.child(font_path, face, code_points, child_time_limit, child_ending);
}

}  // namespace zvk::font
