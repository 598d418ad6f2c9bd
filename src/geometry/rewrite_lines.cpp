#include "geometry/rewrite_lines.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/glyph_classes.h"
#include "geometry/measures.h"
#include "segment/baseline_bands.h"
#include "segment/glyph_order.h"
#include "segment/hanging_glyphs.h"
#include "segment/line_text.h"
#include "segment/running_measures.h"
#include "segment/text_line.h"
#include "segment/text_predicates.h"

namespace zvk::geometry {

namespace {

// Thresholds of how a segment's glyphs are cut into lines and which small
// groups fold into the line beside them. Distances are in multiples of the
// line's font size, sizes are ratios of it, note markers' sizes are in
// points, counts are glyphs.
namespace thresholds {
// Sizes of a glyph and of the line more than this many times apart (ratio):
// the smaller one measures the distance to the line, so a big initial or
// operator does not widen the line to the next one.
constexpr float kMaxSizeRatioInLine = 1.8f;
// Distance of a glyph's baseline from the line's first glyph (multiples of
// the size) within which it is of that line.
constexpr float kMaxLineDy = 0.35f;
// A script group of a line (glyphs; ratios of the line's size): at most 12
// glyphs, each between 0.45 and 0.8 of the line's size (the script sizes of
// a line of that size); much smaller text is no script of the line.
constexpr int kMaxScriptGroupGlyphs = 12;
constexpr float kMaxScriptSizeOverLine = 0.8f;
constexpr float kMinScriptSizeOverLine = 0.45f;
// How far a marker or script group stands off the line it folds into
// (multiples of that line's size): off its baseline, yet not the next line.
constexpr float kMinGroupShift = 0.08f;
constexpr float kMaxGroupShift = 0.55f;
// Digits at most this large (points) may be a note's marker.
constexpr float kMaxNoteMarkerSize = 8.0f;
// A group of math-font glyphs with no letter outside the math font is a
// formula piece up to this many glyphs; a group of note-marker characters
// up to this many (glyphs).
constexpr int kMaxMathGroupGlyphs = 12;
constexpr int kMaxMarkerGlyphs = 3;
// A group of spacing accents over the letters of a line holds at most this
// many accents.
constexpr std::size_t kMaxAccentGlyphs = 8;
}  // namespace thresholds

using GlyphLine = std::vector<const Glyph*>;

// Sizes below 1, and NaN, count as 1.
float size_at_least_one(float size) { return size >= 1.0f ? size : 1.0f; }

bool is_note_marker_char(char32_t c) {
    return is_ascii_digit(c) || c == U'*' || c == U'+' || c == U'-' || c == 0x2020 || c == 0x2021 ||
           c == 0x207A || c == 0x2212;
}

// One or two characters, each passing `allowed`.
template <typename Allowed>
bool is_short_text_of(std::string_view trimmed, Allowed allowed) {
    std::size_t count = 0;
    for (Utf8Step step : Utf8Range(trimmed)) {
        if (++count > 2 || !allowed(step.scalar)) return false;
    }
    return count >= 1;
}

// Cuts the sorted glyphs into lines by their distance to the line's
// first (highest) glyph.
std::vector<GlyphLine> cut_lines(const std::vector<const Glyph*>& sorted) {
    std::vector<GlyphLine> lines;
    RunningFontSize line_size;
    for (const Glyph* g : sorted) {
        if (!lines.empty()) {
            const float s_line = line_size.value();
            const float s_g = size_at_least_one(g->font_size);
            float s = s_line;
            if (s_line * thresholds::kMaxSizeRatioInLine < s_g || s_g * thresholds::kMaxSizeRatioInLine < s_line) {
                s = std::fmin(s_line, s_g);
            }
            const float dy = std::fabs(lines.back().front()->matrix[5] - g->matrix[5]);
            if (dy <= thresholds::kMaxLineDy * s) {  // a NaN distance fails and opens a line
                lines.back().push_back(g);
                line_size.add(g->font_size);
                continue;
            }
        }
        lines.push_back({g});
        line_size.clear();
        line_size.add(g->font_size);
    }
    return lines;
}

// A group of at most 12 glyphs, each between 0.45 and 0.8 x `size` (the
// script sizes of a line of that size): a sub- or superscript set in a text
// font (TeX sets a subscript R in CMR6), which the math-font test does not
// see. Standing as a line of its own it would give the paragraph a baseline
// a few points off a real one. Much smaller text is no script of the line.
bool is_script_group_of(const GlyphLine& group, float size) {
    if (group.empty() || group.size() > thresholds::kMaxScriptGroupGlyphs) return false;
    for (const Glyph* g : group) {
        if (!(g->font_size <= thresholds::kMaxScriptSizeOverLine * size) ||
            !(g->font_size >= thresholds::kMinScriptSizeOverLine * size)) {
            return false;
        }
    }
    return true;
}

// Moves group `i` of `lines` into line `best` (none: lines.size()), and
// says whether it did: the caller's index then names the next group.
bool fold_group_into(std::vector<GlyphLine>& lines, std::size_t i, std::size_t best) {
    if (best == lines.size()) return false;
    GlyphLine group = std::move(lines[i]);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    if (best > i) --best;
    lines[best].insert(lines[best].end(), group.begin(), group.end());
    return true;
}

// Moves every marker or formula group, and every script group, into the
// nearest line above or below it that it overlaps in x.
void fold_marker_groups(std::vector<GlyphLine>& lines) {
    std::size_t i = 0;
    while (i < lines.size()) {
        const bool marker = is_marker_or_math_glyph_group(lines[i]);
        if (!marker && lines[i].size() > thresholds::kMaxScriptGroupGlyphs) {
            ++i;
            continue;
        }
        const float group_y = upper_median_baseline(lines[i]);
        const XRange group_x = glyph_x_range(lines[i]);
        std::size_t best = lines.size();
        float best_dy = 0.0f;
        for (std::size_t j = 0; j < lines.size(); ++j) {
            if (j == i || is_marker_or_math_glyph_group(lines[j])) continue;
            const float sj = size_at_least_one(representative_font_size(lines[j]));
            if (!marker && !is_script_group_of(lines[i], sj)) continue;
            const float dy = std::fabs(group_y - upper_median_baseline(lines[j]));
            const XRange line_x = glyph_x_range(lines[j]);
            const bool candidate = thresholds::kMinGroupShift * sj <= dy && dy <= thresholds::kMaxGroupShift * sj &&
                                   group_x.x1 >= line_x.x0 - sj && group_x.x0 <= line_x.x1 + sj;
            if (candidate && (best == lines.size() || dy < best_dy)) {
                best = j;
                best_dy = dy;
            }
        }
        if (!fold_group_into(lines, i, best)) ++i;
    }
}

bool is_spacing_accent(const Glyph& g) {
    const std::optional<char32_t> c = single_scalar(g.unicode);
    return c && combining_mark_of(*c) != 0;
}

// Whether the group's glyphs are spacing accents (combining_mark_of), 1 to
// 8 of them, beside blank glyphs only: the space a word processor sets after
// a raised tilde stays on the tilde's baseline.
bool is_accent_group(const GlyphLine& group) {
    std::size_t accents = 0;
    for (const Glyph* g : group) {
        if (is_white_space_only(g->unicode)) continue;
        if (!is_spacing_accent(*g)) return false;
        ++accents;
    }
    return accents >= 1 && accents <= thresholds::kMaxAccentGlyphs;
}

// Moves every accent group into the line each of its accents stands over a
// glyph of (accent_stands_over), the nearest by baseline, the earlier on a
// tie. A tilde or a dot raised over its letter by more than the line's
// reach stands as a line of its own: the translation would be given a line
// on the mark's baseline, over the line above. An accent belongs to its
// letter's line, whose baseline the translation takes.
void fold_accent_groups(std::vector<GlyphLine>& lines) {
    std::size_t i = 0;
    while (i < lines.size()) {
        if (!is_accent_group(lines[i])) {
            ++i;
            continue;
        }
        const float group_y = upper_median_baseline(lines[i]);
        std::size_t best = lines.size();
        float best_dy = 0.0f;
        for (std::size_t j = 0; j < lines.size(); ++j) {
            if (j == i || is_accent_group(lines[j])) continue;
            const bool over_all = std::ranges::all_of(lines[i], [&](const Glyph* a) {
                return is_white_space_only(a->unicode) || std::ranges::any_of(lines[j], [&](const Glyph* letter) {
                           return accent_stands_over(*a, *letter);
                       });
            });
            if (!over_all) continue;
            const float dy = std::fabs(group_y - upper_median_baseline(lines[j]));
            if (best == lines.size() || dy < best_dy) {
                best = j;
                best_dy = dy;
            }
        }
        if (!fold_group_into(lines, i, best)) ++i;
    }
}

}  // namespace

bool is_note_marker_text(std::string_view text, float size) {
    if (is_footnote_marker_text(text)) return true;
    return size <= thresholds::kMaxNoteMarkerSize &&
           is_short_text_of(trim_white_space(text), [](char32_t c) { return is_ascii_digit(c); });
}

bool is_marker_or_math_glyph_group(std::span<const Glyph* const> glyphs) {
    if (glyphs.empty()) return false;
    bool any_math = false;
    bool letter_outside_math = false;
    for (const Glyph* g : glyphs) {
        if (is_math_font_glyph(*g)) {
            any_math = true;
        } else if (holds_ascii_letter(g->unicode)) {
            letter_outside_math = true;
        }
    }
    if (any_math && !letter_outside_math) return glyphs.size() <= thresholds::kMaxMathGroupGlyphs;
    if (glyphs.size() > thresholds::kMaxMarkerGlyphs) return false;
    for (const Glyph* g : glyphs) {
        if (!is_short_text_of(trim_white_space(g->unicode), is_note_marker_char)) return false;
    }
    return true;
}

void drop_note_marker_lines(std::vector<std::vector<const Glyph*>>& lines) {
    std::erase_if(lines, [](const GlyphLine& line) {
        for (const Glyph* g : line) {
            if (!is_note_marker_text(g->unicode, g->font_size)) return false;
        }
        return true;
    });
}

void drop_blank_end_lines(std::vector<std::vector<const Glyph*>>& lines) {
    const auto blank = [](const GlyphLine& line) {
        return std::ranges::all_of(line, [](const Glyph* g) { return is_white_space_only(g->unicode); });
    };
    if (std::ranges::all_of(lines, blank)) return;
    while (blank(lines.back())) lines.pop_back();
    std::size_t first = 0;
    while (blank(lines[first])) ++first;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
}

RewriteLine summarize_rewrite_line(std::span<const Glyph* const> glyphs) {
    const auto [begin, end] = nonblank_glyph_range(glyphs);
    RewriteLine line;
    line.glyphs.assign(glyphs.begin() + static_cast<std::ptrdiff_t>(begin),
                       glyphs.begin() + static_cast<std::ptrdiff_t>(end));
    const XRange range = glyph_x_range(line.glyphs);
    line.x0 = range.x0;
    line.x1 = range.x1;
    if (line.glyphs.empty()) return line;
    // The line's baseline is its letters', never a raised accent's: on a
    // short line ("x" with its tilde) the median would take the mark's.
    std::vector<const Glyph*> letters;
    for (const Glyph* g : line.glyphs) {
        if (!is_spacing_accent(*g)) letters.push_back(g);
    }
    line.baseline = upper_median_baseline(letters.empty() ? line.glyphs : letters);
    return line;
}

std::vector<RewriteLine> group_glyphs_into_rewrite_lines(std::span<const Glyph* const> glyphs) {
    std::vector<const Glyph*> sorted(glyphs.begin(), glyphs.end());
    order_glyphs_by_position(sorted);
    order_close_baselines_by_x(sorted);
    std::vector<GlyphLine> lines = cut_lines(sorted);
    // A radical or big bracket drawn down from its origin over the line
    // above would stand as a line of its own there, or join that line, and
    // the translation would be set in it: it goes into the line its ink
    // stands on.
    fold_hanging_glyphs_into_lines(lines);
    fold_accent_groups(lines);
    fold_marker_groups(lines);
    drop_note_marker_lines(lines);
    drop_blank_end_lines(lines);
    std::vector<RewriteLine> result;
    result.reserve(lines.size());
    for (const GlyphLine& line : lines) result.push_back(summarize_rewrite_line(line));
    return result;
}

}  // namespace zvk::geometry
