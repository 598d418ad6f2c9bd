#include "rewrite/placement/uncovered_redraw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "layout/measure.h"
#include "geometry/char_substitutes.h"
#include "geometry/glyph_runs.h"
#include "geometry/math_blocks.h"
#include "rewrite/placement/note_markers.h"
#include "segment/baseline_bands.h"
#include "segment/formula_holes.h"
#include "segment/glyph_order.h"
#include "segment/line_text.h"

namespace zvk::rewrite {
namespace {

// Thresholds of drawing again what no placed run covers, and of the note
// markers a translation left out. Distances are in points or in multiples of
// the font size, sizes as ratios, counts in glyphs.
namespace thresholds {
// Multiples of the run's size: a run's ink box is at least this wide, and
// reaches this far under and over its baseline.
constexpr float kMinRunInkWidthOverSize = 0.4f;
constexpr float kRunInkDepthOverSize = 0.3f;
constexpr float kRunInkHeightOverSize = 0.9f;
// Glyphs (count): a chunk of more glyphs than this is no note marker.
constexpr int kMaxMarkerChunkGlyphs = 8;
// A note marker is set at most the script share of its host's size and
// stands in the raised script band over its host's baseline (a source line's
// raised markers reach as high): segment/formula_holes.h.
// Multiples of the line's size: placed runs whose baselines lie within this
// of the line's stand on it.
constexpr float kSameLineOverSize = 0.3f;
// Multiples of the host's size: a source glyph as far as this under the
// host's baseline still belongs to the source line.
constexpr float kSourceLineDepthOverSize = 0.3f;
// Multiples of the marker's size: the thin space between markers that stood
// apart in the source.
constexpr float kMarkerSpaceOverSize = 0.25f;
// Multiples of the host's size: the slack for rounding allowed past the
// source line's right end.
constexpr float kLineEndSlackOverSize = 0.1f;
}  // namespace thresholds

// Chunks: neighbours at most this far apart join; a chunk at most this wide
// is drawn with its own characters.
constexpr float kChunkGap = 24.0f;
constexpr float kLowest = std::numeric_limits<float>::lowest();
constexpr float kGreatest = std::numeric_limits<float>::max();
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

struct ChunkBox {
    float xlo = std::numeric_limits<float>::quiet_NaN();
    float xhi = std::numeric_limits<float>::quiet_NaN();
    float ylo = std::numeric_limits<float>::quiet_NaN();
    float yhi = std::numeric_limits<float>::quiet_NaN();
};

ChunkBox chunk_box(std::span<const Glyph* const> chunk) {
    ChunkBox box;
    for (const Glyph* g : chunk) {
        box.xlo = edge_min(edge_min(box.xlo, g->bbox[0]), g->bbox[2]);
        box.xhi = edge_max(edge_max(box.xhi, g->bbox[0]), g->bbox[2]);
        box.ylo = edge_min(edge_min(box.ylo, g->bbox[1]), g->bbox[3]);
        box.yhi = edge_max(edge_max(box.yhi, g->bbox[1]), g->bbox[3]);
    }
    return box;
}

std::vector<std::vector<const Glyph*>> cut_chunks(std::span<const Glyph* const> glyphs) {
    std::vector<const Glyph*> sorted(glyphs.begin(), glyphs.end());
    order_glyphs_by_position(sorted);
    order_close_baselines_by_x(sorted);
    std::vector<std::vector<const Glyph*>> chunks;
    float right = kLowest;  // the chunk's right edge so far
    for (const Glyph* g : sorted) {
        if (!chunks.empty()) {
            std::vector<const Glyph*>& chunk = chunks.back();
            const Glyph& last = *chunk.back();
            const float gap = glyph_box_left(*g) - right;
            const float overlap = edge_max(last.font_size, 1.0f);
            // Comparisons with NaN fail: a NaN gap or baseline opens a chunk.
            if (g->page_index == chunk.front()->page_index && gap <= kChunkGap && gap >= -overlap &&
                std::fabs(last.matrix[5] - g->matrix[5]) <= 2.0f) {
                chunk.push_back(g);
                right = edge_max(right, glyph_box_right(*g));
                continue;
            }
        }
        chunks.push_back({g});
        right = edge_max(kLowest, glyph_box_right(*g));
    }
    return chunks;
}

std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    for ([[maybe_unused]] const Utf8Step step : Utf8Range(text)) ++n;
    return n;
}

float sum_of(std::span<const float> values) {
    float sum = 0.0f;
    for (const float v : values) sum += v;
    return sum;
}

// The run's ink box (2 units of slack around it) reaches the chunk's box. A
// NaN anywhere makes the test fail: such a run covers nothing.
bool run_covers(const TextRun& run, const ChunkBox& box, const SubsetFont& font) {
    const float w = text_width(run.text, font, run.font_size);
    const float a = run.advances.size() == char_count(run.text)
                        ? sum_of(run.advances) + sum_of(run.gap_adjustments)
                        : 0.0f;
    const float right = run.x + edge_max(edge_max(w, a), thresholds::kMinRunInkWidthOverSize * run.font_size);
    const float rx0 = edge_min(run.x, right);
    const float rx1 = edge_max(run.x, right);
    const float below = run.baseline - thresholds::kRunInkDepthOverSize * run.font_size;
    const float above = run.baseline + thresholds::kRunInkHeightOverSize * run.font_size;
    const float ry0 = edge_min(below, above);
    const float ry1 = edge_max(below, above);
    return box.yhi > ry0 - 2.0f && box.xhi > rx0 - 2.0f && box.xlo < rx1 + 2.0f && box.ylo < ry1 + 2.0f;
}

// Where the run's pen stops: its advances and gap adjustments when they
// number its characters, else its text's width in the font.
float run_right(const TextRun& run, const SubsetFont& font) {
    const float a = run.advances.size() == char_count(run.text)
                        ? sum_of(run.advances) + sum_of(run.gap_adjustments)
                        : text_width(run.text, font, run.font_size);
    return run.x + a;
}

bool holds(const SubsetFont& font, char32_t c) { return font.glyphs.contains(static_cast<std::uint32_t>(c)); }

// The chunk's own characters, each one the font lacks replaced by a held
// substitute or its ASCII letter, or dropped.
std::string narrow_chunk_text(std::span<const Glyph* const> chunk, const SubsetFont& font) {
    std::string text;
    if (font.glyphs.empty()) return text;
    for (const Glyph* g : chunk) {
        for (const Utf8Step step : Utf8Range(g->unicode)) {
            const char32_t c = step.scalar;
            if (holds(font, c)) {
                text.append(g->unicode, step.offset, step.length);
                continue;
            }
            std::optional<char32_t> replacement;
            for (const char32_t candidate : geometry::substitute_chars_for_missing_glyph(c)) {
                if (holds(font, candidate)) {
                    replacement = candidate;
                    break;
                }
            }
            if (!replacement) {
                const std::optional<char32_t> folded = geometry::fold_latin_letter_to_ascii(c);
                if (folded && holds(font, *folded)) replacement = folded;
            }
            if (replacement) append_utf8(text, *replacement);
        }
    }
    return text;
}

bool is_list_separator_char(char32_t c) { return c == U',' || c == U'-' || c == 0x2013; }

// A chunk that may be a note marker: a few glyphs, each a marker text (one
// or two digits or note symbols) or one letter, comma or dash (a, 1*, 2,3).
bool is_marker_like_chunk(std::span<const Glyph* const> chunk) {
    if (chunk.size() > thresholds::kMaxMarkerChunkGlyphs) return false;
    for (const Glyph* g : chunk) {
        const std::string_view t = trim_white_space(g->unicode);
        if (t.empty() || is_short_marker_text(t)) continue;
        const Utf8Step step = utf8_decode_at(t, 0);
        const char32_t c = step.scalar;
        if (step.length != t.size() || !(is_ascii_letter(c) || is_list_separator_char(c))) return false;
    }
    return true;
}

float mean_baseline(std::span<const Glyph* const> chunk) {
    float sum = 0.0f;
    for (const Glyph* g : chunk) sum += g->matrix[5];
    return sum / static_cast<float>(chunk.size());
}

float largest_size(std::span<const Glyph* const> chunk) {
    float size = kLowest;
    for (const Glyph* g : chunk) size = edge_max(size, g->font_size);
    return size;
}

// The chunk a note marker rides on: markers set small and raised after a
// word, or before the first word of a line (Smith¹, ¹Department), stand on
// a baseline of their own, so the chunking parts them from their line; yet
// they are text of that line, and the translation placed over the line
// carries them. The host is a chunk on the same page whose glyphs are at
// least 1/0.85 of the marker's size, whose baseline lies 0.12 to 0.9 of its
// size below the marker's and whose box the marker touches (within half
// that size); of several, the one with the least rise. None for a chunk
// that is no marker.
std::optional<std::size_t> marker_host(const std::vector<std::vector<const Glyph*>>& chunks,
                                       const std::vector<ChunkBox>& boxes, std::size_t m) {
    const std::vector<const Glyph*>& marker = chunks[m];
    if (!is_marker_like_chunk(marker)) return std::nullopt;
    const float marker_size = largest_size(marker);
    const float marker_baseline = mean_baseline(marker);
    std::optional<std::size_t> host;
    float least_rise = kGreatest;
    for (std::size_t h = 0; h < chunks.size(); ++h) {
        if (h == m || chunks[h].front()->page_index != marker.front()->page_index) continue;
        const float size = largest_size(chunks[h]);
        const float rise = marker_baseline - mean_baseline(chunks[h]);
        // Every comparison fails on a NaN: such a chunk is no host.
        if (!(marker_size <= formula_holes_thresholds::kMaxScriptSizeRatio * size) ||
            !(rise >= formula_holes_thresholds::kMinRaisedOverSize * size && rise <= formula_holes_thresholds::kMaxRaisedOverSize * size)) {
            continue;
        }
        if (!(boxes[m].xlo <= boxes[h].xhi + 0.5f * size && boxes[m].xhi >= boxes[h].xlo - 0.5f * size)) continue;
        if (rise < least_rise) {
            least_rise = rise;
            host = h;
        }
    }
    return host;
}

// The line an index hangs from: digits set small and lowered after a letter
// (x₀, a1b1 with its indices) stand on a baseline of their own, like raised
// markers, yet they are text of their line, which the translation placed
// over the line carries; drawn again in place, a reader would find the
// index twice. The host is a chunk on the same page whose glyphs are at
// least 1/0.85 of the index's size, whose baseline lies 0.08 to 0.6 of its
// size above the index's and whose box the index touches (within half that
// size); of several, the one with the least drop. None for a chunk that is
// not all digits.
std::optional<std::size_t> index_host(const std::vector<std::vector<const Glyph*>>& chunks,
                                      const std::vector<ChunkBox>& boxes, std::size_t i) {
    const std::vector<const Glyph*>& index = chunks[i];
    if (index.size() > thresholds::kMaxMarkerChunkGlyphs) return std::nullopt;
    for (const Glyph* g : index) {
        const std::string_view t = trim_white_space(g->unicode);
        if (t.empty() || !is_all_ascii_digits(t)) return std::nullopt;
    }
    const float index_size = largest_size(index);
    const float index_baseline = mean_baseline(index);
    std::optional<std::size_t> host;
    float least_drop = kGreatest;
    for (std::size_t h = 0; h < chunks.size(); ++h) {
        if (h == i || chunks[h].front()->page_index != index.front()->page_index) continue;
        const float size = largest_size(chunks[h]);
        const float drop = mean_baseline(chunks[h]) - index_baseline;
        // Every comparison fails on a NaN: such a chunk is no host.
        if (!(index_size <= formula_holes_thresholds::kMaxScriptSizeRatio * size) ||
            !(drop >= formula_holes_thresholds::kMinLoweredOverSize * size &&
              drop <= formula_holes_thresholds::kMaxLoweredOverSize * size)) {
            continue;
        }
        if (!(boxes[i].xlo <= boxes[h].xhi + 0.5f * size && boxes[i].xhi >= boxes[h].xlo - 0.5f * size)) continue;
        if (drop < least_drop) {
            least_drop = drop;
            host = h;
        }
    }
    return host;
}

// A chunk of note markers cut into its numbers: neighbours parted by a word
// space (a comma or dash keeps a list or range together, and apart).
std::vector<std::vector<const Glyph*>> marker_numbers(std::span<const Glyph* const> chunk) {
    std::vector<std::vector<const Glyph*>> numbers;
    for (const Glyph* g : chunk) {
        if (numbers.empty() || space_between(*numbers.back().back(), *g)) numbers.emplace_back();
        numbers.back().push_back(g);
    }
    return numbers;
}

// A note marker the translation over its line left out: its number's
// glyphs and the chunk of the line it rides on.
struct LostMarker {
    std::vector<const Glyph*> glyphs;
    std::size_t host = 0;
};

// Runs for the markers of one source line that the translation placed over
// that line left out, drawn after the end of the placed line that covers
// the line, in source order, at the source's size and rise over its line
// scaled as the line's text was: drawn where the source had them they would
// stand in the middle of the translation (and be left out as covered) or
// far right of its end. None when no run of `runs` covers the line's text,
// or when the markers would reach past the source line's right end (the
// room the source itself took) or onto a run of another line.
std::optional<std::vector<TextRun>> markers_after_line(std::span<const LostMarker> lost,
                                                       const std::vector<std::vector<const Glyph*>>& chunks,
                                                       const std::vector<ChunkBox>& boxes,
                                                       std::span<const TextRun> runs, const SubsetFont& font,
                                                       std::span<const Glyph* const> glyphs) {
    const std::vector<const Glyph*>& host = chunks[lost.front().host];
    const std::uint32_t page = host.front()->page_index;
    const float host_baseline = mean_baseline(host);
    const float host_size = largest_size(host);
    // The placed line over the host: of the runs covering a host chunk, the
    // one whose baseline lies nearest the host's.
    const TextRun* line = nullptr;
    for (const LostMarker& m : lost) {
        for (const TextRun& run : runs) {
            if (run.page_index != page || !run_covers(run, boxes[m.host], font)) continue;
            if (line == nullptr || std::fabs(run.baseline - host_baseline) < std::fabs(line->baseline - host_baseline)) {
                line = &run;
            }
        }
    }
    if (line == nullptr || !(host_size > 0.0f) || !(line->font_size > 0.0f)) return std::nullopt;
    const float same_line = thresholds::kSameLineOverSize * line->font_size;
    float line_end = kLowest;
    for (const TextRun& run : runs) {
        if (run.page_index == page && std::fabs(run.baseline - line->baseline) <= same_line) {
            line_end = edge_max(line_end, run_right(run, font));
        }
    }
    // The source line's right end, its raised markers included.
    float source_end = kLowest;
    for (const Glyph* g : glyphs) {
        const float rise = g->matrix[5] - host_baseline;
        if (g->page_index == page && rise >= -thresholds::kSourceLineDepthOverSize * host_size &&
            rise <= formula_holes_thresholds::kMaxRaisedOverSize * host_size) {
            source_end = edge_max(source_end, glyph_box_right(*g));
        }
    }
    const float scale = std::fmin(line->font_size / host_size, 1.0f);
    std::vector<TextRun> placed;
    float x = line_end;
    for (const LostMarker& m : lost) {
        const std::string text = narrow_chunk_text(m.glyphs, font);
        if (text.empty()) continue;
        const float size = edge_max(largest_size(m.glyphs) * scale, 1.0f);
        // Markers apart in the source stay apart: a thin space between them.
        if (!placed.empty()) x += thresholds::kMarkerSpaceOverSize * size;
        const float baseline = line->baseline + (mean_baseline(m.glyphs) - host_baseline) * scale;
        TextRun run = build_text_run(page, line->fill_color, text, font, x, baseline, size, 0.0f, line->font_resource,
                                     line->source_glyph_ids);
        run.gap_adjustments.clear();
        run.marker_flags.clear();  // set small and raised here, not by the writer
        if (!text_run_is_finite(run)) return std::nullopt;
        x = run_right(run, font);
        placed.push_back(std::move(run));
    }
    // A hair of slack for rounding, no more: past the source line's end lies
    // the margin or another column's text.
    if (placed.empty() || !(x <= source_end + thresholds::kLineEndSlackOverSize * host_size)) return std::nullopt;
    const ChunkBox chain{line_end, x, line->baseline - same_line, line->baseline + line->font_size};
    for (const TextRun& run : runs) {
        if (run.page_index == page && std::fabs(run.baseline - line->baseline) > same_line &&
            run_covers(run, chain, font)) {
            return std::nullopt;
        }
    }
    return placed;
}

}  // namespace

void redraw_uncovered_glyph_chunks(std::vector<TextRun>& runs, std::span<const Glyph* const> glyphs,
                                   const SubsetFont& font, std::string_view font_resource, float skew,
                                   const Color& fill_color, std::span<const std::uint32_t> source_glyph_ids,
                                   std::span<const std::uint32_t> excluded_glyph_ids) {
    if (glyphs.empty()) return;
    // Formula glyphs go back on the page with the formula's own moves, and
    // excluded ones are the caller's to place: neither is drawn here.
    std::unordered_set<std::uint32_t> set_aside(excluded_glyph_ids.begin(), excluded_glyph_ids.end());
    for (const std::vector<std::uint32_t>& group : geometry::analyze_segment_glyph_runs(glyphs, geometry::typical_glyph_size(glyphs))) {
        set_aside.insert(group.begin(), group.end());
    }
    const std::vector<std::vector<const Glyph*>> chunks = cut_chunks(glyphs);
    std::vector<ChunkBox> boxes;
    boxes.reserve(chunks.size());
    for (const auto& chunk : chunks) boxes.push_back(chunk_box(chunk));
    const auto all_set_aside = [&](std::size_t c) {
        for (const Glyph* g : chunks[c]) {
            if (!set_aside.contains(g->id)) return false;
        }
        return true;
    };
    // Runs from index `skip_from` on are passed over: the numbers of one
    // marker chunk stand closer than the slack of the coverage test.
    const auto box_covered = [&](std::uint32_t page, const ChunkBox& box, std::size_t skip_from = kNone) {
        for (std::size_t r = 0; r < runs.size() && r < skip_from; ++r) {
            if (runs[r].page_index == page && run_covers(runs[r], box, font)) return true;
        }
        return false;
    };
    const auto covered = [&](std::size_t c) { return box_covered(chunks[c].front()->page_index, boxes[c]); };
    // The characters the placed text carries, each to be claimed once by a
    // note marker it stands for.
    std::unordered_map<char32_t, std::size_t> carried;
    for (const TextRun& run : runs) {
        for (const Utf8Step step : Utf8Range(run.text)) ++carried[step.scalar];
    }
    const auto claim_carried = [&](std::span<const Glyph* const> chunk) {
        std::unordered_map<char32_t, std::size_t> wanted;
        for (const Glyph* g : chunk) {
            for (const Utf8Step step : Utf8Range(trim_white_space(g->unicode))) {
                if (!is_list_separator_char(step.scalar)) ++wanted[step.scalar];
            }
        }
        for (const auto& [ch, n] : wanted) {
            if (carried[ch] < n) return false;
        }
        for (const auto& [ch, n] : wanted) carried[ch] -= n;
        return true;
    };
    // The chunks to draw: a chunk of note markers number by number (26 27
    // drawn as one text would read 2627), each number the translation over
    // its line carries left out; any other chunk whole.
    struct Drawn {
        std::vector<const Glyph*> glyphs;
        std::size_t chunk = 0;
    };
    std::vector<Drawn> drawn;
    std::vector<LostMarker> lost;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        if (all_set_aside(c)) continue;
        const auto host = marker_host(chunks, boxes, c);
        if (!host) {
            // An index goes with its line as a marker does: the translation
            // placed over the line that carries its digits drew it already.
            const auto line = index_host(chunks, boxes, c);
            if (line && (all_set_aside(*line) || (covered(*line) && claim_carried(chunks[c])))) continue;
            drawn.push_back({chunks[c], c});
            continue;
        }
        // A note marker goes where its line goes: set aside with it, or gone
        // with it when the translation placed over the line carries it. One
        // that the translation lost is drawn after the translation of its
        // line, or, where that cannot be, again in place like any chunk.
        if (all_set_aside(*host)) continue;
        const bool host_covered = covered(*host);
        // A marker before its line's first word opens a note, whose
        // placement draws it as the note's label: it never follows the line.
        const bool follows_host = boxes[c].xlo >= boxes[*host].xlo;
        for (const std::vector<const Glyph*>& number : marker_numbers(chunks[c])) {
            if (host_covered && claim_carried(number)) continue;
            if (host_covered && follows_host) {
                lost.push_back({number, *host});
            } else {
                drawn.push_back({number, c});
            }
        }
    }
    // The lost markers line by line (hosts on one page and baseline), each
    // line's in the chunks' position order, which is the source's.
    const std::size_t placed_runs = runs.size();
    std::vector<bool> taken(lost.size(), false);
    for (std::size_t i = 0; i < lost.size(); ++i) {
        if (taken[i]) continue;
        const std::vector<const Glyph*>& host = chunks[lost[i].host];
        std::vector<LostMarker> line;
        for (std::size_t j = i; j < lost.size(); ++j) {
            const std::vector<const Glyph*>& other = chunks[lost[j].host];
            if (taken[j] || other.front()->page_index != host.front()->page_index ||
                !(std::fabs(mean_baseline(other) - mean_baseline(host)) <= 2.0f)) {
                continue;
            }
            taken[j] = true;
            line.push_back(lost[j]);
        }
        std::optional<std::vector<TextRun>> after =
            markers_after_line(line, chunks, boxes, std::span<const TextRun>(runs.data(), placed_runs), font, glyphs);
        if (after) {
            runs.insert(runs.end(), std::make_move_iterator(after->begin()), std::make_move_iterator(after->end()));
            continue;
        }
        for (const LostMarker& m : line) {
            const auto chunk = std::ranges::find_if(chunks, [&](const auto& ch) {
                return std::ranges::find(ch, m.glyphs.front()) != ch.end();
            });
            drawn.push_back({m.glyphs, static_cast<std::size_t>(chunk - chunks.begin())});
        }
    }
    std::size_t chunk_runs_from = kNone;  // the first run appended for the current chunk
    for (std::size_t d = 0; d < drawn.size(); ++d) {
        const std::vector<const Glyph*>& chunk = drawn[d].glyphs;
        if (d == 0 || drawn[d].chunk != drawn[d - 1].chunk) chunk_runs_from = runs.size();
        const std::uint32_t page = chunk.front()->page_index;
        const ChunkBox box = chunk_box(chunk);
        // Clear of every run of its page, the ones appended here for other
        // chunks included.
        if (box_covered(page, box, chunk_runs_from)) continue;
        // A chunk wider than a word is words of the sentence the translation
        // now carries (the tail of a heading line past a raised charge, which
        // parts the line into chunks, where the translation is shorter than
        // the line): drawn again it would stand as a second copy of some
        // character after a gap. Only a narrow chunk (a number, a label the
        // translation's box left out) is drawn again, with its own
        // characters. A NaN width is no narrow chunk.
        if (!(box.xhi - box.xlo <= kChunkGap)) continue;
        const std::string text = narrow_chunk_text(chunk, font);
        if (text.empty()) continue;

        float x = kGreatest;
        float y_sum = 0.0f;
        float size = kLowest;
        for (const Glyph* g : chunk) {
            x = edge_min(x, glyph_left_edge(*g));
            y_sum += g->matrix[5];
            size = edge_max(size, g->font_size);
        }
        const float baseline = y_sum / static_cast<float>(chunk.size());
        TextRun run = build_text_run(page, fill_color, text, font, x, baseline, edge_max(size, 1.0f), skew, font_resource,
                                     std::vector<std::uint32_t>(source_glyph_ids.begin(), source_glyph_ids.end()));
        run.marker_flags.clear();  // the writer then draws no marker
        // A NaN or infinite origin, a mean that overflows, a huge size: such a
        // chunk cannot be drawn, and the writer must never print the number.
        if (!text_run_is_finite(run)) continue;
        runs.push_back(std::move(run));
    }
}

}  // namespace zvk::rewrite
