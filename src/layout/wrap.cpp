#include "layout/wrap.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/text.h"
#include "layout/block_classes.h"
#include "layout/breaks.h"
#include "layout/char_classes.h"

namespace zvk {
namespace {

using Line = std::u32string;


void trim_line_end(Line& line) {
    while (!line.empty() && is_line_edge_space(line.back())) line.pop_back();
}

std::vector<DigitPairRun> find_digit_pair_runs(std::span<const char32_t> c) {
    std::vector<DigitPairRun> runs;
    for (auto run = next_digit_pair_run(c, 0); run; run = next_digit_pair_run(c, run->end)) runs.push_back(*run);
    return runs;
}

// A break inside a digit-pair run moves before it, or after it when the run
// starts the line.
std::size_t outside_digit_pair_run(const std::vector<DigitPairRun>& runs, std::size_t b, std::size_t s, std::size_t n) {
    for (const DigitPairRun& run : runs) {
        if (run.start < b && b < run.end) return run.start > s ? run.start : std::min(run.end, n);
    }
    return b;
}

bool camel_boundary(std::span<const char32_t> c, std::size_t q) {
    const auto upper = [](char32_t ch) { return ch >= U'A' && ch <= U'Z'; };
    const auto lower = [](char32_t ch) { return ch >= U'a' && ch <= U'z'; };
    if (q == 0 || q >= c.size()) return false;
    if (lower(c[q - 1]) && upper(c[q])) return true;
    return upper(c[q - 1]) && upper(c[q]) && q + 1 < c.size() && lower(c[q + 1]);
}

float measure(std::u32string_view line, const SubsetFont& font, const DigitPairWidthMap& map, float size) {
    return measure_line_width(std::span<const char32_t>(line.data(), line.size()), font, map, size);
}

// A line's width as drawn where no final mark may hang: the mark counts.
float measure_without_hanging(std::u32string_view line, const SubsetFont& font, const DigitPairWidthMap& map,
                              float size) {
    float width = measure(line, font, map, size);
    if (map.empty() && line.size() >= 2 && is_hanging_mark(line.back())) {
        width += advance_at_size(advance_units(font, line.back()), size, static_cast<float>(font.units_per_em));
    }
    return width;
}

// The boundary repair on X (the last line) and Y (what follows): returns the
// new X, or none when nothing changes. Without `hang` a final mark X takes
// on counts in its width.
std::optional<Line> repair_boundary(std::u32string_view x, std::span<const char32_t> y, const SubsetFont& font,
                                    const DigitPairWidthMap& map, float width, float size, bool hang = true) {
    std::size_t k0 = 0;
    while (k0 < y.size() && is_unicode_white_space(y[k0])) ++k0;
    if (k0 == y.size() || x.empty() || !is_cjk_char(x.back()) || !is_cjk_char(y[k0])) return std::nullopt;
    const float room = width + 0.6f;

    // A shortened X, trimmed at its end; none when nothing would be left.
    // An opening mark right before the characters pushed down goes with
    // them: left behind, it would end the line (at the end of a slot no
    // later pass moves it).
    const auto pushed = [&](std::size_t drop) -> std::optional<Line> {
        Line rest(x.substr(0, x.size() - drop));
        trim_line_end(rest);
        while (!rest.empty() && is_opening_mark(rest.back())) {
            rest.pop_back();
            trim_line_end(rest);
        }
        if (rest.empty()) return std::nullopt;
        return rest;
    };
    // X grown by the characters of Y from k0 up to `end`, and by the closing
    // marks right after them: a mark left behind would start the next line.
    // None when a closing mark still would (one behind a space) or when the
    // grown line is too wide.
    const auto grown_to = [&](std::size_t end) -> std::optional<Line> {
        while (end < y.size() && is_closing_mark(y[end])) ++end;
        if (end < y.size() && break_strands_mark(y, end)) return std::nullopt;
        Line grown(x);
        grown.append(y.data() + k0, end - k0);
        const float drawn = hang ? measure(grown, font, map, size) : measure_without_hanging(grown, font, map, size);
        if (drawn > room) return std::nullopt;
        return grown;
    };

    // Keep-together words across the boundary.
    const std::size_t a = std::min<std::size_t>(x.size(), 8);
    Line window(x.substr(x.size() - a));
    window.append(y.data() + k0, std::min<std::size_t>(y.size() - k0, 8));
    std::size_t best_h = 0;
    std::size_t best_j = 0;
    for (const std::u32string_view word : keep_together_words()) {
        const std::size_t h = word.size();
        if (h < 2 || h > window.size() || h <= best_h) continue;
        for (std::size_t j = 0; j + h <= window.size(); ++j) {
            if (j < a && a < j + h && std::u32string_view(window).substr(j, h) == word) {
                best_h = h;
                best_j = j;
                break;
            }
        }
    }
    if (best_h > 0) {
        const std::size_t t = best_j + best_h - a;
        const std::size_t u = a - best_j;
        std::size_t taken = 0;
        while (taken < t && k0 + taken < y.size() && !is_unicode_white_space(y[k0 + taken])) ++taken;
        if (taken == t) {
            if (auto grown = grown_to(k0 + t)) return grown;
        }
        if (u < x.size()) {
            if (auto rest = pushed(u)) return rest;
        }
    }

    // A lone CJK character at the start of Y. One the break rules bind to
    // the characters after it (the word a list of note numbers hangs on,
    // "丙26 27 29") is not alone: pulled up without them, it would leave
    // the list to open the line.
    const bool lone = k0 + 1 == y.size() || !is_cjk_char(y[k0 + 1]);
    if (!lone) return std::nullopt;
    if (k0 + 1 < y.size()) {
        const std::vector<std::uint8_t> bound = no_break_mask(y.subspan(k0, std::min<std::size_t>(y.size() - k0, 64)));
        if (!bound.empty() && bound[0] != 0) return std::nullopt;
    }
    if (auto grown = grown_to(k0 + 1)) return grown;
    std::size_t k = 0;
    while (k < 4 && k < x.size() && is_cjk_char(x[x.size() - 1 - k])) ++k;
    if (k < x.size()) return pushed(k);
    return std::nullopt;
}

// The characters a shortened X pushes down to the next line. The repaired X
// was trimmed at its end, so what it dropped may open with the space before
// them: that space is the break and stays behind. A line opening with it
// would be drawn a space to the right, and it no longer follows the text
// its slots are cut from.
Line pushed_down(const Line& line, const Line& repaired) {
    std::size_t start = repaired.size();
    while (start < line.size() && is_line_edge_space(line[start])) ++start;
    return line.substr(start);
}

// Applies a repaired X to the pair (line, next): characters pulled up leave
// the start of `next` (after its white space), characters pushed down go to
// its front.
void reconcile(Line& line, Line& next, Line repaired) {
    if (repaired.size() > line.size()) {
        std::size_t skip = 0;
        while (skip < next.size() && is_unicode_white_space(next[skip])) ++skip;
        next.erase(0, skip + (repaired.size() - line.size()));
    } else {
        next.insert(0, pushed_down(line, repaired));
    }
    line = std::move(repaired);
}

std::size_t trailing_opening_marks(const Line& line) {
    std::size_t k = 0;
    while (k < line.size() && is_opening_mark(line[line.size() - 1 - k])) ++k;
    return k;
}

}  // namespace

LayoutText prepare_layout_text(std::string_view text, const SubsetFont& font,
                               std::span<const std::uint8_t> marker_flags) {
    LayoutText out;
    out.chars = to_code_points(text);
    out.mask = no_break_mask(out.chars);
    if (marker_flags.size() == out.chars.size()) {
        out.marks.assign(marker_flags.begin(), marker_flags.end());
        // A mark drawn raised reads as part of the word it follows: a break
        // before it (or in the white space before it) would open the next
        // line with a lone small number.
        for (std::size_t p = 1; p < out.chars.size(); ++p) {
            if (marker_flags[p] == 0) continue;
            std::size_t k = p;
            while (k > 0) {
                out.mask[k - 1] = 1;
                if (!is_unicode_white_space(out.chars[k - 1])) break;
                --k;
            }
        }
    }
    out.units.reserve(out.chars.size());
    for (const char32_t c : out.chars) out.units.push_back(advance_units(font, c));
    out.units_per_em = static_cast<float>(font.units_per_em);
    return out;
}

std::optional<std::vector<std::string>> wrap_layout_text(const LayoutText& text, const SubsetFont& font,
                                                         const DigitPairWidthMap& map, float size,
                                                         float first_line_width, float line_width) {
    const std::span<const char32_t> c(text.chars);
    const std::size_t n = c.size();
    if (is_blank(std::u32string_view(c.data(), n))) return std::nullopt;
    std::vector<float> w(n);
    for (std::size_t i = 0; i < n; ++i) w[i] = advance_at_size(text.units[i], size, text.units_per_em);
    apply_digit_pair_widths(c, w, map);
    const std::vector<DigitPairRun> runs = find_digit_pair_runs(c);
    std::vector<std::uint8_t> item_start(n, 0);
    std::size_t items = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (stock_code_item_at(std::u32string_view(c.data(), n), i)) {
            item_start[i] = 1;
            ++items;
        }
    }
    const auto pair_allowed = [&](std::size_t p) {
        return p >= n || (may_break_between(c[p - 1], c[p]) && !break_strands_mark(c, p));
    };
    const auto allowed = [&](std::size_t p) { return p >= n || (text.mask[p - 1] == 0 && pair_allowed(p)); };

    std::vector<Line> lines;
    // Where each line starts in the text: the repair below must not leave a
    // raised mark to open a line.
    std::vector<std::size_t> starts;
    std::size_t s = 0;
    while (s < n) {
        const float limit = lines.empty() ? first_line_width : line_width;
        std::size_t end = 0;
        // Greedy fit.
        float sum = w[s];
        std::size_t q = s + 1;
        std::size_t greedy = 0;
        bool ended = false;
        while (true) {
            if (q >= n) {
                end = n;
                ended = true;
                break;
            }
            if (items >= 2 && item_start[q]) {
                end = q;
                ended = true;
                break;
            }
            if (sum + w[q] > limit) {
                greedy = map.empty() && text.hang_marks && is_hanging_mark(c[q]) && sum <= limit + 0.01f ? q + 1 : q;
                break;
            }
            sum += w[q];
            ++q;
        }
        if (!ended) {
            // Break search.
            std::size_t b = greedy;
            if (greedy > s + 1) {
                std::optional<std::size_t> found;
                for (std::size_t p = greedy; p >= s + 2 && !found; --p) {
                    if (allowed(p)) found = p;
                }
                for (std::size_t p = greedy; p >= s + 2 && !found; --p) {
                    if (pair_allowed(p)) found = p;
                }
                b = found ? *found : s + 1;
            }
            std::size_t p = outside_digit_pair_run(runs, b, s, n);
            // A loose line may end at a camel-case boundary further on.
            if (s < p && p < greedy && p < n) {
                float width = 0;
                for (std::size_t i = s; i < p; ++i) width += w[i];
                const auto gaps = static_cast<float>(count_cjk_gaps(c.subspan(s, p - s)));
                if (!(limit - width <= gaps * size * 0.05f + 0.4f)) {
                    const float raised = limit + 0.4f;
                    std::size_t camel = p;
                    for (std::size_t qq = p + 1; qq <= std::min(n, greedy); ++qq) {
                        width += w[qq - 1];
                        if (width > raised || (qq < n && text.mask[qq - 1] != 0)) break;
                        if (camel_boundary(c, qq)) camel = qq;
                    }
                    p = camel;
                }
            }
            // Conjunctions: end after an enumeration comma instead.
            {
                std::size_t k = p;
                while (k < n && is_unicode_white_space(c[k])) ++k;
                if (k < n && (c[k] == 0x4E0E || c[k] == 0x53CA || c[k] == 0x548C) && p > s + 1) {
                    for (std::size_t i = p - 2; i >= s + 3 && i < n; --i) {
                        if (c[i] == 0x3001 && allowed(i + 1)) {
                            p = i + 1;
                            break;
                        }
                    }
                }
            }
            // Comma rule.
            if (s + 1 < p && p <= n) {
                std::size_t e = 0;
                std::size_t f = 0;
                for (std::size_t i = s; i < p; ++i) {
                    e += c[i] == 0x3001;
                    f += c[i] == 0xFF0C;
                }
                const std::size_t length = p - s;
                if (e >= 1 || f >= 1) {
                    const bool enumeration = e >= 2;
                    for (std::size_t pp = p - 1; pp >= s + 1; --pp) {
                        const char32_t before = c[pp - 1];
                        const bool comma = before == 0x3001 || (!enumeration && before == 0xFF0C);
                        if (comma && allowed(pp)) {
                            const bool keeps = enumeration ? 5 * (pp - s) >= 3 * length : 10 * (pp - s) >= 9 * length;
                            if (keeps) p = pp;
                            break;
                        }
                    }
                }
            }
            end = outside_digit_pair_run(runs, p, s, n);
        }
        // Emit.
        end = std::max(end, s + 1);
        Line line(c.data() + s, end - s);
        trim_line_end(line);
        std::size_t next = end;
        if (!line.empty()) {
            lines.push_back(std::move(line));
            starts.push_back(s);
            if (lines.size() > kMaxWrappedLines) return std::nullopt;
        }
        while (next < n && is_line_edge_space(c[next])) ++next;
        s = next;
    }

    // Repair pass over neighbouring lines.
    if (lines.size() >= 2 && line_width > 0) {
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const Line& following = lines[i + 1];
            // The first line is measured against its own width: grown to
            // the later lines' width, it ran past the box.
            const float width = i == 0 ? first_line_width : line_width;
            if (auto repaired = repair_boundary(lines[i], following, font, map, width, size, text.hang_marks)) {
                std::size_t next_start = starts[i] + repaired->size();
                while (next_start < n && is_line_edge_space(c[next_start])) ++next_start;
                if (next_start < text.marks.size() && text.marks[next_start] != 0) continue;
                // Characters pushed down must still fit the line they go to:
                // an overfull line is drawn past its column's edge, over the
                // next column's text.
                if (repaired->size() < lines[i].size()) {
                    Line pushed = pushed_down(lines[i], *repaired);
                    pushed += lines[i + 1];
                    const float drawn = text.hang_marks ? measure(pushed, font, map, size)
                                                        : measure_without_hanging(pushed, font, map, size);
                    if (drawn > line_width + 0.6f) continue;
                }
                reconcile(lines[i], lines[i + 1], std::move(*repaired));
                starts[i + 1] = next_start;
            }
        }
        std::erase_if(lines, [](const Line& line) { return is_blank(line); });
    }
    // Opening brackets never end a line.
    if (lines.size() >= 2) {
        std::size_t i = 0;
        while (i + 1 < lines.size()) {
            const std::size_t k = trailing_opening_marks(lines[i]);
            if (k == 0) {
                ++i;
                continue;
            }
            lines[i + 1].insert(0, lines[i].substr(lines[i].size() - k));
            lines[i].resize(lines[i].size() - k);
            if (is_blank(lines[i])) {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    if (lines.empty()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const Line& line : lines) out.push_back(from_code_points(line));
    return out;
}

std::optional<std::vector<std::string>> wrap_text_lines(std::string_view text, const SubsetFont& font,
                                                        const DigitPairWidthMap& map, float size,
                                                        float first_line_width, float line_width) {
    return wrap_layout_text(prepare_layout_text(text, font), font, map, size, first_line_width, line_width);
}

std::optional<std::vector<std::string>> wrap_text_plain(std::string_view text, const SubsetFont& font, float size,
                                                        float first_line_width, float line_width, bool marks_may_hang) {
    LayoutText prepared = prepare_layout_text(text, font);
    prepared.hang_marks = marks_may_hang;
    return wrap_layout_text(prepared, font, DigitPairWidthMap{}, size, first_line_width, line_width);
}

bool relayout_remainder(std::vector<std::string>& lines, std::span<const char32_t> following, const SubsetFont& font,
                        const DigitPairWidthMap& map, float width, float size) {
    if (lines.empty()) return false;
    const std::vector<char32_t> last = to_code_points(lines.back());
    auto repaired = repair_boundary(std::u32string_view(last.data(), last.size()), following, font, map, width, size);
    if (!repaired) return false;
    lines.back() = from_code_points(*repaired);
    return true;
}

}  // namespace zvk
