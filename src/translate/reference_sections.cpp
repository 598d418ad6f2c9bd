#include "translate/reference_sections.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "content/glyph_selection.h"
#include "segment/block_predicates.h"
#include "segment/glyph_order.h"
#include "segment/running_lines.h"
#include "segment/segmentation.h"
#include "segment/text_predicates.h"
#include "translate/reference_lines.h"

namespace zvk {
namespace {

// Lines within this distance of a column's first line belong to the column.
constexpr float kColumnReach = 36.0f;
// A heading this far right of the page's left edge starts halfway across the
// page: it splits the page into bands.
constexpr float kSplitIndent = 36.0f;
// Lines this far left of a section's heading, on its page, are the other
// column's; the confirmation also skips those this far right.
constexpr float kAnchorReach = 96.0f;
// Pages a running head over a list stands on at the least.
constexpr std::size_t kReferenceHeadPages = 2;
// Baseline tolerance, in font sizes, for glyphs on a heading's or an entry's
// line that segmentation left elsewhere.
constexpr float kBaselineReach = 0.55f;
constexpr float kSideReach = 8.0f;
// Short lines and the confirmation: a text this short is never an entry by
// the general test, only by its number or key.
constexpr std::size_t kShortLine = 8;
// Entry-like lines a list without a heading needs before it counts as one,
// with at most two other lines between each and the next: a slide or a
// paragraph with a citation string or two is no list.
constexpr std::size_t kRunEntries = 3;
// Lines in a row without an entry that end a list without a heading.
constexpr std::size_t kRunEndLines = 3;
// Words an entry-like line needs to count towards a run of entries without
// a heading: a surname and a year alone ("Finkbeiner, 1992") is how tables
// and citation lists cite, and a run of them opened a "section" at a table
// of a life-sciences paper citing one source a row, which ran through seven
// pages of body text.
constexpr std::size_t kRunEntryWords = 3;
// A line in a page's head or foot band this many of its font sizes, and of
// the page's usual steps between baselines, from every other line of the
// page (those on its own baseline aside) stands apart from the text: a
// folio or a foot line, not an entry's last line.
constexpr float kFurnitureGap = 1.5f;
// A segment's text that rises this many font sizes from one glyph to the
// next, on its page, and goes right goes on in the next column: the next
// line of a paragraph lies below it and starts left.
constexpr float kColumnJumpRise = 3.0f;

// One segment placed at the origin of its first glyph.
struct SegmentLine {
    std::string_view text;
    std::size_t segment = 0;
    std::uint32_t page = 0;
    float x = 0.0f;
    float y = 0.0f;
    float right = 0.0f;  // the right edge of the segment's glyphs
};

// The positions of every glyph record by id, so a segment's glyphs are found
// without walking the document.
class GlyphIndex {
public:
    explicit GlyphIndex(std::span<const Glyph> glyphs) {
        by_id_.reserve(glyphs.size());
        for (std::size_t i = 0; i < glyphs.size(); ++i) by_id_.emplace_back(glyphs[i].id, i);
        std::sort(by_id_.begin(), by_id_.end());
    }

    // The positions of the records with `id`, ascending.
    std::span<const std::pair<std::uint32_t, std::size_t>> positions(std::uint32_t id) const {
        auto first = std::lower_bound(by_id_.begin(), by_id_.end(), std::pair<std::uint32_t, std::size_t>{id, 0});
        auto last = first;
        while (last != by_id_.end() && last->first == id) ++last;
        return {first, last};
    }

private:
    std::vector<std::pair<std::uint32_t, std::size_t>> by_id_;
};

// A set of glyph ids: one bit per id when the ids are about as many as the
// glyphs (extraction numbers them from 0), a hash set otherwise. Remembers
// its members for the final ascending list.
class IdSet {
public:
    IdSet(std::span<const Glyph> glyphs) {
        std::uint32_t largest = 0;
        for (const Glyph& g : glyphs) largest = std::max(largest, g.id);
        if (!glyphs.empty() && largest / 4 <= glyphs.size() + 1024) bits_.assign(std::size_t{largest} + 1, false);
    }

    bool contains(std::uint32_t id) const {
        if (id < bits_.size()) return bits_[id];
        return sparse_.contains(id);
    }

    void insert(std::uint32_t id) {
        if (id < bits_.size()) {
            if (bits_[id]) return;
            bits_[id] = true;
        } else if (!sparse_.insert(id).second) {
            return;
        }
        members_.push_back(id);
    }

    std::span<const std::uint32_t> members() const { return members_; }

    std::vector<std::uint32_t> ascending() && {
        std::sort(members_.begin(), members_.end());
        return std::move(members_);
    }

private:
    std::vector<bool> bits_;
    std::unordered_set<std::uint32_t> sparse_;
    std::vector<std::uint32_t> members_;
};

// The glyphs of each page sorted by baseline, so that "every glyph of the
// page within this distance of a baseline" costs a binary search and the
// band, not the document. Glyphs with a NaN baseline are left out: no
// distance test holds for them.
class BaselineIndex {
public:
    explicit BaselineIndex(std::span<const Glyph> glyphs) : glyphs_(glyphs) {
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            if (std::isnan(glyphs[i].matrix[5])) continue;
            pages_[glyphs[i].page_index].push_back(i);
        }
        for (auto& [page, positions] : pages_) {
            // Ascending position breaks ties: the sort is stable.
            std::sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
                const auto ka = total_order_key(glyphs[a].matrix[5]);
                const auto kb = total_order_key(glyphs[b].matrix[5]);
                return ka != kb ? ka < kb : a < b;
            });
        }
    }

    // The positions of the glyphs of `page` that may have |f − y0| ≤ reach,
    // in baseline order; callers apply the test itself. For finite y0 and
    // reach the float difference never falls as f grows, so the glyphs that
    // pass form one stretch of the sorted list; otherwise the whole page.
    std::span<const std::size_t> band(std::uint32_t page, float y0, float reach) const {
        auto it = pages_.find(page);
        if (it == pages_.end()) return {};
        const auto& positions = it->second;
        if (!std::isfinite(y0) || !std::isfinite(reach)) return positions;
        auto below = [&](std::size_t i) { return glyphs_[i].matrix[5] - y0 < -reach; };
        auto within = [&](std::size_t i) { return glyphs_[i].matrix[5] - y0 <= reach; };
        auto first = std::partition_point(positions.begin(), positions.end(), below);
        auto last = std::partition_point(first, positions.end(), within);
        return {first, last};
    }

private:
    std::span<const Glyph> glyphs_;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> pages_;
};

bool is_leader_char(char32_t c) {
    return c == U'.' || c == 0x00B7 || c == 0x2022 || c == 0x2024 || c == 0x2026 || c == 0x2027 || c == 0x22C5;
}

// 1 to 4 ASCII digits and ')' or '.': a numbered entry's start.
bool starts_with_entry_number(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && is_ascii_digit(t[i])) ++i;
    return i >= 1 && i <= 4 && i < t.size() && (t[i] == ')' || t[i] == '.');
}

// A short line the confirmation accepts by its pattern alone: '12.', '[3]'.
bool is_short_entry(std::string_view t) {
    return is_bracketed_number_entry(t) || starts_with_entry_number(t) || is_bracketed_key_entry(t);
}

// A page number after dot leaders: 1 to 3 digits, or a Roman numeral of 2
// characters or more.
bool is_page_label(std::string_view u) {
    const std::size_t chars = count_scalar_values(u);
    if (u.empty() || chars > 6) return false;
    if (is_all_ascii_digits(u)) return u.size() <= 3;
    if (chars < 2) return false;
    return std::all_of(u.begin(), u.end(), [](char c) {
        switch (ascii_lower_char(c)) {
        case 'c': case 'd': case 'i': case 'l': case 'm': case 'v': case 'x': return true;
        default: return false;
        }
    });
}

class Detector {
public:
    explicit Detector(std::span<const Glyph> glyphs)
        : glyphs_(glyphs), index_(glyphs), baselines_(glyphs) {}

    std::vector<std::uint32_t> run() {
        segments_ = segment_glyphs(glyphs_, true, true, {}, {}).segments;
        split_column_jumps();
        build_lines();
        build_reading_order();
        mark_running_headers();
        mark_confirmation_candidates();
        scan();
        return to_glyph_ids();
    }

private:
    // The last record in document order with the id, if any.
    std::optional<std::size_t> last_glyph_with_id(std::uint32_t id) const {
        auto positions = index_.positions(id);
        if (positions.empty()) return std::nullopt;
        return positions.back().second;
    }

    // This segmentation runs without regions, and may chain a column's last
    // line with the next column's first (an entry's run-on at the foot of
    // the left column with the text that goes on at the top of the right
    // one): the list would take that text in, or leave its entry out. A
    // segment is cut where its text moves up the page into a column to the
    // right, so each column's part is judged as a line of its own.
    void split_column_jumps() {
        std::vector<Segment> out;
        out.reserve(segments_.size());
        for (Segment& segment : segments_) {
            std::size_t cursor = 0;  // bytes of the source matched so far
            std::size_t from_glyph = 0, from_byte = 0;
            const Glyph* previous = nullptr;
            for (std::size_t k = 0; k < segment.glyph_ids.size(); ++k) {
                const auto position = last_glyph_with_id(segment.glyph_ids[k]);
                if (!position) continue;
                const Glyph& g = glyphs_[*position];
                // The glyph's text in the source, a few white-space bytes on
                // at most; a glyph the source leaves out (a hyphen at a line's
                // end) matches nothing and moves nothing.
                std::optional<std::size_t> at;
                if (!g.unicode.empty()) {
                    const std::size_t found = segment.source.find(g.unicode, cursor);
                    if (found != std::string::npos && found - cursor <= 4) at = found;
                }
                if (trim_white_space(g.unicode).empty()) {
                    if (at) cursor = *at + g.unicode.size();
                    continue;
                }
                const float size = edge_max(edge_max(g.font_size, previous ? previous->font_size : 0.0f), 1.0f);
                const bool jump = previous && at && previous->page_index == g.page_index &&
                                  g.matrix[5] - previous->matrix[5] > kColumnJumpRise * size &&
                                  g.matrix[4] > previous->matrix[4];
                if (jump && *at > from_byte) {
                    out.push_back(part_of(segment, from_glyph, k, from_byte, *at));
                    from_glyph = k;
                    from_byte = *at;
                }
                if (at) cursor = *at + g.unicode.size();
                previous = &g;
            }
            if (from_glyph == 0) {
                out.push_back(std::move(segment));
            } else {
                out.push_back(part_of(segment, from_glyph, segment.glyph_ids.size(), from_byte, segment.source.size()));
            }
        }
        segments_ = std::move(out);
    }

    static Segment part_of(const Segment& segment, std::size_t first, std::size_t last, std::size_t from,
                           std::size_t to) {
        Segment part;
        part.glyph_ids.assign(segment.glyph_ids.begin() + static_cast<std::ptrdiff_t>(first),
                              segment.glyph_ids.begin() + static_cast<std::ptrdiff_t>(last));
        part.source = std::string(trim_white_space(std::string_view(segment.source).substr(from, to - from)));
        part.id = segment.id;
        part.page_index = segment.page_index;
        return part;
    }

    void build_lines() {
        for (std::size_t s = 0; s < segments_.size(); ++s) {
            const Segment& segment = segments_[s];
            if (segment.glyph_ids.empty()) continue;
            auto first = last_glyph_with_id(segment.glyph_ids.front());
            if (!first) continue;
            const Glyph& g = glyphs_[*first];
            float right = g.matrix[4];
            for (std::uint32_t id : segment.glyph_ids) {
                for (const auto& [gid, position] : index_.positions(id)) {
                    const Glyph& h = glyphs_[position];
                    right = edge_max(right, edge_max(h.bbox[0], h.bbox[2]));
                }
            }
            lines_.push_back({segment.source, s, segment.page_index, g.matrix[4], g.matrix[5], right});
        }
    }

    bool heading_like(const SegmentLine& line) const {
        return is_reference_heading(line.text) || is_back_matter_heading(line.text) ||
               is_numbered_section_title(line.text);
    }

    void build_reading_order() {
        is_heading_line_.assign(lines_.size(), false);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const std::string_view t = trim_white_space(lines_[i].text);
            is_heading_line_[i] = count_scalar_values(t) < kShortLine || is_reference_heading(t) ||
                                  ends_reference_section(t);
        }
        std::map<std::uint32_t, std::vector<std::size_t>> pages;
        for (std::size_t i = 0; i < lines_.size(); ++i) pages[lines_[i].page].push_back(i);
        lines_by_page_.insert(pages.begin(), pages.end());
        std::vector<bool> placed(lines_.size(), false);
        for (const auto& [page, page_lines] : pages) {
            std::vector<std::size_t> headings;
            float left = std::numeric_limits<float>::max();
            bool any_body = false;
            for (std::size_t i : page_lines) {
                if (heading_like(lines_[i])) {
                    // Only a reference heading cuts the page into bands, so
                    // that a list that starts halfway down the right column
                    // is read after the left column above it. A closing
                    // heading there must not: the left column below it, read
                    // after it, may be the list itself, or the list may be
                    // opened by its entries there and run on into the text
                    // the heading opened.
                    if (is_reference_heading(lines_[i].text)) headings.push_back(i);
                } else {
                    any_body = true;
                    left = edge_min(left, lines_[i].x);
                }
            }
            std::vector<std::size_t> split;
            if (any_body) {
                for (std::size_t i : headings) {
                    if (lines_[i].x - left > kSplitIndent) split.push_back(i);
                }
            }
            std::stable_sort(split.begin(), split.end(), [&](std::size_t a, std::size_t b) {
                const auto ya = total_order_key(lines_[a].y), yb = total_order_key(lines_[b].y);
                if (ya != yb) return ya > yb;
                return total_less(lines_[a].x, lines_[b].x);
            });
            // The page's lines from the top down, so that each band is found by
            // a binary search instead of a walk over the page per heading.
            // A line with a NaN baseline lies in no band.
            std::vector<std::size_t> by_height;
            for (std::size_t i : page_lines) {
                if (!std::isnan(lines_[i].y)) by_height.push_back(i);
            }
            std::sort(by_height.begin(), by_height.end(), [&](std::size_t a, std::size_t b) {
                const auto ya = total_order_key(lines_[a].y), yb = total_order_key(lines_[b].y);
                return ya != yb ? ya > yb : a < b;
            });
            float upper = std::numeric_limits<float>::infinity();
            for (std::size_t h : split) {
                group_columns(by_height, placed, lines_[h].y, upper);
                if (!placed[h]) {
                    placed[h] = true;
                    order_.push_back(h);
                }
                upper = lines_[h].y;
            }
            group_columns(by_height, placed, -std::numeric_limits<float>::infinity(), upper);
        }
    }

    // Appends the unplaced lines of the band lower < y ≤ upper, column by
    // column, each column top-down. `by_height`: the page's lines, highest
    // baseline first.
    void group_columns(const std::vector<std::size_t>& by_height, std::vector<bool>& placed, float lower,
                       float upper) {
        if (std::isnan(lower) || std::isnan(upper)) return;  // no baseline lies in such a band
        auto first = std::partition_point(by_height.begin(), by_height.end(),
                                          [&](std::size_t i) { return lines_[i].y > upper; });
        auto last = std::partition_point(first, by_height.end(), [&](std::size_t i) { return lines_[i].y > lower; });
        std::vector<std::size_t> band;
        for (auto it = first; it != last; ++it) {
            if (!placed[*it]) band.push_back(*it);
        }
        if (band.empty()) return;
        // The page's order before the order by x, so that equal x keep it.
        std::sort(band.begin(), band.end());
        std::stable_sort(band.begin(), band.end(),
                         [&](std::size_t a, std::size_t b) { return total_less(lines_[a].x, lines_[b].x); });
        // Each line joins the first column (in order of creation) whose first
        // line lies within kColumnReach of it, else opens one. The lines come
        // by ascending x, so the columns with a finite first x were opened in
        // ascending order of it and x − first only falls along them: the
        // first one in reach is found by a binary search, not a walk over
        // every column of a page of many. A line or first line without a
        // finite x is in reach of nothing (the difference is NaN or infinite).
        // Headings are placed after the other lines (below).
        std::vector<std::vector<std::size_t>> columns;
        std::vector<std::pair<float, std::size_t>> finite_firsts;  // (first x, column)
        std::vector<std::size_t> headings;
        for (std::size_t i : band) {
            if (is_heading_line_[i]) {
                headings.push_back(i);
                continue;
            }
            const float x = lines_[i].x;
            if (std::isfinite(x)) {
                auto it = std::partition_point(finite_firsts.begin(), finite_firsts.end(),
                                               [&](const auto& f) { return !(std::fabs(f.first - x) <= kColumnReach); });
                if (it != finite_firsts.end()) {
                    columns[it->second].push_back(i);
                    continue;
                }
                finite_firsts.emplace_back(x, columns.size());
            }
            columns.push_back({i});
        }
        place_headings(headings, columns);
        std::stable_sort(columns.begin(), columns.end(), [&](const auto& a, const auto& b) {
            return total_less(lines_[a.front()].x, lines_[b.front()].x);
        });
        for (auto& column : columns) {
            std::stable_sort(column.begin(), column.end(), [&](std::size_t a, std::size_t b) {
                return total_order_key(lines_[a].y) > total_order_key(lines_[b].y);
            });
            for (std::size_t i : column) {
                if (placed[i]) continue;
                placed[i] = true;
                order_.push_back(i);
            }
        }
    }

    // A heading joins the column whose first line is at most kColumnReach
    // left of it; failing that, the column it stands inside, centred: a
    // column starting left of it whose lines typically end right of it (the
    // one with the most lines, when several do); failing that, the column
    // whose first line is within kColumnReach right of it. Read as a column
    // of its own, a centred "Acknowledgements" or "Appendix" would come after
    // the text it heads, and that text would run on as the list before it.
    // Short lines go the same way: a page number centred under two columns
    // must not become the first line of a column that takes the right one in.
    void place_headings(const std::vector<std::size_t>& headings,
                        std::vector<std::vector<std::size_t>>& columns) const {
        if (headings.empty()) return;
        // The typical right edge of each column: the median of its lines'.
        std::vector<float> typical_right;
        for (const auto& column : columns) {
            std::vector<float> rights;
            for (std::size_t i : column) {
                if (!std::isnan(lines_[i].right)) rights.push_back(lines_[i].right);
            }
            if (rights.empty()) {
                typical_right.push_back(std::numeric_limits<float>::quiet_NaN());
                continue;
            }
            std::sort(rights.begin(), rights.end(), total_less);
            typical_right.push_back(rights[rights.size() / 2]);
        }
        const std::size_t body_columns = columns.size();
        // The columns by first x, for the searches by reach: the body's were
        // opened in ascending order of it, the headings come in that order.
        std::vector<std::pair<float, std::size_t>> firsts;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const float first = lines_[columns[c].front()].x;
            if (std::isfinite(first)) firsts.emplace_back(first, c);
        }
        auto by_x = [](const auto& f, float x) { return total_less(f.first, x); };
        for (std::size_t h : headings) {
            const float x = lines_[h].x;
            std::optional<std::size_t> home;
            // At or a little right of a column's first line: that column.
            auto after = std::partition_point(firsts.begin(), firsts.end(),
                                              [&](const auto& f) { return !total_less(x, f.first); });
            if (after != firsts.begin() && x - std::prev(after)->first <= kColumnReach) {
                home = std::prev(after)->second;
            }
            for (std::size_t c = 0; c < body_columns && !home; ++c) {
                const float first = lines_[columns[c].front()].x;
                if (!(first < x && x < typical_right[c])) continue;
                // Pieces of a line spread out by justification make columns
                // of a line or two; the heading belongs to the column of text.
                if (!home || columns[c].size() > columns[*home].size()) home = c;
            }
            if (!home) {
                auto next = std::lower_bound(firsts.begin(), firsts.end(), x, by_x);
                if (next != firsts.end() && next->first - x <= kColumnReach) home = next->second;
            }
            if (home) {
                columns[*home].push_back(h);
                continue;
            }
            if (std::isfinite(x)) firsts.insert(after, {x, columns.size()});
            columns.push_back({h});
        }
    }

    // Running heads and feet (find_running_lines): the digits of their keys
    // go because a head or foot carries its page number ("Page 7 of 10"):
    // with them, the one on a bibliography's page matched no other and
    // joined the list, and took the head drawn by the same operation along.
    // A line at the top of two pages is enough for a head here: nothing but
    // a running head repeats over a list's entries.
    void mark_running_headers() {
        std::vector<EdgeLine> edge_lines;
        edge_lines.reserve(lines_.size());
        for (const SegmentLine& line : lines_) edge_lines.push_back({line.page, line.y, line.text});
        const std::vector<char> running = find_running_lines(edge_lines, kReferenceHeadPages, kRunningPages);
        running_header_.assign(running.begin(), running.end());
        mark_page_furniture();
    }

    // A folio, a DOI or another foot line under a list at the foot of its
    // page (or over it at the head) is the page's furniture, as on every
    // other page, not an entry: a line of the page's head or foot band that
    // is no entry and stands on a running line's baseline or apart from the
    // page's other lines. It joins the running lines, which the scan passes
    // over.
    void mark_page_furniture() {
        // The distinct glyph baselines of each page, highest first: lines
        // are measured by them, since a segment stands at its first line
        // only.
        std::map<std::uint32_t, std::vector<float>> baselines;
        for (const Glyph& g : glyphs_) {
            if (std::isfinite(g.matrix[5]) && !trim_white_space(g.unicode).empty()) {
                baselines[g.page_index].push_back(g.matrix[5]);
            }
        }
        std::map<std::uint32_t, float> usual_step;
        for (auto& [page, ys] : baselines) {
            std::sort(ys.begin(), ys.end(), [](float a, float b) { return total_less(b, a); });
            std::vector<float> distinct;
            for (float y : ys) {
                if (distinct.empty() || distinct.back() - y > 1.0f) distinct.push_back(y);
            }
            ys = std::move(distinct);
            // The page's usual step from one baseline to the next: a page
            // whose lines all stand far apart sets nothing apart.
            std::vector<float> steps;
            for (std::size_t k = 1; k < ys.size(); ++k) steps.push_back(ys[k - 1] - ys[k]);
            std::sort(steps.begin(), steps.end(), total_less);
            usual_step[page] = steps.empty() ? 0.0f : steps[steps.size() / 2];
        }
        // The running lines of each page.
        std::map<std::uint32_t, std::vector<std::size_t>> running_on_page;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (running_header_[i]) running_on_page[lines_[i].page].push_back(i);
        }
        std::vector<bool> furniture(lines_.size(), false);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const SegmentLine& l = lines_[i];
            if (running_header_[i] || !std::isfinite(l.y)) continue;
            const auto page = baselines.find(l.page);
            if (page == baselines.end() || page->second.empty()) continue;
            const std::vector<float>& ys = page->second;
            const bool head = ys.front() - l.y <= kRunningLineBand;
            const bool foot = !head && l.y - ys.back() <= kRunningLineBand;
            if (!head && !foot) continue;
            if (looks_like_bibliography_entry(l.text) || heading_like(l)) continue;
            // Over a list only a page number: a heading or an entry may
            // open a page apart from what follows.
            const bool folio = is_page_number_token(l.text);
            if (!folio && !foot) continue;
            const float size = edge_max(segment_size(l.segment), 1.0f);
            const float reach = kBaselineReach * size;
            bool beside_running = false;
            if (const auto running = running_on_page.find(l.page); running != running_on_page.end()) {
                beside_running = std::any_of(running->second.begin(), running->second.end(),
                                             [&](std::size_t j) { return std::fabs(lines_[j].y - l.y) <= reach; });
            }
            float gap = std::numeric_limits<float>::infinity();
            for (float y : ys) {
                const float dy = std::fabs(y - l.y);
                if (dy > reach) gap = edge_min(gap, dy);
            }
            furniture[i] = beside_running || (gap > kFurnitureGap * size && gap > kFurnitureGap * usual_step[l.page]);
        }
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (furniture[i]) running_header_[i] = true;
        }
    }

    // Per reading-order position, the next position whose line the
    // confirmation can stop at: no running header and no short line without
    // an entry's number or key. Look-aheads jump over the rest.
    void mark_confirmation_candidates() {
        const std::size_t n = order_.size();
        next_candidate_.assign(n + 1, n);
        entry_like_.assign(lines_.size(), false);
        run_entry_.assign(lines_.size(), false);
        body_paragraph_.assign(lines_.size(), false);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            entry_like_[i] = looks_like_bibliography_entry(lines_[i].text);
            run_entry_[i] = entry_like_[i] && split_white_space_words(lines_[i].text).size() >= kRunEntryWords;
            body_paragraph_[i] = !entry_like_[i] && reads_as_body_paragraph(lines_[i].text);
        }
        for (std::size_t p = n; p-- > 0;) {
            const std::size_t line = order_[p];
            const std::string_view t = trim_white_space(lines_[line].text);
            const bool passed_over =
                running_header_[line] || (count_scalar_values(t) < kShortLine && !is_short_entry(t));
            next_candidate_[p] = passed_over ? next_candidate_[p + 1] : p;
        }
    }

    // Is the heading line a table-of-contents entry: dot leaders and a page
    // number on its baseline, right of it?
    bool is_contents_line(const SegmentLine& line) const {
        const Segment& segment = segments_[line.segment];
        std::unordered_set<std::uint32_t> own(segment.glyph_ids.begin(), segment.glyph_ids.end());
        std::vector<std::size_t> heading;
        for (std::uint32_t id : own) {
            for (const auto& [gid, position] : index_.positions(id)) heading.push_back(position);
        }
        if (heading.empty()) return false;
        std::sort(heading.begin(), heading.end());
        const Glyph& first = glyphs_[heading.front()];
        const float y0 = first.matrix[5];
        const std::uint32_t page = first.page_index;
        float size = 1.0f, right = 0.0f;
        for (std::size_t i : heading) {
            const Glyph& g = glyphs_[i];
            size = edge_max(size, g.font_size);
            right = edge_max(right, edge_max(edge_max(g.bbox[0], g.bbox[2]), g.matrix[4]));
        }
        const float reach = kBaselineReach * size;
        std::vector<std::size_t> band;
        for (std::size_t i : baselines_.band(page, y0, reach)) {
            const Glyph& g = glyphs_[i];
            if (!(std::fabs(g.matrix[5] - y0) <= reach) || own.contains(g.id) || !(g.matrix[4] >= right - 1.0f)) {
                continue;
            }
            band.push_back(i);
        }
        // Document order first, so that equal x keep it.
        std::sort(band.begin(), band.end());
        std::vector<const Glyph*> trailing;
        trailing.reserve(band.size());
        for (std::size_t i : band) trailing.push_back(&glyphs_[i]);
        sort_origin_x(trailing);
        std::size_t leaders = 0;
        std::string text;
        for (const Glyph* g : trailing) {
            const std::string_view t = trim_white_space(g->unicode);
            if (t.empty()) continue;
            bool all_leaders = true;
            for (Utf8Step step : Utf8Range(t)) all_leaders = all_leaders && is_leader_char(step.scalar);
            if (all_leaders) {
                leaders += count_scalar_values(t);
            } else {
                text += t;
            }
        }
        return leaders >= 4 && is_page_label(trim_white_space(text));
    }

    // The look-ahead: do the lines after the heading at position p read like
    // a bibliography?
    bool confirm(std::size_t p) const {
        const SegmentLine& h = lines_[order_[p]];
        std::size_t name_lines = 0, other_lines = 0;
        for (std::size_t q = next_candidate_[p + 1]; q < order_.size(); q = next_candidate_[q + 1]) {
            const std::size_t line = order_[q];
            const SegmentLine& m = lines_[line];
            if (m.page == h.page && std::fabs(m.x - h.x) > kAnchorReach) continue;
            const std::string_view t = trim_white_space(m.text);
            if (count_scalar_values(t) < kShortLine) return true;  // only short entries stop here
            // A surname and initials without a year is an entry's first line
            // too; a surname and a comma alone ("Brown, 2018" in a table
            // under "Reference", "However, we") is not.
            if (entry_like_[line] || starts_with_surname_and_initials(t)) return true;
            if (auto year = find_year(t)) {
                std::string_view u = trim_white_space(t.substr(0, *year));
                while (!u.empty() && (u.back() == ',' || u.back() == '.' || u.back() == ':' || u.back() == ';')) {
                    u.remove_suffix(1);
                }
                if (looks_like_author_list(u)) return true;
            }
            if (looks_like_author_list(t)) {
                if (find_year(t)) return true;
                if (++name_lines == 8) return false;
                continue;
            }
            if (ends_reference_section(t)) return false;
            ++other_lines;
            if (reads_like_prose(t) || other_lines == 4) return false;
        }
        return false;
    }

    // The segment opens with a note number set small or raised ('19The
    // Kaggle ...'): a footnote, which a reference list never holds.
    bool opens_with_note_number(std::size_t segment) const {
        std::string mark;
        const Glyph* first = nullptr;
        for (std::uint32_t id : segments_[segment].glyph_ids) {
            const auto positions = index_.positions(id);
            if (positions.empty()) continue;
            const Glyph& g = glyphs_[positions.back().second];
            if (trim_white_space(g.unicode).empty()) continue;
            if (!first) first = &g;
            if (is_note_mark_text(mark + g.unicode)) {
                mark += g.unicode;
                continue;
            }
            if (mark.empty() || !is_word_letter(g)) return false;
            const float size = g.font_size;
            return first->font_size < 0.85f * size || first->matrix[5] - g.matrix[5] > 0.2f * size;
        }
        return false;
    }

    static bool is_word_letter(const Glyph& g) {
        const Utf8Step step = utf8_decode_at(g.unicode, 0);
        return step.valid && (is_ascii_letter(step.scalar) || step.scalar >= 0xC0);
    }

    // What the scan holds while it is in a section (or in a run of entries
    // that may open one); leaving the section starts it afresh.
    struct ListState {
        bool inside = false;
        // A run of entry-like lines has begun outside a section: how many
        // entries it has, and how many other lines came since its last.
        bool pending = false;
        std::size_t run_entries = 0, gaps = 0;
        // Inside: whether the last line that counted was a body paragraph;
        // in a section that entries opened, the segments joined since its
        // last entry and how many lines they were.
        bool after_body = false;
        std::vector<std::size_t> since_entry;
        std::size_t lines_since_entry = 0;
        // On every page after the section's first, its segments wait for an
        // entry-like line: a page without one is no part of the list (the
        // next slides after one that cites, the next chapter of a book).
        bool probing = false;
        std::vector<std::size_t> probe_segments;
        bool probe_text = false;  // the page has a line of some length
        // A footnote that stands under the entries of its column: what
        // follows it there is its text.
        std::optional<SegmentLine> footnote;
        // The baselines read since the last entry, its own first: the words
        // of a justified line cut into segments are one line to the end
        // count, in whatever order the columns read them.
        std::vector<std::pair<std::uint32_t, float>> baselines_since_entry;
        // The list's last entry (or heading) and the lines joined since, so
        // that text found to go on in another column is taken out again.
        std::optional<std::size_t> last_entry_line;
        std::vector<std::size_t> joined_since_entry;
    };

    void scan() {
        in_reference_.assign(segments_.size(), false);
        float anchor_x = 0.0f, anchor_y = 0.0f;
        std::uint32_t anchor_page = 0;
        // Where the lines of the anchor's column typically end, when the
        // anchor is a heading (a section starts under it); NaN otherwise or
        // when the column has no line of its own to tell.
        float anchor_right = std::numeric_limits<float>::quiet_NaN();
        bool opened_by_run = false;
        std::size_t run_start = 0;
        // What a section (or a run of entries not yet a list) holds while the
        // scan is in it, all of it dropped when the scan leaves it.
        ListState list;
        auto end_probe = [&]() -> bool {  // true: the page was no part of it
            const bool failed = list.probing && list.probe_text;
            if (failed) {
                for (std::size_t segment : list.probe_segments) in_reference_[segment] = false;
            }
            list.probing = false;
            list.probe_segments.clear();
            list.probe_text = false;
            return failed;
        };
        std::uint32_t section_page = 0;  // the page of the section's last line
        // The label of the last numbered entry of a list, so that an entry
        // numbered next opens the list again where other text cut it off:
        // the right column's entries under a centred acknowledgement, or the
        // methods' references after the methods text.
        std::optional<unsigned> last_label;
        // A list without a heading opens at its first entry, at position
        // `start`; the scan has reached `page`.
        auto open_run = [&](std::size_t start, std::uint32_t page) {
            run_start = start;
            anchor_x = lines_[order_[start]].x;
            anchor_y = lines_[order_[start]].y;
            anchor_page = lines_[order_[start]].page;
            // Above a list its entries opened may stand its own earlier
            // entries, cut off by text the scan took for the list's end.
            anchor_right = std::numeric_limits<float>::quiet_NaN();
            opened_by_run = true;
            list.inside = true;
            section_page = page;
        };
        for (std::size_t p = 0; p < order_.size(); ++p) {
            const std::size_t line = order_[p];
            const SegmentLine& l = lines_[line];
            if (running_header_[line]) continue;
            if (list.inside && l.page != section_page) {
                if (list.probing && end_probe()) {
                    list = ListState{};
                } else {
                    section_page = l.page;
                    list.probing = l.page != anchor_page;
                }
            }
            if (list.inside) {
                if (l.page == anchor_page && l.x < anchor_x - kAnchorReach) {
                    // The other column is passed over, but not a reference
                    // heading in it: a list that a run of entries opened at
                    // the top of the right column may have its heading at
                    // the foot of the left one, read after that run, with
                    // the first entries below it. The heading joins and the
                    // section goes on from it.
                    if (!is_reference_heading(l.text)) continue;
                    // The lines of the run's column above its first entry
                    // come after the heading in the list too ("Boitano",
                    // "Busch" above the run that "Charles" opened): they
                    // missed the run only for lines without a year.
                    if (opened_by_run) {
                        const SegmentLine& first = lines_[order_[run_start]];
                        for (std::size_t q = 0; q < run_start; ++q) {
                            const std::size_t line_q = order_[q];
                            const SegmentLine& m = lines_[line_q];
                            if (m.page != first.page || running_header_[line_q]) continue;
                            if (std::fabs(m.x - first.x) <= kAnchorReach && m.y > first.y) {
                                in_reference_[m.segment] = true;
                            }
                        }
                        opened_by_run = false;
                    }
                    anchor_x = l.x;
                    anchor_y = l.y;
                    anchor_right = column_right_edge(anchor_page, anchor_x, anchor_y);
                    in_reference_[l.segment] = true;
                    continue;
                }
                // Above the section's first line on its page, only the next
                // column goes on with the list; a line within reach of the
                // anchor's column is a centred title or running head that the
                // bands read as a column of its own, after the list. Under a
                // heading, so is a line that starts inside the heading's
                // column, left of where its lines end: a paragraph pushed
                // right by a run-in heading on its first line
                // ("Acknowledgements We are grateful to ...") opens a column
                // of its own too, but it is the text above the section, never
                // part of it.
                if (l.page == anchor_page && l.y > anchor_y &&
                    (l.x < anchor_x + kAnchorReach || l.x < anchor_right)) {
                    continue;
                }
                if (ends_reference_section(l.text)) {
                    list = ListState{};
                    continue;
                }
                if (list.footnote && l.page == list.footnote->page &&
                    std::fabs(l.x - list.footnote->x) <= kColumnReach && l.y < list.footnote->y) {
                    continue;
                }
                if (!entry_like_[line] && opens_with_note_number(l.segment)) {
                    list.footnote = l;
                    continue;
                }
                // Body text that cites is never part of the list: a body
                // paragraph stays out, and a second one after it means the
                // text has gone on past the list.
                if (body_paragraph_[line]) {
                    drop_text_above_in_column(l, list.last_entry_line, list.joined_since_entry);
                    if (list.after_body) {
                        // A page without an entry before the body text is
                        // the body's page.
                        if (list.probing) {
                            for (std::size_t segment : list.probe_segments) in_reference_[segment] = false;
                        }
                        list = ListState{};
                    } else {
                        list.after_body = true;
                    }
                    continue;
                }
                list.after_body = false;
                const std::string_view t = trim_white_space(l.text);
                const bool short_line = count_scalar_values(t) < kShortLine;
                const std::optional<unsigned> label = entry_label_number(t);
                const bool next_label = label && last_label && *label == *last_label + 1;
                const bool entry = entry_like_[line] || next_label;
                const float reach = kBaselineReach * edge_max(segment_size(l.segment), 1.0f);
                if (entry) list.baselines_since_entry.clear();
                const bool known_baseline =
                    std::any_of(list.baselines_since_entry.begin(), list.baselines_since_entry.end(),
                                [&](const auto& b) { return b.first == l.page && std::fabs(b.second - l.y) <= reach; });
                if (!known_baseline) list.baselines_since_entry.emplace_back(l.page, l.y);
                if (label && (entry || short_line)) last_label = label;
                if (list.probing) {
                    if (entry_like_[line] || is_short_entry(t) || looks_like_author_list(t) ||
                        is_reference_heading(t)) {
                        list.probing = false;
                        list.probe_segments.clear();
                    } else {
                        list.probe_text = list.probe_text || !short_line;
                        if (!in_reference_[l.segment]) list.probe_segments.push_back(l.segment);
                    }
                }
                if (opened_by_run && !is_reference_heading(l.text)) {
                    // A list without a heading ends where its entries do:
                    // three lines in a row that are no entries (short pieces
                    // aside) are the text after it, and leave it.
                    if (entry) {
                        list.since_entry.clear();
                        list.lines_since_entry = 0;
                    } else if (!short_line && !known_baseline) {
                        if (++list.lines_since_entry == kRunEndLines) {
                            for (std::size_t segment : list.since_entry) in_reference_[segment] = false;
                            list = ListState{};
                            continue;
                        }
                    }
                    if (!entry && !in_reference_[l.segment]) list.since_entry.push_back(l.segment);
                }
                if (entry) {
                    list.last_entry_line = line;
                    list.joined_since_entry.clear();
                } else if (!in_reference_[l.segment]) {
                    list.joined_since_entry.push_back(line);
                }
                in_reference_[l.segment] = true;
                continue;
            }
            if (is_reference_heading(l.text) && !is_contents_line(l)) {
                if (confirm(p)) {
                    in_reference_[l.segment] = true;
                    anchor_x = l.x;
                    anchor_y = l.y;
                    anchor_page = l.page;
                    anchor_right = column_right_edge(anchor_page, anchor_x, anchor_y);
                    list = ListState{};
                    opened_by_run = false;
                    list.inside = true;
                    section_page = l.page;
                    list.last_entry_line = line;
                }
                continue;
            }
            if (last_label && entry_like_[line] && entry_label_number(l.text) == *last_label + 1) {
                list = ListState{};
                open_run(p, l.page);
                last_label = entry_label_number(l.text);
                in_reference_[l.segment] = true;
                list.last_entry_line = line;
                continue;
            }
            if (run_entry_[line]) {
                if (!list.pending) {
                    list.pending = true;
                    run_start = p;
                    list.run_entries = 1;
                    list.gaps = 0;
                    continue;
                }
                list.gaps = 0;
                // One citation string, or two, is no list.
                if (++list.run_entries < kRunEntries) continue;
                for (std::size_t q = run_start; q <= p; ++q) {
                    if (running_header_[order_[q]]) continue;
                    in_reference_[lines_[order_[q]].segment] = true;
                    if (auto number = entry_label_number(lines_[order_[q]].text)) last_label = number;
                }
                list = ListState{};
                open_run(run_start, l.page);
                list.last_entry_line = line;
                continue;
            }
            if (list.pending) {
                ++list.gaps;
                if (list.gaps > 2 || body_paragraph_[line] || ends_reference_section(l.text)) {
                    list.pending = false;
                    list.gaps = 0;
                    list.run_entries = 0;
                }
            }
        }
        end_probe();
    }

    // The median right edge of the lines of `page` at or below y that start
    // within kColumnReach of x (headings and short pieces aside): where the
    // lines of the column the list runs down from (x, y) end. Lines above it
    // are left out, as a full-width title or figure over the columns starts
    // at the same x. NaN when there are none.
    float column_right_edge(std::uint32_t page, float x, float y) const {
        const auto on_page = lines_by_page_.find(page);
        if (on_page == lines_by_page_.end()) return std::numeric_limits<float>::quiet_NaN();
        std::vector<float> rights;
        for (std::size_t i : on_page->second) {
            const SegmentLine& m = lines_[i];
            if (is_heading_line_[i] || !(m.y <= y) || !(std::fabs(m.x - x) <= kColumnReach)) continue;
            if (!std::isnan(m.right)) rights.push_back(m.right);
        }
        if (rights.empty()) return std::numeric_limits<float>::quiet_NaN();
        std::sort(rights.begin(), rights.end(), total_less);
        return rights[rights.size() / 2];
    }

    // A body paragraph read in a list, in another column than its last
    // entry: the lines joined since that entry above it in its column are
    // the start of that text (the left column's paragraph going on at the
    // top of the right one, over the list's end there), not run-ons.
    void drop_text_above_in_column(const SegmentLine& body, const std::optional<std::size_t>& last_entry,
                                   const std::vector<std::size_t>& joined) {
        if (!last_entry) return;
        const SegmentLine& entry = lines_[*last_entry];
        if (entry.page == body.page && std::fabs(entry.x - body.x) <= kColumnReach) return;
        for (std::size_t m : joined) {
            const SegmentLine& t = lines_[m];
            if (t.page == body.page && t.y > body.y && t.x >= body.x - kColumnReach && t.x <= body.right) {
                in_reference_[t.segment] = false;
            }
        }
    }

    // A justified entry line spreads its words far apart, and segmentation
    // may cut it into one segment per word; a word long enough to read as a
    // line of its own then opens a column of its own in the reading order,
    // read after the list has ended ("Sort benchmark home page." lost its
    // "benchmark"). A segment right of an entry's glyphs on its baseline,
    // in the entry's column (ending within the typical right edge of the
    // entries there), is a word of that entry.
    void add_spread_words(IdSet& result) const {
        // The right edge of the reference lines of each page and column:
        // the lines within kColumnReach of an entry's start.
        std::unordered_map<std::uint32_t, std::vector<std::pair<const SegmentLine*, float>>> entries;
        for (const SegmentLine& l : lines_) {
            if (in_reference_[l.segment] && std::isfinite(l.x) && std::isfinite(l.y)) {
                entries[l.page].emplace_back(&l, l.right);
            }
        }
        if (entries.empty()) return;
        // The median, as a line that segmentation ran on into the next
        // column must not widen its column.
        std::vector<float> rights;
        for (auto& [page, page_entries] : entries) {
            for (auto& [entry, right] : page_entries) {
                rights.clear();
                for (const auto& [other, other_right] : page_entries) {
                    if (std::fabs(other->x - entry->x) <= kColumnReach && !std::isnan(other->right)) {
                        rights.push_back(other->right);
                    }
                }
                std::sort(rights.begin(), rights.end(), total_less);
                right = rights.empty() ? entry->right : rights[rights.size() / 2];
            }
        }
        std::vector<std::size_t> added;
        for (const SegmentLine& l : lines_) {
            if (in_reference_[l.segment] || !std::isfinite(l.right)) continue;
            const auto page = entries.find(l.page);
            if (page == entries.end()) continue;
            const float reach = kBaselineReach * edge_max(segment_size(l.segment), 1.0f);
            const std::span<const std::size_t> band = baselines_.band(l.page, l.y, reach);
            // An entry's segment may hold the start of the line and more
            // lines above it: its glyphs on this baseline tell.
            const auto starts_line = [&](const SegmentLine& e) {
                return std::any_of(band.begin(), band.end(), [&](std::size_t i) {
                    const Glyph& g = glyphs_[i];
                    return std::fabs(g.matrix[5] - l.y) <= reach && result.contains(g.id) &&
                           g.matrix[4] >= e.x - 1.0f && g.matrix[4] < l.x;
                });
            };
            const bool joins = std::any_of(page->second.begin(), page->second.end(), [&](const auto& entry) {
                const SegmentLine& e = *entry.first;
                return e.x < l.x && l.right <= entry.second + 1.0f && starts_line(e);
            });
            if (joins) added.push_back(l.segment);
        }
        for (std::size_t s : added) {
            for (std::uint32_t id : segments_[s].glyph_ids) result.insert(id);
        }
    }

    // The largest font size of the segment's glyphs; 0 for none.
    float segment_size(std::size_t segment) const {
        float size = 0.0f;
        for (std::uint32_t id : segments_[segment].glyph_ids) {
            for (const auto& [gid, position] : index_.positions(id)) size = edge_max(size, glyphs_[position].font_size);
        }
        return size;
    }

    std::vector<std::uint32_t> to_glyph_ids() const {
        IdSet result(glyphs_);
        std::unordered_set<std::uint32_t> ids;
        for (std::size_t s = 0; s < segments_.size(); ++s) {
            if (!in_reference_[s]) continue;
            for (std::uint32_t id : segments_[s].glyph_ids) {
                result.insert(id);
                ids.insert(id);
            }
        }
        if (ids.empty()) return {};
        // Margin glyphs and page numbers on a reference line's baseline,
        // within reach of one of its glyphs, stay with it.
        const std::vector<const Glyph*> reference = select_glyphs_in_id_set(glyphs_, ids);
        for (const Glyph* s : reference) {
            const float reach = kBaselineReach * edge_max(s->font_size, 1.0f);
            const float from = edge_min(s->bbox[0], s->bbox[2]) - kSideReach;
            const float to = edge_max(s->bbox[0], s->bbox[2]) + kSideReach;
            for (std::size_t i : baselines_.band(s->page_index, s->matrix[5], reach)) {
                const Glyph& g = glyphs_[i];
                if (std::fabs(s->matrix[5] - g.matrix[5]) <= reach && from <= g.matrix[4] && g.matrix[4] <= to) {
                    result.insert(g.id);
                }
            }
        }
        add_spread_words(result);
        // A text operation is drawn whole or not at all by the rewrite: every
        // glyph it shows goes with those already kept, wherever it lies.
        using OperationKey = std::tuple<pdf::ObjectId, std::uint64_t, std::uint64_t>;
        std::vector<OperationKey> operations;
        for (const Glyph& g : glyphs_) {
            if (g.source.object_id && result.contains(g.id)) {
                operations.emplace_back(*g.source.object_id, g.source.byte_start, g.source.byte_end);
            }
        }
        std::sort(operations.begin(), operations.end());
        operations.erase(std::unique(operations.begin(), operations.end()), operations.end());
        if (!operations.empty()) {
            for (const Glyph& g : glyphs_) {
                if (!g.source.object_id) continue;
                const OperationKey key{*g.source.object_id, g.source.byte_start, g.source.byte_end};
                if (std::binary_search(operations.begin(), operations.end(), key)) result.insert(g.id);
            }
        }
        for (const Segment& segment : segments_) {
            const bool touched = std::any_of(segment.glyph_ids.begin(), segment.glyph_ids.end(),
                                             [&](std::uint32_t id) { return result.contains(id); });
            if (!touched) continue;
            for (std::uint32_t id : segment.glyph_ids) result.insert(id);
        }
        return std::move(result).ascending();
    }

    std::span<const Glyph> glyphs_;
    GlyphIndex index_;
    BaselineIndex baselines_;
    std::vector<Segment> segments_;
    std::vector<SegmentLine> lines_;
    std::vector<std::size_t> order_;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> lines_by_page_;
    std::vector<bool> running_header_;
    // Opens or closes a section, or is too short to say where a column
    // starts (a page number, a label): placed in the columns last.
    std::vector<bool> is_heading_line_;
    std::vector<bool> entry_like_;
    std::vector<bool> run_entry_;  // entry-like and long enough to start or carry a run
    std::vector<bool> body_paragraph_;
    std::vector<std::size_t> next_candidate_;
    std::vector<bool> in_reference_;
};

}  // namespace

std::vector<std::uint32_t> find_reference_sections(std::span<const Glyph> glyphs) {
    if (glyphs.empty()) return {};
    return Detector(glyphs).run();
}

}  // namespace zvk
