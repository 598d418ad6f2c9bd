/*
 * Turns a block's wrapped lines into TextRuns, one per line that has a baseline. build_line_runs
 * hands each line, with the block's shared fields, to build_text_run. build_justified_line_runs
 * builds each run by hand: it sets the line's target width, decides whether its gaps may be
 * stretched, scales flagged marker advances, applies digit-pair widths, and passes the target to
 * cjk_justification_spacing. starts_stock_code_item feeds that stretch decision by looking at the
 * following line.
 */
#include "rewrite/placement/line_runs.h"

#include <algorithm>

#include "base/ascii.h"
#include "layout/char_classes.h"
#include "layout/justify.h"

namespace zvk::rewrite {

namespace {

// Thresholds of building the runs of set lines. Slack is in points, per CJK
// gap in multiples of the font size.
namespace thresholds {
// Slack (points): a line short of its width by no more than this fits
// anyway; a longer one may be justified when its CJK gaps take the rest, up
// to this share of the size each (plus this).
constexpr float kFittingSlackPoints = 0.4f;
// Worked example: at size 10 with 4 CJK gaps, a line may fall short by up to 10 × 4 × 0.05 + 0.4 =
// 2.4 points and still be justified.
constexpr float kSlackPerGapOverSize = 0.05f;
}  // namespace thresholds

// Each run owns its own vector, because LineBlock's span only borrows the caller's ids.
std::vector<std::uint32_t> copy_ids(std::span<const std::uint32_t> ids) { return {ids.begin(), ids.end()}; }

}  // namespace

bool starts_stock_code_item(std::string_view line) {
    const std::vector<char32_t> c = to_code_points(line);
    // Fewer than three code points, or no digit right after the two fixed leading code points,
    // rejects the line at once.
    if (c.size() < 3 || c[0] != 0x80A1 || c[1] != 0x7968 || !is_ascii_digit(c[2])) return false;
    std::size_t i = 2;
    while (i < c.size() && is_ascii_digit(c[i])) ++i;
    // Digits that run to the end of the line, with no closing mark after them, do not count.
    return i < c.size() && c[i] == 0xFF1A;
}

void build_line_runs(const LineBlock& block, std::span<const std::string> lines, std::span<const float> baselines,
                     std::vector<TextRun>& out) {
    const std::size_t n = std::min(lines.size(), baselines.size());
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(build_text_run(block.page_index, block.fill_color, lines[i], block.font, block.x, baselines[i],
                                     block.font_size, block.skew, block.font_resource,
                                     copy_ids(block.source_glyph_ids)));
    }
}

void build_justified_line_runs(const LineBlock& block, const JustifiedLines& in, std::vector<TextRun>& out) {
    const std::size_t n = std::min(in.lines.size(), in.baselines.size());
    const float size = block.font_size;
    for (std::size_t m = 0; m < n; ++m) {
        const std::string& text = in.lines[m];
        // The first line was wrapped to its own width; every later line shares in.width.
        float target = m == 0 ? in.first_width : in.width;
        if (!in.marks_hang) {
            const std::vector<char32_t> chars = to_code_points(text);
            // A line of one code point keeps the full width, even when that code point is a
            // hanging mark.
            if (chars.size() >= 2 && is_hanging_mark(chars.back())) {
                target -= char_advance(block.font, chars.back(), size);
            }
        }

        // This checks in.lines.size(), not n, so a line followed by a line without a baseline
        // still counts as followed.
        bool joinable = m + 1 < in.lines.size() && !starts_stock_code_item(in.lines[m + 1]);
        if (in.justification_switch || in.has_callout_split) {
            const float slack = target - measure_line_width(text, block.font, in.digit_pairs, size);
            // Worked example: target 300, measured 297 gives slack 3, which is over the 2.4-point
            // limit at size 10 with 4 gaps, so the line is set unjustified.
            if (!(slack <= thresholds::kFittingSlackPoints)) {  // NaN too
                const auto gaps = static_cast<float>(count_cjk_gaps(text));
                joinable = joinable && gaps > 0 &&
                           slack <= size * gaps * thresholds::kSlackPerGapOverSize + thresholds::kFittingSlackPoints;
            }
        }

        std::vector<std::uint8_t> flags;
        if (m < in.marker_flags.size()) flags = in.marker_flags[m];

        const NoteMarkerScale factors = marker_scale_for_run(in.marker_factors.value_or(NoteMarkerScale{}), size);
        std::vector<float> advances = collect_char_advances(text, block.font, size);
        if (in.marker_factors) {
            // Only characters covered by both the flags and the advances are scaled.
            const std::size_t k = std::min(flags.size(), advances.size());
            for (std::size_t i = 0; i < k; ++i) {
                if (flags[i] != 0) advances[i] *= factors.size_factor;
            }
        }
        apply_digit_pair_widths(to_code_points(text), advances, in.digit_pairs);

        TextRun run;
        run.fill_color = block.fill_color;
        run.output_glyph_ids = collect_text_glyph_ids(text, block.font);
        run.font_resource = std::string(block.font_resource);
        run.text = text;
        run.source_glyph_ids = copy_ids(block.source_glyph_ids);
        run.advances = std::move(advances);
        run.gap_adjustments = cjk_justification_spacing(text, block.font, joinable, in.digit_pairs, size, target);
        run.marker_flags = std::move(flags);
        run.page_index = block.page_index;
        // Only the first line takes first_indent.
        run.x = m == 0 ? block.x + in.first_indent : block.x;
        run.baseline = in.baselines[m];
        run.font_size = size;
        run.skew = block.skew;
        run.marker_size_factor = factors.size_factor;
        run.marker_rise_factor = factors.rise_factor;
        out.push_back(std::move(run));
    }
}

}  // namespace zvk::rewrite
