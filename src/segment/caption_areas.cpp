#include "segment/caption_areas.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_set>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/area_predicates.h"
#include "segment/body_columns.h"
#include "segment/block_predicates.h"
#include "segment/captions.h"
#include "segment/glyph_order.h"
#include "segment/line_joins.h"
#include "segment/note_lines.h"
#include "segment/paragraph_merge.h"
#include "segment/record_order.h"

namespace zvk {

namespace {

// A caption's continuation overlaps it by this share of the narrower width.
constexpr float kCaptionOverlap = 0.3f;
// A narrow, short line after a caption is a label of the figure, not more of
// the caption.
constexpr float kCaptionNarrow = 0.35f;
constexpr std::size_t kCaptionShortChars = 24;
// Candidates overlap the reference range by this share of the narrower one.
constexpr float kAreaOverlap = 0.3f;
// A line counts as beyond the frontier only this far past it.
constexpr float kMinStep = 0.4f;
// The largest gap a figure area bridges, and a table's in line sizes once it
// holds rows.
constexpr float kMaxGap = 140.0f;
constexpr float kTableRowGap = 4.05f;
// No area reaches further from its caption than this.
constexpr float kMaxReach = 420.0f;
// A row of the area: lines within half a line size of the nearest.
constexpr float kRowBand = 0.5f;
// A section number and its title sit on one baseline, close together.
constexpr float kTitleBaseline = 0.35f;
constexpr float kTitleGap = 3.0f;
constexpr float kTitleMinSize = 11.0f;
// A caption's own block: lines 0.7 to 1.5 sizes apart, sizes within 0.2 of
// a size, left edges within half a size.
constexpr float kMinBlockPitch = 0.7f;
constexpr float kMaxBlockPitch = 1.5f;
constexpr float kBlockSizeDifference = 0.2f;
constexpr float kBlockLeftEdge = 0.5f;
// Cells of one table row stand on one baseline, within this share of a size.
constexpr float kRowBaseline = 0.35f;
// A column of running text holds a line it lies over by this share.
constexpr float kColumnShare = 0.5f;
// A table's rows follow each other at most this many times their widest
// step so far.
constexpr float kRowStepsApart = 2.0f;
// Table text is set smaller than the running text, at most this share of it.
constexpr float kTableTextShare = 0.9f;

float width(const TextLine& line) { return line.x1 - line.x0; }

// Horizontal overlap of two ranges, at least 0.
float overlap(float a0, float a1, float b0, float b1) {
    return edge_max(0.0f, edge_min(a1, b1) - edge_max(a0, b0));
}

std::map<std::uint32_t, std::vector<std::size_t>> lines_by_page(const std::vector<TextLine>& lines) {
    std::map<std::uint32_t, std::vector<std::size_t>> pages;
    for (std::size_t i = 0; i < lines.size(); ++i) pages[lines[i].page_index].push_back(i);
    return pages;
}

// A section number with its short title beside it, in either role: `line` is
// the bare number and some line of the page to its right a short title, or
// `line` is a large short title and some line to its left the bare number.
bool is_section_number_or_title(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines,
                                std::size_t l) {
    const TextLine& line = lines[l];
    const std::string_view t = trim_white_space(line.text);
    if (is_bare_section_number(t)) {
        for (std::size_t m : page_lines) {
            if (m == l) continue;
            const TextLine& other = lines[m];
            const float h = edge_max(edge_max(line.size, other.size), 1.0f);
            if (other.size >= kTitleMinSize && std::fabs(line.y - other.y) <= kTitleBaseline * h &&
                line.x1 <= other.x0 + 2.0f && other.x0 - line.x1 <= kTitleGap * h && is_short_title(other.text)) {
                return true;
            }
        }
        return false;
    }
    if (!(line.size >= kTitleMinSize) || !is_short_title(t)) return false;
    for (std::size_t m : page_lines) {
        if (m == l) continue;
        const TextLine& other = lines[m];
        const float h = edge_max(edge_max(line.size, other.size), 1.0f);
        if (std::fabs(other.y - line.y) <= kTitleBaseline * h && line.x0 + 2.0f >= other.x1 &&
            line.x0 - other.x1 <= kTitleGap * h && is_bare_section_number(trim_white_space(other.text))) {
            return true;
        }
    }
    return false;
}

// The last, short line of a paragraph of running text: the line right above
// it in its column (the nearest one it overlaps, at most a line pitch up) is
// running text whose sentence it goes on with. A line above that `in_area`
// flags (by position among the page's lines; empty: none) is a cell of the
// area, whose text the line goes on with.
bool ends_running_paragraph(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines,
                            std::size_t l, std::string_view body, std::span<const char> in_area) {
    const TextLine& line = lines[l];
    const TextLine* above = nullptr;
    std::size_t above_at = 0;
    for (std::size_t p = 0; p < page_lines.size(); ++p) {
        const std::size_t m = page_lines[p];
        const TextLine& other = lines[m];
        if (m == l || !(other.y > line.y)) continue;
        if (!(overlap(other.x0, other.x1, line.x0, line.x1) > 0.0f)) continue;
        if (above == nullptr || other.y < above->y) {
            above = &other;
            above_at = p;
        }
    }
    if (above == nullptr || !is_body_text_line(*above, body)) return false;
    if (above_at < in_area.size() && in_area[above_at]) return false;
    if (!(above->y - line.y <= kMaxBlockPitch * edge_max(edge_max(above->size, line.size), 1.0f))) return false;
    return should_merge_lines(*above, line, 0.0f) || continues_paragraph(*above, line);
}

// Why a line ends an area: it does not (None); it reads like running text
// of the page, a long line in the body face, a numbered heading or a
// paragraph's last line (Prose), which a table cell can look like too; or it
// plainly belongs to the page (Page).
enum class AreaEnd { None, Prose, Page };

// A line the contents pass trimmed only of a number standing apart at its
// end: in a table's area, a row "label  157" rather than a contents entry.
bool is_table_row_entry(const TextLine& line, bool is_table) {
    return is_table && line.toc_trimmed && !line.toc_leaders;
}

AreaEnd area_end(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines, std::size_t l,
                 std::string_view body, const std::vector<char>& caption_line, std::span<const char> in_area,
                 bool is_table) {
    const TextLine& line = lines[l];
    if (caption_line[l] || (line.toc_trimmed && !is_table_row_entry(line, is_table)) ||
        line_caption_kind(line, body)) {
        return AreaEnd::Page;
    }
    if (starts_with_block_label(line.text) || is_section_number_or_title(lines, page_lines, l) ||
        is_publication_note(line.text) || is_heading_sized(line)) {
        return AreaEnd::Page;
    }
    if (is_body_text_line(line, body) || is_numbered_heading(line, body) ||
        ends_running_paragraph(lines, page_lines, l, body, in_area)) {
        return AreaEnd::Prose;
    }
    return AreaEnd::None;
}

// Two lines of one table row: on one baseline, side by side, in one size.
bool same_row(const TextLine& a, const TextLine& b) {
    const float s = edge_max(edge_max(a.size, b.size), 1.0f);
    return std::fabs(a.y - b.y) <= kRowBaseline * s && std::fabs(a.size - b.size) <= kBlockSizeDifference * s &&
           !(overlap(a.x0, a.x1, b.x0, b.x1) > 0.0f);
}

// A line of the caption's own block: not running text of the page, the size
// and face of the line above (the label line's face is its bold label's),
// flush with it on the left, one line pitch below it. Captions set apart in
// a face or size of their own (side captions beside a figure, captions in a
// framed box) are ragged and break at sentence ends and units the paragraph
// rules stop at.
bool continues_caption_block(const TextLine& last, const TextLine& next, bool last_is_label, std::string_view body) {
    if (is_body_text_line(next, body)) return false;
    const float s = edge_max(edge_max(last.size, next.size), 1.0f);
    const float gap = last.y - next.y;
    if (!(gap >= kMinBlockPitch * s && gap <= kMaxBlockPitch * s)) return false;
    if (!(std::fabs(last.size - next.size) <= kBlockSizeDifference * s)) return false;
    if (!(std::fabs(last.x0 - next.x0) <= kBlockLeftEdge * s)) return false;
    return last_is_label || shares_font(last, next);
}

bool ends_with_comma(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    return !t.empty() && t.back() == ',';
}

// The lines after `c` in reading order that continue its caption.
std::vector<std::size_t> caption_group(const std::vector<TextLine>& lines, const std::vector<std::size_t>& order,
                                       std::size_t pos, std::string_view body) {
    const TextLine& cap = lines[order[pos]];
    std::vector<std::size_t> group{order[pos]};
    const float wc = width(cap);
    const float wc1 = wc <= 1.0f ? 1.0f : wc;
    // The last line taken was short, in the body's face.
    bool short_line = false;
    for (std::size_t p = pos + 1; p < order.size(); ++p) {
        const TextLine& next = lines[order[p]];
        if (next.page_index != cap.page_index || line_caption_kind(next, body)) break;
        const float ov = overlap(next.x0, next.x1, cap.x0, cap.x1);
        const float m = edge_max(edge_min(width(next), wc), 1.0f);
        if (ov < kCaptionOverlap * m) continue;
        const TextLine& last = lines[group.back()];
        // A caption runs on over every line that continues its sentence,
        // whatever else the line holds ("at 1 Hz" is no numbered title).
        const bool runs_on = should_merge_lines(last, next, 0.0f) || continues_paragraph(last, next) ||
                             continues_caption_block(last, next, group.size() == 1, body);
        if (!runs_on) break;
        // A short line ends the caption unless its sentence plainly goes on
        // (a word broken at its end, the next line's lower-case rest): a
        // ragged caption's lines fall short of its first line too.
        if (short_line && !continues_paragraph(last, next)) break;
        // A word broken at the line end goes on, however short its rest, and
        // so does a clause cut after its comma (in the face of the line
        // before, or after the label line, whose face is its label's).
        if (width(next) < kCaptionNarrow * wc1 && count_scalar_values(next.text) < kCaptionShortChars &&
            !hyphen_end(last.text) &&
            !(ends_with_comma(last.text) && (group.size() == 1 || shares_font(last, next)))) {
            break;
        }
        group.push_back(order[p]);
        // A short line ends a caption in the body's face; one in a face of
        // its own is ragged and goes on as long as its block does.
        const bool own_face = !body.empty() && !same_font_family(next.font_name, body);
        short_line = width(next) + 2.0f * next.size < wc1 && !own_face;
    }
    return group;
}

// The size of the page's running text: the size of its body text lines with
// the most text bytes (0 when there is none).
float running_text_size(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines,
                        std::string_view body) {
    std::map<float, std::size_t> bytes;
    for (std::size_t l : page_lines) {
        if (is_body_text_line(lines[l], body)) bytes[lines[l].size] += lines[l].text.size();
    }
    float size = 0.0f;
    std::size_t most = 0;
    for (const auto& [s, n] : bytes) {
        if (n > most) {
            most = n;
            size = s;
        }
    }
    return size;
}

// A line in another column of running text than the range lo..hi: a body
// text line of the page lies over most of it and clear of the range.
bool in_other_column(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines, std::size_t l,
                     float lo, float hi, std::string_view body) {
    const TextLine& line = lines[l];
    const float half = kColumnShare * edge_max(width(line), 1.0f);
    return std::any_of(page_lines.begin(), page_lines.end(), [&](std::size_t m) {
        const TextLine& prose = lines[m];
        return m != l && is_body_text_line(prose, body) && overlap(prose.x0, prose.x1, line.x0, line.x1) >= half &&
               !(overlap(prose.x0, prose.x1, lo, hi) > 0.0f);
    });
}

}  // namespace

std::vector<std::size_t> grow_caption_area(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines,
                                           std::span<const std::size_t> group, float start, int dir,
                                           std::string_view body, const std::vector<char>& caption_line,
                                           bool is_table, std::span<const char> body_column) {
    std::vector<std::size_t> area;
    // Group and area members by their position among the page's lines.
    std::vector<char> member(page_lines.size(), 0);
    // A table's own lines, by the same positions: text that goes on from a
    // cell is more of the cell, not a paragraph of the page.
    std::vector<char> table_lines(is_table ? page_lines.size() : 0, 0);
    const std::span<const char> in_table(table_lines);
    auto position = [&page_lines](std::size_t l) {
        return static_cast<std::size_t>(std::lower_bound(page_lines.begin(), page_lines.end(), l) - page_lines.begin());
    };
    float lo = lines[group.front()].x0;
    float hi = lines[group.front()].x1;
    for (std::size_t l : group) {
        const std::size_t p = position(l);
        if (p < member.size() && page_lines[p] == l) member[p] = 1;
    }
    // Extents of group and area together: a table's reference once it grows.
    float all_lo = lo;
    float all_hi = hi;
    for (std::size_t l : group) {
        all_lo = edge_min(all_lo, lines[l].x0);
        all_hi = edge_max(all_hi, lines[l].x1);
    }
    const std::vector<char> notes = note_lines(lines, page_lines);
    const float d = static_cast<float>(dir);
    float frontier = start;
    std::vector<AreaCandidate> candidates;
    // Table cells that read like prose are told from it by their smaller type.
    const float running_size = is_table ? running_text_size(lines, page_lines, body) : 0.0f;
    auto small_cell = [&](std::size_t l, AreaEnd end) {
        return is_table && end == AreaEnd::Prose && lines[l].size <= kTableTextShare * running_size;
    };
    // The widest step between rows of the area so far, and how many rows.
    float widest_step = 0.0f;
    std::size_t rows = 0;
    // The area holds lines it is not sure of from this many on (past its
    // end: sure of every line); the area ends before them unless a row of
    // cells follows them.
    constexpr std::size_t kAllSure = static_cast<std::size_t>(-1);
    std::size_t unsure_from = kAllSure;
    auto finish = [&]() {
        if (unsure_from < area.size()) area.resize(unsure_from);
        return area;
    };
    // Where each row of the area starts in it, and how far it stood from
    // the row before (from the caption, for the first).
    struct Row {
        std::size_t start;
        float step;
        float size;
    };
    std::vector<Row> row_starts;
    while (true) {
        if (is_table && !area.empty()) {
            lo = all_lo;
            hi = all_hi;
        }
        const float ref_width = hi - lo;
        candidates.clear();
        for (std::size_t p = 0; p < page_lines.size(); ++p) {
            if (member[p]) continue;
            const TextLine& line = lines[page_lines[p]];
            const float dist = (line.y - frontier) * d;
            if (!(dist > kMinStep)) continue;
            const float need = kAreaOverlap * edge_max(edge_min(width(line), ref_width), 1.0f);
            if (!(overlap(line.x0, line.x1, lo, hi) >= need)) continue;
            candidates.push_back(AreaCandidate{page_lines[p], dist});
        }
        if (candidates.empty()) return finish();
        sort_area_candidates_nearest_first(candidates);
        const float u = candidates.front().distance;
        const float nearest_size = edge_max(lines[candidates.front().line_index].size, 1.0f);
        const float limit = is_table && !area.empty() ? kTableRowGap * nearest_size : kMaxGap;
        if (u > limit) return finish();
        // Rows of a table follow each other at their pitch; a line much
        // further off than any step between its rows (the running head over
        // a table at the top of the page) is not one of them.
        if (is_table && rows > 1 && u > kRowStepsApart * widest_step) return finish();
        if (std::fabs(frontier - start) > kMaxReach) return finish();
        const float band = u + kRowBand * nearest_size;
        std::size_t batch = 0;
        while (batch < candidates.size() && candidates[batch].distance <= band) ++batch;
        // A line of mail addresses is the page's author block, never a
        // figure's text: an area grown across an empty drawing (a picture
        // with no text of its own) reached the affiliations under the
        // block's names. The rows taken at the block's pitch before it, and
        // the row that opened the block across the gap, are its lines too.
        bool author_block = false;
        for (std::size_t k = 0; k < batch; ++k) {
            author_block = author_block || is_mail_address_text(lines[candidates[k].line_index].text);
        }
        if (author_block) {
            while (!row_starts.empty()) {
                const Row row = row_starts.back();
                row_starts.pop_back();
                area.resize(row.start);
                if (!(row.step <= kMaxBlockPitch * row.size)) break;
            }
            return finish();
        }
        // The body's running text, resumed in its columns under a table
        // (or ending over it), is the page's on either side of the rows:
        // it ends the area wherever it is met.
        const bool any_body =
            is_table && std::any_of(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(batch),
                                    [&](const AreaCandidate& c) {
                                        const std::size_t p = position(c.line_index);
                                        return p < body_column.size() && body_column[p];
                                    });
        if (any_body) return finish();
        // A note under the table (its mark raised, then a sentence) is
        // prose of the page, not a cell. Between the caption and the rows
        // (a caption set under the table's notes) the area passes over it;
        // after the rows it closes the area, and so do the lines below it.
        const bool any_note = std::any_of(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(batch),
                                          [&](const AreaCandidate& c) { return notes[position(c.line_index)]; });
        if (any_note && !area.empty()) return finish();
        if (any_note) {
            std::size_t kept = 0;
            for (std::size_t k = 0; k < batch; ++k) {
                const std::size_t l = candidates[k].line_index;
                if (!notes[position(l)]) {
                    candidates[kept++] = candidates[k];
                    continue;
                }
                member[position(l)] = 1;
                frontier = dir > 0 ? edge_max(frontier, lines[l].y) : edge_min(frontier, lines[l].y);
            }
            batch = kept;
            if (batch == 0) continue;
        }
        std::vector<AreaEnd> ends(batch);
        for (std::size_t k = 0; k < batch; ++k) {
            ends[k] = area_end(lines, page_lines, candidates[k].line_index, body, caption_line, in_table, is_table);
        }
        bool unsure = false;
        for (std::size_t k = 0; k < batch; ++k) {
            if (ends[k] == AreaEnd::None) continue;
            // Cells of a table row run together into one long line in the
            // body's face, or read "3 hours" like a numbered heading; other
            // cells of the row beside it tell them from prose.
            const std::size_t l = candidates[k].line_index;
            if (!small_cell(l, ends[k])) return finish();
            const bool cell = std::any_of(page_lines.begin(), page_lines.end(), [&](std::size_t m) {
                return m != l && same_row(lines[l], lines[m]) &&
                       area_end(lines, page_lines, m, body, caption_line, in_table, is_table) == AreaEnd::None;
            });
            // A row whose cells ran together into one line ("P6 Solving
            // math problems ...") is a cell only if a row of cells side by
            // side follows further on; small prose without one (a footnote)
            // stays the page's.
            unsure = unsure || !cell;
        }
        if (unsure && unsure_from == kAllSure) unsure_from = area.size();
        bool row_of_cells = false;
        for (std::size_t a = 0; a < batch && !row_of_cells; ++a) {
            for (std::size_t b = a + 1; b < batch && !row_of_cells; ++b) {
                row_of_cells = same_row(lines[candidates[a].line_index], lines[candidates[b].line_index]);
            }
        }
        if (row_of_cells) unsure_from = kAllSure;
        auto take = [&](std::size_t l) {
            const TextLine& line = lines[l];
            area.push_back(l);
            member[position(l)] = 1;
            if (is_table) table_lines[position(l)] = 1;
            all_lo = edge_min(all_lo, line.x0);
            all_hi = edge_max(all_hi, line.x1);
        };
        if (!area.empty()) widest_step = edge_max(widest_step, u);
        row_starts.push_back(Row{area.size(), u, nearest_size});
        ++rows;
        std::vector<std::size_t> row;
        for (std::size_t k = 0; k < batch; ++k) {
            const std::size_t l = candidates[k].line_index;
            take(l);
            row.push_back(l);
            frontier = dir > 0 ? edge_max(frontier, lines[l].y) : edge_min(frontier, lines[l].y);
        }
        if (!is_table) continue;
        // The rest of a table's rows: cells beside the row outside the range
        // found so far (a narrow caption over a wide table), then the lines
        // of the wider range between the caption and the row. Text of the
        // page among them, and lines of a text column the table does not
        // reach into, stay out without ending the area.
        for (std::size_t p = 0; p < page_lines.size(); ++p) {
            const std::size_t l = page_lines[p];
            if (member[p]) continue;
            const bool beside = std::any_of(row.begin(), row.end(),
                                            [&](std::size_t r) { return same_row(lines[r], lines[l]); });
            if (!beside) continue;
            const AreaEnd end = area_end(lines, page_lines, l, body, caption_line, in_table, is_table);
            if ((end == AreaEnd::None || small_cell(l, end)) &&
                !in_other_column(lines, page_lines, l, all_lo, all_hi, body)) {
                take(l);
            }
        }
        const float wide = all_hi - all_lo;
        for (std::size_t p = 0; p < page_lines.size(); ++p) {
            const std::size_t l = page_lines[p];
            const TextLine& line = lines[l];
            if (member[p] || !((line.y - start) * d > kMinStep) || !((frontier - line.y) * d >= 0.0f)) continue;
            const float need = kAreaOverlap * edge_max(edge_min(width(line), wide), 1.0f);
            if (!(overlap(line.x0, line.x1, all_lo, all_hi) >= need)) continue;
            if (area_end(lines, page_lines, l, body, caption_line, in_table, is_table) == AreaEnd::None) take(l);
        }
    }
}

namespace {

// A caption with the two areas grown from it.
struct CaptionSides {
    CaptionKind kind;
    std::vector<std::size_t> up;
    std::vector<std::size_t> down;
    bool takes_up = false;
};

// Per line, the captions (by position) whose chosen area holds it.
std::vector<std::vector<std::size_t>> area_owners(const std::vector<CaptionSides>& captions, std::size_t lines) {
    std::vector<std::vector<std::size_t>> owners(lines);
    for (std::size_t c = 0; c < captions.size(); ++c) {
        for (std::size_t l : captions[c].takes_up ? captions[c].up : captions[c].down) owners[l].push_back(c);
    }
    return owners;
}

// The captions other than `c` whose chosen areas hold more than half of
// `area`'s lines between them (none: the area is c's alone).
std::vector<std::size_t> sharers(const std::vector<std::vector<std::size_t>>& owners, std::span<const std::size_t> area,
                                 std::size_t c) {
    std::vector<std::size_t> others;
    std::size_t shared = 0;
    for (std::size_t l : area) {
        bool any = false;
        for (std::size_t o : owners[l]) {
            if (o == c) continue;
            any = true;
            if (std::find(others.begin(), others.end(), o) == others.end()) others.push_back(o);
        }
        shared += any ? 1 : 0;
    }
    if (2 * shared <= area.size()) others.clear();
    return others;
}

// Two captions facing each other across one block (a table's caption below
// it, the next table's below that) both take the larger side, the block
// between them, and the first caption's own area goes untouched. The block
// belongs to the caption that has no other side to take: a caption whose
// chosen area the chosen areas of others hold for the most part takes its
// other side instead, when that side is its alone and every other caption
// claiming the block has nothing else.
void settle_shared_sides(std::vector<CaptionSides>& captions, std::size_t lines) {
    const std::vector<std::vector<std::size_t>> owners = area_owners(captions, lines);
    auto other_side = [&](std::size_t c) -> const std::vector<std::size_t>& {
        return captions[c].takes_up ? captions[c].down : captions[c].up;
    };
    std::vector<std::size_t> switches;
    for (std::size_t c = 0; c < captions.size(); ++c) {
        const std::vector<std::size_t>& chosen = captions[c].takes_up ? captions[c].up : captions[c].down;
        const std::vector<std::size_t> others = sharers(owners, chosen, c);
        if (others.empty() || other_side(c).empty() || !sharers(owners, other_side(c), c).empty()) continue;
        const bool others_bound = std::all_of(others.begin(), others.end(), [&](std::size_t o) {
            return other_side(o).empty() || !sharers(owners, other_side(o), o).empty();
        });
        if (others_bound) switches.push_back(c);
    }
    for (std::size_t c : switches) captions[c].takes_up = !captions[c].takes_up;
}

}  // namespace

std::vector<std::uint32_t> caption_areas(std::vector<TextLine>& lines, bool skip_figures, bool skip_tables,
                                         std::vector<SkippedGlyph>& skipped) {
    std::vector<std::uint32_t> caption_number(lines.size(), 0);
    if (!skip_figures && !skip_tables) return caption_number;
    std::vector<char> caption_line(lines.size(), 0);
    std::vector<std::size_t> order(lines.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    sort_line_indices_reading_order(order, lines);
    const auto pages = lines_by_page(lines);
    std::map<std::uint32_t, std::string> body_fonts;
    auto body_font = [&](std::uint32_t page) -> const std::string& {
        auto body = body_fonts.find(page);
        if (body == body_fonts.end()) body = body_fonts.emplace(page, page_body_font(lines, pages.at(page))).first;
        return body->second;
    };
    const BodyStyle body_style = document_body_style(lines);
    std::map<std::uint32_t, std::vector<char>> body_columns;
    auto body_column = [&](std::uint32_t page) -> const std::vector<char>& {
        auto at = body_columns.find(page);
        if (at == body_columns.end()) {
            at = body_columns.emplace(page, body_column_lines(lines, pages.at(page), body_style)).first;
        }
        return at->second;
    };
    std::vector<CaptionSides> captions;
    for (std::size_t pos = 0; pos < order.size(); ++pos) {
        const std::size_t c = order[pos];
        const TextLine& cap = lines[c];
        if (caption_line[c] || cap.toc_trimmed) continue;
        const std::string& body = body_font(cap.page_index);
        const std::optional<CaptionKind> kind = line_caption_kind(cap, body);
        if (!kind || (*kind == CaptionKind::Figure && !skip_figures) || (*kind == CaptionKind::Table && !skip_tables)) {
            continue;
        }
        const std::vector<std::size_t> group = caption_group(lines, order, pos, body);
        for (std::size_t l : group) {
            caption_line[l] = 1;
            caption_number[l] = static_cast<std::uint32_t>(captions.size() + 1);
        }
        const std::vector<std::size_t>& page_lines = pages.at(cap.page_index);
        float top = lines[group.front()].y;
        float bottom = top;
        for (std::size_t l : group) {
            top = edge_max(top, lines[l].y);
            bottom = edge_min(bottom, lines[l].y);
        }
        const bool is_table = *kind == CaptionKind::Table;
        const std::vector<char>& columns = body_column(cap.page_index);
        CaptionSides sides{
            *kind, grow_caption_area(lines, page_lines, group, top, +1, body, caption_line, is_table, columns),
            grow_caption_area(lines, page_lines, group, bottom, -1, body, caption_line, is_table, columns)};
        sides.takes_up = !sides.up.empty() && sides.up.size() >= sides.down.size();
        captions.push_back(std::move(sides));
    }
    settle_shared_sides(captions, lines.size());
    std::vector<char> taken(lines.size(), 0);
    std::vector<SkippedGlyph> records;
    for (const CaptionSides& sides : captions) {
        const std::string reason(caption_kind_word(sides.kind));
        for (std::size_t l : sides.takes_up ? sides.up : sides.down) {
            if (taken[l] || caption_line[l]) continue;
            taken[l] = 1;
            // A row "label  157" that the contents pass took for an entry
            // is the table's: its label is no title to translate.
            if (is_table_row_entry(lines[l], sides.kind == CaptionKind::Table)) lines[l].toc_trimmed = false;
            for (const Glyph* g : lines[l].glyphs) records.push_back(SkippedGlyph{g->id, reason});
        }
    }
    skipped.insert(skipped.end(), records.begin(), records.end());
    return caption_number;
}

void protect_toc_trimmed(const std::vector<TextLine>& lines, std::vector<SkippedGlyph>& skipped) {
    std::unordered_set<std::uint32_t> ids;
    for (const TextLine& line : lines) {
        if (!line.toc_trimmed) continue;
        for (const Glyph* g : line.glyphs) ids.insert(g->id);
    }
    if (ids.empty()) return;
    std::erase_if(skipped, [&ids](const SkippedGlyph& s) {
        return (is_keep_word(s.reason, KeepReason::Figure) || is_keep_word(s.reason, KeepReason::Table)) &&
               ids.contains(s.glyph_id);
    });
}

}  // namespace zvk
