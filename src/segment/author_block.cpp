#include "segment/author_block.h"

#include <cmath>

#include "segment/area_predicates.h"
#include "segment/glyph_order.h"
#include "segment/line_joins.h"

namespace zvk {

namespace {

// Lines of a column follow each other at most this many of the larger size
// apart; a name over its affiliation is set a little larger than it, by at
// most this share of the larger size.
constexpr float kColumnPitch = 1.5f;
constexpr float kColumnSizeDifference = 0.25f;
// Lines of a row stand on one baseline, within this share of a size.
constexpr float kRowBaseline = 0.35f;

bool is_block_line(const TextLine& line) {
    return !line.glyphs.empty() && !is_long_text_line(line) && !is_heading_sized(line);
}

float larger_size(const TextLine& a, const TextLine& b) {
    return edge_max(edge_max(std::fabs(a.size), std::fabs(b.size)), 1.0f);
}

bool like_sizes(const TextLine& a, const TextLine& b) {
    return std::fabs(std::fabs(a.size) - std::fabs(b.size)) <= kColumnSizeDifference * larger_size(a, b);
}

bool spans_meet(const TextLine& a, const TextLine& b) { return a.x0 < b.x1 && b.x0 < a.x1; }

// The nearest block line over (`up`) or under `line` whose span meets its
// own, when it follows at a column's pitch; SIZE_MAX otherwise.
std::size_t column_neighbour(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines,
                             std::size_t at, bool up) {
    const TextLine& line = lines[page_lines[at]];
    std::size_t best = SIZE_MAX;
    float best_step = 0.0f;
    for (std::size_t p = 0; p < page_lines.size(); ++p) {
        const TextLine& other = lines[page_lines[p]];
        const float step = up ? other.y - line.y : line.y - other.y;
        if (p == at || !(step > 0.0f) || !spans_meet(line, other)) continue;
        if (best == SIZE_MAX || step < best_step) {
            best = p;
            best_step = step;
        }
    }
    if (best == SIZE_MAX) return SIZE_MAX;
    const TextLine& next = lines[page_lines[best]];
    if (!is_block_line(next) || !like_sizes(line, next)) return SIZE_MAX;
    return best_step <= kColumnPitch * larger_size(line, next) ? best : SIZE_MAX;
}

// Marks the column through the line at `at` (a position in `page_lines`).
void mark_column(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines, std::size_t at,
                 std::vector<char>& in_block) {
    in_block[at] = 1;
    for (const bool up : {true, false}) {
        std::size_t p = at;
        while (true) {
            p = column_neighbour(lines, page_lines, p, up);
            if (p == SIZE_MAX || in_block[p]) break;
            in_block[p] = 1;
        }
    }
}

}  // namespace

std::vector<char> author_block_lines(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines) {
    std::vector<char> in_block(page_lines.size(), 0);
    for (std::size_t p = 0; p < page_lines.size(); ++p) {
        const TextLine& line = lines[page_lines[p]];
        if (!in_block[p] && is_block_line(line) && is_mail_address_text(line.text)) {
            mark_column(lines, page_lines, p, in_block);
        }
    }
    bool any = false;
    for (const char c : in_block) any = any || c != 0;
    if (!any) return in_block;
    // Columns whose lines stand on a row with the block's: the block's
    // other authors, whose own column has no address.
    const std::vector<char> with_address = in_block;
    for (std::size_t p = 0; p < page_lines.size(); ++p) {
        const TextLine& line = lines[page_lines[p]];
        if (in_block[p] || !is_block_line(line)) continue;
        for (std::size_t q = 0; q < page_lines.size(); ++q) {
            const TextLine& other = lines[page_lines[q]];
            if (!with_address[q] || spans_meet(line, other) || !like_sizes(line, other)) continue;
            if (std::fabs(line.y - other.y) <= kRowBaseline * larger_size(line, other)) {
                mark_column(lines, page_lines, p, in_block);
                break;
            }
        }
    }
    return in_block;
}

}  // namespace zvk
