#include "rewrite/placement/line_split.h"

#include "base/text.h"
#include "base/utf8.h"
#include "layout/breaks.h"
#include "layout/char_classes.h"
#include "layout/split_lines.h"

namespace zvk::rewrite {

namespace {

// Thresholds of cutting a translation into its source's line count and of
// the step between its baselines. Lengths are in characters, steps in
// multiples of the font size.
namespace thresholds {
// Two lines (characters): a first word of at most this many characters and a
// rest of at least this many visible ones are cut at the first space.
constexpr int kMaxFirstWordChars = 12;
constexpr int kMinRestChars = 3;
// Baseline step (multiples of the size): neighbouring lines stand at least
// this far apart.
constexpr float kMinBaselineStepOverSize = 1.05f;
}  // namespace thresholds

}  // namespace

std::vector<std::string> split_text_into_line_count(std::string_view text, std::size_t count) {
    const std::string_view t = trim_white_space(text);
    if (count == 2) {
        const std::size_t space = t.find(' ');
        if (space != std::string_view::npos) {
            const std::string_view first = t.substr(0, space);
            const std::string_view rest = trim_white_space(t.substr(space + 1));
            const std::size_t first_chars = count_scalar_values(first);
            if (first_chars > 0 && first_chars <= thresholds::kMaxFirstWordChars &&
                collect_non_whitespace_chars(rest).size() >= thresholds::kMinRestChars &&
                !break_strands_mark(to_code_points(t), first_chars)) {
                return {std::string(first), std::string(rest)};
            }
        }
    }
    std::vector<std::string> lines = {std::string(t)};
    split_lines_to_count(lines, count);
    return lines;
}

std::vector<float> enforce_baseline_step(std::vector<float> baselines, float size) {
    const float step = thresholds::kMinBaselineStepOverSize * (size > 1.0f ? size : 1.0f);
    for (std::size_t i = 1; i < baselines.size(); ++i) {
        const float d = baselines[i - 1] - baselines[i];
        if (!(d < step)) continue;
        const float lower = step - d;
        for (std::size_t j = i; j < baselines.size(); ++j) baselines[j] -= lower;
    }
    return baselines;
}

}  // namespace zvk::rewrite
