#include "segment/text_grids.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>

#include "base/text.h"
#include "segment/glyph_order.h"
#include "segment/page_buckets.h"
#include "segment/paragraph_merge.h"
#include "segment/text_predicates.h"

namespace zvk {

namespace {

// Lines of one row stand on one baseline, within this share of a size.
constexpr float kRowBaseline = 0.35f;
// Cells of a row stand at least a size apart; words of a sentence closer.
constexpr float kCellGap = 1.0f;
// Cells of one column share an edge within this share of a size, or overlap
// by this share of the narrower one.
constexpr float kColumnEdge = 0.5f;
constexpr float kColumnOverlap = 0.5f;
// Two rows of cells follow each other this many sizes apart at most, or this
// many across the rows of one line between them.
constexpr float kRowStep = 1.6f;
constexpr float kRowReach = 4.5f;
constexpr std::size_t kBetweenRows = 2;
// A grid needs this many rows of cells.
constexpr std::size_t kGridRows = 3;
// Lines of running text go on from the line above them; cells seldom do.
constexpr float kRunOnShare = 0.25f;
// A line fills its column when it is this share of the column's widest line,
// which is this many sizes wide; a column this share of whose lines fill it
// is justified text.
constexpr float kFullShare = 0.9f;
constexpr float kFullWidth = 20.0f;
constexpr float kFullLines = 0.75f;

float own_size(const TextLine& line) { return edge_max(line.size, 1.0f); }

struct Row {
    std::vector<std::size_t> lines;  // left to right
    float y = 0.0f;
    float size = 1.0f;
    bool cells = false;
};

bool same_column(const TextLine& a, const TextLine& b) {
    const float tol = kColumnEdge * edge_max(own_size(a), own_size(b));
    if (std::fabs(a.x0 - b.x0) <= tol || std::fabs(a.x1 - b.x1) <= tol) return true;
    const float ov = edge_min(a.x1, b.x1) - edge_max(a.x0, b.x0);
    const float narrower = edge_min(a.x1 - a.x0, b.x1 - b.x0);
    return ov > 0.0f && ov >= kColumnOverlap * narrower;
}

// The page's lines (finite, no caption) as rows, top to bottom.
std::vector<Row> page_rows(const std::vector<TextLine>& lines, const std::vector<std::size_t>& page_lines) {
    std::vector<std::size_t> order;
    for (std::size_t i : page_lines) {
        if (finite_line(lines[i]) && lines[i].caption == 0) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lines[a].y > lines[b].y; });
    std::vector<Row> rows;
    for (std::size_t i : order) {
        const TextLine& line = lines[i];
        if (!rows.empty()) {
            const TextLine& first = lines[rows.back().lines.front()];
            if (std::fabs(first.y - line.y) <= kRowBaseline * edge_max(own_size(first), own_size(line))) {
                rows.back().lines.push_back(i);
                rows.back().size = edge_max(rows.back().size, own_size(line));
                continue;
            }
        }
        rows.push_back(Row{{i}, line.y, own_size(line), false});
    }
    for (Row& row : rows) {
        std::stable_sort(row.lines.begin(), row.lines.end(),
                         [&](std::size_t a, std::size_t b) { return lines[a].x0 < lines[b].x0; });
        bool apart = row.lines.size() >= 2;
        for (std::size_t k = 1; k < row.lines.size(); ++k) {
            const TextLine& left = lines[row.lines[k - 1]];
            const TextLine& right = lines[row.lines[k]];
            apart = apart && right.x0 - left.x1 >= kCellGap * edge_max(own_size(left), own_size(right));
        }
        row.cells = apart;
    }
    return rows;
}

// Every line of `lower` stands in a column of its own among those of
// `upper`, in their order.
bool lines_up(const std::vector<TextLine>& lines, const Row& upper, const Row& lower) {
    std::size_t j = 0;
    for (std::size_t i : lower.lines) {
        while (j < upper.lines.size() && !same_column(lines[upper.lines[j]], lines[i])) ++j;
        if (j == upper.lines.size()) return false;
        ++j;
    }
    return true;
}

// Every line of the row stands over a column of `over`.
bool over_columns(const std::vector<TextLine>& lines, const Row& row, const Row& over) {
    return std::all_of(row.lines.begin(), row.lines.end(), [&](std::size_t i) {
        return std::any_of(over.lines.begin(), over.lines.end(),
                           [&](std::size_t j) { return same_column(lines[i], lines[j]); });
    });
}

// `line` goes on with `above`, as the next line of a sentence does.
bool runs_on(const TextLine& above, const TextLine& line) {
    return starts_with_ascii_lowercase(trim_white_space(line.text)) || hyphen_end(above.text).has_value();
}

// The chains of rows (indices, top to bottom) that make grids: rows of
// cells linked as the header says, with the rows of one line between them.
std::vector<std::vector<std::size_t>> linked_rows(const std::vector<TextLine>& lines, const std::vector<Row>& rows) {
    std::vector<std::vector<std::size_t>> chains;
    std::vector<std::size_t> chain;
    std::size_t cell_rows = 0;
    std::vector<std::size_t> between;
    // The chain's last row of cells; none while the chain is empty.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t last = kNone;
    auto close = [&]() {
        if (cell_rows >= kGridRows) chains.push_back(chain);
        chain.clear();
        between.clear();
        cell_rows = 0;
        last = kNone;
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        if (last != kNone) {
            const Row& prev = rows[last];
            const float size = edge_max(prev.size, row.size);
            const float reach = (between.empty() && row.cells ? kRowStep : kRowReach) * size;
            const bool near = prev.y - row.y <= reach;
            if (row.cells && near && lines_up(lines, prev, row)) {
                chain.insert(chain.end(), between.begin(), between.end());
                between.clear();
                chain.push_back(r);
                ++cell_rows;
                last = r;
                continue;
            }
            if (!row.cells && near && between.size() < kBetweenRows && over_columns(lines, row, prev)) {
                between.push_back(r);
                continue;
            }
            close();
        }
        if (row.cells) {
            chain.push_back(r);
            cell_rows = 1;
            last = r;
        }
    }
    close();
    return chains;
}

// The nearest line above `i` in its column among the grid's rows before
// row `k` of the chain.
std::optional<std::size_t> cell_above(const std::vector<TextLine>& lines, const std::vector<Row>& rows,
                                      const std::vector<std::size_t>& chain, std::size_t k, std::size_t i) {
    for (std::size_t back = k; back > 0; --back) {
        for (std::size_t j : rows[chain[back - 1]].lines) {
            if (same_column(lines[j], lines[i])) return j;
        }
    }
    return std::nullopt;
}

// Running text rather than cells: the lines of one of its columns go on
// from the line above them too often (counted column by column, so that a
// column of line numbers or figures beside a column of prose hides none of
// its run-on lines), or a column of it is justified.
bool reads_as_prose(const std::vector<TextLine>& lines, const std::vector<Row>& rows,
                    const std::vector<std::size_t>& chain) {
    std::vector<std::size_t> members;
    // Per member: it has a line above in its column, and goes on from it.
    std::vector<char> has_above;
    std::vector<char> run_on;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        for (std::size_t i : rows[chain[k]].lines) {
            members.push_back(i);
            const std::optional<std::size_t> above = cell_above(lines, rows, chain, k, i);
            has_above.push_back(above ? 1 : 0);
            run_on.push_back(above && runs_on(lines[*above], lines[i]) ? 1 : 0);
        }
    }
    for (std::size_t m = 0; m < members.size(); ++m) {
        const TextLine& line = lines[members[m]];
        float widest = 0.0f;
        std::size_t in_column = 0;
        std::size_t pairs = 0;
        std::size_t run_ons = 0;
        for (std::size_t n = 0; n < members.size(); ++n) {
            const TextLine& other = lines[members[n]];
            if (!same_column(line, other)) continue;
            widest = edge_max(widest, other.x1 - other.x0);
            pairs += has_above[n];
            run_ons += run_on[n];
        }
        if (static_cast<float>(run_ons) > kRunOnShare * static_cast<float>(pairs)) return true;
        if (!(widest >= kFullWidth * own_size(line))) continue;
        std::size_t full = 0;
        for (std::size_t n = 0; n < members.size(); ++n) {
            const TextLine& other = lines[members[n]];
            if (!same_column(line, other)) continue;
            ++in_column;
            full += other.x1 - other.x0 >= kFullShare * widest ? 1 : 0;
        }
        if (static_cast<float>(full) >= kFullLines * static_cast<float>(in_column)) return true;
    }
    return false;
}

}  // namespace

void mark_text_grids(std::vector<TextLine>& lines) {
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        const std::vector<Row> rows = page_rows(lines, page.lines);
        for (const std::vector<std::size_t>& chain : linked_rows(lines, rows)) {
            if (reads_as_prose(lines, rows, chain)) continue;
            for (std::size_t r : chain) {
                for (std::size_t i : rows[r].lines) {
                    lines[i].cell_break_above = true;
                    lines[i].cell_break_below = true;
                }
            }
            // A cell run over two lines stays one paragraph.
            for (std::size_t k = 1; k < chain.size(); ++k) {
                for (std::size_t i : rows[chain[k]].lines) {
                    const std::optional<std::size_t> above = cell_above(lines, rows, chain, k, i);
                    if (!above || !runs_on(lines[*above], lines[i])) continue;
                    lines[i].cell_break_above = false;
                    lines[*above].cell_break_below = false;
                }
            }
        }
    }
}

}  // namespace zvk
