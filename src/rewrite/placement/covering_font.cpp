/*
 * Chooses an output font for a source glyph and builds text runs that redraw one glyph in place,
 * or a group of glyphs right-aligned, in that font. select_covering_font keeps only entries that
 * pass font_maps_trimmed_text, ranks them with style_closeness, and returns a FontChoice whose
 * name and font pointer point into the winning entry, so the entries must outlive the choice. Both
 * run builders check coverage again before they pass position, size and slant to build_text_run.
 */
#include "rewrite/placement/covering_font.h"

#include <cmath>

#include "base/text.h"
#include "base/utf8.h"
#include "rewrite/structure/glyph_predicates.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

bool font_maps_trimmed_text(const font::SubsetFont& font, std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty() || font.glyphs.empty()) return false;
    for (const Utf8Step step : Utf8Range(trimmed)) {
        if (!font.glyphs.contains(static_cast<std::uint32_t>(step.scalar))) return false;
    }
    return true;
}

int style_closeness(FontNameStyle style, FontNameStyle wanted) {
    // The score ranges from 0 to 7; for example, a bold upright sans style against a wanted bold
    // italic serif scores 4 + 0 + 0 = 4.
    return 4 * (is_bold_style(style) == is_bold_style(wanted)) + 2 * (is_italic_style(style) == is_italic_style(wanted)) +
           ((style & kFontStyleSerif) == (wanted & kFontStyleSerif));
}

std::optional<FontChoice> select_covering_font(const Glyph& glyph, std::span<const FontEntry> entries,
                                               const OutputFontStyles& styles) {
    const FontNameStyle wanted = classify_font_name(glyph.font_name);
    const FontEntry* best = nullptr;
    FontNameStyle best_style = 0;
    // Starting at -1 lets the first covering entry win even with score 0, and the strict
    // comparison below keeps the earlier entry on ties.
    int best_score = -1;
    for (const FontEntry& entry : entries) {
        if (!font_maps_trimmed_text(entry.font, glyph.unicode)) continue;
        const auto it = styles.find(entry.resource_name);
        const FontNameStyle style = it == styles.end() ? kFontStyleSerif : it->second;
        const int score = style_closeness(style, wanted);
        if (score > best_score) {
            best = &entry;
            best_style = style;
            best_score = score;
        }
    }
    if (best == nullptr) return std::nullopt;
    // For example, an italic glyph whose best entry is bold stays upright, while the same glyph
    // with a regular entry gets kItalicSkew.
    const bool slanted =
        is_italic_style(best_style) || (is_italic_style(wanted) && !is_bold_style(best_style));
    return FontChoice{best->resource_name, &best->font, slanted ? covering_font_thresholds::kItalicSkew : 0.0f};
}

namespace {

// At least 1.0; NaN gives 1.0.
float redraw_size(float size) { return size > 1.0f ? size : 1.0f; }

}  // namespace

std::optional<TextRun> build_text_run_for_glyph(const Glyph& glyph, const font::SubsetFont& font,
                                                std::string_view font_resource, float slant) {
    const std::string text = remove_whitespace(glyph.unicode);
    // Coverage is tested on the trimmed source text, so inner white space that was removed from
    // the drawn text must still be mapped.
    if (text.empty() || !font_maps_trimmed_text(font, glyph.unicode)) return std::nullopt;
    return build_text_run(glyph.page_index, glyph.fill_color, text, font, glyph.matrix[4], glyph.matrix[5],
                          redraw_size(glyph.font_size), slant, font_resource, {glyph.id});
}

std::optional<TextRun> build_text_run_for_glyphs(std::span<const Glyph* const> glyphs,
                                                 const font::SubsetFont& font, std::string_view font_resource,
                                                 float right_edge, float slant) {
    const std::string text = concat_glyph_texts(glyphs);
    if (text.empty() || glyphs.empty()) return std::nullopt;
    // Starting from 1 keeps the run size at least 1 whatever the glyphs' sizes.
    float size = 1.0f;
    float right = 0.0f;
    for (const Glyph* g : glyphs) {
        if (!font_maps_trimmed_text(font, g->unicode)) return std::nullopt;
        size = edge_max(size, g->font_size);
        right = edge_max(right, glyph_right_edge(*g));
    }
    float total = 0.0f;
    for (const float advance : collect_char_advances(text, font, size)) total += advance;
    // The negated test also rejects a NaN total.
    if (!(total > 0.0f)) return std::nullopt;
    // For example, with right_edge 300, right 280 and total 50, x = 20 + 280 - 50 = 250; with
    // right_edge 260, x = 0 + 280 - 50 = 230.
    const float x = edge_max(right_edge - right, 0.0f) + right - total;
    std::vector<std::uint32_t> ids;
    ids.reserve(glyphs.size());
    for (const Glyph* g : glyphs) ids.push_back(g->id);
    return build_text_run(glyphs.front()->page_index, glyphs.front()->fill_color, text, font, x,
                          glyphs.front()->matrix[5], size, slant, font_resource, std::move(ids));
}

}  // namespace zvk::rewrite
