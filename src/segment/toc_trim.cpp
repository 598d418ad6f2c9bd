#include "segment/toc_trim.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/utf8.h"
#include "segment/formula_holes.h"
#include "segment/glyph_order.h"
#include "segment/paragraph_merge.h"
#include "segment/toc_lines.h"

namespace zvk {

namespace {

// Thresholds of trimming contents entries (leaders and page numbers).
// Distances are in multiples of the glyph size ("OverSize"); counts in
// characters; ratios bare.
namespace thresholds {
// A raised note marker stands in the raised script band of formula_holes.h.
// Two gaps are alike when the smaller is at least this share of the larger
// (ratio): a justified line stretches its spaces alike.
constexpr float kAlikeGapRatio = 0.75f;
// A page number has fewer digits than this.
constexpr int kMaxPageNumberDigits = 4;
// A run of more leader characters than this is dot leaders.
constexpr int kMinLeaders = 3;
// A text of up to this many digits looks like a page number.
constexpr int kMaxPageNumberLikeDigits = 3;
}  // namespace thresholds


// Gaps between the glyphs of one item, in line sizes; wider gaps separate a
// title, its leaders and its number.
constexpr float kItemGap = 0.45f;
// A number this far after its title stands apart even without leaders.
constexpr float kNumberGap = 0.8f;
// Another entry on the same line starts this far after a number.
constexpr float kNextEntryMin = 1.15f;
constexpr float kNextEntryMax = 2.2f;
// Leader items closer than this were cut apart by a wide leader gap.
constexpr float kLeaderJoinGap = 14.0f;
// Leader characters a trailing number needs before it to count as one.
constexpr std::size_t kMinLeaderChars = 4;
// The trailing token is a page number: at most this many characters.
constexpr std::size_t kMaxTokenChars = 6;

bool is_leader_char(char32_t c) {
    switch (c) {
    case U'.': case 0x00B7: case 0x2022: case 0x2024: case 0x2026: case 0x2027: case 0x22C5:
        return true;
    default:
        return false;
    }
}

bool all_roman_letters(std::string_view text) {
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        switch (c) {
        case 'c': case 'd': case 'i': case 'l': case 'm': case 'v': case 'x':
        case 'C': case 'D': case 'I': case 'L': case 'M': case 'V': case 'X':
            return true;
        default:
            return false;
        }
    });
}


// The trimmed text ends with a sign of relation or operation (= < > + ± ×
// − ≈ ≠ ≡ ≤ ≥ ∼ ∝ ≪ ≫): what follows it is a term of a formula.
bool ends_with_formula_sign(std::string_view text) {
    char32_t last = 0;
    for (const Utf8Step step : Utf8Range(trim_white_space(text))) last = step.scalar;
    switch (last) {
    case U'=': case U'<': case U'>': case U'+': case 0x00B1: case 0x00D7: case 0x2212: case 0x2248:
    case 0x2260: case 0x2261: case 0x2264: case 0x2265: case 0x223C: case 0x221D: case 0x226A: case 0x226B:
        return true;
    default:
        return false;
    }
}

bool is_upper_case_word(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Small and raised over the line's baseline by 0.12 to 0.9 of its size,
// as note markers stand. Every comparison fails on a NaN.
bool is_raised_marker(const Glyph& g, float baseline, float s) {
    const float rise = g.matrix[5] - baseline;
    return g.font_size <= formula_holes_thresholds::kMaxScriptSizeRatio * s && rise >= formula_holes_thresholds::kMinRaisedOverSize * s && rise <= formula_holes_thresholds::kMaxRaisedOverSize * s;
}

std::vector<TocItem> line_items(const std::vector<const Glyph*>& glyphs, float s, float baseline) {
    std::vector<TocItem> items;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = *glyphs[i];
        const float left = glyph_left_edge(g);
        const float right = glyph_right_edge(g);
        if (i == 0 || left - glyph_right_edge(*glyphs[i - 1]) > kItemGap * s) {
            items.push_back(TocItem{{}, {}, left, right});
        }
        TocItem& item = items.back();
        item.ids.push_back(g.id);
        item.text += g.unicode;
        item.a = edge_min(item.a, left);
        item.b = edge_max(item.b, right);
        item.raised = (item.ids.size() == 1 || item.raised) && is_raised_marker(g, baseline, s);
    }
    return items;
}

// Whether the gap before a line's last item is alike (within a quarter of
// the wider) to the middle one of at least two gaps before it between items
// holding letters: the word gaps of a justified line. Gaps beside a sign or a
// bare number are left out, not taken as proof of a contents entry: a
// sentence with a formula in it ("d = 100 and rank r = 10, Figure 2") sets
// its signs with spacing of their own, and its word gaps still tell.
bool ends_justified_sentence(const std::vector<TocItem>& items, float gap) {
    std::vector<float> gaps;
    for (std::size_t j = 1; j + 1 < items.size(); ++j) {
        if (!holds_ascii_letter(items[j - 1].text) || !holds_ascii_letter(items[j].text)) continue;
        const float g = items[j].a - items[j - 1].b;
        if (!std::isfinite(g)) return false;  // no NaN may reach the selection below
        gaps.push_back(g);
    }
    if (gaps.size() < 2) return false;
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
    const float middle = gaps[gaps.size() / 2];
    return std::fmin(gap, middle) >= thresholds::kAlikeGapRatio * std::fmax(gap, middle);
}

// The ids of an entry's leaders and number found item by item.
void trim_entry_items(const std::vector<TocItem>& items, float s, std::vector<std::uint32_t>& out) {
    auto take = [&out](const TocItem& item) { out.insert(out.end(), item.ids.begin(), item.ids.end()); };
    bool titled = false;  // a letter stands before items[k]
    for (std::size_t k = 1; k < items.size(); ++k) {
        titled = titled || !holds_no_letter(items[k - 1].text);
        // A note marker set small over the line (RCTs²⁵ ²⁸ ³⁰ at a column's
        // edge) is no page number: contents set theirs on the line, at its
        // size.
        if (!is_page_number_like(items[k].text) || items[k].raised) continue;
        const float gap = items[k].a - items[k - 1].b;
        const bool lead = has_dot_leaders(items[k - 1].text);
        // Without leaders, capitals that spell a Roman numeral are far more
        // often an abbreviation ("95% CI", "MD") than a page number, which
        // front matter sets in lower case.
        if (!lead && is_upper_case_word(items[k].text)) continue;
        // Without leaders, an entry's number follows its title: a number
        // with no letter before it on the line is one more of a row of
        // numbers, as a chart's tick values stand under its axis
        // ("0 0.2 0.4 0.6" repeated under each panel).
        if (!lead && !titled) continue;
        // Without leaders, a number after a sign of relation ("c0 > 0 such"
        // stretched over a justified line) is the sign's right side: an
        // entry's title ends in a word, never in a relation.
        if (!lead && ends_with_formula_sign(items[k - 1].text)) continue;
        bool next = false;
        // Inside a justified line every word gap is stretched alike: a
        // number between words with gaps alike before and after it (within a
        // quarter of the wider) is a word of the sentence ("Theorem 2
        // (Minimax", "c0 > 0 such"), not a page number set apart from its
        // title.
        bool apart = true;
        if (k + 1 < items.size()) {
            const float after = items[k + 1].a - items[k].b;
            const bool alike = std::fmin(gap, after) >= thresholds::kAlikeGapRatio * std::fmax(gap, after);
            apart = !alike || !holds_ascii_letter(items[k - 1].text) || !holds_ascii_letter(items[k + 1].text);
            const std::string_view t = trim_white_space(items[k + 1].text);
            const bool starts_entry = !t.empty() && ((t[0] >= 'A' && t[0] <= 'Z') ||
                                                     (is_ascii_digit(t[0]) && t.find('.') != std::string_view::npos));
            next = after >= kNextEntryMin * s && after <= kNextEntryMax * s && starts_entry;
        }
        // The same holds at a justified line's end: a number after a gap
        // alike to the line's other word gaps, each between words, ends the
        // sentence ("supplemented with insulin 5" running on to "mg/l" on
        // the next line); a contents entry sets its number apart from its
        // title by more than the title's own word gaps.
        if (k + 1 == items.size() && !lead && ends_justified_sentence(items, gap)) continue;
        if (k + 1 == items.size() && gap > kItemGap * s) {
            if (lead) take(items[k - 1]);
            take(items[k]);
        } else if (lead) {
            take(items[k - 1]);
            take(items[k]);
        } else if ((gap >= kNumberGap * s && apart) || next) {
            take(items[k]);
        }
    }
}

// A page number at the line's end after leader glyphs, whatever the item gaps
// were: the leaders and the number.
void trim_trailing_number(const std::vector<const Glyph*>& glyphs, float baseline, float s,
                          std::vector<std::uint32_t>& out) {
    std::size_t end = glyphs.size();
    while (end > 0 && trim_white_space(glyphs[end - 1]->unicode).empty()) --end;
    if (end == 0) return;
    std::string token;
    std::size_t start = end;
    while (start > 0) {
        const std::string_view piece = trim_white_space(glyphs[start - 1]->unicode);
        if (piece.empty()) break;
        std::string candidate = std::string(piece) + token;
        const std::string_view t = trim_white_space(candidate);
        const bool digits = is_all_ascii_digits(t) && t.size() < thresholds::kMaxPageNumberDigits;
        if (count_scalar_values(t) > kMaxTokenChars || !(digits || all_roman_letters(t))) break;
        token = std::move(candidate);
        --start;
    }
    if (!is_page_number_like(token)) return;
    const bool raised = std::all_of(glyphs.begin() + static_cast<std::ptrdiff_t>(start),
                                    glyphs.begin() + static_cast<std::ptrdiff_t>(end),
                                    [&](const Glyph* g) { return is_raised_marker(*g, baseline, s); });
    if (raised) return;
    std::size_t leaders = 0;
    std::size_t walk = start;
    while (walk > 0) {
        const std::string_view t = trim_white_space(glyphs[walk - 1]->unicode);
        if (t.empty()) {
            --walk;
            continue;
        }
        const std::size_t n = leader_only_count(t);
        if (n == 0) break;
        leaders += n;
        --walk;
    }
    if (leaders < kMinLeaderChars) return;
    for (std::size_t i = walk; i < end; ++i) {
        if (!trim_white_space(glyphs[i]->unicode).empty()) out.push_back(glyphs[i]->id);
    }
}

}  // namespace

std::size_t leader_only_count(std::string_view text) {
    std::size_t n = 0;
    for (Utf8Step step : Utf8Range(text)) {
        if (!step.valid || !is_leader_char(step.scalar)) return 0;
        ++n;
    }
    return n;
}

bool has_dot_leaders(std::string_view text) {
    std::size_t leaders = 0;
    for (Utf8Step step : Utf8Range(text)) {
        if (step.valid && is_leader_char(step.scalar)) {
            ++leaders;
        } else if (!step.valid || !is_unicode_white_space(step.scalar)) {
            return false;
        }
    }
    return leaders > thresholds::kMinLeaders;
}

std::vector<TocItem> join_leader_items(std::vector<TocItem> items) {
    std::vector<TocItem> out;
    for (TocItem& item : items) {
        if (!out.empty() && has_dot_leaders(out.back().text) && has_dot_leaders(item.text) &&
            item.a - out.back().b < kLeaderJoinGap) {
            TocItem& prev = out.back();
            prev.text += item.text;
            prev.ids.insert(prev.ids.end(), item.ids.begin(), item.ids.end());
            prev.b = item.b;
            continue;
        }
        out.push_back(std::move(item));
    }
    return out;
}

bool is_page_number_like(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (!t.empty() && t.size() <= thresholds::kMaxPageNumberLikeDigits && is_all_ascii_digits(t)) return true;
    return count_scalar_values(t) >= 2 && is_roman_numeral(t);
}

void trim_table_of_contents(std::vector<TextLine>& lines, std::vector<SkippedGlyph>& skipped) {
    std::vector<TextLine> out;
    out.reserve(lines.size());
    for (TextLine& line : lines) {
        std::vector<const Glyph*> glyphs = line.glyphs;
        sort_left_edge(glyphs);
        const float s = line.size;
        std::vector<std::uint32_t> found;
        trim_entry_items(join_leader_items(line_items(glyphs, s, line.y)), s, found);
        trim_trailing_number(glyphs, line.y, s, found);
        if (found.empty()) {
            out.push_back(std::move(line));
            continue;
        }
        // Without repeats, in the order found.
        std::unordered_set<std::uint32_t> trimmed;
        for (std::uint32_t id : found) {
            if (trimmed.insert(id).second) skipped.push_back(SkippedGlyph{id, std::string(keep_word(KeepReason::Toc))});
        }
        bool leaders = false;
        for (const Glyph* g : glyphs) {
            leaders = leaders || (trimmed.contains(g->id) && leader_only_count(trim_white_space(g->unicode)) > 0);
        }
        std::erase_if(glyphs, [&trimmed](const Glyph* g) { return trimmed.contains(g->id); });
        if (glyphs.empty()) continue;
        TextLine rebuilt = build_text_line(std::move(glyphs));
        rebuilt.toc_trimmed = true;
        rebuilt.toc_leaders = leaders;
        out.push_back(std::move(rebuilt));
    }
    lines = std::move(out);
}

}  // namespace zvk
