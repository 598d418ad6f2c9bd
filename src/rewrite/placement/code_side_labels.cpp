#include "rewrite/placement/code_side_labels.h"

#include <cmath>
#include <map>
#include <string>

#include "base/text.h"
#include "base/utf8.h"
#include "rewrite/placement/run_groups.h"
#include "segment/font_names.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of keeping a short label beside a code line with it. Distances
// are in points or in multiples of the code's font size, text lengths in
// characters and words, ratios bare.
namespace thresholds {
// Short text (characters, words): a side label is at most this long.
constexpr int kMaxLabelChars = 48;
constexpr int kMaxLabelWords = 6;
// Beside a code line (points, multiples of the size): the label's mean
// baseline lies within this of the line's, and it starts more than this
// right of the line's end.
constexpr float kSameLinePoints = 1.2f;
constexpr float kMinLabelGapOverSize = 0.3f;
// Label size (points): a run's size is read as at least this, so the ratio
// has no zero to divide by.
constexpr float kMinRunSizePoints = 0.1f;
// Label size (ratio): a label whose size changes by more than 2 % is scaled.
constexpr float kSizeChangeTolerance = 0.02f;
}  // namespace thresholds

}  // namespace

std::vector<const Glyph*> nonblank_glyphs_for_ids(const ExtractedDocument& document, const geometry::GlyphIdIndex& index,
                                                  std::span<const std::uint32_t> ids) {
    std::vector<const Glyph*> out;
    for (const std::uint32_t id : ids) {
        const Glyph* g = glyph_for_id(document, index, id);
        if (g != nullptr && !trim_white_space(g->unicode).empty()) out.push_back(g);
    }
    return out;
}

std::optional<ShortTextPlace> short_text_place(std::span<const std::uint32_t> ids, const ExtractedDocument& document,
                                               const geometry::GlyphIdIndex& index) {
    const std::vector<const Glyph*> glyphs = nonblank_glyphs_for_ids(document, index, ids);
    if (glyphs.empty()) return std::nullopt;
    // A label's glyphs mostly share one font: the name is tested again only
    // when it changes.
    std::string_view last_name;
    bool tested = false;
    for (const Glyph* g : glyphs) {
        if (tested && g->font_name == last_name) continue;
        if (is_monospace_glyph(*g)) return std::nullopt;
        last_name = g->font_name;
        tested = true;
    }
    std::string joined;
    for (const Glyph* g : glyphs) joined += g->unicode;
    const std::string_view text = trim_white_space(joined);
    if (text.empty()) return std::nullopt;
    std::size_t characters = 0;
    std::size_t words = 1;
    bool in_space = false;
    for (Utf8Step step : Utf8Range(text)) {
        ++characters;
        const bool space = step.valid && is_unicode_white_space(step.scalar);
        if (space && !in_space) ++words;
        in_space = space;
    }
    if (characters > thresholds::kMaxLabelChars || words > thresholds::kMaxLabelWords) return std::nullopt;
    float sum = 0.0f;
    float left = NAN;
    for (const Glyph* g : glyphs) {
        sum += g->matrix[5];
        left = edge_min(left, g->matrix[4]);
    }
    return ShortTextPlace{sum / static_cast<float>(glyphs.size()), left};
}

std::optional<std::size_t> first_box_left_of(const ShortTextPlace& place, std::span<const CodeLineBox> boxes) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const CodeLineBox& box = boxes[i];
        if (std::fabs(box.y - place.mean_baseline) <= thresholds::kSameLinePoints &&
            place.left > box.x_max + thresholds::kMinLabelGapOverSize * box.size) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> find_box_left_of_short_text(std::span<const std::uint32_t> ids,
                                                       std::span<const CodeLineBox> boxes,
                                                       const ExtractedDocument& document,
                                                       const geometry::GlyphIdIndex& index) {
    if (boxes.empty()) return std::nullopt;
    const std::optional<ShortTextPlace> place = short_text_place(ids, document, index);
    if (!place) return std::nullopt;
    return first_box_left_of(*place, boxes);
}

namespace {

// How the first run of a label moved.
struct LabelMove {
    float dx = 0;
    float dy = 0;
    std::optional<float> ratio;  // set when the size changed
};

void scale_run(TextRun& run, float ratio) {
    for (float& a : run.advances) a *= ratio;
    for (float& g : run.gap_adjustments) g *= ratio;
}

}  // namespace

void relocate_code_side_labels(const StructureContext& context) {
    if (context.moves.empty()) return;
    // Keyed by the source ids: every line of one label carries the same set.
    std::map<std::vector<std::uint32_t>, LabelMove> moved;
    for (const std::size_t r : context.page.runs) {
        TextRun& run = context.runs[r];
        std::vector<std::uint32_t> key = run_source_key(run);
        if (const auto it = moved.find(key); it != moved.end()) {
            // A later line of a label already put back: it keeps its place
            // relative to the first line instead of landing on the same one.
            const LabelMove& m = it->second;
            run.x += m.dx;
            run.baseline += m.dy;
            if (m.ratio) {
                run.font_size *= *m.ratio;
                scale_run(run, *m.ratio);
            }
            continue;
        }
        // The glyph side of the test is the same for every move: once.
        const std::optional<ShortTextPlace> place =
            short_text_place(run.source_glyph_ids, context.document, context.index);
        if (!place) continue;
        for (const CodeLineMove& move : context.moves) {
            if (move.page_index != run.page_index) continue;
            if (!first_box_left_of(*place, std::span<const CodeLineBox>(&move.box, 1))) continue;
            const std::vector<const Glyph*> glyphs =
                nonblank_glyphs_for_ids(context.document, context.index, run.source_glyph_ids);
            float left = NAN;
            float gs = NAN;
            for (const Glyph* g : glyphs) {
                left = edge_min(left, g->matrix[4]);
                gs = edge_max(gs, g->font_size);
            }
            gs = edge_max(gs, 1.0f);
            LabelMove m;
            const float baseline = move.box.y + move.dy;
            m.dx = left - run.x;
            m.dy = baseline - run.baseline;
            run.x = left;
            run.baseline = baseline;
            const float ratio = gs / edge_max(run.font_size, thresholds::kMinRunSizePoints);
            if (std::fabs(ratio - 1.0f) > thresholds::kSizeChangeTolerance) {
                m.ratio = ratio;
                run.font_size = gs;
                scale_run(run, ratio);
            }
            moved.emplace(std::move(key), m);
            break;
        }
    }
}

}  // namespace zvk::rewrite
