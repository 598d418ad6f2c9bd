#include "rewrite/placement/bullet_reflow.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/text.h"
#include "base/utf8.h"
#include "font/font_style.h"
#include "layout/measure.h"
#include "rewrite/structure/bullet_rows.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Thresholds of reflowing a block of bullet-separated items. Distances are in
// points or in multiples of the block's font size (s), scales and slants
// bare.
namespace thresholds {
// Size (ratio of the block's size): the items are set at the body scale, but
// no smaller than this; a layout at this scale is tried when the first one
// needs more lines than the source had.
constexpr float kSmallerSizeScale = 0.85f;
// Pitch (multiples of the size): new lines run on at the old lines' typical
// step, never under 1.1 sizes; 1.2 sizes where the old lines show none.
constexpr float kDefaultPitchOverSize = 1.2f;
constexpr float kMinPitchOverSize = 1.1f;
// Same baseline (points): runs whose baselines lie within this share a line.
constexpr float kSameBaselinePoints = 0.8f;
// Separator (multiples of the size): the space before an item's prefix or a
// separator bullet ...
constexpr float kSeparatorSpaceOverSize = 0.45f;
// ... the bullet drawn at this share of the size (at least 2.5 points) and
// raised this far, so it stands at the middle of the text's height.
constexpr float kSeparatorSizeOverSize = 0.42f;
constexpr float kMinSeparatorSizePoints = 2.5f;
constexpr float kSeparatorRiseOverSize = 0.12f;
// Italic prefix (multiples of the size): an italic prefix (slanted by
// covering_font_thresholds::kItalicSkew) is followed by this much more space.
constexpr float kItalicPrefixGapOverSize = 0.2f;
// Block width (multiples of the size): a narrower block stays as it was.
constexpr float kMinBlockWidthOverSize = 8.0f;
// Shift (points): a block whose last line moves by more than this tells the
// text under it to move too.
constexpr float kMinReportedShiftPoints = 0.4f;
}  // namespace thresholds

constexpr char32_t kSquare = U'\u25A0';

bool covers_non_white_space(const SubsetFont& font, std::string_view text) {
    for (Utf8Step step : Utf8Range(text)) {
        if (!is_unicode_white_space(step.scalar) && !font.glyphs.contains(step.scalar)) return false;
    }
    return true;
}

// Italic agreement 4, not bold 2, serif 1; a font loaded for no known
// style counts as upright, regular and serif.
int style_score(const FontEntry& entry, const OutputFontStyles& styles, bool italic) {
    const auto it = styles.find(entry.resource_name);
    const FontNameStyle style = it == styles.end() ? kFontStyleSerif : it->second;
    int score = is_italic_style(style) == italic ? 4 : 0;
    if (!is_bold_style(style)) score += 2;
    if ((style & kFontStyleSerif) != 0) score += 1;
    return score;
}

// Of the entries that `covers`, the first with the highest score.
template <typename Covers>
const FontEntry* best_font(std::span<const FontEntry> fonts, const OutputFontStyles& styles, bool italic,
                           Covers covers) {
    const FontEntry* best = nullptr;
    int best_score = -1;
    for (const FontEntry& entry : fonts) {
        if (!covers(entry.font)) continue;
        const int score = style_score(entry, styles, italic);
        if (score > best_score) {
            best = &entry;
            best_score = score;
        }
    }
    return best;
}

const FontEntry* block_font(const SegmentBlock& block, std::span<const FontEntry> fonts,
                            const OutputFontStyles& styles) {
    const bool italic = std::any_of(block.items.begin(), block.items.end(), [](const BlockItem& i) { return i.italic; });
    const bool square = !block.bullet_glyph_ids.empty() || block.items.size() >= 2;
    return best_font(fonts, styles, italic, [&](const SubsetFont& font) {
        for (const BlockItem& item : block.items) {
            if (!covers_non_white_space(font, item.text) || !covers_non_white_space(font, item.run_text)) return false;
        }
        return !square || font.glyphs.contains(kSquare);
    });
}

struct Layout {
    std::vector<BulletLine> lines;
    float size = 0.0f;
};

std::optional<Layout> lay_out(const SegmentBlock& block, const SubsetFont& font, float width, float base) {
    const float size = block.font_size;
    const std::size_t old_lines = block.baselines.size();
    const float size1 = std::max(base, thresholds::kSmallerSizeScale) * size;
    std::optional<std::vector<BulletLine>> first = flow_bullet_separated_items(block, font, width, size1);
    if (!first) return std::nullopt;
    if (first->size() <= old_lines) return Layout{std::move(*first), size1};
    const float size2 = thresholds::kSmallerSizeScale * size;
    std::optional<std::vector<BulletLine>> second = flow_bullet_separated_items(block, font, width, size2);
    if (!second) return std::nullopt;
    if (second->size() < first->size() && second->size() <= old_lines) return Layout{std::move(*second), size2};
    return Layout{std::move(*first), size1};
}

// Baselines of the new lines: the old ones while they last, then on at the
// old lines' typical step (never under 1.1 sizes).
std::vector<float> line_baselines(const std::vector<float>& old, std::size_t count, float size) {
    std::vector<float> steps;
    for (std::size_t i = 0; i + 1 < old.size(); ++i) {
        const float step = old[i] - old[i + 1];
        if (step > 0.5f) steps.push_back(step);
    }
    std::sort(steps.begin(), steps.end());
    const float pitch = old.size() < 2 || steps.empty()
                            ? thresholds::kDefaultPitchOverSize * size
                            : edge_max(steps[steps.size() / 2], thresholds::kMinPitchOverSize * size);
    std::vector<float> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(i < old.size() ? old[i] : out.back() - pitch);
    return out;
}

// Where the runs stand, kept up to date as runs are removed and appended,
// so that taking over a block looks at the runs of its own glyphs and line
// instead of every run of the document.
class RunIndex {
public:
    explicit RunIndex(const std::vector<TextRun>& runs) : runs_(runs) {
        for (std::size_t r = 0; r < runs.size(); ++r) add(r);
    }

    void add(std::size_t r) {
        removed_.push_back(false);
        const TextRun& run = runs_[r];
        if (run.source_glyph_ids.empty()) {
            without_ids_[run.page_index].push_back(r);
            return;
        }
        with_ids_[run.page_index].push_back(r);
        for (const std::uint32_t id : run.source_glyph_ids) {
            std::vector<std::size_t>& list = by_id_[id];
            if (list.empty() || list.back() != r) list.push_back(r);
        }
    }

    // Removes every run whose source glyphs all lie in the set, then every
    // run without source glyphs whose line lost all its runs with glyphs in
    // the same go; a run without glyphs stands for nothing of the block
    // unless it sat on a line the block took over.
    void remove_runs_of(const GlyphIdSet& set) {
        std::vector<std::uint32_t> pages;
        for (const std::uint32_t id : set) {
            const auto it = by_id_.find(id);
            if (it == by_id_.end()) continue;
            for (const std::size_t r : it->second) {
                if (removed_[r]) continue;
                const TextRun& run = runs_[r];
                const bool inside = std::all_of(run.source_glyph_ids.begin(), run.source_glyph_ids.end(),
                                                [&](std::uint32_t g) { return set.contains(g); });
                if (!inside) continue;
                removed_[r] = true;
                pages.push_back(run.page_index);
            }
        }
        std::sort(pages.begin(), pages.end());
        pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
        for (const std::uint32_t page : pages) {
            const auto bare = without_ids_.find(page);
            if (bare == without_ids_.end()) continue;
            const std::vector<std::size_t>& lined = with_ids_[page];
            for (const std::size_t e : bare->second) {
                if (removed_[e]) continue;
                bool any = false;
                bool all_gone = true;
                for (const std::size_t r : lined) {
                    if (!(std::fabs(runs_[r].baseline - runs_[e].baseline) <= thresholds::kSameBaselinePoints)) {
                        continue;
                    }
                    any = true;
                    all_gone = all_gone && removed_[r];
                }
                if (any && all_gone) removed_[e] = true;
            }
        }
    }

    bool removed(std::size_t r) const { return removed_[r]; }

private:
    const std::vector<TextRun>& runs_;
    std::vector<bool> removed_;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> by_id_;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> with_ids_;     // by page
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> without_ids_;  // by page
};

void take_over_glyphs(const SegmentBlock& block, BulletReflowState& state, GlyphIdSet& set) {
    for (const BlockItem& item : block.items) {
        for (const std::uint32_t id : item.glyph_ids) {
            set.insert(id);
            state.keep_reasons.erase(id);
            state.replaced_glyph_ids.insert(id);
        }
        for (const std::uint32_t id : item.run_glyph_ids) {
            set.insert(id);
            state.keep_reasons.erase(id);
            state.replaced_glyph_ids.insert(id);
            state.toc_redraw_ids.erase(id);
        }
    }
    for (const std::uint32_t id : block.bullet_glyph_ids) {
        state.keep_reasons.erase(id);
        state.replaced_glyph_ids.insert(id);
        set.insert(id);
    }
}

TextRun piece_run(const BulletLinePiece& piece, const FontEntry& entry, float size, float x, float baseline,
                  float skew, std::uint32_t page, const std::vector<std::uint32_t>& source_ids) {
    return build_text_run(page, piece.fill_color, piece.text, entry.font, x, baseline, size, skew,
                          entry.resource_name, source_ids);
}

// The runs of one line, from the block's left edge.
void write_line(const BulletLine& line, float x0, float y, float s, std::uint32_t page,
                const std::vector<std::uint32_t>& source_ids, std::span<const FontEntry> fonts,
                const OutputFontStyles& styles, std::vector<TextRun>& out) {
    float pen = x0;
    bool after_separator = false;
    bool after_italic_prefix = false;
    for (const BulletLinePiece& piece : line) {
        const bool italic = piece.kind == BulletLinePieceKind::Prefix && piece.italic;
        const FontEntry* entry = best_font(fonts, styles, italic, [&](const SubsetFont& font) {
            return covers_non_white_space(font, piece.text);
        });
        if (entry == nullptr) continue;
        float size = s;
        float baseline = y;
        float skew = 0.0f;
        float advance = 0.0f;
        switch (piece.kind) {
            case BulletLinePieceKind::Prefix:
                if (after_separator) pen += thresholds::kSeparatorSpaceOverSize * s;
                skew = italic ? covering_font_thresholds::kItalicSkew : 0.0f;
                advance = text_width(piece.text, entry->font, s);
                break;
            case BulletLinePieceKind::ItemText:
                pen += 0.5f * s;
                if (after_italic_prefix) pen += thresholds::kItalicPrefixGapOverSize * s;
                advance = text_width(piece.text, entry->font, s);
                break;
            case BulletLinePieceKind::Separator:
                if (pen > x0) pen += thresholds::kSeparatorSpaceOverSize * s;
                size = std::max(thresholds::kSeparatorSizeOverSize * s, thresholds::kMinSeparatorSizePoints);
                baseline = y + thresholds::kSeparatorRiseOverSize * s;
                advance = size;
                break;
        }
        out.push_back(piece_run(piece, *entry, size, pen, baseline, skew, page, source_ids));
        pen += advance;
        after_italic_prefix = piece.kind == BulletLinePieceKind::Prefix && italic;
        after_separator = piece.kind == BulletLinePieceKind::Separator;
    }
}

}  // namespace

std::optional<std::vector<BulletLine>> flow_bullet_separated_items(const SegmentBlock& block,
                                                                   const SubsetFont& font, float width, float size) {
    // Each item's pieces carry the item's position as their only glyph id,
    // so that every piece finds its item's colour and style again.
    std::vector<BulletItem> items;
    items.reserve(block.items.size());
    for (std::size_t i = 0; i < block.items.size(); ++i) {
        const BlockItem& item = block.items[i];
        items.push_back(BulletItem{.text = item.text,
                                   .trailing = item.run_text,
                                   .font = {},
                                   .glyph_ids = {static_cast<std::uint32_t>(i)},
                                   .wide_gap = item.italic});
    }
    std::optional<std::vector<BulletRow>> rows = flow_bullet_separated_items(items, {}, {}, font, width, size);
    if (!rows) return std::nullopt;
    std::vector<BulletLine> lines;
    lines.reserve(rows->size());
    for (const BulletRow& row : *rows) {
        BulletLine& line = lines.emplace_back();
        for (const BulletRowPiece& piece : row) {
            if (piece.kind == BulletPieceKind::Separator) {
                line.push_back({piece.text, block.bullet_color, false, BulletLinePieceKind::Separator});
                continue;
            }
            const BlockItem& item = block.items[piece.glyph_ids.front()];
            line.push_back({piece.text, item.color, item.italic,
                            piece.kind == BulletPieceKind::ItemText ? BulletLinePieceKind::Prefix
                                                                     : BulletLinePieceKind::ItemText});
        }
    }
    return lines;
}

std::vector<BlockShift> reflow_bullet_blocks(std::span<const SegmentBlock> blocks, std::span<const FontEntry> fonts,
                                             const OutputFontStyles& styles, float base, BulletReflowState& state) {
    std::vector<BlockShift> shifts;
    if (fonts.empty()) return shifts;
    std::vector<TextRun>& runs = state.page_runs;
    RunIndex index(runs);
    for (const SegmentBlock& block : blocks) {
        if (block.baselines.empty()) continue;  // never built so; nothing to set the lines on
        const float width = block.x_max - block.x_min;
        // A width that is no number would set every run at a NaN x, which
        // no content stream can hold: such a block stays as it was.
        if (!(thresholds::kMinBlockWidthOverSize * block.font_size <= width) || !std::isfinite(width)) continue;
        const FontEntry* font = block_font(block, fonts, styles);
        if (font == nullptr) continue;
        std::optional<Layout> layout = lay_out(block, font->font, width, base);
        if (!layout) continue;

        GlyphIdSet set;
        take_over_glyphs(block, state, set);
        index.remove_runs_of(set);

        const std::vector<float> baselines = line_baselines(block.baselines, layout->lines.size(), block.font_size);
        std::vector<std::uint32_t> source_ids(set.begin(), set.end());
        std::sort(source_ids.begin(), source_ids.end());
        for (std::size_t i = 0; i < layout->lines.size(); ++i) {
            const std::size_t before = runs.size();
            write_line(layout->lines[i], block.x_min, baselines[i], layout->size, block.page_index, source_ids, fonts,
                       styles, runs);
            for (std::size_t r = before; r < runs.size(); ++r) index.add(r);
        }
        const float last_old = block.baselines.back();
        const float shift = baselines.empty() ? 0.0f : last_old - baselines.back();
        if (std::fabs(shift) > thresholds::kMinReportedShiftPoints) {
            shifts.push_back(BlockShift{std::move(set), block.page_index, last_old, shift});
        }
    }
    std::size_t kept = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (index.removed(r)) continue;
        if (kept != r) runs[kept] = std::move(runs[r]);
        ++kept;
    }
    runs.resize(kept);
    return shifts;
}

}  // namespace zvk::rewrite
