#include "rewrite/placement/list_mark_fonts.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <string>

#include "base/text.h"
#include "base/utf8.h"
#include "font/font_style.h"
#include "segment/block_predicates.h"

namespace zvk::rewrite {
namespace {

// Thresholds of matching a list mark's run to its source glyph. Distances are
// in multiples of the mark's font size.
namespace thresholds {
// Same line (multiples of the mark's size): glyphs whose baselines lie within
// this of the mark's share its line.
constexpr float kSameLineOverSize = 0.45f;
}  // namespace thresholds

// The square a private-use mark (a symbol font's bullet) is drawn as.
constexpr char32_t kSquareMark = 0x25A0;

bool is_private_use(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// The run's text stands for the glyph's mark: the same character, or the
// square for a private-use one.
bool run_draws_mark(char32_t run_char, const Glyph& g) {
    if (!is_list_mark_text(g.unicode)) return false;
    const std::optional<char32_t> c = single_scalar(trim_white_space(g.unicode));
    return c && (*c == run_char || (run_char == kSquareMark && is_private_use(*c)));
}

// No other glyph of the source with text stands left of `mark` on its line
// (baselines within 0.45 of the mark's size): the mark opens its line.
bool leads_its_line(const Glyph& mark, std::span<const Glyph* const> source) {
    const float reach = thresholds::kSameLineOverSize * std::fmax(mark.font_size, 1.0f);
    for (const Glyph* g : source) {
        if (g == &mark || g->page_index != mark.page_index || trim_white_space(g->unicode).empty()) continue;
        if (std::fabs(g->matrix[5] - mark.matrix[5]) <= reach && g->matrix[4] < mark.matrix[4]) return false;
    }
    return true;
}

// The mark glyph the run draws: of the run's source glyphs on its page that
// read as its mark and open their lines, the one nearest the run (baseline
// first, then x); none when there is none.
const Glyph* mark_glyph_of(const TextRun& run, char32_t run_char, std::span<const Glyph> glyphs,
                           const geometry::GlyphIdIndex& glyph_index) {
    std::vector<const Glyph*> source;
    for (const std::uint32_t id : run.source_glyph_ids) {
        const std::optional<std::size_t> pos = glyph_index.position(id);
        if (pos && *pos < glyphs.size() && glyphs[*pos].page_index == run.page_index) source.push_back(&glyphs[*pos]);
    }
    const Glyph* best = nullptr;
    float best_dy = std::numeric_limits<float>::infinity();
    float best_dx = std::numeric_limits<float>::infinity();
    for (const Glyph* g : source) {
        if (!run_draws_mark(run_char, *g) || !leads_its_line(*g, source)) continue;
        const float dy = std::fabs(g->matrix[5] - run.baseline);
        const float dx = std::fabs(g->matrix[4] - run.x);
        // Comparisons with NaN fail: such a glyph is taken only when it is
        // the first one met.
        if (best == nullptr || dy < best_dy || (dy == best_dy && dx < best_dx)) {
            best = g;
            best_dy = dy;
            best_dx = dx;
        }
    }
    return best;
}

FontNameStyle style_of(const OutputFontStyles& styles, std::string_view resource) {
    const auto it = styles.find(std::string(resource));
    return it == styles.end() ? kFontStyleSerif : it->second;
}

float drawn_width(const TextRun& run) {
    const float advances = std::accumulate(run.advances.begin(), run.advances.end(), 0.0f);
    return std::accumulate(run.gap_adjustments.begin(), run.gap_adjustments.end(), advances);
}

}  // namespace

bool is_list_mark_text(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    return single_scalar(trimmed).has_value() && starts_with_bullet(trimmed);
}

const Glyph* list_mark_source_glyph(const TextRun& run, std::span<const Glyph> glyphs,
                                    const geometry::GlyphIdIndex& glyph_index) {
    const std::string_view text = trim_white_space(run.text);
    const std::optional<char32_t> c = single_scalar(text);
    if (!c || !(is_list_mark_text(text) || *c == kSquareMark)) return nullptr;
    return mark_glyph_of(run, *c, glyphs, glyph_index);
}

void restyle_list_mark_runs(std::vector<TextRun>& runs, std::span<const Glyph> glyphs,
                            const geometry::GlyphIdIndex& glyph_index, std::span<const FontEntry> entries,
                            const OutputFontStyles& styles) {
    if (entries.size() < 2) return;
    for (TextRun& run : runs) {
        const Glyph* mark = list_mark_source_glyph(run, glyphs, glyph_index);
        if (mark == nullptr) continue;
        const std::string_view text = trim_white_space(run.text);
        const FontNameStyle wanted = classify_font_name(mark->font_name);
        const FontEntry* best = nullptr;
        int best_score = -1;
        for (const FontEntry& entry : entries) {
            if (!font_maps_trimmed_text(entry.font, text)) continue;
            const int score = style_closeness(style_of(styles, entry.resource_name), wanted);
            const bool own = entry.resource_name == run.font_resource;
            if (score > best_score || (score == best_score && own)) {
                best = &entry;
                best_score = score;
            }
        }
        if (best == nullptr || best->resource_name == run.font_resource) continue;
        TextRun restyled = build_text_run(run.page_index, run.fill_color, text, best->font, run.x, run.baseline,
                                          run.font_size, run.skew, best->resource_name, run.source_glyph_ids);
        restyled.gap_adjustments.clear();
        restyled.marker_flags.clear();
        restyled.x = run.x + 0.5f * (drawn_width(run) - drawn_width(restyled));
        if (!text_run_is_finite(restyled)) continue;
        run = std::move(restyled);
    }
}

}  // namespace zvk::rewrite
