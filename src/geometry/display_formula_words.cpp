#include "geometry/display_formula_words.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/glyph_classes.h"
#include "geometry/measures.h"
#include "translator/placeholder_token.h"

namespace zvk::geometry {

namespace {

constexpr std::size_t kMostLetters = 11;
constexpr std::size_t kParagraphLetters = 20;
constexpr float kLineBand = 0.6f;       // × size: scripts of the line stay in it
constexpr float kChainGap = 2.0f;       // × size: glyphs of one formula line, a stacked
                                        // fraction or big brace between them
constexpr float kDisplayIndent = 2.5f;  // × size: more than a first-line indent
constexpr float kNearParagraph = 8.0f;  // × size
constexpr std::size_t kMostlyMath = 4;
constexpr float kStackReach = 2.0f;     // × size: a fraction's parts and big delimiters
constexpr float kFractionReach = 0.9f;  // × size: a displayed fraction's numerator and denominator

// Signs that make a line read as a formula when they stand in it.
bool is_relation_or_operator_sign(std::string_view text) {
    for (const Utf8Step step : Utf8Range(text)) {
        switch (step.scalar) {
            case U'=': case U'<': case U'>': case U'\u00D7': case U'\u00B1': case U'\u00B7':
            case U'\u2190': case U'\u2192': case U'\u21A6': case U'\u21D2': case U'\u2208': case U'\u2209':
            case U'\u2211': case U'\u220F': case U'\u222B': case U'\u2212': case U'\u2217': case U'\u221D':
            case U'\u223C': case U'\u2248': case U'\u2260': case U'\u2261': case U'\u2264': case U'\u2265':
            case U'\u2282': case U'\u2286': case U'\u2297': case U'\u2295': case U'\u2225': case U'\u2016':
                return true;
            default:
                break;
        }
    }
    return false;
}

float origin_x(const Glyph& g) { return g.matrix[4]; }
float origin_y(const Glyph& g) { return g.matrix[5]; }

// The unit's glyphs stand on one line: those off its baseline are the
// numerators, denominators, big delimiters and scripts of a formula set on
// it (math-font glyphs or glyphs without letters, within kStackReach of the
// baseline and between the line's first and last glyph), never a second line
// of text.
bool stands_on_one_line(std::span<const Glyph* const> members, float baseline, float size,
                        MathFontNameTest& math_font) {
    float x0 = 0.0f;
    float x1 = 0.0f;
    bool any = false;
    for (const Glyph* g : members) {
        if (std::fabs(origin_y(*g) - baseline) > kLineBand * size) continue;
        x0 = any ? std::min(x0, origin_x(*g)) : origin_x(*g);
        x1 = any ? std::max(x1, origin_x(*g)) : origin_x(*g);
        any = true;
    }
    if (!any) return false;
    return std::ranges::all_of(members, [&](const Glyph* g) {
        const float dy = std::fabs(origin_y(*g) - baseline);
        if (dy <= kLineBand * size) return true;
        if (!(dy <= kStackReach * size) || !(origin_x(*g) > x0) || !(origin_x(*g) < x1)) return false;
        return has_formula_skip_reason(*g, math_font) || count_ascii_letters(g->unicode) == 0;
    });
}

// The page's visible glyphs off the line's band and within a fraction's
// reach of its baseline, each with its signed distance from it.
struct OffLine {
    const Glyph* glyph = nullptr;
    float dy = 0.0f;
};

std::vector<OffLine> band_free(std::span<const Glyph* const> page, float baseline, float size) {
    std::vector<OffLine> out;
    for (const Glyph* g : page) {
        const float dy = origin_y(*g) - baseline;
        if (std::fabs(dy) <= kLineBand * size || !(std::fabs(dy) <= kFractionReach * size)) continue;
        if (trim_white_space(g->unicode).empty()) continue;
        out.push_back(OffLine{g, dy});
    }
    return out;
}

// A numerator over the baseline and a denominator under it, sharing some
// width, over the unit's words or just after them: the line goes on in a
// displayed fraction. The lines of a paragraph stand a whole line apart,
// beyond this reach. Measured from the unit's own glyphs, not from its
// chained line: where the columns' baselines are staggered, the chain runs
// on into the next column, whose lines then stand half a line over and
// under this one.
bool fraction_follows(std::span<const OffLine> off_line, XRange unit, float size) {
    const float from = unit.x0;
    const float to = unit.x1 + kChainGap * size;
    for (const OffLine& over : off_line) {
        if (!(over.dy > 0.0f) || over.glyph->bbox[2] < from || over.glyph->bbox[0] > to) continue;
        for (const OffLine& under : off_line) {
            if (!(under.dy < 0.0f) || under.glyph->bbox[2] < from || under.glyph->bbox[0] > to) continue;
            if (over.glyph->bbox[0] < under.glyph->bbox[2] && under.glyph->bbox[0] < over.glyph->bbox[2]) return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::size_t> display_formula_word_units(std::span<const Segment> units, std::span<const Glyph> glyphs) {
    std::vector<std::size_t> found;
    if (units.empty() || glyphs.empty()) return found;

    // Glyph ids are dense; a missing id maps to none.
    std::uint32_t top_id = 0;
    for (const Glyph& g : glyphs) top_id = std::max(top_id, g.id);
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> index_of(static_cast<std::size_t>(top_id) + 1, kNone);
    for (std::size_t i = 0; i < glyphs.size(); ++i) index_of[glyphs[i].id] = i;

    std::uint32_t pages = 0;
    for (const Glyph& g : glyphs) pages = std::max(pages, g.page_index + 1);
    std::vector<std::vector<const Glyph*>> page_glyphs(pages);
    for (const Glyph& g : glyphs) page_glyphs[g.page_index].push_back(&g);

    auto unit_glyphs = [&](const Segment& unit) {
        std::vector<const Glyph*> out;
        out.reserve(unit.glyph_ids.size());
        for (const std::uint32_t id : unit.glyph_ids) {
            if (id < index_of.size() && index_of[id] != kNone) out.push_back(&glyphs[index_of[id]]);
        }
        return out;
    };

    // The lines of the paragraphs each judgement compares against, by page:
    // a paragraph can run on into the next column, so its lines are measured
    // one by one.
    struct Row {
        float x0 = 0.0f;
        float x1 = 0.0f;
        float y = 0.0f;
    };
    std::vector<std::vector<Row>> rows(pages);
    for (const Segment& unit : units) {
        if (unit.page_index >= pages || count_ascii_letters(unit.source) < kParagraphLetters) continue;
        bool open = false;
        Row row;
        for (const Glyph* g : unit_glyphs(unit)) {
            if (g->page_index != unit.page_index) continue;
            const float y = origin_y(*g);
            if (open && std::fabs(y - row.y) > kLineBand * g->font_size) {
                rows[unit.page_index].push_back(row);
                open = false;
            }
            if (!open) {
                row = Row{g->bbox[0], g->bbox[2], y};
                open = true;
            }
            row.x0 = std::min(row.x0, g->bbox[0]);
            row.x1 = std::max(row.x1, g->bbox[2]);
        }
        if (open) rows[unit.page_index].push_back(row);
    }

    MathFontNameTest math_font;
    for (std::size_t u = 0; u < units.size(); ++u) {
        const Segment& unit = units[u];
        if (unit.page_index >= pages) continue;
        // A unit that carries placeholders was gathered around a formula;
        // one of few words on a line set apart is the display formula itself
        // ("exp" and "sin" between its placeholders), which a translation
        // would turn into a sentence.
        const bool carries_placeholders = unit.source.find(kOpenMark) != std::string::npos;
        const std::size_t letters = count_ascii_letters(unit.source);
        // Its formulas may take every word of the line (exp before a
        // bracketed fraction goes with it): placeholders alone are then left.
        if ((letters == 0 && !carries_placeholders) || letters > kMostLetters) continue;
        const std::vector<const Glyph*> members = unit_glyphs(unit);
        if (members.empty()) continue;

        std::vector<float> sizes;
        for (const Glyph* g : members) sizes.push_back(g->font_size);
        const float size = upper_median(sizes);
        if (!(size > 0.0f) || !std::isfinite(size)) continue;
        const float baseline = upper_median_baseline(members);
        if (!std::ranges::all_of(members, [&](const Glyph* g) { return g->page_index == unit.page_index; })) continue;
        if (!stands_on_one_line(members, baseline, size, math_font)) continue;

        // The line: glyphs on the baseline chained to the unit's own.
        std::vector<const Glyph*> band;
        for (const Glyph* g : page_glyphs[unit.page_index]) {
            if (std::fabs(origin_y(*g) - baseline) <= kLineBand * size) band.push_back(g);
        }
        std::ranges::stable_sort(band, {}, [](const Glyph* g) { return g->bbox[0]; });
        XRange line = glyph_x_range(members);
        for (bool grew = true; grew;) {
            grew = false;
            for (const Glyph* g : band) {
                const float x0 = std::min(g->bbox[0], origin_x(*g));
                const float x1 = std::max(g->bbox[2], origin_x(*g));
                // A glyph without a finite extent (a hostile matrix's) stands
                // beside nothing; a NaN one would never count as taken in
                // and keep this loop growing forever.
                if (!std::isfinite(x0) || !std::isfinite(x1)) continue;
                if (x0 >= line.x0 && x1 <= line.x1) continue;
                if (x0 > line.x1 + kChainGap * size || x1 < line.x0 - kChainGap * size) continue;
                line.x0 = std::min(line.x0, x0);
                line.x1 = std::max(line.x1, x1);
                grew = true;
            }
        }

        // The line's math (math-font glyphs and relation signs) against its
        // letters in text faces.
        std::size_t math = 0;
        std::size_t text_letters = 0;
        for (const Glyph* g : band) {
            const float x = origin_x(*g);
            if (x < line.x0 || x > line.x1) continue;
            if (has_formula_skip_reason(*g, math_font) || is_relation_or_operator_sign(g->unicode)) {
                ++math;
            } else {
                text_letters += count_ascii_letters(g->unicode);
            }
        }
        if (math == 0) continue;
        // A line that is mostly math is a display whatever its indent: a
        // wide formula starts near the column's edge. Not so for a unit with
        // placeholders: "where" before a wide formula at the column's edge
        // is the sentence's, and reads as English around the formula's slot.
        if (!carries_placeholders && math >= kMostlyMath && math >= 2 * text_letters) {
            found.push_back(u);
            continue;
        }
        // So is a unit that a fraction continues ("precision =" and a
        // fraction after it), however little it is indented.
        if (!carries_placeholders &&
            fraction_follows(band_free(page_glyphs[unit.page_index], baseline, size), glyph_x_range(members), size)) {
            found.push_back(u);
            continue;
        }

        bool near = false;
        float column_left = 0.0f;
        for (const Row& r : rows[unit.page_index]) {
            if (r.x1 < line.x0 || r.x0 > line.x1 || std::fabs(r.y - baseline) > kNearParagraph * size) continue;
            column_left = near ? std::min(column_left, r.x0) : r.x0;
            near = true;
        }
        if (near && line.x0 >= column_left + kDisplayIndent * size) found.push_back(u);
    }
    return found;
}

}  // namespace zvk::geometry
