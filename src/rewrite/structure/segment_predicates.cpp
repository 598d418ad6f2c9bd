/*
 * Answers the list analysis's questions about segments and their glyphs. Every id lookup goes
 * through glyph_for_id, and the filters keep glyphs with text, with or without bullets. The
 * page-number search takes two steps: group_glyphs_into_runs collects the page's kept page-number
 * glyphs near given baselines and cuts them into runs, then find_run_after_label picks the nearest
 * run after a label whose first glyph no record claims, using the map from build_record_map.
 * collect_list_mark_glyphs sorts each bullet page's text glyphs by baseline so each bullet scans
 * only its nearby lines.
 */
#include "rewrite/structure/segment_predicates.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "font/font_style.h"
#include "geometry/geometry_predicates.h"
#include "geometry/glyph_classes.h"
#include "rewrite/structure/glyph_predicates.h"
#include "segment/block_predicates.h"
#include "segment/glyph_order.h"
#include "translate/normalize.h"

namespace zvk::rewrite {

namespace {

// A glyph has text when its unicode is not blank after trimming; every filter below relies on this
// test.
bool has_text(const Glyph& glyph) { return !trim_white_space(glyph.unicode).empty(); }

// Lower-casing first lets upper-case letters match too.
bool is_roman_numeral_letter(char c) {
    switch (ascii_lower_char(c)) {
        case 'c': case 'd': case 'i': case 'l': case 'm': case 'v': case 'x':
            return true;
        default:
            return false;
    }
}

}  // namespace

RecordMap build_record_map(std::span<const TranslationRecord> records) {
    RecordMap map;
    for (std::size_t r = 0; r < records.size(); ++r) {
        // Later records overwrite earlier ones for a shared id.
        for (const std::uint32_t id : records[r].glyph_ids) map[id] = r;
    }
    return map;
}

const Glyph* glyph_for_id(std::uint32_t id, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index) {
    const std::optional<std::size_t> pos = index.position(id);
    // A position past the end of this span gives null rather than an out-of-range access.
    if (!pos || *pos >= glyphs.size()) return nullptr;
    return &glyphs[*pos];
}

bool is_short_numeral_text(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    // Only ASCII characters can pass, so bytes count the characters.
    if (t.empty() || t.size() > 6) return false;
    // Both flags start true and any character that fails clears its own; words made only of those
    // letters, such as "mix" or "civil", pass as Roman numerals.
    bool digits = true, roman = true;
    for (const char c : t) {
        digits = digits && is_ascii_digit(static_cast<unsigned char>(c));
        roman = roman && is_roman_numeral_letter(c);
    }
    return digits || roman;
}

std::string strip_bullet_prefix(std::string_view text) {
    std::string_view t = trim_white_space(text);
    // The first character is decoded as UTF-8 so that a multi-byte mark such as • is removed
    // whole, with the white space after it.
    if (starts_with_bullet(t)) {
        const Utf8Step first = utf8_decode_at(t, 0);
        t = trim_white_space(t.substr(first.length));
    }
    return std::string(t);
}

// The order matters: the bullet is restored from the source into the normalised text, and name
// lines are fixed only after that; a blank result falls back to the untouched source.
std::string finalize_translation_text(const TranslationRecord& record, const LowerCaseWords& document_words) {
    const std::string normalized = normalize_translated_text(record.translated);
    const std::string bulleted = restore_leading_bullet(record.source, normalized);
    std::string fixed = fix_proper_name_line(record.source, bulleted, document_words);
    if (trim_white_space(fixed).empty()) return record.source;
    return fixed;
}

std::optional<SegmentBounds> segment_glyph_bounds(std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs,
                                                  const geometry::GlyphIdIndex& index) {
    std::optional<SegmentBounds> bounds;
    const float nan = std::nanf("");
    for (const std::uint32_t id : ids) {
        const Glyph* g = glyph_for_id(id, glyphs, index);
        if (g == nullptr || !has_text(*g) || geometry::is_bullet_glyph(*g)) continue;
        // Bounds open at the first counted glyph with NaN edges and size 1; the page is
        // overwritten by each glyph, so it ends as the last glyph's page.
        if (!bounds) bounds = SegmentBounds{0, nan, nan, nan, 1.0f};
        bounds->page_index = g->page_index;
        bounds->x_min = edge_min(bounds->x_min, g->matrix[4]);
        bounds->y_max = edge_max(bounds->y_max, g->matrix[5]);
        bounds->y_min = edge_min(bounds->y_min, g->matrix[5]);
        bounds->font_size = edge_max(bounds->font_size, g->font_size);
    }
    return bounds;
}

bool is_mostly_italic(std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index) {
    std::size_t n = 0, k = 0;
    for (const std::uint32_t id : ids) {
        const Glyph* g = glyph_for_id(id, glyphs, index);
        if (g == nullptr || !has_text(*g) || geometry::is_bullet_glyph(*g)) continue;
        ++n;
        if (is_italic_style(classify_font_name(g->font_name))) ++k;
    }
    // A segment with no counted glyph is not italic; exactly half counts, as two of four.
    return n >= 1 && 2 * k >= n;
}

bool segment_spans_pages(std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index) {
    const std::vector<const Glyph*> found = segment_glyphs_with_text(ids, glyphs, index);
    // An empty list makes any_of false without calling front.
    return std::ranges::any_of(found, [&](const Glyph* g) { return g->page_index != found.front()->page_index; });
}

bool is_large_number_label(const TranslationRecord& record, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index) {
    const std::string compact = remove_whitespace(record.source);
    // The length is checked on the source with white space removed, so "1 2" counts as the two
    // digits 12.
    if (compact.empty() || compact.size() > 3) return false;
    for (const char c : compact) {
        if (!is_ascii_digit(static_cast<unsigned char>(c))) return false;
    }
    return std::ranges::any_of(segment_glyphs_with_text(record.glyph_ids, glyphs, index),
                               [](const Glyph* g) { return g->font_size >= 16.0f; });
}

std::vector<const Glyph*> segment_text_glyphs(std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs,
                                              const geometry::GlyphIdIndex& index) {
    std::vector<const Glyph*> out;
    for (const std::uint32_t id : ids) {
        const Glyph* g = glyph_for_id(id, glyphs, index);
        if (g != nullptr && has_text(*g) && !geometry::is_bullet_glyph(*g)) out.push_back(g);
    }
    return out;
}

std::vector<const Glyph*> segment_glyphs_with_text(std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs,
                                                   const geometry::GlyphIdIndex& index) {
    std::vector<const Glyph*> out;
    for (const std::uint32_t id : ids) {
        const Glyph* g = glyph_for_id(id, glyphs, index);
        if (g != nullptr && has_text(*g)) out.push_back(g);
    }
    return out;
}

std::vector<const Glyph*> collect_bullet_glyphs(std::span<const Glyph> glyphs) {
    std::vector<const Glyph*> out;
    for (const Glyph& g : glyphs) {
        if (geometry::is_bullet_glyph(g)) out.push_back(&g);
    }
    return out;
}

std::vector<const Glyph*> collect_list_mark_glyphs(std::span<const Glyph> glyphs) {
    std::vector<const Glyph*> bullets = collect_bullet_glyphs(glyphs);
    if (bullets.empty()) return bullets;
    // The text glyphs of the pages that have bullets, by baseline.
    std::unordered_map<std::uint32_t, std::vector<const Glyph*>> lines;
    // An empty list is opened once for each page that has a bullet; only those pages gather text
    // glyphs.
    for (const Glyph* b : bullets) lines.try_emplace(b->page_index);
    for (const Glyph& g : glyphs) {
        const auto it = lines.find(g.page_index);
        // Non-finite baselines are left out so that the sort and the binary search below see an
        // ordered list.
        if (it != lines.end() && has_text(g) && !geometry::is_bullet_glyph(g) && std::isfinite(g.matrix[5])) {
            it->second.push_back(&g);
        }
    }
    const auto by_baseline = [](const Glyph* a, const Glyph* b) { return a->matrix[5] < b->matrix[5]; };
    for (auto& [page, list] : lines) std::stable_sort(list.begin(), list.end(), by_baseline);
    std::erase_if(bullets, [&](const Glyph* b) {
        // Every bullet's page was opened above, so this lookup never adds a list.
        const std::vector<const Glyph*>& list = lines[b->page_index];
        const float y = b->matrix[5];
        const float reach = std::fmax(b->font_size, 1.0f);
        // The scan covers lines from 4 below to 4 above the bullet; a glyph whose origin is at 112
        // before a bullet at 120 of size 10 gives dx 8, under 10, so that bullet is dropped as
        // running text.
        auto it = std::lower_bound(list.begin(), list.end(), y - 4.0f,
                                   [](const Glyph* g, float v) { return g->matrix[5] < v; });
        for (; it != list.end() && (*it)->matrix[5] <= y + 4.0f; ++it) {
            const float dx = b->matrix[4] - (*it)->matrix[4];
            if (dx > 0.0f && dx < reach) return true;
        }
        return false;
    });
    return bullets;
}

std::vector<const Glyph*> bullets_near_baselines(std::span<const Glyph* const> bullets, std::uint32_t page,
                                                 std::span<const float> baselines) {
    std::vector<const Glyph*> out;
    for (const Glyph* b : bullets) {
        if (b->page_index != page) continue;
        for (const float y : baselines) {
            if (std::fabs(b->matrix[5] - y) <= 4.0f) {
                out.push_back(b);
                break;
            }
        }
    }
    return out;
}

std::vector<GlyphRun> group_glyphs_into_runs(std::span<const float> baselines, std::uint32_t page,
                                             std::span<const Glyph* const> glyphs, float size) {
    std::vector<const Glyph*> numbers;
    for (const Glyph* g : glyphs) {
        // Only this page's kept contents page-number glyphs within 3 units of some baseline take
        // part.
        if (g->page_index != page || !geometry::is_toc_page_number_glyph(*g)) continue;
        for (const float y : baselines) {
            if (std::fabs(g->matrix[5] - y) <= 3.0f) {
                numbers.push_back(g);
                break;
            }
        }
    }
    // Runs are cut in reading order, so each glyph is compared only with the last glyph of the run
    // before it.
    order_glyphs_by_position(numbers);
    std::vector<GlyphRun> runs;
    for (const Glyph* g : numbers) {
        if (!runs.empty()) {
            // With size 10, a glyph 6 right of the last glyph joins its run and one 7 right opens
            // a new run.
            const Glyph* last = runs.back().back();
            const float gap = glyph_left_edge(*g) - glyph_right_edge(*last);
            // A NaN gap counts as small: only a gap known to be wide cuts.
            if (std::fabs(last->matrix[5] - g->matrix[5]) <= 1.5f && !(gap > 0.65f * size)) {
                runs.back().push_back(g);
                continue;
            }
        }
        runs.push_back({g});
    }
    return runs;
}

RunAfterLabel find_run_after_label(std::span<const Glyph* const> label, std::span<const GlyphRun> runs,
                                   const RecordMap& claimed, float size) {
    const GlyphRun* kept = nullptr;
    float kept_gap = 0.0f;
    for (const GlyphRun& run : runs) {
        // Empty runs and runs whose first glyph a record claims are passed over; only that first
        // glyph is looked up.
        if (run.empty() || claimed.contains(run.front()->id)) continue;
        const Glyph& g = *run.front();
        bool found = false;
        float right = std::nanf("");
        for (const Glyph* l : label) {
            // The label's right edge is the largest right edge among its glyphs within 2 units of
            // the run's first baseline; a run on no line of the label is skipped.
            if (!(std::fabs(l->matrix[5] - g.matrix[5]) <= 2.0f)) continue;
            found = true;
            right = edge_max(right, glyph_right_edge(*l));
        }
        if (!found) continue;
        const float left = glyph_left_edge(g);
        // With size 10 and label edge 200, a run starting at 221 is too far and one at 199.4
        // overlaps too much; the strict < keeps the first of equal gaps.
        if (left - right > 2.0f * size || left + 0.5f < right) continue;
        const float gap = left - right;
        if (kept == nullptr || gap < kept_gap) {
            kept = &run;
            kept_gap = gap;
        }
    }
    RunAfterLabel out;
    if (kept == nullptr) return out;
    out.text = concat_glyph_texts(*kept);
    for (const Glyph* g : *kept) out.glyph_ids.push_back(g->id);
    return out;
}

}  // namespace zvk::rewrite
