/*
 * Builds TextRuns and measures them. build_text_run fills every per-character vector from the text
 * and font. run_styled_like and slice_text_run carry a run's style into a new run. The right-end,
 * character-x, slant-lean and finiteness helpers read the advances and gap adjustments back.
 * Advances, marker flags and glyph ids hold one entry per character and gap adjustments one fewer;
 * the readers fall back to zeros or to x when a vector has another length.
 */
#include "rewrite/placement/text_run.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/utf8.h"
#include "layout/measure.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

float char_advance(const SubsetFont& font, char32_t character, float font_size) {
    // Same arithmetic as the layout's widths (product first, then the
    // division), so a run measures exactly what the fitter measured.
    return advance_at_size(advance_units(font, character), font_size, static_cast<float>(font.units_per_em));
}

std::vector<float> collect_char_advances(std::string_view text, const SubsetFont& font, float font_size) {
    std::vector<float> advances;
    for (const Utf8Step step : Utf8Range(text)) advances.push_back(char_advance(font, step.scalar, font_size));
    return advances;
}

std::vector<std::uint16_t> collect_text_glyph_ids(std::string_view text, const SubsetFont& font) {
    std::vector<std::uint16_t> ids;
    if (font.glyphs.empty()) return ids;
    for (const Utf8Step step : Utf8Range(text)) {
        const auto it = font.glyphs.find(static_cast<std::uint32_t>(step.scalar));
        if (it != font.glyphs.end()) ids.push_back(it->second.glyph_id);
    }
    return ids;
}

TextRun build_text_run(std::uint32_t page_index, Color fill_color, std::string_view text, const SubsetFont& font,
                       float x, float baseline, float font_size, float skew, std::string_view font_resource,
                       std::vector<std::uint32_t> source_glyph_ids) {
    TextRun run;
    run.fill_color = std::move(fill_color);
    run.output_glyph_ids = collect_text_glyph_ids(text, font);
    run.font_resource = std::string(font_resource);
    run.text = std::string(text);
    run.source_glyph_ids = std::move(source_glyph_ids);
    run.advances = collect_char_advances(text, font, font_size);
    const std::size_t count = run.advances.size();
    // Gaps lie between characters, so three characters give two zero adjustments and an empty text
    // gives none; the guard keeps a zero count from wrapping to SIZE_MAX.
    run.gap_adjustments.assign(count > 0 ? count - 1 : 0, 0.0f);
    run.marker_flags.assign(count, 0);
    run.page_index = page_index;
    run.x = x;
    run.baseline = baseline;
    run.font_size = font_size;
    run.skew = skew;
    run.marker_size_factor = 1.0f;
    run.marker_rise_factor = 0.0f;
    return run;
}

TextRun build_text_run_from_style(const TextRunStyle& style, std::string_view text,
                                  std::vector<std::uint32_t> source_glyph_ids, float x) {
    return build_text_run(style.page_index, style.fill_color, text, style.font, x, style.baseline, style.font_size,
                          style.skew, style.font_resource, std::move(source_glyph_ids));
}

TextRun run_styled_like(const TextRun& run, float x) {
    TextRun out;
    out.fill_color = run.fill_color;
    out.font_resource = run.font_resource;
    out.page_index = run.page_index;
    out.x = x;
    out.baseline = run.baseline;
    out.font_size = run.font_size;
    out.skew = run.skew;
    out.marker_size_factor = run.marker_size_factor;
    out.marker_rise_factor = run.marker_rise_factor;
    return out;
}

TextRun slice_text_run(const TextRun& run, std::span<const std::string> characters, std::size_t start,
                       std::size_t end, float x) {
    const std::size_t n = end - start;
    const std::size_t count = characters.size();
    TextRun slice = run_styled_like(run, x);
    for (std::size_t i = start; i < end; ++i) slice.text += characters[i];
    // Advances are copied only when they number the characters; otherwise each sliced character
    // gets the run's size, one em, so a 10 pt run sliced over [2, 5) gets three advances of 10.
    if (run.advances.size() == count) {
        slice.advances.assign(run.advances.begin() + static_cast<std::ptrdiff_t>(start),
                              run.advances.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
        // By bit pattern: -0.0 is a size that was set, so it is kept as given.
        const bool sized = std::bit_cast<std::uint32_t>(run.font_size) != 0;
        slice.advances.assign(n, sized ? run.font_size : 0.0f);
    }
    if (n > 1) {
        slice.gap_adjustments.reserve(n - 1);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const std::size_t k = start + i;
            // Gap k lies after character k of the run, so the slice keeps gaps start through end-2
            // and drops the one joining it to the next character; gaps past the stored list read
            // as 0.
            slice.gap_adjustments.push_back(k < run.gap_adjustments.size() ? run.gap_adjustments[k] : 0.0f);
        }
    }
    // Ids are copied only when every character was mapped; otherwise the slice has no ids at all.
    if (run.output_glyph_ids.size() == count) {
        slice.output_glyph_ids.assign(run.output_glyph_ids.begin() + static_cast<std::ptrdiff_t>(start),
                                      run.output_glyph_ids.begin() + static_cast<std::ptrdiff_t>(end));
    }
    if (run.marker_flags.size() == count) {
        slice.marker_flags.assign(run.marker_flags.begin() + static_cast<std::ptrdiff_t>(start),
                                  run.marker_flags.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
        slice.marker_flags.assign(n, 0);
    }
    // Each slice carries the run's whole list of source glyph ids, so all slices of one run list
    // the same glyphs.
    slice.source_glyph_ids = run.source_glyph_ids;
    return slice;
}

float text_run_right_end(const TextRun& run) {
    float advances = 0.0f;
    for (const float a : run.advances) advances += a;
    float gaps = 0.0f;
    for (const float g : run.gap_adjustments) gaps += g;
    return run.x + advances + gaps;
}

float text_run_char_x(const TextRun& run, std::size_t characters, std::size_t k) {
    if (run.advances.size() != characters) return run.x;
    const std::size_t end = std::min(k, characters);
    float offset = 0.0f;
    // For k = 2 with advances 5, 6, 7 and gaps 1, 1, the loop adds 5 + 1 + 6 + 1, giving x + 13;
    // for k = 3 it adds 7 more and no third gap, which matches text_run_right_end.
    for (std::size_t j = 0; j < end; ++j) {
        offset += run.advances[j] + (j < run.gap_adjustments.size() ? run.gap_adjustments[j] : 0.0f);
    }
    return run.x + offset;
}

float slanted_overhang(float skew, float font_size) {
    // Measured at the ink top, 0.88 × size: skew 0.2 at 10 pt leans 0.2 × 8.8 = 1.76 pt. A size
    // that is not positive gives 0 before any product is taken.
    return font_size > 0.0f ? lean_at_height(skew, kInkTopOverSize * font_size) : 0.0f;
}

float lean_at_height(float skew, float height) {
    const float lean = skew * height;
    // A negative skew, a NaN or infinite product, or a height at or under zero all give 0, so the
    // lean can only push what follows to the right.
    return std::isfinite(lean) && skew > 0.0f && height > 0.0f ? lean : 0.0f;
}

bool text_run_is_finite(const TextRun& run) {
    const auto finite = [](float v) { return std::isfinite(v); };
    return finite(run.x) && finite(run.baseline) && finite(run.font_size) && std::ranges::all_of(run.advances, finite) &&
           std::ranges::all_of(run.gap_adjustments, finite);
}

bool text_runs_are_finite(std::span<const TextRun> runs) {
    return std::ranges::all_of(runs, [](const TextRun& run) { return text_run_is_finite(run); });
}

std::vector<std::uint32_t> collect_glyph_ids(std::span<const Glyph* const> glyphs) {
    std::vector<std::uint32_t> ids;
    ids.reserve(glyphs.size());
    // Reserves one slot per glyph, then appends the ids through extend_with_glyph_ids in the
    // glyphs' order.
    extend_with_glyph_ids(ids, glyphs);
    return ids;
}

}  // namespace zvk::rewrite
