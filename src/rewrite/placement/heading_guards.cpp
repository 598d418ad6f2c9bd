#include "rewrite/placement/heading_guards.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "base/ascii.h"
#include "base/stable_sort.h"
#include "base/text.h"
#include "font/font_style.h"
#include "geometry/geometry_predicates.h"
#include "geometry/glyph_classes.h"
#include "rewrite/placement/run_folds.h"
#include "segment/glyph_order.h"
#include "segment/text_predicates.h"

namespace zvk::rewrite {

namespace {

// Thresholds of the guards that hold a numbered heading in place and of the
// section heading test. Distances are in points or in multiples of the
// heading's font size (s), sizes as ratios; counts are glyphs or letters.
namespace thresholds {
// Crossed band (points, ratio of sizes): a glyph of a run the move would
// cross, raised or lowered from its baseline by more than this and set at
// most this small beside the run, is an index or exponent the heading would
// land on.
constexpr float kMinRaisedOffsetPoints = 1.6f;
constexpr float kMaxRaisedSizeOverRun = 0.88f;
// Formula below (multiples of the size): a line of formula glyphs this far
// right below the heading ...
constexpr float kMinFormulaDropOverSize = 0.8f;
constexpr float kMaxFormulaDropOverSize = 8.0f;
// ... starting within this right of the heading's left edge ...
constexpr float kMaxFormulaReachOverSize = 28.0f;
// ... set at least this large (ratio of the heading's size) ...
constexpr float kMinFormulaSizeOverSize = 0.7f;
// ... with at least 4 glyphs in a math font and fewer than 8 plain words'
// letters (glyphs).
constexpr int kMinFormulaMathGlyphs = 4;
constexpr int kMaxFormulaLetters = 8;
// Held heading (multiples of the size): only a shift of more than this is
// held back by the guards.
constexpr float kMinHeldShiftOverSize = 0.4f;
// Section heading (glyphs, letters): one line of at most 80 glyphs with 3
// letters or more ...
constexpr int kMaxHeadingGlyphs = 80;
constexpr int kMinHeadingLetters = 3;
// ... its baselines within this (multiples of its size) ...
constexpr float kMaxHeadingLineSpreadOverSize = 0.45f;
// ... and, when not bold, 8 % or more above the body text's size (ratio).
constexpr float kMinHeadingSizeOverBody = 1.08f;
}  // namespace thresholds

bool is_ascii_letters_only(std::string_view text) {
    for (const char c : text) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

// A small glyph of a run whose start baseline the move would cross, raised or
// lowered from that baseline, under or over the heading.
bool band_collides(const StructureGroup& c, float shift, const StructureContext& context) {
    const float now = c.run_y_max;
    const float target = now + shift;
    const float lo = edge_min(now, target) + 0.5f;
    const float hi = edge_max(now, target) - 0.5f;
    GlyphIdSet heading_ids;
    for (const std::size_t r : c.run_indices) {
        heading_ids.insert(context.runs[r].source_glyph_ids.begin(), context.runs[r].source_glyph_ids.end());
    }
    for (const std::size_t r : context.page.runs) {
        if (std::find(c.run_indices.begin(), c.run_indices.end(), r) != c.run_indices.end()) continue;
        const TextRun& run = context.runs[r];
        const float y0 = context.start_baselines[r];
        if (!(lo < y0 && y0 < hi) || run.source_glyph_ids.empty()) continue;
        float rs = run.font_size;
        for (const std::uint32_t id : run.source_glyph_ids) {
            if (const Glyph* g = glyph_for_id(context.document, context.index, id)) rs = edge_max(rs, g->font_size);
        }
        rs = edge_max(rs, 1.0f);
        for (const std::uint32_t id : run.source_glyph_ids) {
            const Glyph* g = glyph_for_id(context.document, context.index, id);
            if (g == nullptr || heading_ids.contains(id) || trim_white_space(g->unicode).empty()) continue;
            const float e = std::fabs(g->matrix[5] - y0);
            if (!(e > thresholds::kMinRaisedOffsetPoints && e < rs &&
                  g->font_size <= thresholds::kMaxRaisedSizeOverRun * rs)) {
                continue;
            }
            const float x = g->matrix[4];
            const float right = edge_max(g->bbox[2], x + (g->advance[0] > 0.0f ? g->advance[0] : 0.0f));
            const float left = edge_min(x, g->bbox[0]);
            if (right >= c.x_min - 1.0f && left <= c.x_max + 1.0f) return true;
        }
    }
    return false;
}

// A line of formula glyphs (at least 4 in a math font, fewer than 8 plain
// words' letters) right below the heading.
bool formula_below(const StructureGroup& c, float s, const StructureContext& context) {
    std::map<std::int32_t, std::uint64_t> math;
    std::map<std::int32_t, std::uint64_t> letters;
    for (const Glyph* g : context.page.glyphs) {
        if (g->invisible || trim_white_space(g->unicode).empty()) continue;
        const float below = c.glyph_y_max - g->matrix[5];
        if (!(below >= thresholds::kMinFormulaDropOverSize * s && below <= thresholds::kMaxFormulaDropOverSize * s)) {
            continue;
        }
        const float x = g->matrix[4];
        if (!(x >= c.x_min - s && x <= c.x_min + thresholds::kMaxFormulaReachOverSize * s)) continue;
        if (!(g->font_size >= thresholds::kMinFormulaSizeOverSize * s)) continue;
        const std::int32_t key = geometry::kept_line_key(g->matrix[5]);
        if (geometry::is_math_font_glyph(*g)) {
            ++math[key];
        } else if (is_ascii_letters_only(g->unicode)) {
            ++letters[key];
        }
    }
    for (const auto& [key, count] : math) {
        if (count < thresholds::kMinFormulaMathGlyphs) continue;
        const auto it = letters.find(key);
        if (it == letters.end() || it->second < thresholds::kMaxFormulaLetters) return true;
    }
    return false;
}

// A bold face, or a medium one: URW's Nimbus faces name their bold weight
// "Medi" (NimbusRomNo9L-Medi), in which LaTeX papers set their headings.
bool is_heading_weight(std::string_view font_name) {
    if (is_bold_style(classify_font_name(font_name))) return true;
    const AsciiUpper upper(font_name);
    return upper.view().find("MEDI") != std::string_view::npos;
}

}  // namespace

bool is_held_numbered_heading(const StructureGroup& group, float shift, const StructureContext& context) {
    const std::string joined = join_run_texts_by_index(group.run_indices, context.runs);
    std::vector<const Glyph*> glyphs;
    for (const std::size_t r : group.run_indices) {
        for (const std::uint32_t id : context.runs[r].source_glyph_ids) {
            if (const Glyph* g = glyph_for_id(context.document, context.index, id)) glyphs.push_back(g);
        }
    }
    if (!geometry::is_numbered_section_heading(trim_white_space(joined), glyphs)) return false;
    const float s = edge_max(group.size, 1.0f);
    if (!(std::fabs(shift) > thresholds::kMinHeldShiftOverSize * s)) return false;
    if (band_collides(group, shift, context)) return true;
    return shift > thresholds::kMinHeldShiftOverSize * s && formula_below(group, s, context);
}

namespace {

// The section heading test; `stems` counts a face whose outlines draw a bold
// cut's stems as bold whatever its name says.
bool reads_as_section_heading(const StructureGroup& group, float body_size, const StructureContext& context,
                              bool stems) {
    std::vector<const Glyph*> items;
    for (const std::size_t r : group.run_indices) {
        for (const std::uint32_t id : context.runs[r].source_glyph_ids) {
            const Glyph* g = glyph_for_id(context.document, context.index, id);
            if (g == nullptr || g->page_index != context.page.page || g->invisible) continue;
            if (trim_white_space(g->unicode).empty()) continue;
            if (std::find(items.begin(), items.end(), g) == items.end()) items.push_back(g);
        }
        if (items.size() > thresholds::kMaxHeadingGlyphs) return false;
    }
    if (items.empty()) return false;
    stable_merge_sort(items, [](const Glyph* a, const Glyph* b) {
        return total_order_key(a->matrix[4]) < total_order_key(b->matrix[4]);
    });
    float size = 1.0f;
    float top = -std::numeric_limits<float>::infinity();
    float bottom = std::numeric_limits<float>::infinity();
    std::size_t letters = 0;
    for (const Glyph* g : items) {
        size = std::fmax(size, g->font_size);
        top = std::fmax(top, g->matrix[5]);
        bottom = std::fmin(bottom, g->matrix[5]);
        letters += count_letters(g->unicode);
    }
    if (top - bottom > thresholds::kMaxHeadingLineSpreadOverSize * size || letters < thresholds::kMinHeadingLetters) {
        return false;
    }
    const std::string_view first = items.front()->unicode;
    const char lead = first.empty() ? '\0' : first.front();
    if (!((lead >= 'A' && lead <= 'Z') || (lead >= '0' && lead <= '9'))) return false;
    const std::string_view last = trim_white_space(items.back()->unicode);
    if (last.ends_with('.') || last.ends_with(':') || last.ends_with(',')) return false;
    if (size >= thresholds::kMinHeadingSizeOverBody * edge_max(body_size, 1.0f)) return true;
    return std::all_of(items.begin(), items.end(),
                       [stems](const Glyph* g) { return (stems && g->heavy_font) || is_heading_weight(g->font_name); });
}

}  // namespace

bool is_section_heading_group(const StructureGroup& group, float body_size, const StructureContext& context) {
    return reads_as_section_heading(group, body_size, context, false);
}

bool heads_section(const StructureGroup& group, float body_size, const StructureContext& context) {
    return reads_as_section_heading(group, body_size, context, true);
}

}  // namespace zvk::rewrite
