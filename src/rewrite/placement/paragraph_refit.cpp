#include "rewrite/placement/paragraph_refit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.h"
#include "base/stable_sort.h"
#include "base/text.h"
#include "base/utf8.h"
#include "layout/justify.h"
#include "layout/measure.h"
#include "layout/wrap.h"
#include "geometry/glyph_classes.h"
#include "geometry/rewrite_lines.h"
#include "geometry/run_in_labels.h"
#include "rewrite/placement/line_runs.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of joining a paragraph that placement set in pieces and setting
// it again as one. Distances are in points or in multiples of the font size.
namespace thresholds {
// Points: a glyph that starts no more than this left of the paragraph's
// body edge belongs to the body (a run-in label stands further left).
constexpr float kBodyLeftSlackPoints = 1.5f;
// Points: glyphs whose baselines are less than this apart share a line.
constexpr float kSameLinePoints = 1.2f;
// Multiples of the size: a source that reaches this much further right than
// its placed runs ended short of its column (the paragraph goes on).
constexpr float kShortEndOverSize = 1.2f;
// Points: pieces of one paragraph start within this of each other.
constexpr float kSameLeftPoints = 3.0f;
// Multiples of the size: the next piece's top baseline lies at least and
// under this far below the last one's bottom baseline (one line pitch).
constexpr float kMinPieceStepOverSize = 0.55f;
constexpr float kMaxPieceStepOverSize = 1.85f;
// Multiples of a glyph's size: how far a glyph of the page reaches under and
// over its baseline, when tested against a line set again.
constexpr float kGlyphDepthOverSize = 0.2f;
constexpr float kGlyphHeightOverSize = 0.7f;
// Multiples of the line's size: how far the ideographs of a line set again
// reach under and over its baseline.
constexpr float kIdeographDepthOverSize = 0.2f;
constexpr float kIdeographHeightOverSize = 0.9f;
// Multiples of the size: a column narrower than this is not set again.
constexpr float kMinColumnWidthOverSize = 8.0f;
// Multiples of the size: setting again pays only when the first line gains
// at least this much width over the placed first run.
constexpr float kMinFirstLineGainOverSize = 0.8f;
// Multiples of the size: the line pitch when the source shows one line, and
// the least pitch a measured one is given.
constexpr float kDefaultPitchOverSize = 1.15f;
constexpr float kMinPitchOverSize = 0.9f;
}  // namespace thresholds


struct RefitCandidate {
    std::vector<std::size_t> run_indices;       // every run of the group, in run-list order
    std::vector<std::size_t> body_run_indices;  // baseline descending
    std::string text;
    std::string font_resource;
    std::uint32_t page_index = 0;
    float left = 0.0f;
    float right = 0.0f;
    float top_baseline = 0.0f;
    float bottom_baseline = 0.0f;
    float size = 0.0f;
    bool has_label = false;
    bool starts_lowercase = false;
    bool ends_short = false;
};



std::optional<RefitCandidate> make_candidate(const std::vector<TextRun>& runs, std::uint32_t page,
                                             const std::vector<std::uint32_t>& ids,
                                             const std::vector<std::size_t>& group, std::span<const Glyph> glyphs,
                                             const geometry::GlyphIdIndex& index) {
    std::vector<const Glyph*> source;
    for (const std::uint32_t id : ids) {
        const std::optional<std::size_t> pos = index.position(id);
        if (!pos || *pos >= glyphs.size()) continue;
        const Glyph& g = glyphs[*pos];
        if (g.page_index == page && !is_blank(g.unicode)) source.push_back(&g);
    }
    if (!geometry::is_plain_franklin_text(source)) return std::nullopt;

    RefitCandidate c;
    c.run_indices = group;
    c.page_index = page;
    const std::vector<geometry::RewriteLine> lines = geometry::group_glyphs_into_rewrite_lines(source);
    const std::optional<geometry::RunInLabel> label = geometry::detect_run_in_label(lines);
    if (label && label->is_keyword) {
        c.left = label->body_x;
        c.has_label = true;
    } else {
        c.left = std::numeric_limits<float>::max();
        for (const std::size_t r : group) {
            if (!geometry::is_quotes_only_text(runs[r].text)) c.left = edge_min(c.left, runs[r].x);
        }
    }
    if (!std::isfinite(c.left)) return std::nullopt;

    std::vector<const Glyph*> body;
    for (const Glyph* g : source) {
        if (!geometry::is_quotes_only_text(g->unicode) && g->matrix[4] >= c.left - thresholds::kBodyLeftSlackPoints) {
            body.push_back(g);
        }
    }
    if (body.empty()) return std::nullopt;
    c.top_baseline = std::nanf("");
    c.bottom_baseline = std::nanf("");
    float source_right = c.left;
    for (const Glyph* g : body) {
        c.top_baseline = edge_max(c.top_baseline, g->matrix[5]);
        c.bottom_baseline = edge_min(c.bottom_baseline, g->matrix[5]);
        source_right = edge_max(source_right, g->bbox[0]);
        source_right = edge_max(source_right, g->bbox[2]);
        source_right = edge_max(source_right, g->matrix[4] + std::max(g->advance[0], 0.0f));
    }

    for (const std::size_t r : group) {
        if (!geometry::is_quotes_only_text(runs[r].text) && runs[r].x + 1.0f >= c.left) c.body_run_indices.push_back(r);
    }
    stable_merge_sort(c.body_run_indices, [&](std::size_t a, std::size_t b) {
        return total_order_key(runs[a].baseline) > total_order_key(runs[b].baseline);
    });
    std::vector<std::string> texts;
    for (const std::size_t r : c.body_run_indices) texts.push_back(runs[r].text);
    c.text = join_texts_with_word_space(texts);
    if (c.text.empty()) return std::nullopt;

    c.size = 1.0f;
    c.right = c.left;
    for (const std::size_t r : c.body_run_indices) {
        c.size = edge_max(c.size, runs[r].font_size);
        c.right = edge_max(c.right, text_run_right_end(runs[r]));
    }
    c.font_resource = runs[c.body_run_indices.front()].font_resource;

    if (!c.has_label) {
        std::vector<const Glyph*> ordered = body;
        order_glyphs_by_position(ordered);
        const float first_y = ordered.front()->matrix[5];
        std::vector<const Glyph*> first_line;
        for (const Glyph* g : ordered) {
            if (std::fabs(g->matrix[5] - first_y) < thresholds::kSameLinePoints) first_line.push_back(g);
        }
        sort_origin_x(first_line);
        std::string joined;
        for (const Glyph* g : first_line) joined += g->unicode;
        const std::string_view start = trim_leading_white_space(joined);
        c.starts_lowercase = !start.empty() && start[0] >= 'a' && start[0] <= 'z';
    }
    c.ends_short = source_right > c.right + thresholds::kShortEndOverSize * c.size;
    return c;
}

bool continues(const RefitCandidate& p, const RefitCandidate& c) {
    if (p.page_index != c.page_index || c.has_label || !c.starts_lowercase || !p.ends_short) return false;
    if (!(std::fabs(p.left - c.left) <= thresholds::kSameLeftPoints) || p.font_resource != c.font_resource) {
        return false;
    }
    const float s = std::max({p.size, c.size, 1.0f});
    const float d = p.bottom_baseline - c.top_baseline;
    return thresholds::kMinPieceStepOverSize * s <= d && d < thresholds::kMaxPieceStepOverSize * s;
}

// A last line of one character takes the last character of the line before.
void mend_last_line(std::vector<std::string>& lines) {
    if (lines.size() < 2) return;
    std::string& last = lines.back();
    std::string& before = lines[lines.size() - 2];
    if (count_scalar_values(last) != 1 || count_scalar_values(before) <= 1) return;
    std::size_t start = 0;
    for (const Utf8Step step : Utf8Range(before)) start = step.offset;
    last = before.substr(start) + last;
    before.resize(start);
}

// Whether a line set at `baseline` from `left` over `width` (its ideographs
// from 0.2 of the size under the baseline to 0.9 over it) would be drawn over
// a glyph of the page that no run carries (not in `carried`, the source ids
// of the page's runs): text kept as it stands, a web address or names given
// back unchanged at the end of a line the paragraph does not fill. That text
// keeps its room; set over it, the line would go with it, and the paragraph
// with the line.
bool covers_kept_text(std::span<const Glyph> glyphs, const std::unordered_set<std::uint32_t>& carried,
                      std::uint32_t page, float left, float width, float baseline, float size) {
    for (const Glyph& g : glyphs) {
        if (g.page_index != page || g.invisible || is_blank(g.unicode) || carried.contains(g.id)) continue;
        const float y = g.matrix[5];
        const float s = edge_max(g.font_size, 1.0f);
        if (!(y - thresholds::kGlyphDepthOverSize * s < baseline + thresholds::kIdeographHeightOverSize * size &&
              y + thresholds::kGlyphHeightOverSize * s > baseline - thresholds::kIdeographDepthOverSize * size)) {
            continue;
        }
        if (glyph_box_right(g) > left && glyph_box_left(g) < left + width) return true;
    }
    return false;
}

struct Refit {
    std::unordered_map<std::size_t, std::vector<TextRun>> new_runs;  // by anchor run
    std::set<std::size_t> removed;
    std::map<std::size_t, std::vector<std::uint32_t>> retargeted;
};

void refit_paragraph(const std::vector<TextRun>& runs, std::span<const RefitCandidate> chain,
                     std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index, std::span<const FontEntry> fonts,
                     Refit& refit) {
    const RefitCandidate& r0 = chain.front();
    const float s0 = r0.size;
    const auto entry = std::find_if(fonts.begin(), fonts.end(),
                                    [&](const FontEntry& e) { return e.resource_name == r0.font_resource; });
    if (entry == fonts.end()) return;
    const font::SubsetFont* font = &entry->font;
    std::vector<std::string> texts;
    for (const RefitCandidate& c : chain) texts.push_back(c.text);
    const std::string joined = join_texts_with_word_space(texts);
    if (count_scalar_values(joined) < 2) return;
    float right = r0.left;
    for (const RefitCandidate& c : chain) right = edge_max(right, c.right);
    const float width = right - r0.left;
    if (thresholds::kMinColumnWidthOverSize * s0 > width) return;
    std::optional<std::vector<std::string>> lines = wrap_text_plain(joined, *font, s0, width, width);
    if (!lines || lines->empty()) return;
    mend_last_line(*lines);
    const TextRun& anchor = runs[r0.body_run_indices.front()];
    if (!(text_width(lines->front(), *font, s0) >=
          text_width(anchor.text, *font, s0) + thresholds::kMinFirstLineGainOverSize * s0)) {
        return;
    }

    std::vector<std::uint32_t> ids;
    for (const RefitCandidate& c : chain) {
        for (const std::size_t r : c.run_indices) {
            ids.insert(ids.end(), runs[r].source_glyph_ids.begin(), runs[r].source_glyph_ids.end());
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    std::vector<float> baselines;
    for (const std::uint32_t id : ids) {
        const std::optional<std::size_t> pos = index.position(id);
        if (!pos || *pos >= glyphs.size()) continue;
        const Glyph& g = glyphs[*pos];
        if (g.page_index != r0.page_index || geometry::is_quotes_only_text(g.unicode) ||
            !(g.matrix[4] >= r0.left - thresholds::kBodyLeftSlackPoints)) {
            continue;
        }
        const float y = g.matrix[5];
        const bool near = std::any_of(baselines.begin(), baselines.end(),
                                      [&](float b) { return std::fabs(y - b) < thresholds::kSameLinePoints; });
        if (!near) baselines.push_back(y);
    }
    float pitch = thresholds::kDefaultPitchOverSize * s0;
    if (baselines.size() >= 2) {
        stable_merge_sort(baselines, [](float a, float b) { return total_order_key(a) > total_order_key(b); });
        pitch = std::max(std::fabs(baselines[0] - baselines[1]), thresholds::kMinPitchOverSize * s0);
    }

    std::unordered_set<std::uint32_t> carried;
    for (const TextRun& run : runs) {
        if (run.page_index == r0.page_index) carried.insert(run.source_glyph_ids.begin(), run.source_glyph_ids.end());
    }
    for (std::size_t i = 0; i < lines->size(); ++i) {
        if (covers_kept_text(glyphs, carried, r0.page_index, r0.left, text_width((*lines)[i], *font, s0),
                             anchor.baseline - static_cast<float>(i) * pitch, s0)) {
            return;
        }
    }

    const DigitPairWidthMap no_pairs;
    std::vector<TextRun> made;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string& line = (*lines)[i];
        const bool has_next = i + 1 < lines->size();
        const bool justify = has_next && !starts_stock_code_item((*lines)[i + 1]) && line_is_full(line, *font, s0, width);
        TextRun run;
        run.fill_color = anchor.fill_color;
        run.output_glyph_ids = collect_text_glyph_ids(line, *font);
        run.font_resource = r0.font_resource;
        run.text = line;
        run.source_glyph_ids = ids;
        run.advances = collect_char_advances(line, *font, s0);
        run.gap_adjustments = cjk_justification_spacing(line, *font, justify, no_pairs, s0, width);
        run.marker_flags.assign(count_scalar_values(line), 0);
        run.page_index = r0.page_index;
        run.x = r0.left;
        run.baseline = anchor.baseline - static_cast<float>(i) * pitch;
        run.font_size = s0;
        run.skew = anchor.skew;
        run.marker_size_factor = anchor.marker_size_factor;
        run.marker_rise_factor = anchor.marker_rise_factor;
        made.push_back(std::move(run));
    }
    refit.new_runs[r0.body_run_indices.front()] = std::move(made);
    for (const RefitCandidate& c : chain) {
        const std::set<std::size_t> body(c.body_run_indices.begin(), c.body_run_indices.end());
        for (const std::size_t r : c.run_indices) {
            if (body.contains(r)) {
                refit.removed.insert(r);
            } else {
                refit.retargeted[r] = ids;
            }
        }
    }
}

}  // namespace

std::string join_texts_with_word_space(std::span<const std::string> texts) {
    std::string out;
    for (const std::string& text : texts) {
        const std::string_view piece = trim_white_space(text);
        if (piece.empty()) continue;
        if (!out.empty() && is_ascii_alnum(out.back()) && is_ascii_alnum(piece.front())) out.push_back(' ');
        out.append(piece);
    }
    return out;
}

void refit_paragraph_line_runs(std::vector<TextRun>& runs, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& index,
                               std::span<const FontEntry> fonts) {
    // Runs that came from the same source glyphs, keyed in a fixed order so
    // that candidates tying on page, top and left keep one order run to run.
    std::map<std::pair<std::uint32_t, std::vector<std::uint32_t>>, std::vector<std::size_t>> groups;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (is_blank(runs[r].text)) continue;
        std::vector<std::uint32_t> ids = runs[r].source_glyph_ids;
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        groups[{runs[r].page_index, std::move(ids)}].push_back(r);
    }
    std::vector<RefitCandidate> candidates;
    for (const auto& [key, group] : groups) {
        if (std::optional<RefitCandidate> c = make_candidate(runs, key.first, key.second, group, glyphs, index)) {
            candidates.push_back(std::move(*c));
        }
    }
    stable_merge_sort(candidates, [](const RefitCandidate& a, const RefitCandidate& b) {
        if (a.page_index != b.page_index) return a.page_index < b.page_index;
        const std::int32_t ta = total_order_key(a.top_baseline), tb = total_order_key(b.top_baseline);
        if (ta != tb) return ta > tb;
        return total_order_key(a.left) < total_order_key(b.left);
    });

    Refit refit;
    for (std::size_t i = 0; i < candidates.size();) {
        std::size_t end = i + 1;
        while (end < candidates.size() && continues(candidates[end - 1], candidates[end])) ++end;
        if (end - i >= 2) {
            refit_paragraph(runs, std::span(candidates).subspan(i, end - i), glyphs, index, fonts, refit);
        }
        i = end;
    }
    if (refit.new_runs.empty()) return;

    std::vector<TextRun> rebuilt;
    rebuilt.reserve(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        TextRun& run = runs[r];
        if (const auto it = refit.retargeted.find(r); it != refit.retargeted.end()) run.source_glyph_ids = it->second;
        if (!refit.removed.contains(r)) rebuilt.push_back(std::move(run));
        if (const auto it = refit.new_runs.find(r); it != refit.new_runs.end()) {
            for (TextRun& made : it->second) rebuilt.push_back(std::move(made));
        }
    }
    runs = std::move(rebuilt);
}

}  // namespace zvk::rewrite
