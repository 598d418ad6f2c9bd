#include "rewrite/placement/bullet_lead_runs.h"

#include <optional>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "font/font_style.h"
#include "rewrite/placement/covering_font.h"
#include "rewrite/placement/segment_style.h"
#include "rewrite/placement/source_lines.h"
#include "segment/block_predicates.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {
namespace {


// The em dash and the horizontal bar end a lead-in phrase.
bool is_lead_dash(char32_t c) { return c == 0x2014 || c == 0x2015; }

// The marks a placed run may open with that stand for the source bullet: the
// output text may carry a dash or dot where the source drew a symbol-font
// bullet, so the set is wider than the source test's. The em dash is not one:
// in a run it ends a lead-in.
bool is_run_bullet_char(char32_t c) {
    switch (c) {
        case 0x2013: case 0x2022: case 0x2023: case 0x2027: case 0x002D: case 0x00B7:
        case 0x25AA: case 0x25CF: case 0x25E6: case 0x2219: case 0x25A0:
            return true;
        default:
            return c >= 0xE000 && c <= 0xF8FF;
    }
}

std::vector<const Glyph*> glyphs_by_x(const geometry::RewriteLine& line) {
    std::vector<const Glyph*> sorted(line.glyphs.begin(), line.glyphs.end());
    sort_origin_x(sorted);
    return sorted;
}

// What closes a lead-in phrase: an em dash or a horizontal bar, or a colon
// ("Faster disinflation: An easing in ...").
enum class LeadEnd : std::uint8_t { Dash, Colon };

bool is_lead_colon(char32_t c) { return c == U':' || c == 0xFF1A; }

bool ends_lead(char32_t c, LeadEnd end) { return end == LeadEnd::Dash ? is_lead_dash(c) : is_lead_colon(c); }

std::optional<LeadEnd> lead_end_in(std::string_view text) {
    for (const Utf8Step step : Utf8Range(text)) {
        if (is_lead_dash(step.scalar)) return LeadEnd::Dash;
        if (is_lead_colon(step.scalar)) return LeadEnd::Colon;
    }
    return std::nullopt;
}

// The source's lead-in: the first line's phrase after its bullet, closed by
// its first dash or colon, set apart from the text by its slant (italic
// lettered glyphs at least as many as upright ones, and at least one) or by
// a colour of its own (most of its lettered glyphs in another colour than
// the body's).
struct LeadIn {
    LeadEnd end = LeadEnd::Dash;
    bool italic = false;
    Color color;
};

std::optional<LeadIn> first_line_lead_in(std::span<const geometry::RewriteLine> lines, const Color& body) {
    if (lines.empty()) return std::nullopt;
    int italic = 0;
    int upright = 0;
    bool first = true;
    std::optional<LeadEnd> end;
    std::vector<const Glyph*> phrase;
    for (const Glyph* g : glyphs_by_x(lines.front())) {
        const std::string_view text = trim_white_space(g->unicode);
        if (text.empty()) continue;
        const bool was_first = first;
        first = false;
        if (was_first && starts_with_bullet(text)) continue;
        end = lead_end_in(text);
        if (end) break;
        if (!holds_ascii_letter(text)) continue;
        phrase.push_back(g);
        if (is_italic_style(classify_font_name(g->font_name))) {
            ++italic;
        } else {
            ++upright;
        }
    }
    // Without its closing mark the phrase has no end to carry over into the
    // translation.
    if (!end) return std::nullopt;
    LeadIn lead{*end, italic > 0 && italic >= upright, body};
    if (const std::optional<Color> colour = lettered_majority_color(phrase)) lead.color = *colour;
    if (!lead.italic && lead.color == body) return std::nullopt;
    return lead;
}

// The translation carries the lead-in only where it closes the phrase with
// the source's mark: without one nothing tells which of its words are the
// phrase's, and its style would spread over the whole item.
bool runs_close_lead_in(std::span<const TextRun> runs, LeadEnd end) {
    for (const TextRun& run : runs) {
        for (const Utf8Step step : Utf8Range(run.text)) {
            if (ends_lead(step.scalar, end)) return true;
        }
    }
    return false;
}

enum class CharClass : std::uint8_t { Bullet, Lead, Rest };

float sum_of(std::span<const float> values) {
    float sum = 0.0f;
    for (const float v : values) sum += v;
    return sum;
}

// Appends the pieces of one run; `lead` is the lead-in mode, carried from run
// to run, `lead_in` the phrase's style (none: no lead-in).
void append_pieces(TextRun run, const BulletColors& colors, const std::optional<LeadIn>& lead_in,
                   const SubsetFont& font, bool& lead, std::vector<TextRun>& out) {
    std::vector<std::string> chars;
    std::vector<CharClass> classes;
    for (const Utf8Step step : Utf8Range(run.text)) {
        chars.emplace_back(run.text.substr(step.offset, step.length));
        CharClass c = CharClass::Rest;
        if (classes.empty() && is_run_bullet_char(step.scalar)) {
            c = CharClass::Bullet;
        } else if (lead) {
            if (ends_lead(step.scalar, lead_in->end)) {
                lead = false;
            } else {
                c = CharClass::Lead;
            }
        }
        classes.push_back(c);
    }
    const std::size_t n = chars.size();
    if (n == 0) {
        out.push_back(std::move(run));
        return;
    }
    if (run.advances.size() != n) run.advances = collect_char_advances(run.text, font, run.font_size);
    const bool ids_per_char = run.output_glyph_ids.size() == n;
    const bool flags_per_char = run.marker_flags.size() == n;
    float x = run.x;
    std::size_t start = 0;
    while (start < n) {
        std::size_t end = start + 1;
        while (end < n && classes[end] == classes[start]) ++end;
        TextRun piece = slice_text_run(run, chars, start, end, x);
        if (!ids_per_char) piece.output_glyph_ids = collect_text_glyph_ids(piece.text, font);
        if (!flags_per_char) piece.marker_flags.clear();
        const bool in_lead = classes[start] == CharClass::Lead;
        piece.fill_color = classes[start] == CharClass::Bullet ? colors.bullet_color
                           : in_lead                           ? lead_in->color
                                                               : colors.body_color;
        // The text keeps the run's slant, the segment's own (an item set
        // wholly in italic stays so); the bullet stands upright.
        piece.skew = classes[start] == CharClass::Bullet ? 0.0f
                     : in_lead && lead_in->italic        ? covering_font_thresholds::kItalicSkew
                                                         : run.skew;
        // The next piece starts where this one's pen stops, across the gap
        // that stood between the two in the run.
        const float between = end < n && end - 1 < run.gap_adjustments.size() ? run.gap_adjustments[end - 1] : 0.0f;
        x = x + sum_of(piece.advances) + sum_of(piece.gap_adjustments) + between;
        out.push_back(std::move(piece));
        start = end;
    }
}

}  // namespace

std::optional<BulletColors> bullet_and_body_colors(std::span<const geometry::RewriteLine> lines) {
    if (lines.empty()) return std::nullopt;
    if (!starts_with_bullet(line_text_by_x(lines.front().glyphs))) return std::nullopt;
    std::optional<Color> bullet;
    std::optional<Color> body;
    const Glyph* bullet_glyph = nullptr;
    bool first = true;
    for (const Glyph* g : glyphs_by_x(lines.front())) {
        const std::string_view text = trim_white_space(g->unicode);
        if (text.empty()) continue;
        if (first && starts_with_bullet(text)) {
            bullet = g->fill_color;
            bullet_glyph = g;
            first = false;
            continue;
        }
        first = false;
        body = g->fill_color;
        break;
    }
    // The text's own colour is its majority's: a lead-in or a citation drawn
    // as a link opens many an item, and the item is not set in its colour.
    std::vector<const Glyph*> text_glyphs;
    for (const geometry::RewriteLine& line : lines) {
        for (const Glyph* g : line.glyphs) {
            if (g != bullet_glyph) text_glyphs.push_back(g);
        }
    }
    if (std::optional<Color> lettered = lettered_majority_color(text_glyphs)) body = std::move(lettered);
    for (const geometry::RewriteLine& line : lines.subspan(1)) {
        if (body) break;
        for (const Glyph* g : line.glyphs) {
            if (!is_blank(g->unicode)) {
                body = g->fill_color;
                break;
            }
        }
    }
    return BulletColors{bullet ? std::move(*bullet) : make_black_color(), body ? std::move(*body) : make_black_color()};
}

std::vector<TextRun> split_bullet_lead_runs(std::vector<TextRun> runs, std::span<const geometry::RewriteLine> lines,
                                            const SubsetFont& font) {
    const std::optional<BulletColors> colors = bullet_and_body_colors(lines);
    if (!colors) return runs;
    std::optional<LeadIn> lead_in = first_line_lead_in(lines, colors->body_color);
    if (lead_in && !runs_close_lead_in(runs, lead_in->end)) lead_in.reset();
    bool lead = lead_in.has_value();
    if (colors->bullet_color == colors->body_color && !lead) return runs;
    std::vector<TextRun> out;
    out.reserve(runs.size());
    for (TextRun& run : runs) append_pieces(std::move(run), *colors, lead_in, font, lead, out);
    return out;
}

}  // namespace zvk::rewrite
