#include "segment/body_columns.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "segment/area_predicates.h"
#include "segment/font_names.h"
#include "segment/glyph_order.h"
#include "segment/note_lines.h"

namespace zvk {

namespace {

// The body's size is one size: lines within this share of it are set in it,
// where a table's notes and labels are set a point or more smaller.
constexpr float kBodySizeShare = 0.05f;
// Lines of one column follow each other at most this many sizes apart, at
// least this many (two lines on one baseline are no stack)...
constexpr float kMaxPitch = 1.5f;
constexpr float kMinPitch = 0.5f;
// ...and overlap by this share of the narrower line (a paragraph's indent
// and its short last line stay in the column).
constexpr float kColumnOverlap = 0.5f;
// A column of running text has this many lines at least: a lone sentence
// under a table, or two, may still be its note.
constexpr std::size_t kColumnLines = 3;

bool in_body_style(const TextLine& line, const BodyStyle& body) {
    return !body.family.empty() && finite_line(line) && is_long_text_line(line) &&
           std::fabs(line.size - body.size) <= kBodySizeShare * body.size &&
           font_family_key(line.font_name) == body.family;
}

// Union-find over the candidate lines, for the stacks they make.
std::size_t root(std::vector<std::size_t>& parent, std::size_t k) {
    while (parent[k] != k) {
        parent[k] = parent[parent[k]];
        k = parent[k];
    }
    return k;
}

struct Stack {
    std::size_t lines = 0;
    std::size_t sentences = 0;
    float x0 = 0.0f;
    float x1 = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    bool column() const { return lines >= kColumnLines && 2 * sentences > lines; }
};

}  // namespace

BodyStyle document_body_style(const std::vector<TextLine>& lines) {
    // Totals in the order the styles were first seen, so that equal totals
    // go to the first, whatever the platform's hashing.
    std::vector<std::pair<std::pair<std::string, long>, std::size_t>> totals;
    for (const TextLine& line : lines) {
        if (!finite_line(line) || !is_long_text_line(line)) continue;
        std::pair<std::string, long> key{font_family_key(line.font_name), std::lround(line.size * 10.0f)};
        auto at = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == key; });
        if (at == totals.end()) {
            totals.emplace_back(std::move(key), line.text.size());
        } else {
            at->second += line.text.size();
        }
    }
    BodyStyle best;
    std::size_t most = 0;
    for (const auto& [key, bytes] : totals) {
        if (bytes > most) {
            most = bytes;
            best = BodyStyle{key.first, static_cast<float>(key.second) / 10.0f};
        }
    }
    return best;
}

std::vector<char> body_column_lines(const std::vector<TextLine>& lines, std::span<const std::size_t> page_lines,
                                    const BodyStyle& body) {
    std::vector<char> column(page_lines.size(), 0);
    std::vector<std::size_t> cand;
    for (std::size_t p = 0; p < page_lines.size(); ++p) {
        if (in_body_style(lines[page_lines[p]], body)) cand.push_back(p);
    }
    if (cand.size() < 2 * kColumnLines) return column;
    std::vector<std::size_t> parent(cand.size());
    for (std::size_t k = 0; k < cand.size(); ++k) parent[k] = k;
    // Each line joins the nearest line under it in its column.
    for (std::size_t a = 0; a < cand.size(); ++a) {
        const TextLine& upper = lines[page_lines[cand[a]]];
        std::size_t nearest = cand.size();
        for (std::size_t b = 0; b < cand.size(); ++b) {
            const TextLine& lower = lines[page_lines[cand[b]]];
            const float size = edge_max(edge_max(upper.size, lower.size), 1.0f);
            const float step = upper.y - lower.y;
            if (!(step >= kMinPitch * size && step <= kMaxPitch * size)) continue;
            const float ov = edge_min(upper.x1, lower.x1) - edge_max(upper.x0, lower.x0);
            if (!(ov >= kColumnOverlap * edge_min(upper.x1 - upper.x0, lower.x1 - lower.x0))) continue;
            if (nearest == cand.size() || lower.y > lines[page_lines[cand[nearest]]].y) nearest = b;
        }
        if (nearest != cand.size()) parent[root(parent, a)] = root(parent, nearest);
    }
    std::vector<Stack> stacks(cand.size());
    for (std::size_t k = 0; k < cand.size(); ++k) {
        const TextLine& line = lines[page_lines[cand[k]]];
        Stack& s = stacks[root(parent, k)];
        s.x0 = s.lines == 0 ? line.x0 : edge_min(s.x0, line.x0);
        s.x1 = s.lines == 0 ? line.x1 : edge_max(s.x1, line.x1);
        s.top = s.lines == 0 ? line.y : edge_max(s.top, line.y);
        s.bottom = s.lines == 0 ? line.y : edge_min(s.bottom, line.y);
        ++s.lines;
        s.sentences += reads_as_sentence(line.text) ? 1 : 0;
    }
    // A column of the body has another one beside it: level with it (their
    // baselines' spans overlap) and clear of it across a gutter.
    std::vector<char> beside(cand.size(), 0);
    for (std::size_t a = 0; a < cand.size(); ++a) {
        const Stack& s = stacks[a];
        if (root(parent, a) != a || !s.column()) continue;
        for (std::size_t b = 0; b < cand.size() && !beside[a]; ++b) {
            const Stack& t = stacks[b];
            if (b == a || root(parent, b) != b || !t.column()) continue;
            const bool level = t.bottom <= s.top && t.top >= s.bottom;
            const bool apart = t.x0 > s.x1 || t.x1 < s.x0;
            beside[a] = level && apart ? 1 : 0;
        }
    }
    for (std::size_t k = 0; k < cand.size(); ++k) column[cand[k]] = beside[root(parent, k)];
    return column;
}

}  // namespace zvk
