#include "segment/prose_cells.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "segment/glyph_order.h"
#include "segment/page_buckets.h"
#include "segment/paragraph_merge.h"
#include "segment/text_predicates.h"

namespace zvk {

namespace {

// Lines of one row stand on one baseline, within this share of a size.
constexpr float kRowBaseline = 0.35f;
// Lines of one column share a left edge within this share of a size.
constexpr float kColumnEdge = 0.5f;
// A line hangs under the one above it in its column (the text after a
// bullet, a cell's second line indented) at most this many sizes below it.
constexpr float kHangingStep = 1.6f;
// A cell's lines follow each other at the column's line pitch; a step this
// share wider is the space between two rows.
constexpr float kRowStepShare = 1.2f;
// A prose cell holds this many words (a clause at least: a column head or
// a label of a few words is none), this share of them starting lower case.
constexpr std::size_t kProseCellWords = 6;
constexpr float kLowerCaseShare = 0.5f;
// ...and this share of them plain words of letters.
constexpr float kPlainWordShare = 0.5f;
// A column of sentences has this many prose cells run over two lines or
// more, and prose in this share of its cells at least (a column of names
// holds a long one now and then: "Expansion of the Pilbara mines, ports and
// railways").
constexpr std::size_t kWrappedCells = 2;
constexpr float kProseCellShare = 0.5f;

// A column's left edge that this many of its lines start at is one the
// table's rows agree on: a kept line that runs across it is cut there.
constexpr std::size_t kEdgeRows = 3;
// The gap before the cell that opens at such an edge is this share of a size
// wide at least, and this many times the other word spaces of its line: a
// word of a row spanning the columns may start at the edge too, after a
// plain word space.
constexpr float kCellGapShare = 0.5f;
constexpr float kCellGapOverWordSpaces = 2.0f;
// Gaps wider than this share of a size are word spaces (narrower ones are
// kerning).
constexpr float kWordSpaceShare = 0.15f;

// A mark set over or under a cell's line (the charge of "Ca²⁺", a note's
// number) stands within this many sizes of the line's baseline, above it
// or below it.
constexpr float kMarkAbove = 0.8f;
constexpr float kMarkBelow = 0.5f;
// Marks are set smaller than the text: under this share of the page's
// common size of kept lines.
constexpr float kMarkSizeShare = 0.85f;

float own_size(const TextLine& line) { return edge_max(line.size, 1.0f); }

// A kept line that holds no letter and is set smaller than the kept text
// around it: a script or a note mark the line passes left on a line of its
// own. It is no cell of the table's columns.
bool is_small_mark(const TextLine& line, float common_size) {
    return count_letters(line.text) == 0 && line.size < kMarkSizeShare * common_size;
}

// The upper median of the sizes of the lines.
float common_size(const std::vector<TextLine>& lines, const std::vector<std::size_t>& kept) {
    std::vector<float> sizes;
    for (std::size_t i : kept) sizes.push_back(lines[i].size);
    std::sort(sizes.begin(), sizes.end());
    return sizes.empty() ? 0.0f : sizes[sizes.size() / 2];
}

// The line of `cell` that the mark belongs to: the nearest whose baseline
// band holds the mark's and whose extent holds the mark's; none when no
// line does.
std::optional<std::size_t> mark_owner(const std::vector<TextLine>& lines, std::span<const std::size_t> cell,
                                      const TextLine& mark) {
    std::optional<std::size_t> owner;
    float nearest = 0.0f;
    for (std::size_t i : cell) {
        const TextLine& line = lines[i];
        const float s = own_size(line);
        const float rise = mark.y - line.y;
        if (!(rise <= kMarkAbove * s && rise >= -kMarkBelow * s)) continue;
        if (!(mark.x0 >= line.x0 - kColumnEdge * s && mark.x1 <= line.x1 + kColumnEdge * s)) continue;
        if (!owner || std::fabs(rise) < nearest) {
            owner = i;
            nearest = std::fabs(rise);
        }
    }
    return owner;
}

// The line with the mark's glyphs among its own, in the order of their
// boxes' left edges; its flags stay.
void take_mark(TextLine& line, const TextLine& mark) {
    std::vector<const Glyph*> glyphs = line.glyphs;
    glyphs.insert(glyphs.end(), mark.glyphs.begin(), mark.glyphs.end());
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const Glyph* a, const Glyph* b) { return glyph_box_left(*a) < glyph_box_left(*b); });
    TextLine joined = build_text_line(std::move(glyphs));
    joined.toc_trimmed = line.toc_trimmed;
    joined.toc_leaders = line.toc_leaders;
    joined.ends_row = line.ends_row;
    joined.caption = line.caption;
    joined.ragged_left = line.ragged_left;
    joined.cell_break_above = line.cell_break_above;
    joined.cell_break_below = line.cell_break_below;
    joined.cell = line.cell;
    // The line keeps its baseline and size: a mark is no part of either.
    joined.y = line.y;
    joined.size = line.size;
    line = std::move(joined);
}

// Every glyph of the line that is no white space is kept as a table's or a
// figure's (and one is at least).
bool kept_as_table(const TextLine& line, const std::unordered_set<std::uint32_t>& table_ids) {
    bool any = false;
    for (const Glyph* g : line.glyphs) {
        if (is_white_space_only(g->unicode)) continue;
        if (!table_ids.contains(g->id)) return false;
        any = true;
    }
    return any;
}

struct Column {
    std::vector<std::size_t> members;  // top to bottom
    float x0 = 0.0f;
};

// The kept lines of a page as columns; `kept` is ordered top to bottom.
std::vector<Column> page_columns(const std::vector<TextLine>& lines, const std::vector<std::size_t>& kept) {
    std::vector<Column> columns;
    for (std::size_t i : kept) {
        const TextLine& line = lines[i];
        const float tol = kColumnEdge * own_size(line);
        Column* home = nullptr;
        for (Column& c : columns) {
            if (std::fabs(c.x0 - line.x0) <= tol) {
                home = &c;
                break;
            }
            const TextLine& last = lines[c.members.back()];
            const float step = last.y - line.y;
            // A line at the left edge of a hanging line above it goes on
            // with it: a bullet's third line under its second.
            const bool hangs = line.x0 > last.x0 ||
                               (last.x0 > c.x0 + tol && std::fabs(line.x0 - last.x0) <= tol);
            if (step > 0.0f && step <= kHangingStep * edge_max(own_size(last), own_size(line)) && hangs &&
                line.x0 < last.x1) {
                home = &c;
                break;
            }
        }
        if (home == nullptr) {
            columns.push_back(Column{{i}, line.x0});
        } else {
            home->members.push_back(i);
        }
    }
    return columns;
}

// How many kept lines of the page stand on the line's baseline.
std::size_t row_width(const std::vector<TextLine>& lines, const std::vector<std::size_t>& kept, const TextLine& line) {
    return static_cast<std::size_t>(std::count_if(kept.begin(), kept.end(), [&](std::size_t k) {
        return std::fabs(lines[k].y - line.y) <= kRowBaseline * edge_max(own_size(lines[k]), own_size(line));
    }));
}

// Another kept line stands apart from the line on its baseline: the line
// is a cell of a row.
bool opens_row(const std::vector<TextLine>& lines, const std::vector<std::size_t>& kept, std::size_t i) {
    const TextLine& line = lines[i];
    return std::any_of(kept.begin(), kept.end(), [&](std::size_t k) {
        const TextLine& other = lines[k];
        return k != i && std::fabs(other.y - line.y) <= kRowBaseline * edge_max(own_size(other), own_size(line)) &&
               (other.x1 <= line.x0 || other.x0 >= line.x1);
    });
}

// `line` goes on with `above`, as the next line of a sentence does.
bool runs_on(const TextLine& above, const TextLine& line) {
    return starts_with_ascii_lowercase(trim_white_space(line.text)) || hyphen_end(above.text).has_value();
}

// `line` goes on with `above` within one cell's sentence: as runs_on, or
// the line opens with a figure ("88 percent complete") or the line above
// ends on a comma. Labels stacked in a cell ("CLAW outdoor user" over
// "NG-Scope indoor user") do not.
bool sentence_goes_on(const TextLine& above, const TextLine& line) {
    const std::string_view a = trim_white_space(above.text);
    const std::string_view t = trim_white_space(line.text);
    return runs_on(above, line) || (!t.empty() && is_ascii_digit(static_cast<unsigned char>(t.front()))) ||
           (!a.empty() && a.back() == ',');
}

// The cell's lines are one sentence wrapped at the cell's edge: at least
// half of the lines after its first go on from the line above them.
bool wraps_sentence(const std::vector<TextLine>& lines, std::span<const std::size_t> cell) {
    if (cell.size() < 2) return false;
    std::size_t goes_on = 0;
    for (std::size_t k = 1; k < cell.size(); ++k) goes_on += sentence_goes_on(lines[cell[k - 1]], lines[cell[k]]) ? 1 : 0;
    return 2 * goes_on >= cell.size() - 1;
}

// The column's members cut into cells (positions in `members`, first lines).
std::vector<std::size_t> cell_starts(const std::vector<TextLine>& lines, const std::vector<std::size_t>& kept,
                                     const Column& column) {
    const std::vector<std::size_t>& m = column.members;
    float pitch = 0.0f;
    for (std::size_t k = 1; k < m.size(); ++k) {
        const float step = lines[m[k - 1]].y - lines[m[k]].y;
        if (step > 0.0f && (pitch == 0.0f || step < pitch)) pitch = step;
    }
    std::vector<std::size_t> starts{0};
    for (std::size_t k = 1; k < m.size(); ++k) {
        const TextLine& above = lines[m[k - 1]];
        const TextLine& line = lines[m[k]];
        // A wider step opens a cell only where a row opens (the space
        // between a cell's bullet items is no row's).
        const bool row_gap = above.y - line.y > kRowStepShare * pitch && opens_row(lines, kept, m[k]);
        const std::size_t width = row_width(lines, kept, line);
        const std::size_t width_above = row_width(lines, kept, above);
        const bool new_row = width > width_above && !runs_on(above, line);
        // Rows set at the pitch of a cell's lines: a baseline that holds as
        // many cells as the one above it is a row of its own (a sentence's
        // next line stands beside fewer cells, those that run on too), unless
        // the line above breaks a word or a clause. Labels stacked one a row
        // read on in lower case ("vicious killer" over "spectacular woman").
        const std::string_view above_text = trim_white_space(above.text);
        const bool clause_breaks =
            hyphen_end(above.text).has_value() || (!above_text.empty() && above_text.back() == ',');
        const bool next_row = width >= 2 && width >= width_above && !clause_breaks;
        if (row_gap || new_row || next_row) starts.push_back(k);
    }
    return starts;
}

// A word of letters alone, with the stop or comma a sentence puts after it.
bool is_plain_word(std::string_view word) {
    while (!word.empty() && (word.back() == ',' || word.back() == '.' || word.back() == ';' || word.back() == ':')) {
        word.remove_suffix(1);
    }
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return is_ascii_letter(static_cast<unsigned char>(c));
    });
}

// A clause of running text: enough words, mostly in lower case, and mostly
// plain words (a cell of codes and operators, "arg, p-lemma ⊕ dir ⊕
// path-len", reads in lower case too).
bool reads_as_prose(std::string_view text) {
    const std::vector<std::string_view> words = split_white_space_words(text);
    if (words.size() < kProseCellWords) return false;
    const auto lower = std::count_if(words.begin(), words.end(),
                                     [](std::string_view w) { return starts_with_ascii_lowercase(w); });
    const auto plain = std::count_if(words.begin(), words.end(), is_plain_word);
    const float n = static_cast<float>(words.size());
    return static_cast<float>(lower) >= kLowerCaseShare * n && static_cast<float>(plain) >= kPlainWordShare * n;
}

// The kept lines of a page (top to bottom), and apart from them the small
// marks among them.
struct PageKept {
    std::vector<std::size_t> kept;
    std::vector<std::size_t> marks;
};

PageKept page_kept(const std::vector<TextLine>& lines, const PageLines& page,
                   const std::unordered_set<std::uint32_t>& table_ids) {
    PageKept out;
    for (std::size_t i : page.lines) {
        if (finite_line(lines[i]) && lines[i].caption == 0 && kept_as_table(lines[i], table_ids)) out.kept.push_back(i);
    }
    if (out.kept.size() < 2) return out;
    std::stable_sort(out.kept.begin(), out.kept.end(),
                     [&](std::size_t a, std::size_t b) { return lines[a].y > lines[b].y; });
    const float common = common_size(lines, out.kept);
    std::erase_if(out.kept, [&](std::size_t i) {
        const bool mark = is_small_mark(lines[i], common);
        if (mark) out.marks.push_back(i);
        return mark;
    });
    return out;
}

// Where `line` is cut at `edge`, the left edge of a column: the box left of
// its inked glyph that starts within `tol` of the edge after the widest gap
// of those glyphs, where that gap is
// kCellGapShare of its size or more and kCellGapOverWordSpaces times the
// median of the line's other word spaces; none otherwise.
std::optional<float> cell_cut(const TextLine& line, float edge, float tol) {
    std::vector<const Glyph*> ink;
    for (const Glyph* g : line.glyphs) {
        if (!is_white_space_only(g->unicode)) ink.push_back(g);
    }
    std::stable_sort(ink.begin(), ink.end(),
                     [](const Glyph* a, const Glyph* b) { return glyph_box_left(*a) < glyph_box_left(*b); });
    if (ink.size() < 2) return std::nullopt;
    const float size = own_size(line);
    std::vector<float> widths;  // widths[k]: the gap before ink[k + 1]
    std::optional<std::size_t> at;
    float right = glyph_box_right(*ink.front());
    for (std::size_t k = 1; k < ink.size(); ++k) {
        const float left = glyph_box_left(*ink[k]);
        widths.push_back(left - right);
        // Of the glyphs near the edge, the one after the widest gap: the
        // last letter of the word before it may start near the edge too.
        if (std::fabs(left - edge) <= tol && (!at || widths.back() > widths[*at])) at = k - 1;
        // Every earlier glyph counts: a wide glyph may reach past a later one.
        right = edge_max(right, glyph_box_right(*ink[k]));
    }
    if (!at) return std::nullopt;
    const float gap = widths[*at];
    std::vector<float> spaces;
    for (std::size_t k = 0; k < widths.size(); ++k) {
        if (k != *at && widths[k] > kWordSpaceShare * size) spaces.push_back(widths[k]);
    }
    std::sort(spaces.begin(), spaces.end());
    const float word_space = spaces.empty() ? 0.0f : spaces[spaces.size() / 2];
    // Written so that a NaN makes no cut.
    if (!(gap >= kCellGapShare * size && gap >= kCellGapOverWordSpaces * word_space)) return std::nullopt;
    return glyph_box_left(*ink[*at + 1]);
}

// The line runs across the column edge at `edge`: ink on both sides of it.
bool crosses_edge(const TextLine& line, float edge, float tol) { return line.x0 < edge - tol && line.x1 > edge; }

// The cuts of the page's kept lines where they run across the left edge of
// a column that kEdgeRows of its lines start at, with no line of the page
// between the cut line and the column's nearest line running across that
// edge uncut (a paragraph or a table without that column between them).
void find_column_cuts(const std::vector<TextLine>& lines, const PageLines& page, const std::vector<std::size_t>& kept,
                      std::map<std::size_t, std::vector<float>>& cuts) {
    for (const Column& column : page_columns(lines, kept)) {
        const float edge = column.x0;
        const auto at_edge = std::count_if(column.members.begin(), column.members.end(), [&](std::size_t m) {
            return std::fabs(lines[m].x0 - edge) <= kColumnEdge * own_size(lines[m]);
        });
        if (static_cast<std::size_t>(at_edge) < kEdgeRows) continue;
        for (std::size_t k : kept) {
            const TextLine& line = lines[k];
            const float tol = kColumnEdge * own_size(line);
            if (!crosses_edge(line, edge, tol)) continue;
            const std::optional<float> cut = cell_cut(line, edge, tol);
            if (!cut) continue;
            const std::size_t nearest = *std::min_element(
                column.members.begin(), column.members.end(), [&](std::size_t a, std::size_t b) {
                    return std::fabs(lines[a].y - line.y) < std::fabs(lines[b].y - line.y);
                });
            const float lo = std::min(line.y, lines[nearest].y);
            const float hi = std::max(line.y, lines[nearest].y);
            const bool clear = std::none_of(page.lines.begin(), page.lines.end(), [&](std::size_t j) {
                const TextLine& other = lines[j];
                if (!finite_line(other) || !(other.y > lo && other.y < hi)) return false;
                const float other_tol = kColumnEdge * own_size(other);
                return crosses_edge(other, edge, other_tol) && !cell_cut(other, edge, other_tol);
            });
            if (clear) cuts[k].push_back(*cut);
        }
    }
}

// A kept line cut at column edges: where its pieces stand in the list, and
// the line as it was.
struct CutLine {
    std::size_t first = 0;
    std::size_t count = 0;
    TextLine whole;
};

// Kept lines that run from cell to cell across a column's edge, as a row
// whose cells stand closer than a gutter is read, cut into their cells: the
// rows around them set where their columns start. The pieces replace the
// line in the list, in its place.
std::vector<CutLine> cut_lines_at_column_edges(std::vector<TextLine>& lines,
                                               const std::unordered_set<std::uint32_t>& table_ids) {
    std::map<std::size_t, std::vector<float>> cuts;
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        const PageKept kept = page_kept(lines, page, table_ids);
        if (kept.kept.size() < 2) continue;
        find_column_cuts(lines, page, kept.kept, cuts);
    }
    if (cuts.empty()) return {};
    std::vector<CutLine> out;
    std::vector<TextLine> rebuilt;
    rebuilt.reserve(lines.size() + cuts.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto it = cuts.find(i);
        if (it == cuts.end()) {
            rebuilt.push_back(std::move(lines[i]));
            continue;
        }
        std::vector<float>& xs = it->second;
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        std::vector<std::vector<const Glyph*>> pieces(xs.size() + 1);
        for (const Glyph* g : lines[i].glyphs) {
            const float left = glyph_box_left(*g);
            pieces[static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), left) - xs.begin())].push_back(g);
        }
        const bool inked = std::all_of(pieces.begin(), pieces.end(), [](const std::vector<const Glyph*>& piece) {
            return std::any_of(piece.begin(), piece.end(),
                               [](const Glyph* g) { return !is_white_space_only(g->unicode); });
        });
        if (!inked) {
            rebuilt.push_back(std::move(lines[i]));
            continue;
        }
        out.push_back(CutLine{rebuilt.size(), pieces.size(), lines[i]});
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            TextLine piece = build_text_line(std::move(pieces[p]));
            piece.toc_trimmed = lines[i].toc_trimmed;
            piece.toc_leaders = lines[i].toc_leaders;
            piece.caption = lines[i].caption;
            // Only the last piece may end its row or its block's right edge.
            const bool last = p + 1 == out.back().count;
            piece.ends_row = last && lines[i].ends_row;
            piece.ragged_left = last && lines[i].ragged_left;
            rebuilt.push_back(std::move(piece));
        }
    }
    lines = std::move(rebuilt);
    return out;
}

}  // namespace

void release_prose_cells(std::vector<TextLine>& lines, std::vector<SkippedGlyph>& skipped) {
    std::unordered_set<std::uint32_t> table_ids;
    for (const SkippedGlyph& s : skipped) {
        if (is_keep_word(s.reason, KeepReason::Table)) table_ids.insert(s.glyph_id);
    }
    if (table_ids.empty()) return;
    const std::vector<CutLine> cut = cut_lines_at_column_edges(lines, table_ids);
    std::unordered_set<std::uint32_t> released;
    std::uint32_t cells = 0;
    // Mark lines taken into a cell's line, to be dropped from the list.
    constexpr std::size_t kNoMark = static_cast<std::size_t>(-1);
    std::vector<std::size_t> gone;
    for (const PageLines& page : bucket_lines_by_page(lines)) {
        PageKept page_lines = page_kept(lines, page, table_ids);
        const std::vector<std::size_t>& kept = page_lines.kept;
        std::vector<std::size_t>& marks = page_lines.marks;
        if (kept.size() < 2) continue;
        for (const Column& column : page_columns(lines, kept)) {
            const std::vector<std::size_t> starts = cell_starts(lines, kept, column);
            struct Cell {
                std::size_t begin;
                std::size_t end;
            };
            std::vector<Cell> prose;
            std::size_t wrapped = 0;
            for (std::size_t c = 0; c < starts.size(); ++c) {
                const std::size_t begin = starts[c];
                const std::size_t end = c + 1 < starts.size() ? starts[c + 1] : column.members.size();
                std::string text;
                for (std::size_t k = begin; k < end; ++k) {
                    if (!text.empty()) text += ' ';
                    text += lines[column.members[k]].text;
                }
                if (!reads_as_prose(text) || !opens_row(lines, kept, column.members[begin])) continue;
                prose.push_back(Cell{begin, end});
                const std::span<const std::size_t> cell_lines(column.members.data() + begin, end - begin);
                wrapped += wraps_sentence(lines, cell_lines) ? 1 : 0;
            }
            if (wrapped < kWrappedCells ||
                static_cast<float>(prose.size()) < kProseCellShare * static_cast<float>(starts.size())) {
                continue;
            }
            for (const Cell& cell : prose) {
                ++cells;
                const std::span<const std::size_t> cell_lines(column.members.data() + cell.begin,
                                                              cell.end - cell.begin);
                lines[cell_lines.front()].cell_break_above = true;
                lines[cell_lines.back()].cell_break_below = true;
                // The cell's marks go with the text they belong to: left
                // kept inside the cell, they would stand where its
                // translation is set.
                for (std::size_t& mark : marks) {
                    if (mark == kNoMark) continue;
                    const std::optional<std::size_t> owner = mark_owner(lines, cell_lines, lines[mark]);
                    if (!owner) continue;
                    take_mark(lines[*owner], lines[mark]);
                    gone.push_back(mark);
                    mark = kNoMark;
                }
                for (std::size_t i : cell_lines) {
                    lines[i].cell = cells;
                    for (const Glyph* g : lines[i].glyphs) released.insert(g->id);
                }
            }
        }
    }
    // A line cut for no cell given back stays as it was: its pieces would
    // only be kept apart.
    for (const CutLine& line : cut) {
        const auto pieces = lines.begin() + static_cast<std::ptrdiff_t>(line.first);
        if (std::any_of(pieces, pieces + static_cast<std::ptrdiff_t>(line.count),
                        [](const TextLine& piece) { return piece.cell != 0; })) {
            continue;
        }
        lines[line.first] = line.whole;
        for (std::size_t p = 1; p < line.count; ++p) gone.push_back(line.first + p);
    }
    if (!gone.empty()) {
        std::vector<char> drop(lines.size(), 0);
        for (std::size_t i : gone) drop[i] = 1;
        std::size_t kept_lines = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (drop[i]) continue;
            if (kept_lines != i) lines[kept_lines] = std::move(lines[i]);
            ++kept_lines;
        }
        lines.resize(kept_lines);
    }
    if (released.empty()) return;
    std::erase_if(skipped, [&released](const SkippedGlyph& s) {
        return (is_keep_word(s.reason, KeepReason::Table) || is_keep_word(s.reason, KeepReason::Figure)) &&
               released.contains(s.glyph_id);
    });
}

}  // namespace zvk
