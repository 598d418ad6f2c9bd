#include "rewrite/placement/fitted_runs.h"

#include <algorithm>
#include <utility>
#include <vector>
#include <cmath>
#include <numeric>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "rewrite/placement/bullet_lead_runs.h"
#include "rewrite/placement/label_fit.h"
#include "rewrite/placement/line_context.h"
#include "rewrite/placement/line_runs.h"
#include "rewrite/placement/segment_style.h"
#include "rewrite/placement/subscript_digits.h"
#include "rewrite/placement/toc_entry_line.h"
#include "rewrite/placement/uncovered_redraw.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of the last touches to a segment's fitted runs: list labels,
// quote marks, centred, right-aligned and comma-separated lines, callout
// labels. Distances are in points or in multiples of the font size, ratios
// bare.
namespace thresholds {
// List label (points): a label ends at least this far left of its body.
constexpr float kLabelBodyGapPoints = 1.5f;
// Quote mark (points, ratio): a source quote at least this wide whose box is
// narrower than this share of the font's advance keeps its own width.
constexpr float kMinQuoteBoxWidthPoints = 0.4f;
constexpr float kQuoteAdvanceOverBox = 0.92f;
// Centred run (points): a centred run keeps at least this from the page's
// edges, else it stays where it was set.
constexpr int kCentredRunPageMarginPoints = 18;
// Side figure (multiples of the body size): right-aligned runs end this far
// before a figure beside them ...
constexpr float kSideFigureGapOverSize = 0.35f;
// ... when that edge still lies more than this right of the page's left
// edge (points).
constexpr int kMinRightEdgeFromPageLeftPoints = 36;
// Right alignment (points): a run already within this right of its aligned
// place stays.
constexpr float kRunStaysTolerancePoints = 0.4f;
// Right alignment (points): an aligned run must start at least this far
// right of the page's left edge.
constexpr int kMinAlignedRunFromPageLeftPoints = 24;
// Comma lines (multiples of the size): the runs are spread over the source
// lines when those step at most 2.2 sizes and more than 0.9 sizes a line.
constexpr float kMaxCommaLineStepOverSize = 2.2f;
constexpr float kMinCommaLineStepOverSize = 0.9f;
// Callout label (ratio of the first run's size): the size it starts from.
constexpr float kCalloutLabelSizeOverBody = 0.85f;
}  // namespace thresholds

// The colour of the text itself, its majority's (a list item's label finds
// it the same way): a paragraph that opens with a link's coloured citation
// ("Beltagy et al. (2019) report ...") is still set in the colour of its
// text.
Color body_color_of(const FittedRunsInput& in) {
    if (in.numbered) return in.numbered->body_color;
    if (in.bullet) return in.bullet->body_color;
    if (in.callout_label && in.callout) return in.callout->body_color;
    if (const std::optional<BulletColors> colors = bullet_and_body_colors(in.source_lines)) {
        return colors->body_color;
    }
    return body_fill_color(in.source_lines);
}

// The drawn width of a run: its advances and gap adjustments.
float run_width(const TextRun& run) {
    const float advances = std::accumulate(run.advances.begin(), run.advances.end(), 0.0f);
    return std::accumulate(run.gap_adjustments.begin(), run.gap_adjustments.end(), advances);
}


// A list item's number or bullet: upright, on the first run's baseline,
// without spacing or markers, ending 1.5 before the body's first line: the
// output font's label can be wider than the source's and would run into
// the body. A bullet's ink stands in the middle of its em (the output font
// sets it full width): it moves left at its size, less than an em. A
// number's ink fills its width and would run into the margin: it gets
// smaller first, down to 0.72 of its size, and moves left only then.
TextRun list_label_run(const FittedRunsInput& in, const ListItemLabel& label, const TextRun& body) {
    const float end = body.x - thresholds::kLabelBodyGapPoints;
    const auto run_at = [&](float size) {
        TextRun run = build_text_run(in.page_index, label.label_color, label.label, in.font, label.label_x,
                                     body.baseline, size, 0.0f, in.font_resource,
                                     std::vector<std::uint32_t>(in.all_ids.begin(), in.all_ids.end()));
        run.gap_adjustments.clear();
        run.marker_flags.clear();
        return run;
    };
    TextRun run = run_at(label.size);
    // Written so that a NaN place leaves the label as it was.
    if (!(label.label_x < end) || !(run.x + run_width(run) > end)) return run;
    if (std::ranges::any_of(label.label, [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)); })) {
        run = run_at(shrink_line_to_width(label.label, in.font, label.label_x, body.x, label.size).size);
    }
    if (run.x + run_width(run) > end) run.x = end - run_width(run);
    return run;
}

// A label fitted before the first visible run: zero spacing, no markers.
TextRun label_run(const FittedRunsInput& in, const Color& color, const FittedLabel& label, float baseline) {
    TextRun run =
        build_text_run(in.page_index, color, label.text, in.font, label.x, baseline, label.size, in.skew,
                       in.font_resource, std::vector<std::uint32_t>(in.all_ids.begin(), in.all_ids.end()));
    run.marker_flags.clear();
    return run;
}

std::optional<TextRun> quote_run(const FittedRunsInput& in, const Glyph& quote) {
    const auto& map = in.font.glyphs;
    std::string text(trim_white_space(quote.unicode));
    bool held = !text.empty();
    for (const Utf8Step step : Utf8Range(text)) held = held && map.contains(step.scalar);
    if (!held) {
        if (!map.contains(0x201C)) return std::nullopt;
        text = "\u201C";
    }
    const float size = std::max(quote.font_size, 1.0f);
    TextRun run = build_text_run(in.page_index, quote.fill_color, text, in.font, quote.matrix[4], quote.matrix[5],
                                 size, 0.0f, in.font_resource,
                                 std::vector<std::uint32_t>(in.all_ids.begin(), in.all_ids.end()));
    // A narrow source quote keeps its own width rather than the font's.
    const float box_width = std::fabs(quote.bbox[2] - quote.bbox[0]);
    if (run.advances.size() == 1 && box_width > thresholds::kMinQuoteBoxWidthPoints &&
        thresholds::kQuoteAdvanceOverBox * run.advances[0] > box_width) {
        run.advances[0] = box_width;
    }
    run.gap_adjustments.clear();
    run.marker_flags.clear();
    return run;
}

// Each run around the source's own axis where it stays inside the block
// there, else as near that axis as the block lets it: the box may reach past
// the source on one side only (from a small label's left edge to the
// column's right), and the box's middle then lies far off the label. A run
// wider than the box, or a block without an axis, goes around the box's
// middle.
void centre_runs(std::vector<TextRun>& runs, const FittedRunsInput& in) {
    const float middle = (in.right + in.x) * 0.5f;
    for (TextRun& run : runs) {
        const float w = run_width(run);
        if (!(w > 0)) continue;
        float x = middle - 0.5f * w;
        if (in.centre_x && std::isfinite(*in.centre_x) && w <= in.right - in.x) {
            x = *in.centre_x - 0.5f * w;
            if (x < in.x - 0.5f) x = in.x;
            if (x + w > in.right + 0.5f) x = in.right - w;
        }
        if (x >= in.page_box[0] + thresholds::kCentredRunPageMarginPoints &&
            x + w <= in.page_box[2] - thresholds::kCentredRunPageMarginPoints) {
            run.x = x;
        }
    }
}

// The edge the block's lines end at when the source was set flush right.
std::optional<float> right_alignment_edge(const FittedRunsInput& in, std::size_t run_count) {
    const std::span<const geometry::RewriteLine> lines = in.source_lines;
    if (lines.size() == 1) {
        const geometry::RewriteLine& line = lines.front();
        // A contents entry ends at the page numbers' edge; a sentence that
        // merely ends with a full stop does not make a line one.
        if (line_shows_contents_entry(in.context, line)) return std::nullopt;
        if (line_starts_at_column_left_edge(in.context, line)) return std::nullopt;
        // A line alone that ends on the page's right edge of text and starts
        // well inside it (a running head) keeps that edge, whatever the rest
        // of the page: set from its left end, the translation would stand
        // at another place on each page the head repeats on.
        // So do the lines its longer translation wraps into, as the lines
        // of a paragraph set flush right do.
        if (!in.centred) {
            if (const std::optional<float> edge = single_line_flush_right_edge(in.context, in.glyphs, line)) return edge;
        }
        if (run_count != 1) return std::nullopt;
    }
    return flush_right_lines_edge(in.context, lines, in.body_size);
}

void align_runs_right(std::vector<TextRun>& runs, const FittedRunsInput& in, float edge) {
    const float page_left = in.page_box[0];
    const bool side = in.side_figure_x.has_value();
    if (side && *in.side_figure_x - thresholds::kSideFigureGapOverSize * in.body_size >
                    page_left + thresholds::kMinRightEdgeFromPageLeftPoints) {
        edge = std::min(edge, *in.side_figure_x - thresholds::kSideFigureGapOverSize * in.body_size);
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
        TextRun& run = runs[r];
        // A list item's mark stands where the source drew it: moved to the
        // edge on its own, it would land on the item's text.
        if (r == 0 && in.bullet) continue;
        const float w = run_width(run);
        if (!(w > 0)) continue;
        const float x = edge - w;
        // Runs already right of the aligned place stay (with a side figure,
        // only while they still end before the edge).
        const bool stays = side ? run.x > x + thresholds::kRunStaysTolerancePoints &&
                                      run.x + w <= edge + thresholds::kRunStaysTolerancePoints
                                : run.x > x + thresholds::kRunStaysTolerancePoints;
        if (stays) continue;
        if (x >= page_left + thresholds::kMinAlignedRunFromPageLeftPoints) run.x = x;
    }
}

void spread_centred_comma_lines(std::vector<TextRun>& runs, const FittedRunsInput& in) {
    if (!is_centred_comma_block(in.source_lines)) return;
    const float centre = median_line_centre(in.source_lines);
    std::vector<std::size_t> visible;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!is_blank(runs[i].text)) visible.push_back(i);
    }
    for (const std::size_t i : visible) {
        TextRun& run = runs[i];
        std::fill(run.gap_adjustments.begin(), run.gap_adjustments.end(), 0.0f);
        const float w = run_width(run);
        if (std::isfinite(centre) && w > 0) run.x = centre - 0.5f * w;
    }
    const std::size_t k = visible.size();
    if (k < 2) return;
    float top = in.source_lines.front().baseline;
    float bottom = top;
    for (const geometry::RewriteLine& line : in.source_lines) {
        top = edge_max(top, line.baseline);
        bottom = edge_min(bottom, line.baseline);
    }
    const float step = (top - bottom) / static_cast<float>(k - 1);
    const float size = std::max(runs[visible.front()].font_size, 1.0f);
    if (thresholds::kMaxCommaLineStepOverSize * size >= step &&
        top - bottom > thresholds::kMinCommaLineStepOverSize * size * static_cast<float>(k)) {
        for (std::size_t i = 0; i < k; ++i) runs[visible[i]].baseline = top - static_cast<float>(i) * step;
    }
}

const TextRun* first_visible_run(const std::vector<TextRun>& runs) {
    for (const TextRun& run : runs) {
        if (!is_blank(run.text)) return &run;
    }
    return nullptr;
}

}  // namespace

std::vector<TextRun> assemble_fitted_runs(const FittedRunsInput& in) {
    const Color body_color = body_color_of(in);
    std::vector<TextRun> runs;

    const LineBlock block{.page_index = in.page_index,
                          .x = in.x,
                          .font_size = in.font_size,
                          .skew = in.skew,
                          .fill_color = body_color,
                          .font = in.font,
                          .font_resource = in.font_resource,
                          .source_glyph_ids = in.all_ids};
    const JustifiedLines lines{.lines = in.lines,
                               .baselines = in.baselines,
                               .first_width = in.first_width,
                               .width = in.width,
                               .first_indent = in.first_indent,
                               .digit_pairs = in.digit_pairs,
                               .marker_flags = in.line_flags,
                               .marker_factors = in.marker_scale,
                               .justification_switch = in.run_in_label_kept || in.plain_franklin,
                               .has_callout_split = in.callout_label.has_value(),
                               .marks_hang = in.marks_hang};
    build_justified_line_runs(block, lines, runs);

    if (in.bullet && !runs.empty()) {
        runs.insert(runs.begin(), list_label_run(in, *in.bullet, runs.front()));
    }
    if (in.centred) centre_runs(runs, in);
    if (!in.overlay && !runs.empty()) {
        if (const std::optional<float> edge = right_alignment_edge(in, runs.size())) align_runs_right(runs, in, *edge);
    }
    if (in.numbered && !runs.empty()) {
        runs.insert(runs.begin(), list_label_run(in, *in.numbered, runs.front()));
    }
    if (in.run_in_label) {
        if (const TextRun* first = first_visible_run(runs)) {
            const FittedLabel label = fit_label_before_run(in.run_in_label->text, in.run_in_label->alignment.right_aligned,
                                                           in.font, in.run_in_label->alignment.label_x, first->x,
                                                           first->font_size);
            TextRun run = label_run(in, body_color, label, first->baseline);
            runs.insert(runs.begin(), std::move(run));
        }
    }
    if (in.callout_label) {
        if (const TextRun* first = first_visible_run(runs)) {
            const FittedLabel label =
                shrink_line_to_width(in.callout_label->text, in.font, in.callout_label->x, first->x,
                                     thresholds::kCalloutLabelSizeOverBody * first->font_size);
            TextRun run = label_run(in, in.callout_label->color, label, first->baseline);
            runs.insert(runs.begin(), std::move(run));
        }
    }
    if (!in.font.glyphs.empty()) {
        for (const Glyph* quote : in.big_quotes) {
            if (std::optional<TextRun> run = quote_run(in, *quote)) runs.push_back(std::move(*run));
        }
    }

    runs = split_bullet_lead_runs(std::move(runs), in.source_lines, in.font);
    // The runs so far draw the translation; the glyphs redrawn after them
    // are the source's own.
    const std::size_t answer_runs = runs.size();
    if (!in.overlay) {
        spread_centred_comma_lines(runs, in);
        redraw_uncovered_glyph_chunks(runs, in.glyphs, in.font, in.font_resource, in.skew, body_color, in.all_ids,
                                      in.excluded_ids);
    }
    restore_subscript_digits(runs, in.glyphs, in.font, answer_runs);
    return runs;
}

}  // namespace zvk::rewrite
