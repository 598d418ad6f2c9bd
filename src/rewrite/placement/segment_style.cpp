#include "rewrite/placement/segment_style.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/text.h"
#include "font/font_style.h"
#include "geometry/geometry_predicates.h"
#include "geometry/glyph_classes.h"
#include "geometry/measures.h"
#include "rewrite/placement/note_markers.h"
#include "rewrite/structure/glyph_predicates.h"
#include "segment/block_predicates.h"
#include "segment/formula_holes.h"
#include "segment/glyph_order.h"
#include "segment/text_line.h"

namespace zvk::rewrite {

namespace {

// Thresholds of reading a segment's style from its source lines: note
// markers, size and colour groups, labels before a line, centred blocks.
// Distances are in points or in multiples of the font size, ratios bare,
// counts in glyphs, lines or characters.
namespace thresholds {
// Colour components (0 to 1): fills within this of each other per component
// are one colour (producers round the same colour differently).
constexpr float kSameColourComponent = 0.08f;
// A note marker is set at most the script share of the text's size and
// stands at least a raised script's least rise over the first line's
// baseline (segment/formula_holes.h).
// Multiples of the size: a note marker indented further than this from the
// later lines is not the entry's hanging indent.
constexpr float kMaxNoteMarkerIndentOverSize = 4.0f;
// Multiples of the size: a first line that starts within this of the later
// lines' left edge starts flush.
constexpr float kFlushStartOverSize = 0.6f;
// Sizes (count): fewer glyph sizes than this show no two size groups.
constexpr int kMinSizeSamples = 6;
// Ratio of sizes: a size within this share of a group's first joins it.
constexpr float kSameSizeGroupRatio = 0.05f;
// Ratio of sizes: the larger group is this much larger than the smaller one
// (a lead-in set a step up from its text, not a heading).
constexpr float kMinSizeGroupRatio = 1.18f;
constexpr float kMaxSizeGroupRatio = 1.35f;
// Glyphs (count): fewer glyphs than this show no two colour runs.
constexpr int kMinColourRunGlyphs = 6;
// Glyphs (count): the leading colour run holds at least this many.
constexpr int kMinLeadColourGlyphs = 4;
// Multiples of the size: a glyph whose baseline is within this of a line's
// stands on that line.
constexpr float kOnLineOverSize = 0.45f;
// Multiples of the size: a section number ends at least this far left of
// the line's first glyph.
constexpr float kSectionNumberGapOverSize = 0.15f;
// Characters (count): a plural label and its closing mark ("Xs:") are at
// least this long.
constexpr int kMinPluralLabelChars = 3;
// Multiples of the size: a label before a line starts this far before the
// segment's start at the latest.
constexpr float kLabelEndInsetOverSize = 0.3f;
// Multiples of the size: a label before a line narrower than this makes no
// room worth keeping.
constexpr float kMinLabelWidthOverSize = 0.6f;
// Points: the least tolerance for line centres of a centred block (small
// sizes would make half a size too tight for rounding).
constexpr float kMinCentreTolerancePoints = 1.5f;
// Lines (count): a centred comma block has at least this many lines.
constexpr int kMinCommaBlockLines = 3;
// Multiples of the largest size: line centres of a centred comma block lie
// within this of the median centre.
constexpr float kCommaBlockCentreOverSize = 3.0f;
}  // namespace thresholds


struct ColourRun {
    const Color* color = nullptr;
    std::size_t count = 0;
    float left = 0.0f;
    float right = 0.0f;
};

bool same_colour(const Color& a, const Color& b) {
    if (a.space != b.space || a.components.size() != b.components.size()) return false;
    for (std::size_t i = 0; i < a.components.size(); ++i) {
        if (!(std::fabs(a.components[i] - b.components[i]) <= thresholds::kSameColourComponent)) return false;
    }
    return true;
}

bool is_digits_and_stops(std::string_view text) {
    for (char c : text) {
        if (c != '.' && !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

bool contains_id(const std::vector<std::uint32_t>& sorted_ids, std::uint32_t id) {
    return std::binary_search(sorted_ids.begin(), sorted_ids.end(), id);
}

}  // namespace

Color body_fill_color(std::span<const geometry::RewriteLine> lines) {
    std::vector<const Glyph*> glyphs;
    for (const geometry::RewriteLine& line : lines) glyphs.insert(glyphs.end(), line.glyphs.begin(), line.glyphs.end());
    return body_fill_color(glyphs);
}

bool all_glyphs_bold_in_lines(std::span<const geometry::RewriteLine> lines) {
    bool any = false;
    for (const geometry::RewriteLine& line : lines) {
        for (const Glyph* g : line.glyphs) {
            if (!is_bold_style(classify_font_name(g->font_name))) return false;
            any = true;
        }
    }
    return any;
}

namespace {

// The raised note number that opens a note entry of two lines or more, or none.
const Glyph* leading_note_marker(std::span<const geometry::RewriteLine> lines, float size) {
    if (lines.size() < 2) return nullptr;
    const geometry::RewriteLine& first = lines.front();
    const Glyph* lead = nullptr;
    for (const Glyph* g : first.glyphs) {
        if (trim_white_space(g->unicode).empty()) continue;
        if (lead == nullptr || total_order_key(g->matrix[4]) < total_order_key(lead->matrix[4])) lead = g;
    }
    if (lead == nullptr || !is_short_marker_text(lead->unicode)) return nullptr;
    if (!(lead->font_size <= formula_holes_thresholds::kMaxScriptSizeRatio * size) ||
        !(lead->matrix[5] - first.baseline >= formula_holes_thresholds::kMinRaisedOverSize * size)) {
        return nullptr;
    }
    return lead;
}

float least_later_line_left(std::span<const geometry::RewriteLine> lines) {
    float least = lines[1].x0;
    for (std::size_t i = 2; i < lines.size(); ++i) least = edge_min(least, lines[i].x0);
    return least;
}

}  // namespace

bool opens_with_flush_note_marker(std::span<const geometry::RewriteLine> lines, float size) {
    const Glyph* lead = leading_note_marker(lines, size);
    return lead != nullptr && std::fabs(lead->matrix[4] - least_later_line_left(lines)) <= 0.5f * size;
}

std::optional<float> note_marker_indent(std::span<const geometry::RewriteLine> lines, float size) {
    const Glyph* lead = leading_note_marker(lines, size);
    if (lead == nullptr) return std::nullopt;
    const float indent = lead->matrix[4] - least_later_line_left(lines);
    if (!(indent > 0.5f * size && indent <= thresholds::kMaxNoteMarkerIndentOverSize * size)) return std::nullopt;
    return indent;
}

bool starts_flush(std::span<const geometry::RewriteLine> lines, float size) {
    if (lines.size() < 2) return false;
    float least = lines[1].x0;
    for (std::size_t i = 2; i < lines.size(); ++i) least = edge_min(least, lines[i].x0);
    return std::fabs(lines.front().x0 - least) <= thresholds::kFlushStartOverSize * size;
}

bool lines_are_plain_franklin_text(std::span<const geometry::RewriteLine> lines) {
    std::vector<const Glyph*> glyphs;
    for (const geometry::RewriteLine& line : lines) glyphs.insert(glyphs.end(), line.glyphs.begin(), line.glyphs.end());
    return geometry::is_plain_franklin_text(glyphs);
}

std::optional<float> detect_two_size_groups(std::span<const float> sizes) {
    if (sizes.size() < thresholds::kMinSizeSamples) return std::nullopt;
    std::vector<std::vector<float>> groups;
    for (float size : sizes) {
        if (!groups.empty()) {
            const float f = groups.back().front();
            if (std::fabs(size - f) <= thresholds::kSameSizeGroupRatio * f) {
                groups.back().push_back(size);
                continue;
            }
        }
        if (groups.size() == 2) return std::nullopt;  // a third group
        groups.push_back({size});
    }
    if (groups.size() != 2) return std::nullopt;
    const std::size_t p = groups[0].size();
    const std::size_t q = groups[1].size();
    const float a = groups[0][p / 2];
    const float b = groups[1][q / 2];
    const float ratio = b / a;
    if (a >= 1.0f && ratio >= thresholds::kMinSizeGroupRatio && ratio <= thresholds::kMaxSizeGroupRatio &&
        2 * q < sizes.size()) {
        return b;
    }
    return std::nullopt;
}

std::optional<float> detect_two_colour_runs(std::span<const Glyph* const> glyphs) {
    std::vector<const Glyph*> sorted(glyphs.begin(), glyphs.end());
    sort_origin_x(sorted);
    if (sorted.size() < thresholds::kMinColourRunGlyphs) return std::nullopt;
    std::vector<ColourRun> runs;
    for (const Glyph* g : sorted) {
        const float left = edge_min(g->matrix[4], g->bbox[0]);
        const float right = edge_max(g->bbox[2], g->matrix[4] + edge_max(g->advance[0], 0.0f));
        if (!runs.empty()) {
            ColourRun& r = runs.back();
            if (same_colour(g->fill_color, *r.color) && left - r.right < edge_max(g->font_size, 1.0f)) {
                ++r.count;
                r.right = edge_max(r.right, right);
                continue;
            }
        }
        runs.push_back({&g->fill_color, 1, left, right});
    }
    if (runs.size() < 2) return std::nullopt;
    const ColourRun& a = runs.front();
    const ColourRun& b = runs[1];
    const ColourRun& z = runs.back();
    std::size_t later = 0;
    for (std::size_t i = 1; i < runs.size(); ++i) later += runs[i].count;
    if (later >= 2 && a.count >= thresholds::kMinLeadColourGlyphs &&
        edge_max(z.right - b.left, 0.0f) < a.right - a.left && a.right - 1.0f <= b.left + 0.5f) {
        return a.right;
    }
    return std::nullopt;
}

bool has_section_number_left_of_line(std::span<const Glyph* const> page_glyphs, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    const std::uint32_t page = line.glyphs.front()->page_index;
    const float s = edge_max(representative_font_size(line.glyphs), 1.0f);
    std::vector<const Glyph*> candidates;
    for (const Glyph* g : page_glyphs) {
        const std::string_view t = trim_white_space(g->unicode);
        if (t.empty() || !is_digits_and_stops(t) || g->page_index != page) continue;
        if (std::fabs(g->matrix[5] - line.baseline) <= thresholds::kOnLineOverSize * s &&
            glyph_right_edge(*g) < line.x0 - thresholds::kSectionNumberGapOverSize * s) {
            candidates.push_back(g);
        }
    }
    if (candidates.empty()) return false;
    sort_left_edge(candidates);
    return geometry::is_dotted_number_text(trim_white_space(concat_glyph_texts(candidates)));
}

bool has_section_number_left_of_line(PageContext& context, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    return has_section_number_left_of_line(context.page_glyphs(line.glyphs.front()->page_index), line);
}

bool has_section_number_left_of_line(std::span<const Glyph> glyphs, const geometry::RewriteLine& line) {
    if (line.glyphs.empty()) return false;
    return has_section_number_left_of_line(collect_page_glyphs(glyphs, line.glyphs.front()->page_index), line);
}

bool reads_as_label_before_line(std::string_view text) {
    if (is_environment_label(text)) return true;
    // A plural label standing alone before the line, closed by its colon or
    // full stop ("Remarks:", "Notes."), opens the paragraph as "Remark:" does.
    if (text.size() < thresholds::kMinPluralLabelChars || (text.back() != ':' && text.back() != '.')) return false;
    const std::string_view word = text.substr(0, text.size() - 1);
    if (word.back() != 's' && word.back() != 'S') return false;
    for (const char c : word) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return is_environment_label(word.substr(0, word.size() - 1));
}

std::optional<float> detect_label_before_line(std::span<const Glyph* const> page_glyphs,
                                              std::span<const Glyph* const> segment_glyphs, std::uint32_t page,
                                              float baseline, float start, float end, float size) {
    std::vector<std::uint32_t> ids;
    ids.reserve(segment_glyphs.size());
    for (const Glyph* g : segment_glyphs) ids.push_back(g->id);
    std::sort(ids.begin(), ids.end());
    std::vector<const Glyph*> candidates;
    for (const Glyph* g : page_glyphs) {
        if (g->page_index != page || contains_id(ids, g->id) || trim_white_space(g->unicode).empty()) continue;
        const float x = g->matrix[4];
        // The label may begin up to a size left of the paragraph's other
        // lines, where those begin with an inset symbol (a norm's bars).
        if (std::fabs(g->matrix[5] - baseline) <= thresholds::kOnLineOverSize * size && x >= start - 1.0f - size &&
            x < end - thresholds::kLabelEndInsetOverSize * size) {
            candidates.push_back(g);
        }
    }
    if (candidates.empty()) return std::nullopt;
    sort_origin_x(candidates);
    std::string text;
    for (const Glyph* g : candidates) text += g->unicode;
    if (!reads_as_label_before_line(trim_white_space(text))) return std::nullopt;
    const float width = end - start;
    if (width > thresholds::kMinLabelWidthOverSize * size) return width;
    return std::nullopt;
}

std::optional<float> detect_label_before_line(const PageContext& context, std::span<const Glyph* const> segment_glyphs,
                                              std::uint32_t page, float baseline, float start, float end,
                                              float size) {
    return detect_label_before_line(context.page_glyphs(page), segment_glyphs, page, baseline, start, end, size);
}

std::optional<float> detect_label_before_line(std::span<const Glyph> glyphs,
                                              std::span<const Glyph* const> segment_glyphs, std::uint32_t page,
                                              float baseline, float start, float end, float size) {
    return detect_label_before_line(collect_page_glyphs(glyphs, page), segment_glyphs, page, baseline, start, end,
                                    size);
}

float median_line_centre(std::span<const geometry::RewriteLine> lines) {
    if (lines.empty()) return std::numeric_limits<float>::quiet_NaN();
    std::vector<float> centres;
    centres.reserve(lines.size());
    for (const geometry::RewriteLine& line : lines) centres.push_back((line.x0 + line.x1) * 0.5f);
    return geometry::upper_median(centres);
}

bool is_centred_block(std::span<const geometry::RewriteLine> lines, float size) {
    if (lines.size() < 2) return false;
    const float c = median_line_centre(lines);
    if (!std::isfinite(c)) return false;
    const float tolerance = std::fmax(0.5f * size, thresholds::kMinCentreTolerancePoints);
    float min_left = lines.front().x0, max_left = lines.front().x0;
    float min_right = lines.front().x1, max_right = lines.front().x1;
    for (const geometry::RewriteLine& line : lines) {
        if (!(std::fabs((line.x0 + line.x1) * 0.5f - c) <= tolerance)) return false;
        min_left = edge_min(min_left, line.x0);
        max_left = edge_max(max_left, line.x0);
        min_right = edge_min(min_right, line.x1);
        max_right = edge_max(max_right, line.x1);
    }
    return max_left - min_left > size && max_right - min_right > size;
}

bool is_centred_comma_block(std::span<const geometry::RewriteLine> lines) {
    if (lines.size() < thresholds::kMinCommaBlockLines) return false;
    const float c = median_line_centre(lines);
    if (!std::isfinite(c)) return false;
    float biggest = 1.0f;
    for (const geometry::RewriteLine& line : lines) {
        for (const Glyph* g : line.glyphs) biggest = edge_max(biggest, g->font_size);
    }
    // Whether a line's text read left to right holds a comma does not depend
    // on the order its glyphs are read in: a comma is one byte of one glyph.
    std::size_t with_comma = 0;
    for (const geometry::RewriteLine& line : lines) {
        for (const Glyph* g : line.glyphs) {
            if (g->unicode.find(',') != std::string::npos) {
                ++with_comma;
                break;
            }
        }
    }
    if (with_comma + 1 < lines.size()) return false;
    for (const geometry::RewriteLine& line : lines) {
        if (!(std::fabs((line.x0 + line.x1) * 0.5f - c) <= thresholds::kCommaBlockCentreOverSize * biggest)) {
            return false;
        }
    }
    // A paragraph of short lines has its centres close together too: its
    // lines after the first (which may be indented) start together, set
    // ragged right (an affiliation in a narrow column) or justified.
    // Centred lines of their own widths never start together.
    const auto within = [](float a, float b) { return std::fabs(a - b) <= 0.5f; };
    bool flush_left = true;
    for (std::size_t i = 2; i < lines.size(); ++i) flush_left = flush_left && within(lines[i].x0, lines[1].x0);
    // Nor do they end together: a story set flush right, its lines starting
    // a few sizes apart, has its centres as close as an author list's.
    bool flush_right = true;
    for (const geometry::RewriteLine& line : lines) flush_right = flush_right && within(line.x1, lines[0].x1);
    return !flush_left && !flush_right;
}

}  // namespace zvk::rewrite
