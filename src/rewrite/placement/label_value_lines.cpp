#include "rewrite/placement/label_value_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/text.h"
#include "base/utf8.h"
#include "layout/measure.h"
#include "geometry/measures.h"
#include "rewrite/placement/label_fit.h"
#include "rewrite/placement/text_filters.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of finding columns of "Label: Value" lines and setting their
// translation. Distances are in points, reaches in multiples of the font size,
// ratios bare; text lengths in characters (Unicode scalar values).
namespace thresholds {
// One column (points, ratio of sizes): lines whose values start within 3,
// whose colons end within 5 and whose sizes agree within 25 % line up.
constexpr float kSameValueEdgePoints = 3.0f;
constexpr float kSameColonEdgePoints = 5.0f;
constexpr float kSameSizeTolerance = 0.25f;
// One column (multiples of the size): rows at most this far apart run on.
constexpr float kMaxRowStepOverSize = 3.4f;
// Joined text (multiples of the larger size): a gap wider than this between
// two glyphs is a word space.
constexpr float kMinWordGapOverSize = 0.18f;
// Value and label (characters): a longer value or label is running text.
constexpr int kMaxValueChars = 48;
constexpr int kMaxLabelChars = 40;
// Column line (multiples of the size): a line of a column is at most this
// wide.
constexpr float kMaxLineWidthOverSize = 36.0f;
// Label mode (points): the segment's line is a column's line when their
// baselines lie within 0.9 and their starts within 8.
constexpr float kSameBaselinePoints = 0.9f;
constexpr float kSameLineStartPoints = 8.0f;
// Continuation mode (points, multiples of the size): an "and ..." line
// starting within this of a column's value x, at most this far from one of
// its lines.
constexpr float kContinuationAtValuePoints = 4.0f;
constexpr float kMaxContinuationDropOverSize = 1.8f;
// Size ladder (ratio): the body-text factor is clamped to at most this.
constexpr float kMaxBodySizeFactor = 1.35f;
// Label shrink (ratio of the size): the label is set no smaller than this ...
constexpr float kFloorOverSize = 0.8f;
// ... shrinking by label_fit_label_fit_thresholds::kShrinkStep a step until sizes
// within label_fit_label_fit_thresholds::kSameSizePoints are one (label_fit.h).
// Translated label (characters): a longer label is no label.
constexpr int kMaxTranslatedLabelChars = 24;
}  // namespace thresholds

constexpr char32_t kFullwidthColon = 0xFF1A;

bool is_colon_text(std::string_view text) {
    // Every glyph of the page is asked for each segment tried: most texts
    // hold no colon byte at all and need no trimming.
    if (text.find(':') == std::string_view::npos && text.find("\uFF1A") == std::string_view::npos) return false;
    const std::string_view t = trim_white_space(text);
    return t == ":" || t == "\uFF1A";
}

bool has_visible_char(std::string_view text) {
    for (const Utf8Step step : Utf8Range(text)) {
        if (!is_unicode_white_space(step.scalar)) return true;
    }
    return false;
}

// The lesser of origin x and box x0 where only a NaN origin is passed over:
// a NaN box edge makes the gap unknown.
float gap_left_side(const Glyph& g) {
    const float origin = g.matrix[4];
    const float box = g.bbox[0];
    if (std::isnan(origin) || std::isnan(box)) return box;
    return std::min(origin, box);
}

float gap_right_side(const Glyph& g) {
    const float origin = g.matrix[4];
    const float box = g.bbox[2];
    if (std::isnan(origin) || std::isnan(box)) return box;
    return std::max(origin, box);
}

struct LabelValueColumn {
    std::vector<LabelColonLine> lines;  // top to bottom
    float colon = 0;                    // upper median of colon_right
    float value = 0;                    // upper median of value_x
};

LabelValueColumn make_column(std::vector<LabelColonLine> lines) {
    LabelValueColumn column;
    std::vector<float> colons;
    std::vector<float> values;
    for (const LabelColonLine& line : lines) {
        colons.push_back(line.colon_right);
        values.push_back(line.value_x);
    }
    column.colon = geometry::upper_median(colons);
    column.value = geometry::upper_median(values);
    column.lines = std::move(lines);
    return column;
}

// The page's label lines grouped by colon and value position, each group cut
// into vertical runs of lines close enough to read as one column.
std::vector<LabelValueColumn> find_label_value_columns(const std::vector<GlyphLineBox>& boxes) {
    std::vector<LabelColonLine> found;
    for (const GlyphLineBox& box : boxes) {
        if (auto line = split_line_at_label_colon(box)) found.push_back(*line);
    }
    sort_label_lines_by_value_x(found);

    std::vector<std::vector<LabelColonLine>> groups;
    for (const LabelColonLine& line : found) {
        if (!groups.empty()) {
            const LabelColonLine& head = groups.back().front();
            if (std::fabs(line.value_x - head.value_x) <= thresholds::kSameValueEdgePoints &&
                std::fabs(line.colon_right - head.colon_right) <= thresholds::kSameColonEdgePoints &&
                std::fabs(line.size - head.size) <= thresholds::kSameSizeTolerance * std::max(line.size, head.size)) {
                groups.back().push_back(line);
                continue;
            }
        }
        groups.push_back({line});
    }

    std::vector<LabelValueColumn> columns;
    for (std::vector<LabelColonLine>& group : groups) {
        sort_label_lines_by_baseline(group);
        std::vector<LabelColonLine> run;
        for (const LabelColonLine& line : group) {
            if (!run.empty() && !(run.back().baseline - line.baseline <=
                                  thresholds::kMaxRowStepOverSize * std::max(run.back().size, line.size))) {
                if (run.size() >= 2) columns.push_back(make_column(std::move(run)));
                run.clear();
            }
            run.push_back(line);
        }
        if (run.size() >= 2) columns.push_back(make_column(std::move(run)));
    }
    return columns;
}

// The first ":" or "：" of the text: its byte offset and length.
std::optional<std::pair<std::size_t, std::size_t>> find_first_colon(std::string_view text) {
    for (const Utf8Step step : Utf8Range(text)) {
        if (step.valid && (step.scalar == U':' || step.scalar == kFullwidthColon)) {
            return std::pair{step.offset, step.length};
        }
    }
    return std::nullopt;
}

}  // namespace

std::string join_glyph_texts_with_gaps(std::span<const Glyph* const> glyphs) {
    std::string out;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = *glyphs[i];
        if (i > 0 && has_visible_char(g.unicode)) {
            const Glyph& p = *glyphs[i - 1];
            const float m = std::fmax(p.font_size, g.font_size);
            const float gap = gap_left_side(g) - gap_right_side(p);
            if (gap > thresholds::kMinWordGapOverSize * std::fmax(m, 1.0f)) out += ' ';
        }
        out += g.unicode;
    }
    return out;
}

std::optional<LabelColonLine> split_line_at_label_colon(const GlyphLineBox& box) {
    const std::vector<const Glyph*>& glyphs = box.glyphs;
    std::optional<std::size_t> colon;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (!is_colon_text(glyphs[i]->unicode)) continue;
        // "http://": a colon followed by a slash belongs to an address.
        if (i + 1 < glyphs.size() && glyphs[i + 1]->unicode.starts_with('/')) continue;
        colon = i;
    }
    if (!colon || *colon + 1 == glyphs.size()) return std::nullopt;

    const Glyph* value_glyph = nullptr;
    for (std::size_t i = *colon + 1; i < glyphs.size() && value_glyph == nullptr; ++i) {
        if (!trim_white_space(glyphs[i]->unicode).empty()) value_glyph = glyphs[i];
    }
    if (value_glyph == nullptr) return std::nullopt;

    const std::span<const Glyph* const> all(glyphs);
    const std::string value_join = join_glyph_texts_with_gaps(all.subspan(*colon + 1));
    const std::string_view value = trim_white_space(value_join);
    if (value.empty() || !(value.front() >= 'A' && value.front() <= 'Z') ||
        count_scalar_values(value) > thresholds::kMaxValueChars) {
        return std::nullopt;
    }
    const std::string label_join = join_glyph_texts_with_gaps(all.first(*colon));
    const std::string_view label = trim_white_space(label_join);
    if (label.empty() || count_scalar_values(label) > thresholds::kMaxLabelChars) return std::nullopt;
    if (box.x1 - box.x0 > thresholds::kMaxLineWidthOverSize * box.size) return std::nullopt;

    const Glyph& c = *glyphs[*colon];
    return LabelColonLine{box.baseline, box.x0, box.size, edge_max(c.matrix[4], c.bbox[2]), value_glyph->matrix[4]};
}

void sort_label_lines_by_value_x(std::vector<LabelColonLine>& lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const LabelColonLine& a, const LabelColonLine& b) {
        return total_order_key(a.value_x) < total_order_key(b.value_x);
    });
}

void sort_label_lines_by_baseline(std::vector<LabelColonLine>& lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const LabelColonLine& a, const LabelColonLine& b) {
        return total_order_key(a.baseline) > total_order_key(b.baseline);
    });
}

std::optional<std::vector<TextRun>> place_label_value_lines(std::span<const Glyph* const> segment_glyphs,
                                                            std::span<const geometry::RewriteLine> lines,
                                                            std::string_view text, float skew, float size,
                                                            float cjk_size_scale, float page_left,
                                                            const SubsetFont& font, PageContext& context,
                                                            std::string_view font_resource) {
    if (lines.size() != 1 || lines.front().glyphs.empty()) return std::nullopt;
    const geometry::RewriteLine& line = lines.front();
    const Glyph& first = *line.glyphs.front();
    const std::vector<LabelValueColumn> columns = find_label_value_columns(context.line_boxes(first.page_index));

    // Label mode: the segment's line is a line of a column.
    const LabelValueColumn* label_column = nullptr;
    for (const LabelValueColumn& column : columns) {
        for (const LabelColonLine& member : column.lines) {
            if (std::fabs(member.baseline - line.baseline) <= thresholds::kSameBaselinePoints &&
                std::fabs(member.x0 - line.x0) <= thresholds::kSameLineStartPoints) {
                label_column = &column;
                break;
            }
        }
        if (label_column != nullptr) break;
    }

    // Continuation mode: "and ..." at a column's value x, next to its lines.
    const LabelValueColumn* continued_column = nullptr;
    if (label_column == nullptr) {
        std::vector<const Glyph*> ordered(line.glyphs);
        sort_origin_x(ordered);
        const std::string joined = join_glyph_texts_with_gaps(ordered);
        if (!trim_leading_white_space(joined).starts_with("and ")) return std::nullopt;
        for (const LabelValueColumn& column : columns) {
            const float s0 = std::fmax(column.lines.front().size, 1.0f);
            if (!(std::fabs(line.x0 - column.value) <= thresholds::kContinuationAtValuePoints) ||
                !(line.x1 - line.x0 <= thresholds::kMaxLineWidthOverSize * s0)) {
                continue;
            }
            const bool near = std::any_of(column.lines.begin(), column.lines.end(), [&](const LabelColonLine& m) {
                return std::fabs(m.baseline - line.baseline) <= thresholds::kMaxContinuationDropOverSize * s0;
            });
            if (near) {
                continued_column = &column;
                break;
            }
        }
        if (continued_column == nullptr) return std::nullopt;
    }

    // The body-text factor of the size ladder. Its clamp to [s, 1.35] is
    // empty for a scale above 1.35; the NaN-passing min and max then settle
    // on 1.35.
    const float s = cjk_size_scale;
    const float s1 = std::fmax(size, 1.0f);
    const float factor = std::fmin(thresholds::kMaxBodySizeFactor, std::fmax(s, s1 * s / s1));
    const float start_size = std::fmax(factor * size, 1.0f);
    const std::vector<std::uint32_t> source_ids = collect_glyph_ids(segment_glyphs);

    if (continued_column != nullptr) {
        const std::string_view whole = trim_white_space(text);
        if (whole.empty() || count_scalar_values(whole) > thresholds::kMaxValueChars ||
            font_lacks_any_char(whole, {}, font)) {
            return std::nullopt;
        }
        std::vector<TextRun> runs;
        runs.push_back(build_text_run(first.page_index, first.fill_color, whole, font, continued_column->value,
                                      line.baseline, start_size, skew, font_resource, source_ids));
        if (!text_runs_are_finite(runs)) return std::nullopt;
        return runs;
    }

    const float floor = std::fmin(thresholds::kFloorOverSize * size, start_size);
    const auto colon = find_first_colon(text);
    if (!colon) return std::nullopt;
    const std::string_view label = trim_white_space(text.substr(0, colon->first));
    if (label.empty() || count_scalar_values(label) > thresholds::kMaxTranslatedLabelChars ||
        !holds_cjk_ideograph(label)) {
        return std::nullopt;
    }
    const std::string_view value = trim_white_space(text.substr(colon->first + colon->second));
    if (value.empty()) return std::nullopt;
    std::string label_text(label);
    label_text += font.glyphs.contains(kFullwidthColon) ? "\uFF1A" : ":";
    // White space too must be drawable here, unlike in the contents lines.
    if (font_lacks_any_char(label_text, value, font)) return std::nullopt;

    // Shrink the label until it starts right of the page's left edge; at the
    // floor it is set even when it still does not.
    const float colon_x = label_column->colon;
    float t = start_size;
    float width = 0;
    while (true) {
        width = text_width(label_text, font, t);
        if (t <= floor + label_fit_thresholds::kSameSizePoints) break;
        if (colon_x - width >= page_left) break;
        const float next = std::fmax(label_fit_thresholds::kShrinkStep * t, floor);
        if (std::fabs(next - t) < label_fit_thresholds::kSameSizePoints) break;
        t = next;
    }

    std::vector<TextRun> runs;
    runs.push_back(build_text_run(first.page_index, first.fill_color, label_text, font, colon_x - width,
                                  line.baseline, t, skew, font_resource, source_ids));
    runs.push_back(build_text_run(first.page_index, first.fill_color, value, font, label_column->value,
                                  line.baseline, t, skew, font_resource, source_ids));
    if (!text_runs_are_finite(runs)) return std::nullopt;
    return runs;
}

}  // namespace zvk::rewrite
