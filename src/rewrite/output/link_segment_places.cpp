#include "rewrite/output/link_segment_places.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"

namespace zvk::rewrite {

namespace {

// The compacted characters of several runs end to end, each with the run it
// came from and its index in that run's compact text.
struct JoinedText {
    std::u32string text;
    std::vector<std::pair<std::size_t, std::size_t>> at;
};

// The compacted characters of the segment's source glyphs, each with the
// glyph it came from.
struct SourceText {
    std::u32string text;
    std::vector<std::uint32_t> glyph_ids;
};

// A match that runs on into more digits is part of a longer number: "1" is
// not found in "12". Letters are not tested: with white space removed,
// words of the source run into each other.
bool has_clean_edges(const std::u32string& hay, std::size_t start, const std::u32string& key) {
    if (start > 0 && is_ascii_digit(key.front()) && is_ascii_digit(hay[start - 1])) return false;
    const std::size_t end = start + key.size();
    if (end < hay.size() && is_ascii_digit(key.back()) && is_ascii_digit(hay[end])) return false;
    return true;
}

std::vector<std::size_t> occurrences(const std::u32string& hay, const std::u32string& key) {
    std::vector<std::size_t> found;
    std::size_t pos = hay.find(key);
    while (pos != std::u32string::npos) {
        if (has_clean_edges(hay, pos, key)) {
            found.push_back(pos);
            pos = hay.find(key, pos + key.size());
        } else {
            pos = hay.find(key, pos + 1);
        }
    }
    return found;
}

bool is_covered(std::span<const std::uint32_t> covered, std::uint32_t id) {
    return std::binary_search(covered.begin(), covered.end(), id);
}

// The first and last compact index of `key` in the placed text: the
// occurrence of the same rank as the source occurrence under the link, when
// source and placed text hold the key equally often.
std::optional<std::pair<std::size_t, std::size_t>> match_by_rank(const JoinedText& placed, const SourceText& source,
                                                                 std::span<const std::uint32_t> covered,
                                                                 const std::u32string& key) {
    if (key.empty()) return std::nullopt;
    const std::vector<std::size_t> in_source = occurrences(source.text, key);
    std::optional<std::size_t> rank;
    std::size_t best = 0;
    for (std::size_t k = 0; k < in_source.size(); ++k) {
        std::size_t hits = 0;
        for (std::size_t i = in_source[k]; i < in_source[k] + key.size(); ++i) {
            if (is_covered(covered, source.glyph_ids[i])) ++hits;
        }
        if (hits > best) {
            best = hits;
            rank = k;
        }
    }
    if (!rank) return std::nullopt;
    const std::vector<std::size_t> in_placed = occurrences(placed.text, key);
    if (in_placed.size() != in_source.size()) return std::nullopt;
    return std::pair{in_placed[*rank], in_placed[*rank] + key.size() - 1};
}

// The numbers of a link text with what lies between them and the letters
// right after the last ("Fig. 3a-c" gives "3a"; "(Smith, 2019b)" gives
// "2019b"); empty without a digit.
std::u32string number_core(const std::u32string& text) {
    const auto first = std::find_if(text.begin(), text.end(), is_ascii_digit);
    if (first == text.end()) return {};
    auto last = std::find_if(text.rbegin(), text.rend(), is_ascii_digit).base();
    while (last != text.end() && is_ascii_letter(*last)) ++last;
    return std::u32string(first, last);
}

// The letters the link text begins with, its opening brackets and marks
// aside ("(Beltagy et al." gives "Beltagyetal").
std::u32string leading_word(const std::u32string& text) {
    const auto first = std::find_if(text.begin(), text.end(), is_ascii_letter);
    const auto last = std::find_if_not(first, text.end(), is_ascii_letter);
    return std::u32string(first, last);
}

// The occurrence of `key` in the placed text that starts nearest `at`.
std::optional<std::pair<std::size_t, std::size_t>> nearest_occurrence(const JoinedText& placed,
                                                                      const std::u32string& key, std::size_t at) {
    std::optional<std::size_t> best;
    for (const std::size_t pos : occurrences(placed.text, key)) {
        const std::size_t d = pos > at ? pos - at : at - pos;
        if (!best || d < (*best > at ? *best - at : at - *best)) best = pos;
    }
    if (!best) return std::nullopt;
    return std::pair{*best, *best + key.size() - 1};
}

std::vector<LinkBox> boxes_over(std::span<const CompactRun> runs, const JoinedText& placed, std::size_t a,
                                std::size_t b) {
    std::vector<LinkBox> boxes;
    std::size_t i = a;
    while (i <= b) {
        const std::size_t r = placed.at[i].first;
        std::size_t j = i;
        while (j + 1 <= b && placed.at[j + 1].first == r) ++j;
        const CompactText& compact = runs[r].compact;
        boxes.push_back(run_span_box(*runs[r].run, compact.positions[placed.at[i].second],
                                     compact.positions[placed.at[j].second]));
        i = j + 1;
    }
    return boxes;
}

// A link's border, as viewers draw it inside its box (the width a Border
// array gives when it gives none), and where an ideograph's ink lies about
// its baseline, in ems.
constexpr float kLinkBorder = 1.0f;
constexpr float kIdeographBottom = 0.12f;
constexpr float kIdeographTop = 0.88f;

std::u32string scalars_of(std::string_view text) {
    std::u32string out;
    for (const Utf8Step step : Utf8Range(text)) out.push_back(step.scalar);
    return out;
}

float char_x(const TextRun& run, std::size_t i) {
    float x = run.x;
    const std::size_t n = std::min(i, run.advances.size());
    for (std::size_t k = 0; k < n; ++k) {
        const float gap = k < run.gap_adjustments.size() ? run.gap_adjustments[k] : 0.0f;
        x += run.advances[k] + gap;
    }
    return x;
}

}  // namespace

CompactText compact_text_with_positions(std::string_view text) {
    CompactText out;
    std::size_t index = 0;
    for (const Utf8Step step : Utf8Range(text)) {
        if (!is_unicode_white_space(step.scalar)) {
            out.text.push_back(step.scalar);
            out.positions.push_back(index);
        }
        ++index;
    }
    return out;
}

LinkBox run_span_box(const TextRun& run, std::size_t p, std::size_t q) {
    const std::u32string text = scalars_of(run.text);
    // The border goes out by its width beside white space or a line's end,
    // by half of it between two characters of the output font's own
    // scripts (their ink stands back from their edges) and not at all
    // beside a narrow Latin one, whose ink reaches its edges.
    const auto margin = [&](std::size_t inner, std::size_t neighbour) {
        if (neighbour >= text.size() || is_unicode_white_space(text[neighbour])) return kLinkBorder;
        return inner < text.size() && text[inner] >= 0x80 && text[neighbour] >= 0x80 ? 0.5f * kLinkBorder : 0.0f;
    };
    const float x0 = char_x(run, p) - (p == 0 ? kLinkBorder : margin(p, p - 1));
    const float x1 = std::max(char_x(run, q + 1), char_x(run, p) + 0.3f * run.font_size) + margin(q, q + 1);
    // A note marker is drawn raised and smaller: its link goes with it.
    bool raised = q < run.marker_flags.size();
    for (std::size_t i = p; raised && i <= q; ++i) raised = run.marker_flags[i] == 1;
    const float size = raised ? std::max(run.font_size * run.marker_size_factor, 0.5f) : run.font_size;
    const float base = raised ? run.baseline + run.marker_rise_factor * run.font_size : run.baseline;
    return {x0, base - kIdeographBottom * size - kLinkBorder, x1, base + kIdeographTop * size + kLinkBorder};
}

std::vector<LinkBox> place_link_in_segment(std::span<const CompactRun> segment_runs, std::span<const Glyph> glyphs,
                                           std::span<const std::uint32_t> covered, const std::u32string& link_text) {
    JoinedText placed;
    for (std::size_t r = 0; r < segment_runs.size(); ++r) {
        const std::u32string& text = segment_runs[r].compact.text;
        for (std::size_t k = 0; k < text.size() && k < segment_runs[r].compact.positions.size(); ++k) {
            placed.text.push_back(text[k]);
            placed.at.emplace_back(r, k);
        }
    }
    // The segment's source in the order its runs list it, each glyph once.
    SourceText source;
    std::set<std::uint32_t> seen;
    for (const CompactRun& r : segment_runs) {
        for (const std::uint32_t id : r.run->source_glyph_ids) {
            if (id >= glyphs.size() || !seen.insert(id).second) continue;
            for (const Utf8Step step : Utf8Range(glyphs[id].unicode)) {
                if (is_unicode_white_space(step.scalar)) continue;
                source.text.push_back(step.scalar);
                source.glyph_ids.push_back(id);
            }
        }
    }
    if (placed.text.empty() || source.text.empty()) return {};

    // The longest stretch of the source under the link: a glyph of the line
    // above or below that its box touches stands elsewhere in the segment.
    std::optional<std::size_t> lo;
    std::size_t hi = 0;
    std::size_t linked = 0;
    for (std::size_t i = 0; i < source.glyph_ids.size();) {
        if (!is_covered(covered, source.glyph_ids[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < source.glyph_ids.size() && is_covered(covered, source.glyph_ids[j + 1])) ++j;
        if (!lo || j - i > hi - *lo) {
            lo = i;
            hi = j;
        }
        linked += j - i + 1;
        i = j + 1;
    }
    if (!lo) return {};
    // A link over (nearly) all of its segment, a heading or an entry of the
    // contents, marks all of the translation, numbers and all.
    const bool whole = static_cast<float>(linked) >= 0.8f * static_cast<float>(source.text.size());

    // The same share of the placed text as the link's words had of the
    // source: where the translation of its words stands.
    const float n = static_cast<float>(source.text.size());
    const float m = static_cast<float>(placed.text.size());
    const std::size_t last = placed.text.size() - 1;
    const std::size_t a = std::min(static_cast<std::size_t>(static_cast<float>(*lo) * m / n), last);
    const std::size_t end = static_cast<std::size_t>(std::ceil(static_cast<float>(hi + 1) * m / n));
    const std::size_t b = std::clamp(end, a + 1, last + 1) - 1;

    if (!whole) {
        // The link text itself (a citation or URL the translation kept; the
        // part before the line's end of one broken by a hyphen), else its
        // numbers, which translation keeps, else the name it begins with.
        std::u32string unbroken = link_text;
        if (unbroken.size() > 1 && unbroken.back() == U'-') unbroken.pop_back();
        for (const std::u32string& key : {link_text, unbroken}) {
            if (auto m = match_by_rank(placed, source, covered, key)) {
                return boxes_over(segment_runs, placed, m->first, m->second);
            }
        }
        const std::u32string core = number_core(link_text);
        if (core != link_text) {
            if (auto m = match_by_rank(placed, source, covered, core)) {
                return boxes_over(segment_runs, placed, m->first, m->second);
            }
        }
        const std::u32string word = leading_word(link_text);
        for (std::size_t k = word.size(); k >= 3; --k) {
            const std::u32string key = word.substr(0, k);
            if (key == link_text) continue;
            if (auto m = match_by_rank(placed, source, covered, key)) {
                return boxes_over(segment_runs, placed, m->first, m->second);
            }
        }
        // The translation holds its numbers or its name a different number
        // of times than the source (a citation dropped or repeated): the
        // occurrence nearest the link's share of the text.
        if (!core.empty()) {
            if (auto m = nearest_occurrence(placed, core, a)) {
                return boxes_over(segment_runs, placed, m->first, m->second);
            }
        }
        for (std::size_t k = word.size(); k >= 3; --k) {
            if (auto m = nearest_occurrence(placed, word.substr(0, k), a)) {
                return boxes_over(segment_runs, placed, m->first, m->second);
            }
        }
        // The text is gone from the translation (or drawn apart from it):
        // the link keeps its place at the share of the text where its words
        // stood, as a link over translated words does, rather than being
        // lost.
    }
    return boxes_over(segment_runs, placed, a, b);
}

}  // namespace zvk::rewrite
