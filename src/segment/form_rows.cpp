#include "segment/form_rows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/glyph_order.h"
#include "segment/noise_text.h"
#include "segment/page_buckets.h"
#include "segment/toc_trim.h"

namespace zvk {

namespace {

// A line on another's baseline lies within this many of its sizes (the
// baselines of one row differ by the rounding of the producer)...
constexpr float kRowBaselineOverSize = 0.35f;
// ...and a leader or line number carrying its row on starts more than this
// many sizes right of its end: no glyph of its own line.
constexpr float kRowGapOverSize = 0.3f;
// The word after a line's leaders is its line number: at most this many
// characters ("1a", "12b", "8").
constexpr std::size_t kMaxLineNumberChars = 3;
// A form's row holds a few cells; a baseline shared by more lines than
// this is no form's (a page of scattered glyphs), and looking through it for
// each of its lines would cost the square of its lines.
constexpr std::size_t kMaxRowLines = 64;
// Leaders are more than this many dots: fewer are an ellipsis ("1, 2, ...").
constexpr std::size_t kMinLeaders = 3;

// A line that stands for a row's end: dot leaders alone, or a line number.
bool is_row_mark(const TextLine& line) { return has_dot_leaders(line.text) || is_line_number_cell(line.text); }

// The leader characters of the words that open the text, as long as they
// are leaders alone.
std::size_t opening_leaders(std::string_view text) {
    std::size_t leaders = 0;
    bool open = true;
    for_each_word(text, [&](std::string_view word) {
        const std::size_t n = open ? leader_only_count(word) : 0;
        open = n > 0;
        leaders += n;
    });
    return leaders;
}

// The row goes on in `next`: a mark of its end, or leaders that lead to the
// next cell of the row ("... . . . . 1 Rollover").
bool carries_row_on(const TextLine& next) { return is_row_mark(next) || opening_leaders(next.text) > kMinLeaders; }

// The lines of one page sorted by baseline, so that the lines on one
// line's baseline are one run of them.
class PageRows {
public:
    PageRows(const std::vector<TextLine>& lines, std::span<const std::size_t> page) {
        for (std::size_t i : page) {
            if (finite_line(lines[i])) rows_.push_back(&lines[i]);
        }
        std::stable_sort(rows_.begin(), rows_.end(), [](const TextLine* a, const TextLine* b) { return a->y < b->y; });
    }

    // The nearest line on `line`'s baseline that starts right of its end
    // (none when there is none, or when the baseline holds more than
    // kMaxRowLines lines).
    const TextLine* next_on_row(const TextLine& line) const {
        const float s = edge_max(line.size, 1.0f);
        const float reach = kRowBaselineOverSize * s;
        const float right = line.x1 + kRowGapOverSize * s;
        auto first = std::partition_point(rows_.begin(), rows_.end(),
                                          [&](const TextLine* m) { return m->y - line.y < -reach; });
        auto last = std::partition_point(first, rows_.end(),
                                         [&](const TextLine* m) { return !(m->y - line.y > reach); });
        if (last - first > static_cast<std::ptrdiff_t>(kMaxRowLines)) return nullptr;
        const TextLine* next = nullptr;
        for (auto it = first; it != last; ++it) {
            const TextLine* other = *it;
            if (other == &line || !(other->x0 > right)) continue;
            if (next == nullptr || other->x0 < next->x0) next = other;
        }
        return next;
    }

private:
    std::vector<const TextLine*> rows_;
};

}  // namespace

bool is_line_number_cell(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.size() < 2 || t.size() > 3 || !is_ascii_lower(static_cast<unsigned char>(t.back()))) return false;
    return std::all_of(t.begin(), t.end() - 1, [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)); });
}

bool is_line_number_text(std::string_view text) {
    std::vector<std::string_view> words;
    for_each_word(text, [&](std::string_view w) { words.push_back(w); });
    if (words.empty() || !is_line_number_cell(words.back())) return false;
    return std::all_of(words.begin(), words.end() - 1, [](std::string_view w) { return leader_only_count(w) > 0; });
}

bool ends_with_leaders(std::string_view text) {
    std::vector<std::string_view> words;
    for_each_word(text, [&](std::string_view w) { words.push_back(w); });
    std::size_t end = words.size();
    // The line's number after its leaders.
    if (end > 0 && leader_only_count(words[end - 1]) == 0 && count_scalar_values(words[end - 1]) <= kMaxLineNumberChars) {
        --end;
    }
    std::size_t leaders = 0;
    std::size_t first = end;
    for (; first > 0; --first) {
        const std::size_t n = leader_only_count(words[first - 1]);
        if (n == 0) break;
        leaders += n;
    }
    // Leaders after some text of the line's own: a line of leaders alone is
    // a mark of the row (is_row_mark).
    return first > 0 && leaders > kMinLeaders;
}

void mark_form_rows(std::vector<TextLine>& lines) {
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        const bool marked = std::ranges::any_of(page.lines, [&](std::size_t i) { return is_row_mark(lines[i]); });
        std::vector<std::size_t> row_ends;
        if (marked) {
            const PageRows rows(lines, page.lines);
            for (std::size_t i : page.lines) {
                if (!finite_line(lines[i])) continue;
                const TextLine* next = rows.next_on_row(lines[i]);
                if (next != nullptr && carries_row_on(*next)) row_ends.push_back(i);
            }
        }
        for (std::size_t i : page.lines) {
            TextLine& line = lines[i];
            if (is_row_mark(line)) {
                line.cell_break_above = true;
                line.cell_break_below = true;
            } else if (ends_with_leaders(line.text)) {
                line.cell_break_below = true;
            }
        }
        for (std::size_t i : row_ends) lines[i].cell_break_below = true;
    }
}

}  // namespace zvk
