#include "segment/number_grids.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <unordered_set>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/area_predicates.h"
#include "segment/glyph_id_bits.h"
#include "segment/glyph_order.h"
#include "segment/note_lines.h"
#include "segment/page_buckets.h"

namespace zvk {

namespace {

// Cells of a table stand at least this share of their size apart; the words
// of a sentence sit closer.
constexpr float kCellGap = 0.6f;
// A gap this wide within a cell reads as a space in its text.
constexpr float kSpaceGap = 0.15f;
// Lines of one row stand on one baseline, within this share of a size.
constexpr float kRowBaseline = 0.35f;
// A cell text longer than this is no number, whatever it holds.
constexpr std::size_t kMaxNumberChars = 24;
// A cell with more letters than this is running text, no label.
constexpr std::size_t kProseLetters = 23;
// A row needs this many numbers, and a table this many rows.
constexpr std::size_t kRowNumbers = 2;
constexpr std::size_t kTableRows = 3;
// Two rows of a table stand at most this many line sizes apart (a row of
// group headings between them), or each that near a group heading between
// them.
constexpr float kRowReach = 3.5f;
// Rows of group headings between two rows of a table, spanning its columns
// or standing in its label column ("Projected enrollment, in thousands"),
// at most this many in a run and at most one of them as long as running
// text: a paragraph between two tables has more such lines.
constexpr std::size_t kGroupHeadingRows = 2;
// Cells of one column share an edge or their centre within this share of
// a size, or overlap by this share of the narrower one.
constexpr float kColumnEdge = 0.3f;
constexpr float kColumnOverlap = 0.5f;
// Column heads stand at most this many sizes above the row under them, at
// most this many rows of them.
constexpr float kHeadStep = 2.0f;
constexpr std::size_t kHeadRows = 6;
// A note starts at most this many sizes under the table, its lines follow
// each other at most this many sizes apart, and it is no larger than the
// table by this much.
constexpr float kNoteStart = 2.5f;
constexpr float kNoteStep = 1.6f;
// Text set smaller than the running text by this share: a table's labels
// and notes, however long, never a column of prose beside the table.
constexpr float kSmallShare = 0.92f;
// A table's labels, headings and notes are set no larger than its numbers
// by more than this (in units).
constexpr float kSizeSlack = 0.25f;
// Labels of one column start or end within this many sizes of each other.
constexpr float kLabelEdge = 1.0f;

bool is_dash(char32_t c) { return c == U'-' || c == U'\u2013' || c == U'\u2014' || c == U'\u2212' || c == U'\u2012'; }

bool is_superscript_digit(char32_t c) { return digit_of_superscript(c) != 0; }

// Signs and marks a number cell may hold around its digits.
bool is_number_mark(char32_t c) {
    static constexpr std::array<char32_t, 21> marks{
        U'.', U',', U'%', U'+', U'(', U')', U'[', U']', U'$', U'*', U'<', U'>', U'/', U'\u00b1', U'\u20ac',
        U'\u00a3', U'\u00a5', U'\u20b9', U'\u2020', U'\u2021', U'\u2030'};
    return std::find(marks.begin(), marks.end(), c) != marks.end() || is_dash(c) || is_unicode_white_space(c) ||
           c == U'\u2009' || c == U'\u00b7';
}

// Signs standing for a missing figure; a lone "." is no such sign (it ends
// a sentence as often), two or three of them are.
constexpr std::array<char32_t, 5> kMissingSigns{U'\u2020', U'\u2021', U'#', U'*', U'.'};

float pair_size(const TextLine& a, const TextLine& b) { return edge_max(edge_max(a.size, b.size), 1.0f); }

struct Cell {
    GridCell cell;
    std::size_t line = 0;
};

struct Row {
    std::vector<std::size_t> lines;  // indices into the line list
    float y = 0.0f;
    float size = 1.0f;       // the largest of its lines
    float grid_size = 1.0f;  // the largest of its lines holding numbers or placeholders
    std::vector<Cell> cells;  // left to right
    std::size_t numbers = 0;
    bool candidate = false;
};

bool is_grid(const GridCell& c) { return c.number || c.placeholder; }

bool same_column(const GridCell& a, const GridCell& b, float size) {
    const float tol = kColumnEdge * size;
    if (std::fabs(a.x0 - b.x0) <= tol || std::fabs(a.x1 - b.x1) <= tol ||
        std::fabs((a.x0 + a.x1) - (b.x0 + b.x1)) <= 2.0f * tol) {
        return true;
    }
    const float ov = edge_min(a.x1, b.x1) - edge_max(a.x0, b.x0);
    const float narrower = edge_min(a.x1 - a.x0, b.x1 - b.x0);
    return ov > 0.0f && ov >= kColumnOverlap * narrower;
}

// The grid cells of `lower` lining up with grid cells of `upper` are at least
// two and half of the fewer cells of the two.
bool rows_line_up(const Row& upper, const Row& lower) {
    const float size = edge_max(upper.grid_size, lower.grid_size);
    std::size_t upper_grid = 0;
    for (const Cell& c : upper.cells) upper_grid += is_grid(c.cell) ? 1 : 0;
    std::size_t lower_grid = 0;
    std::size_t aligned = 0;
    for (const Cell& low : lower.cells) {
        if (!is_grid(low.cell)) continue;
        ++lower_grid;
        const bool any = std::any_of(upper.cells.begin(), upper.cells.end(), [&](const Cell& up) {
            return is_grid(up.cell) && same_column(up.cell, low.cell, size);
        });
        aligned += any ? 1 : 0;
    }
    return aligned >= kRowNumbers && 2 * aligned >= std::min(upper_grid, lower_grid);
}

// The page's lines (finite ones) as rows, top to bottom. A note's lines
// (`note`, by line index) give their rows no cells: a sentence that holds
// years and page ranges is no row of figures, whatever stands beside it.
std::vector<Row> page_rows(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines,
                           const std::vector<char>& note) {
    std::vector<std::size_t> order;
    for (std::size_t i : page_lines) {
        if (finite_line(lines[i])) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lines[a].y > lines[b].y; });
    std::vector<Row> rows;
    for (std::size_t i : order) {
        const TextLine& line = lines[i];
        if (!rows.empty()) {
            Row& row = rows.back();
            const TextLine& first = lines[row.lines.front()];
            if (std::fabs(first.y - line.y) <= kRowBaseline * pair_size(first, line)) {
                row.lines.push_back(i);
                row.size = edge_max(row.size, line.size);
                continue;
            }
        }
        rows.push_back(Row{{i}, line.y, edge_max(line.size, 1.0f), 1.0f, {}, 0, false});
    }
    for (Row& row : rows) {
        for (std::size_t i : row.lines) {
            if (note[i]) continue;
            for (const GridCell& c : line_cells(lines[i])) row.cells.push_back(Cell{c, i});
        }
        std::stable_sort(row.cells.begin(), row.cells.end(),
                         [](const Cell& a, const Cell& b) { return a.cell.x0 < b.cell.x0; });
        std::size_t first_grid = row.cells.size();
        std::size_t last_grid = 0;
        for (std::size_t k = 0; k < row.cells.size(); ++k) {
            if (row.cells[k].cell.number) ++row.numbers;
            if (is_grid(row.cells[k].cell)) {
                row.grid_size = edge_max(row.grid_size, lines[row.cells[k].line].size);
                first_grid = std::min(first_grid, k);
                last_grid = k;
            }
        }
        // Running text between the numbers: a sentence that happens to
        // hold some, or line numbers in the margins on both sides of prose.
        bool prose_between = false;
        for (std::size_t k = first_grid; k < last_grid; ++k) prose_between = prose_between || row.cells[k].cell.prose;
        row.candidate = row.numbers >= kRowNumbers && !prose_between;
    }
    return rows;
}

// The size with the most text bytes among the long lines of the page (0 for
// none): the size of its running text. The rows of the page's tables are
// left out: on a page of tables their long labels would pass for its running
// text, and the notes under them, set smaller, for the tables' own.
float running_size(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines,
                   const std::vector<Row>& rows, const std::vector<std::vector<std::size_t>>& chains) {
    std::unordered_set<std::size_t> table_lines;
    for (const std::vector<std::size_t>& chain : chains) {
        for (std::size_t r : chain) table_lines.insert(rows[r].lines.begin(), rows[r].lines.end());
    }
    std::map<float, std::size_t> bytes;
    for (std::size_t i : page_lines) {
        if (finite_line(lines[i]) && is_long_text_line(lines[i]) && !table_lines.contains(i)) {
            bytes[lines[i].size] += lines[i].text.size();
        }
    }
    float best = 0.0f;
    std::size_t most = 0;
    for (const auto& [size, total] : bytes) {
        if (total > most) {
            most = total;
            best = size;
        }
    }
    return best;
}

bool holds_prose_cell(const TextLine& line) {
    const std::vector<GridCell> cells = line_cells(line);
    return std::any_of(cells.begin(), cells.end(), [](const GridCell& c) { return c.prose; });
}

// Every cell of running text in the line ends before `limit`.
bool prose_before(const TextLine& line, float limit) {
    const std::vector<GridCell> cells = line_cells(line);
    return std::all_of(cells.begin(), cells.end(), [&](const GridCell& c) { return !c.prose || c.x1 <= limit; });
}

bool small_text(const TextLine& line, float body_size) {
    return body_size > 0.0f && line.size <= kSmallShare * body_size;
}

// The lines a table takes on one page, given its linked rows [first, last].
class TableTaker {
public:
    TableTaker(const std::vector<TextLine>& lines, const std::vector<Row>& rows,
               std::span<const std::uint32_t> caption_lines, const std::vector<char>& note, std::vector<char>& taken)
        : lines_(lines), rows_(rows), caption_lines_(caption_lines), note_(note), taken_(taken) {}

    void take(std::span<const std::size_t> chain, float body_size) {
        // The cells of the table's columns: numbers and placeholders lining
        // up with one of the row above or below. A number standing apart
        // elsewhere on a row's baseline (a note mark raised in the column
        // beside) is none, and neither widens the table nor sets its size.
        std::vector<std::size_t> column_lines;
        // The left edge of each row's first cell in the columns.
        std::vector<float> row_first(chain.size(), 0.0f);
        float nx0 = 0.0f;
        float nx1 = 0.0f;
        bool any = false;
        size_ = 1.0f;
        for (std::size_t k = 0; k < chain.size(); ++k) {
            const Row& row = rows_[chain[k]];
            for (const Cell& c : row.cells) {
                if (!is_grid(c.cell)) continue;
                auto lines_up = [&](std::size_t other) {
                    const Row& o = rows_[chain[other]];
                    const float size = edge_max(row.grid_size, o.grid_size);
                    return std::any_of(o.cells.begin(), o.cells.end(), [&](const Cell& d) {
                        return is_grid(d.cell) && same_column(c.cell, d.cell, size);
                    });
                };
                if (!((k > 0 && lines_up(k - 1)) || (k + 1 < chain.size() && lines_up(k + 1)))) continue;
                column_lines.push_back(c.line);
                row_first[k] = row_first[k] == 0.0f ? c.cell.x0 : edge_min(row_first[k], c.cell.x0);
                size_ = edge_max(size_, lines_[c.line].size);
                nx0 = any ? edge_min(nx0, c.cell.x0) : c.cell.x0;
                nx1 = any ? edge_max(nx1, c.cell.x1) : c.cell.x1;
                any = true;
            }
        }
        x0_ = nx0;
        x1_ = nx1;
        // The rows themselves: the lines of the columns, other lines over
        // them, and the labels before them; but no running text set larger
        // than the numbers. A label stands left of the numbers in a column
        // of labels (their left or right edges agree over half the rows):
        // the short last line of a paragraph in the column beside the
        // table, on a row's baseline by chance, is none, and neither are the
        // lines of a column of text right of a grid of figures. A label as
        // long as running text and no smaller than the page's is the
        // table's only where its column is one of row labels (see
        // row_labels_only).
        std::vector<std::size_t> labels;
        std::vector<std::size_t> long_labels;
        for (std::size_t k = 0; k < chain.size(); ++k) {
            const Row& row = rows_[chain[k]];
            for (std::size_t i : row.lines) {
                const TextLine& line = lines_[i];
                if (caption(i) || note_[i]) continue;
                const bool small =
                    line.size <= size_ + kSizeSlack && (!is_long_text_line(line) || small_text(line, body_size));
                // A line that joined a row's numbers to running text of the
                // column beside is the page's, and the table's extent stops
                // short of that column.
                const bool in_columns = std::find(column_lines.begin(), column_lines.end(), i) != column_lines.end();
                const bool cells = in_columns && (small || !holds_prose_cell(line));
                const bool over = line.x1 > nx0 && line.x0 < nx1;
                if (cells || (over && small)) {
                    grab(i);
                    x0_ = edge_min(x0_, line.x0);
                    x1_ = edge_max(x1_, line.x1);
                } else if (line.x1 <= nx0 && small) {
                    labels.push_back(i);
                } else if (line.x0 < nx0 && line.x1 <= row_first[k] && line.size <= size_ + kSizeSlack &&
                           nearest_label(row, line, row_first[k])) {
                    // Where a row's first column is empty its label may run
                    // on (a label's leader dots) up to the row's first figure.
                    long_labels.push_back(i);
                } else if (in_columns && line.x0 < nx0 && line.size <= size_ + kSizeSlack &&
                           prose_before(line, row_first[k])) {
                    // The row's label and its figures read as one line.
                    long_labels.push_back(i);
                }
            }
        }
        const std::size_t quorum = std::max<std::size_t>(2, (chain.size() + 1) / 2);
        const float edge = kLabelEdge * size_;
        auto in_column = [&](std::size_t i, std::span<const std::size_t> column) {
            std::size_t left = 0;
            std::size_t right = 0;
            for (std::size_t j : column) {
                left += std::fabs(lines_[i].x0 - lines_[j].x0) <= edge ? 1 : 0;
                right += std::fabs(lines_[i].x1 - lines_[j].x1) <= edge ? 1 : 0;
            }
            return left >= quorum || right >= quorum;
        };
        std::vector<std::size_t> all_labels = labels;
        all_labels.insert(all_labels.end(), long_labels.begin(), long_labels.end());
        std::vector<std::size_t> column_long;
        for (std::size_t i : long_labels) {
            if (in_column(i, all_labels)) column_long.push_back(i);
        }
        // A column of row labels takes its short labels by the column they
        // share with the long ones; otherwise the short ones make their
        // column alone.
        const bool row_labels = row_labels_only(chain, column_long, nx0);
        std::vector<std::size_t> taken_labels;
        for (std::size_t i : labels) {
            if (in_column(i, row_labels ? std::span<const std::size_t>(all_labels) : std::span<const std::size_t>(labels))) {
                taken_labels.push_back(i);
            }
        }
        if (row_labels) taken_labels.insert(taken_labels.end(), column_long.begin(), column_long.end());
        for (std::size_t i : taken_labels) {
            grab(i);
            x0_ = edge_min(x0_, lines_[i].x0);
            x1_ = edge_max(x1_, lines_[i].x1);
        }
        // Lines between the rows, within the table's extent and no larger
        // than its numbers: group headings, labels run over two lines, rows
        // of dashes.
        for (std::size_t r = chain.front() + 1; r < chain.back(); ++r) {
            for (std::size_t i : rows_[r].lines) {
                const TextLine& line = lines_[i];
                if (within(line, 1.0f) && !caption(i) && !note_[i] && !is_heading_sized(line) &&
                    line.size <= size_ + kSizeSlack) {
                    grab(i);
                }
            }
        }
        take_heads(chain.front());
        take_notes(chain.back(), body_size);
    }

private:
    bool caption(std::size_t i) const { return i < caption_lines_.size() && caption_lines_[i] != 0; }

    bool within(const TextLine& line, float slack) const {
        return line.x0 >= x0_ - slack * size_ && line.x1 <= x1_ + slack * size_;
    }

    void grab(std::size_t i) { taken_[i] = 1; }

    // The line ends nearest the row's first figure (at `limit`) among the
    // words left of it on the row: a label has the row's figures to its
    // right and nothing between.
    bool nearest_label(const Row& row, const TextLine& line, float limit) const {
        const float tol = kLabelEdge * size_;
        return std::none_of(row.cells.begin(), row.cells.end(), [&](const Cell& c) {
            return !is_grid(c.cell) && c.cell.x1 <= limit && c.cell.x1 > line.x1 + tol;
        });
    }

    // Labels long enough to read as running text are the table's when their
    // column holds row labels, not a paragraph that happens to stand beside
    // the figures: no line of running text in the column, from the first
    // row to the last, is carried on from the line above as the lines of a
    // paragraph are (it starts with a small letter, or the line above ends
    // in a word broken by a hyphen). Group headings between the rows start
    // afresh as labels do.
    bool row_labels_only(std::span<const std::size_t> chain, std::span<const std::size_t> column, float nx0) const {
        if (column.empty()) return false;
        float cx0 = lines_[column.front()].x0;
        float cx1 = lines_[column.front()].x1;
        for (std::size_t i : column) {
            cx0 = edge_min(cx0, lines_[i].x0);
            cx1 = edge_max(cx1, lines_[i].x1);
        }
        for (std::size_t r = chain.front(); r <= chain.back(); ++r) {
            for (std::size_t i : rows_[r].lines) {
                const TextLine& line = lines_[i];
                if (!is_long_text_line(line) || !(line.x0 < nx0) || !(line.x1 > cx0 && line.x0 < cx1)) continue;
                const std::string_view t = trim_white_space(line.text);
                if (t.empty() || is_ascii_lower((*Utf8Range(t).begin()).scalar) || t.back() == '-') return false;
            }
        }
        return true;
    }

    // Rows of column heads above the first row: two cells or more, every
    // line within the table's extent, none a caption, a heading or running
    // text.
    void take_heads(std::size_t first) {
        float last_y = rows_[first].y;
        for (std::size_t n = 0, r = first; n < kHeadRows && r > 0; ++n) {
            --r;
            const Row& row = rows_[r];
            if (!(row.y - last_y <= kHeadStep * size_)) return;
            if (row.cells.size() < 2) return;
            for (std::size_t i : row.lines) {
                const TextLine& line = lines_[i];
                if (!within(line, 1.0f) || caption(i) || note_[i] || is_heading_sized(line) || is_long_text_line(line) ||
                    !(line.size <= size_ + kSizeSlack)) {
                    return;
                }
            }
            for (std::size_t i : row.lines) grab(i);
            last_y = row.y;
        }
    }

    // The note under the table: its lines (those over the table's extent)
    // smaller than the running text and no larger than the table's. A note
    // that opens with its own mark and says a sentence (a footnote of the
    // table or of the column it stands in) is prose to translate: it ends
    // the table's notes.
    void take_notes(std::size_t last, float body_size) {
        if (!(body_size > 0.0f)) return;
        float last_y = rows_[last].y;
        for (std::size_t r = last + 1; r < rows_.size(); ++r) {
            const Row& row = rows_[r];
            const float reach = (r == last + 1 ? kNoteStart : kNoteStep) * size_;
            if (!(last_y - row.y <= reach)) return;
            std::vector<std::size_t> note;
            for (std::size_t i : row.lines) {
                const TextLine& line = lines_[i];
                if (!(line.x1 > x0_ && line.x0 < x1_)) continue;
                const bool small = line.size <= size_ + kSizeSlack && small_text(line, body_size);
                if (!small || caption(i) || note_[i] || !(line.x0 >= x0_ - size_) || !(line.x1 <= x1_ + 2.0f * size_)) return;
                note.push_back(i);
            }
            if (note.empty()) return;
            for (std::size_t i : note) grab(i);
            last_y = row.y;
        }
    }

    const std::vector<TextLine>& lines_;
    const std::vector<Row>& rows_;
    std::span<const std::uint32_t> caption_lines_;
    const std::vector<char>& note_;
    std::vector<char>& taken_;
    float x0_ = 0.0f;
    float x1_ = 0.0f;
    float size_ = 1.0f;
};

// Running text of `row` across the grid columns of `prev`.
bool prose_across(const std::vector<TextLine>& lines, const Row& prev, const Row& row) {
    float lo = 0.0f;
    float hi = 0.0f;
    bool any = false;
    for (const Cell& c : prev.cells) {
        if (!is_grid(c.cell)) continue;
        lo = any ? edge_min(lo, c.cell.x0) : c.cell.x0;
        hi = any ? edge_max(hi, c.cell.x1) : c.cell.x1;
        any = true;
    }
    return std::any_of(row.lines.begin(), row.lines.end(), [&](std::size_t i) {
        return is_long_text_line(lines[i]) && lines[i].x1 > lo && lines[i].x0 < hi;
    });
}

// A row that may head a group of the table's rows: no caption, no heading
// of the page, nothing set larger than the table's figures.
bool group_heading_row(const std::vector<TextLine>& lines, const Row& prev, const Row& row,
                       std::span<const std::uint32_t> caption_lines) {
    return std::all_of(row.lines.begin(), row.lines.end(), [&](std::size_t i) {
        const bool caption = i < caption_lines.size() && caption_lines[i] != 0;
        return !caption && !is_heading_sized(lines[i]) && lines[i].size <= prev.grid_size + kSizeSlack;
    });
}

// The chains of linked candidate rows of a page (row indices, top to
// bottom), of kTableRows rows or more.
std::vector<std::vector<std::size_t>> linked_rows(const std::vector<TextLine>& lines, const std::vector<Row>& rows,
                                                  std::span<const std::uint32_t> caption_lines) {
    std::vector<std::vector<std::size_t>> chains;
    std::vector<std::size_t> chain;
    // Since the chain's last row: the group headings passed (none counts
    // once a row between is no heading), whether one of them was as long as
    // running text, and the baseline of the last of them.
    std::size_t headings = 0;
    bool long_heading = false;
    bool bridged = true;
    float last_y = 0.0f;
    auto close = [&]() {
        if (chain.size() >= kTableRows) chains.push_back(chain);
        chain.clear();
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        if (!row.candidate) {
            if (chain.empty()) continue;
            const Row& prev = rows[chain.back()];
            const bool long_text = std::any_of(row.lines.begin(), row.lines.end(),
                                               [&](std::size_t i) { return is_long_text_line(lines[i]); });
            if (bridged && headings < kGroupHeadingRows && !(long_text && long_heading) &&
                last_y - row.y <= kRowReach * prev.grid_size && group_heading_row(lines, prev, row, caption_lines)) {
                ++headings;
                long_heading = long_heading || long_text;
                last_y = row.y;
                continue;
            }
            bridged = false;
            // Running text across the table's columns ends it.
            if (prose_across(lines, prev, row)) close();
            continue;
        }
        if (!chain.empty()) {
            const Row& prev = rows[chain.back()];
            const float reach = kRowReach * edge_max(prev.grid_size, row.grid_size);
            const bool near = prev.y - row.y <= reach || (bridged && headings > 0 && last_y - row.y <= reach);
            if (!near || !rows_line_up(prev, row)) close();
        }
        chain.push_back(r);
        headings = 0;
        long_heading = false;
        bridged = true;
        last_y = row.y;
    }
    close();
    return chains;
}

}  // namespace

bool is_number_cell_text(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.empty() || count_scalar_values(t) > kMaxNumberChars) return false;
    bool digit = false;
    for (const Utf8Step step : Utf8Range(t)) {
        const char32_t c = step.scalar;
        if (is_ascii_digit(c)) {
            digit = true;
        } else if (!is_number_mark(c) && !is_superscript_digit(c)) {
            return false;
        }
    }
    return digit;
}

bool is_placeholder_cell_text(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.empty()) return false;
    bool dashes = true;
    for (const Utf8Step step : Utf8Range(t)) dashes = dashes && (is_dash(step.scalar) || step.scalar == U'\u2026');
    if (dashes) return count_scalar_values(t) <= 3;
    // Statistical tables mark a figure that is missing by a sign of its
    // own, explained in the note ("† Not applicable.", "# Rounds to
    // zero.", ".. Not available."): one sign, repeated at most three times.
    const char32_t first = (*Utf8Range(t).begin()).scalar;
    if (std::find(kMissingSigns.begin(), kMissingSigns.end(), first) != kMissingSigns.end()) {
        bool same = true;
        for (const Utf8Step step : Utf8Range(t)) same = same && step.scalar == first;
        const std::size_t n = count_scalar_values(t);
        return same && n <= 3 && (first != U'.' || n >= 2);
    }
    static constexpr std::array<std::string_view, 8> missing{"na", "n/a", "n.a.", "ns", "n.s.", "nd", "n.d.", "nr"};
    const std::string lower = ascii_lower(t);
    return std::find(missing.begin(), missing.end(), lower) != missing.end();
}

std::vector<GridCell> line_cells(const TextLine& line) {
    std::vector<const Glyph*> glyphs;
    for (const Glyph* g : line.glyphs) {
        if (!is_white_space_only(g->unicode) && std::isfinite(glyph_left_edge(*g)) && std::isfinite(glyph_right_edge(*g))) {
            glyphs.push_back(g);
        }
    }
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const Glyph* a, const Glyph* b) { return glyph_left_edge(*a) < glyph_left_edge(*b); });
    const float size = edge_max(line.size, 1.0f);
    std::vector<GridCell> cells;
    std::string text;
    auto finish = [&]() {
        if (cells.empty()) return;
        GridCell& c = cells.back();
        c.number = is_number_cell_text(text);
        c.placeholder = !c.number && is_placeholder_cell_text(text);
        c.prose = count_ascii_letters(text) > kProseLetters;
    };
    for (const Glyph* g : glyphs) {
        const float left = glyph_left_edge(*g);
        const float right = glyph_right_edge(*g);
        if (!cells.empty() && left - cells.back().x1 < kCellGap * size) {
            if (left - cells.back().x1 > kSpaceGap * size) text += ' ';
            text += g->unicode;
            cells.back().x1 = edge_max(cells.back().x1, right);
            continue;
        }
        finish();
        cells.push_back(GridCell{left, right, false, false, false});
        text = g->unicode;
    }
    finish();
    return cells;
}

void number_grids(std::vector<TextLine>& lines, bool skip_tables, std::span<const std::uint32_t> caption_lines,
                  std::vector<SkippedGlyph>& skipped) {
    if (!skip_tables) return;
    std::vector<char> taken(lines.size(), 0);
    std::vector<char> note(lines.size(), 0);
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        const std::vector<char> page_note = note_lines(lines, page.lines);
        for (std::size_t p = 0; p < page.lines.size(); ++p) note[page.lines[p]] = page_note[p];
        const std::vector<Row> rows = page_rows(lines, page.lines, note);
        const std::vector<std::vector<std::size_t>> chains = linked_rows(lines, rows, caption_lines);
        if (chains.empty()) continue;
        const float body_size = running_size(lines, page.lines, rows, chains);
        TableTaker taker(lines, rows, caption_lines, note, taken);
        for (const std::vector<std::size_t>& chain : chains) taker.take(chain, body_size);
    }
    std::unordered_set<std::uint32_t> recorded;
    for (const SkippedGlyph& s : skipped) recorded.insert(s.glyph_id);
    std::size_t glyph_count = 0;
    for (const TextLine& line : lines) glyph_count += line.glyphs.size();
    const GlyphIdBits known(recorded, glyph_count);
    const std::string reason(keep_word(KeepReason::Table));
    std::vector<SkippedGlyph> records;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!taken[i]) continue;
        // A row "label  157" that the contents pass took for an entry is the
        // table's: its label is no title to translate.
        if (lines[i].toc_trimmed && !lines[i].toc_leaders) lines[i].toc_trimmed = false;
        for (const Glyph* g : lines[i].glyphs) {
            if (!known.contains(g->id)) records.push_back(SkippedGlyph{g->id, reason});
        }
    }
    skipped.insert(skipped.end(), records.begin(), records.end());
}

}  // namespace zvk
