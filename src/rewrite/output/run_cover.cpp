#include "rewrite/output/run_cover.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

#include "base/interrupt.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/workers.h"
#include "base/utf8.h"
#include "geometry/glyph_classes.h"
#include "segment/hanging_glyphs.h"

namespace zvk::rewrite {

namespace {

// Grid cells of this many points: a character box touches a few.
constexpr float kCell = 20.0f;
// The height of a character around its baseline, as fractions of the size:
// down to the descent the embedded fonts declare (-200 units a thousand),
// where readers put the foot of the character's box, and up to the top of
// the ideographs' ink.
constexpr float kDescent = 0.2f;
constexpr float kAscent = 0.88f;

// Saturates: a coordinate beyond the cells an int names (a hostile file's
// glyph a trillion points out) shares the last cell with everything beyond.
std::int32_t cell_of(float v) {
    constexpr float kLastCell = 1073741824.0f;  // 2^30, exact in a float
    return static_cast<std::int32_t>(std::clamp(std::floor(v / kCell), -kLastCell, kLastCell));
}

float area(const Box& b) { return std::fmax(0.0f, b[2] - b[0]) * std::fmax(0.0f, b[3] - b[1]); }

float overlap_area(const Box& a, const Box& b) {
    return area(Box{std::fmax(a[0], b[0]), std::fmax(a[1], b[1]), std::fmin(a[2], b[2]), std::fmin(a[3], b[3])});
}

bool finite_box(const Box& b) {
    return std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]) && std::isfinite(b[3]);
}

// The most cells a box may span along an axis: 4,000 points, more than any
// page is wide. A box beyond it (a glyph drawn a billion points tall) is
// not looked up at all.
constexpr std::int64_t kMostCellSpan = 200;

// The grid cells a box touches; none for a box without finite corners or
// one so large that walking its cells would cost more than it tells.
template <typename Visit>
void for_each_cell(const Box& b, Visit visit) {
    if (!finite_box(b)) return;
    const std::int32_t x0 = cell_of(b[0]), x1 = cell_of(b[2]), y0 = cell_of(b[1]), y1 = cell_of(b[3]);
    // Cells saturate at ±2^30, so the span of a box from one end to the
    // other is 2^31, past an int32: it is counted in 64 bits, where it
    // cannot wrap below the bound and let the loops walk two billion cells.
    const std::int64_t columns = std::int64_t{x1} - x0, rows = std::int64_t{y1} - y0;
    if (columns < 0 || rows < 0 || columns > kMostCellSpan || rows > kMostCellSpan) return;
    for (std::int32_t x = x0; x <= x1; ++x) {
        for (std::int32_t y = y0; y <= y1; ++y) visit(x, y);
    }
}

// Rows a slanted character's overlap is summed over: its rows shift
// evenly, so the sum is exact where the overlap of a row changes linearly
// and off by a hair where it bends.
constexpr int kRows = 16;

}  // namespace

RunCover::CharBox RunCover::upright(const Box& box) {
    return CharBox{0, 0, box, box[0], box[2], box[1], 0.0f};
}

float RunCover::area_of(const CharBox& c) {
    return std::fmax(0.0f, c.right - c.left) * std::fmax(0.0f, c.box[3] - c.box[1]);
}

float RunCover::overlap_of(const CharBox& a, const CharBox& b) {
    if (a.skew == 0.0f && b.skew == 0.0f) return overlap_area(a.box, b.box);
    const float y0 = std::fmax(a.box[1], b.box[1]);
    const float y1 = std::fmin(a.box[3], b.box[3]);
    if (!(y1 > y0)) return 0.0f;
    const float row = (y1 - y0) / static_cast<float>(kRows);
    float sum = 0.0f;
    for (int k = 0; k < kRows; ++k) {
        const float y = y0 + (static_cast<float>(k) + 0.5f) * row;
        const float a_shift = a.skew * (y - a.base);
        const float b_shift = b.skew * (y - b.base);
        const float from = std::fmax(a.left + a_shift, b.left + b_shift);
        const float to = std::fmin(a.right + a_shift, b.right + b_shift);
        sum += std::fmax(0.0f, to - from);
    }
    return sum * row;
}

std::size_t PageCellHash::operator()(const PageCell& c) const noexcept {
    std::size_t h = c.page;
    h = h * 1000003u ^ static_cast<std::uint32_t>(c.x);
    h = h * 1000003u ^ static_cast<std::uint32_t>(c.y);
    return h;
}

RunCover::RunCover(std::span<const TextRun> runs, std::span<const FontEntry> fonts) {
    for (std::size_t r = 0; r < runs.size(); ++r) {
        // An interrupted call writes nothing: a cover of the runs so far
        // will do for the work left, which stops at its next check.
        if (interrupted()) break;
        const TextRun& run = runs[r];
        if (!text_run_is_finite(run) || !(run.font_size > 0.0f)) continue;
        const FontEntry* font = nullptr;
        for (const FontEntry& entry : fonts) {
            if (entry.resource_name == run.font_resource) {
                font = &entry;
                break;
            }
        }
        std::size_t characters = 0;
        for ([[maybe_unused]] const Utf8Step step : Utf8Range(run.text)) ++characters;
        // Marked characters (a note marker, an index) are drawn smaller and
        // raised, as the run's content writes them: their glyphs are as wide
        // as at that size, not at the run's.
        const bool marked = run.marker_flags.size() == characters &&
                            std::ranges::any_of(run.marker_flags, [](std::uint8_t f) { return f != 0; });
        std::size_t k = 0;
        for (const Utf8Step step : Utf8Range(run.text)) {
            const std::size_t at = k++;
            if (is_unicode_white_space(step.scalar)) continue;  // no ink
            const float x = text_run_char_x(run, characters, at);
            const bool raised = marked && run.marker_flags[at] != 0;
            const float size = raised ? std::fmax(run.font_size * run.marker_size_factor, 0.5f) : run.font_size;
            const float rise = raised ? run.marker_rise_factor * run.font_size : 0.0f;
            float width = at < run.advances.size() ? run.advances[at] : size;
            if (font) width = std::fmax(width, char_advance(font->font, step.scalar, size));
            // A slanted run leans its glyphs: their feet left, their heads right.
            const float low = -kDescent * size, high = kAscent * size;
            const float lean_low = run.skew * low, lean_high = run.skew * high;
            const Box box{x + std::fmin(lean_low, lean_high), run.baseline + rise + low,
                          x + std::fmax(width, 0.0f) + std::fmax(lean_low, lean_high), run.baseline + rise + high};
            const std::size_t index = boxes_.size();
            boxes_.push_back(CharBox{r, run.page_index, box, x, x + std::fmax(width, 0.0f), run.baseline + rise,
                                     std::isfinite(run.skew) ? run.skew : 0.0f});
            for_each_cell(box, [&](std::int32_t cx, std::int32_t cy) {
                cells_[PageCell{run.page_index, cx, cy}].push_back(index);
            });
        }
    }
}

std::vector<std::size_t> RunCover::runs_over(std::uint32_t page, const Box& box) const {
    std::vector<std::size_t> found;
    const float own = area(box);
    if (!(own > 0.0f)) return found;
    const CharBox shape = upright(box);
    for_each_cell(box, [&](std::int32_t cx, std::int32_t cy) {
        const auto it = cells_.find(PageCell{page, cx, cy});
        if (it == cells_.end()) return;
        for (const std::size_t i : it->second) {
            const CharBox& c = boxes_[i];
            const float smaller = std::fmin(own, area_of(c));
            if (smaller > 0.0f && overlap_of(shape, c) > smaller / 3.0f) found.push_back(c.run);
        }
    });
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::vector<std::pair<std::size_t, std::size_t>> RunCover::overlapping_runs() const {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        // Characters stacked in one cell are compared pairwise: a hostile
        // page of them can take long, and an interrupted call writes
        // nothing, so no pair is reported.
        if (interrupted()) return {};
        const CharBox& a = boxes_[i];
        const float own = area_of(a);
        if (!(own > 0.0f)) continue;
        for_each_cell(a.box, [&](std::int32_t cx, std::int32_t cy) {
            const auto it = cells_.find(PageCell{a.page, cx, cy});
            if (it == cells_.end()) return;
            for (const std::size_t j : it->second) {
                const CharBox& b = boxes_[j];
                if (b.run <= a.run) continue;
                const float smaller = std::fmin(own, area_of(b));
                if (smaller > 0.0f && overlap_of(a, b) > smaller / 3.0f) pairs.emplace_back(a.run, b.run);
            }
        });
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

std::vector<std::size_t> RunCover::runs_off_page(std::span<const PageInfo> pages) const {
    std::unordered_map<std::uint32_t, const Box*> media;
    for (const PageInfo& p : pages) media.emplace(p.index, &p.media_box);
    std::vector<std::size_t> found;
    constexpr float kSlack = 0.5f;
    for (const CharBox& c : boxes_) {
        const auto page = media.find(c.page);
        if (page == media.end()) continue;
        const Box& m = *page->second;
        const float x0 = std::fmin(m[0], m[2]), x1 = std::fmax(m[0], m[2]);
        const float y0 = std::fmin(m[1], m[3]), y1 = std::fmax(m[1], m[3]);
        if (c.box[0] < x0 - kSlack || c.box[2] > x1 + kSlack || c.box[1] < y0 - kSlack || c.box[3] > y1 + kSlack) {
            found.push_back(c.run);
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

bool boxes_overlap_by_a_third(const Box& a, const Box& b) {
    const float smaller = std::fmin(area(a), area(b));
    return smaller > 0.0f && overlap_area(a, b) > smaller / 3.0f;
}

MovedCover::MovedCover(std::span<const MovedGlyph> moved) : moved_(moved) {
    for (std::size_t i = 0; i < moved.size(); ++i) {
        const MovedGlyph& m = moved[i];
        for_each_cell(m.box, [&](std::int32_t cx, std::int32_t cy) { cells_[PageCell{m.page_index, cx, cy}].push_back(i); });
    }
}

std::vector<std::size_t> MovedCover::moved_over(std::uint32_t page, const Box& box) const {
    std::vector<std::size_t> found;
    for_each_cell(box, [&](std::int32_t cx, std::int32_t cy) {
        const auto it = cells_.find(PageCell{page, cx, cy});
        if (it == cells_.end()) return;
        for (const std::size_t i : it->second) {
            if (boxes_overlap_by_a_third(box, moved_[i].box)) found.push_back(i);
        }
    });
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

Box glyph_ink_box(const Glyph& glyph) {
    Box b = glyph.bbox;
    if (!finite_box(b)) return b;
    const float height = b[3] - b[1];
    if (height > 0.0f && b[2] - b[0] <= 0.01f * height) {
        b[0] -= 0.1f * height;
        b[2] += 0.6f * height;
    }
    return b;
}

bool glyph_leaves_ink(const Glyph& glyph) {
    if (glyph.invisible || glyph.clipped) return false;
    const Box ink = glyph_ink_box(glyph);
    if (!finite_box(ink) || !(area(ink) > 0.0f)) return false;
    return glyph.unicode.empty() || !trim_white_space(glyph.unicode).empty();
}

std::vector<std::uint32_t> capture_unmapped_glyphs_under_runs(std::span<const Glyph> glyphs,
                                                             const geometry::GlyphIdIndex& glyph_index,
                                                             std::span<TextRun> runs,
                                                             GlyphIdSet& replaced_glyph_ids,
                                                             GlyphReasons& keep_reasons,
                                                             std::span<const FontEntry> fonts) {
    std::vector<std::uint32_t> captured;
    if (runs.empty() || replaced_glyph_ids.empty()) return captured;
    const RunCover cover(runs, fonts);
    // The replaced glyphs that lose their drawing, by page and origin cell.
    std::unordered_map<PageCell, std::vector<const Glyph*>, PageCellHash> replaced_at;
    for (const std::uint32_t id : replaced_glyph_ids) {
        // An interrupted call writes nothing: nothing is captured.
        if (interrupted()) return captured;
        if (keep_reasons.contains(id)) continue;
        const auto pos = glyph_index.position(id);
        if (!pos) continue;
        const Glyph& a = glyphs[*pos];
        if (!std::isfinite(a.matrix[4]) || !std::isfinite(a.matrix[5])) continue;
        replaced_at[PageCell{a.page_index, cell_of(a.matrix[4]), cell_of(a.matrix[5])}].push_back(&a);
    }
    // Beside replaced text on its line: a replaced glyph within three sizes
    // along the line and one size across it.
    auto beside_replaced_text = [&](const Glyph& g) {
        const float gx = g.matrix[4], gy = g.matrix[5];
        if (!std::isfinite(gx) || !std::isfinite(gy)) return false;
        const std::int32_t reach = 3;  // cells: 60 points, three sizes of a 20-point line
        for (std::int32_t dx = -reach; dx <= reach; ++dx) {
            for (std::int32_t dy = -2; dy <= 2; ++dy) {
                const auto it = replaced_at.find(PageCell{g.page_index, cell_of(gx) + dx, cell_of(gy) + dy});
                if (it == replaced_at.end()) continue;
                for (const Glyph* a : it->second) {
                    const float t = std::fmax(a->font_size, 1.0f);
                    if (std::fabs(a->matrix[5] - gy) <= t && std::fabs(a->matrix[4] - gx) <= 3.0f * t) return true;
                }
            }
        }
        return false;
    };
    // The glyphs are looked at in slices on worker threads, which only read
    // here; the slices' findings are joined in glyph order.
    constexpr std::size_t kSlice = 4096;
    const std::size_t slices = (glyphs.size() + kSlice - 1) / kSlice;
    std::vector<std::vector<std::pair<std::uint32_t, std::vector<std::size_t>>>> found(slices);
    auto scan = [&](std::size_t slice) {
        found[slice].clear();
        const std::size_t end = std::min(glyphs.size(), (slice + 1) * kSlice);
        for (std::size_t i = slice * kSlice; i < end; ++i) {
            const Glyph& g = glyphs[i];
            if (!geometry::is_unmapped_glyph(g) || !glyph_leaves_ink(g)) continue;
            const auto reason = keep_reasons.find(g.id);
            // Only the skip reason of an unmapped glyph gives way; any other
            // word was given for a reason of its own. A replaced glyph
            // without a keep reason goes anyway; one of the segment's own
            // glyphs that kept its "unmapped" skip reason (the star of an
            // inline Θ⋆ in a paragraph) is taken like one beside it.
            if (reason == keep_reasons.end() ? replaced_glyph_ids.contains(g.id)
                                             : !is_keep_word(reason->second, KeepReason::Unmapped)) {
                continue;
            }
            std::vector<std::size_t> over = cover.runs_over(g.page_index, glyph_ink_box(g));
            if (hangs_below_origin(g)) {
                // A sign drawn down from its origin is tall and thin: new
                // text across its top covers little of its box, yet stands
                // on its ink. It also goes when the text covers the usual
                // box at its origin, where a reader of the page has it.
                const float y = g.matrix[5];
                const float size = g.matrix[3];
                const Box usual{g.bbox[0], y - 0.2f * size, g.bbox[2], y + 0.8f * size};
                std::vector<std::size_t> more = cover.runs_over(g.page_index, usual);
                over.insert(over.end(), more.begin(), more.end());
                std::sort(over.begin(), over.end());
                over.erase(std::unique(over.begin(), over.end()), over.end());
            }
            if (over.empty() || !beside_replaced_text(g)) continue;
            found[slice].emplace_back(g.id, std::move(over));
        }
    };
    std::atomic<std::size_t> next{0};
    const Result<void> scanned = run_workers(worker_count(slices), [&](unsigned) -> Result<void> {
        for (std::size_t slice = next++; slice < slices; slice = next++) {
            if (interrupted()) return {};
            scan(slice);
        }
        return {};
    });
    // A worker that failed (out of memory) leaves the scan to this thread,
    // where such a failure ends the call as it always did.
    if (!scanned) {
        for (std::size_t slice = 0; slice < slices; ++slice) scan(slice);
    }
    if (interrupted()) return captured;
    std::vector<std::pair<std::uint32_t, std::vector<std::size_t>>> taken;
    for (auto& slice : found) {
        for (auto& item : slice) taken.push_back(std::move(item));
    }
    // The lines of one block carry one list of source glyphs; they keep
    // carrying one list.
    std::map<std::vector<std::uint32_t>, std::vector<std::size_t>> blocks;
    if (!taken.empty()) {
        for (std::size_t r = 0; r < runs.size(); ++r) blocks[runs[r].source_glyph_ids].push_back(r);
    }
    std::vector<std::vector<std::uint32_t>> added(runs.size());
    for (auto& [id, over] : taken) {
        keep_reasons.erase(id);
        replaced_glyph_ids.insert(id);
        // The symbol now stands for part of every block drawn over it: when
        // blanking removes such a block, the symbol keeps its drawing too.
        for (const std::size_t r : over) {
            for (const std::size_t line : blocks[runs[r].source_glyph_ids]) {
                if (std::ranges::find(added[line], id) == added[line].end()) added[line].push_back(id);
            }
        }
        captured.push_back(id);
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
        runs[r].source_glyph_ids.insert(runs[r].source_glyph_ids.end(), added[r].begin(), added[r].end());
    }
    std::sort(captured.begin(), captured.end());
    return captured;
}

}  // namespace zvk::rewrite
