#include "rewrite/placement/script_digit_runs.h"

#include <cmath>
#include <cstddef>
#include <optional>

#include "base/ascii.h"
#include "base/utf8.h"

namespace zvk::rewrite {
namespace {

// Thresholds of folding digits set small under or over a line back into its
// text. Distances are in multiples of the line's font size, sizes as ratios.
namespace thresholds {
// Ratio of sizes: a digit run at most this of the line's size is set small.
constexpr float kMaxScriptDigitSizeRatio = 0.7f;
// Multiples of the line's size: a small digit whose baseline lies more than
// the first and at most the second off the line's hangs on that line.
constexpr float kMinScriptOffsetOverSize = 0.1f;
constexpr float kMaxScriptOffsetOverSize = 0.45f;
// Multiples of the line's size: a digit this little left of a character's
// pen position still goes after it (rounding of the positions).
constexpr float kPenToleranceOverSize = 0.01f;
}  // namespace thresholds


// How far x lies outside the run's extent; 0 on it.
float distance_from_extent(const TextRun& run, float x) {
    const float right = text_run_right_end(run);
    if (x < run.x) return run.x - x;
    if (x > right) return x - right;
    return 0.0f;
}

std::optional<std::size_t> host_line(std::span<const TextRun* const> runs, std::size_t digit) {
    const TextRun& d = *runs[digit];
    if (!is_all_ascii_digits(d.text)) return std::nullopt;
    std::optional<std::size_t> best;
    float best_distance = 0.0f;
    for (std::size_t j = 0; j < runs.size(); ++j) {
        const TextRun& line = *runs[j];
        const float s = line.font_size;
        if (j == digit || !(d.font_size <= thresholds::kMaxScriptDigitSizeRatio * s)) continue;
        if (line.advances.size() != count_scalar_values(line.text)) continue;
        const float dy = std::fabs(d.baseline - line.baseline);
        if (!(dy > thresholds::kMinScriptOffsetOverSize * s && dy <= thresholds::kMaxScriptOffsetOverSize * s)) {
            continue;
        }
        const float distance = distance_from_extent(line, d.x);
        if (!(distance <= s)) continue;
        if (!best || distance < best_distance) {
            best = j;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace

ScriptDigitFold fold_script_digit_runs(std::span<const TextRun* const> runs) {
    std::vector<std::optional<std::size_t>> host(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) host[i] = host_line(runs, i);
    ScriptDigitFold out;
    for (std::size_t j = 0; j < runs.size(); ++j) {
        if (host[j]) continue;
        const TextRun& line = *runs[j];
        std::vector<const TextRun*> scripts;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (host[i] == j) scripts.push_back(runs[i]);
        }
        out.lines.push_back(&line);
        if (scripts.empty()) {
            out.texts.push_back(line.text);
            continue;
        }
        const std::size_t n = line.advances.size();
        const float tolerance = thresholds::kPenToleranceOverSize * line.font_size;
        std::vector<std::string> before(n + 1);  // digits put before character k (n: after the last)
        for (const TextRun* s : scripts) {
            std::size_t k = 0;
            while (k < n && text_run_char_x(line, n, k) < s->x - tolerance) ++k;
            before[k] += s->text;
        }
        std::string text;
        std::size_t k = 0;
        for (const Utf8Step step : Utf8Range(line.text)) {
            text += before[k++];
            text += line.text.substr(step.offset, step.length);
        }
        text += before[n];
        out.texts.push_back(std::move(text));
    }
    return out;
}

}  // namespace zvk::rewrite
