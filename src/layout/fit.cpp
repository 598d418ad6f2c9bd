#include "layout/fit.h"

#include <algorithm>
#include <cmath>

#include "base/ascii.h"
#include "base/text.h"
#include "layout/char_classes.h"
#include "layout/wrap.h"

namespace zvk {
namespace {

std::size_t count_non_white_space(std::span<const char32_t> chars) {
    return static_cast<std::size_t>(
        std::count_if(chars.begin(), chars.end(), [](char32_t c) { return !is_unicode_white_space(c); }));
}

// A last line with a single CJK character takes over the last character of
// the line before.
void balance_last_line(std::vector<std::u32string>& lines) {
    if (lines.size() < 2) return;
    std::u32string& last = lines.back();
    std::u32string& before = lines[lines.size() - 2];
    const auto cjk = std::count_if(last.begin(), last.end(), [](char32_t c) { return is_cjk_char(c); });
    if (cjk != 1 || before.size() < 3 || !is_cjk_char(before.back())) return;
    last.insert(last.begin(), before.back());
    before.pop_back();
}

float measure(const std::u32string& line, const SubsetFont& font, const DigitPairWidthMap& map, float size) {
    return measure_line_width(std::span<const char32_t>(line.data(), line.size()), font, map, size);
}

// In large text, one or two CJK characters left behind after a Latin word or
// a space go to the next line when both lines then fit.
void move_stranded_cjk(std::vector<std::u32string>& lines, const SubsetFont& font, const DigitPairWidthMap& map,
                       float size, float first_width, float width) {
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::u32string& line = lines[i];
        std::size_t k = 0;
        while (k < line.size() && k < 3 && is_cjk_char(line[line.size() - 1 - k])) ++k;
        if (k == 0 || k > 2 || k == line.size()) continue;
        const char32_t before = line[line.size() - 1 - k];
        if (!(is_unicode_white_space(before) || is_ascii_letter(before) || is_ascii_digit(before))) continue;
        if (lines[i + 1].empty() || !is_cjk_char(lines[i + 1].front())) continue;
        std::u32string shortened = line.substr(0, line.size() - k);
        while (!shortened.empty() && is_unicode_white_space(shortened.back())) shortened.pop_back();
        if (shortened.empty()) continue;
        const std::u32string extended = line.substr(line.size() - k) + lines[i + 1];
        const float limit = i == 0 ? first_width : width;
        if (measure(shortened, font, map, size) <= limit + 1.0f && measure(extended, font, map, size) <= width + 1.0f) {
            lines[i] = std::move(shortened);
            lines[i + 1] = extended;
        }
    }
}

std::vector<std::string> to_texts(const std::vector<std::u32string>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto& line : lines) out.push_back(from_code_points(line));
    return out;
}

struct LinesAtSize {
    std::vector<std::u32string> lines;
    bool fits = false;  // every line within its width
};

// The text broken at size s, or nothing when it cannot be broken at all.
std::optional<LinesAtSize> break_at_size(const LayoutText& prepared, const SubsetFont& font,
                                         const DigitPairWidthMap& map, float s, float first_width, float width,
                                         bool large) {
    const std::optional<std::vector<std::string>> wrapped =
        wrap_layout_text(prepared, font, map, s, first_width, width);
    if (!wrapped) return std::nullopt;
    LinesAtSize out;
    out.lines.reserve(wrapped->size());
    for (const std::string& line : *wrapped) {
        const std::vector<char32_t> cps = to_code_points(line);
        out.lines.emplace_back(cps.begin(), cps.end());
    }
    balance_last_line(out.lines);
    if (large && out.lines.size() >= 2) move_stranded_cjk(out.lines, font, map, s, first_width, width);
    out.fits = measure(out.lines[0], font, map, s) <= first_width + 1.0f;
    for (std::size_t k = 1; k < out.lines.size() && out.fits; ++k) {
        out.fits = measure(out.lines[k], font, map, s) <= width + 1.0f;
    }
    return out;
}

}  // namespace

float ShrinkSteps::next(float size, float floor) {
    const float stepped = std::fmax(0.94f * step_, floor);
    // A paragraph may be set at 0.8 of its source size, not below, while
    // its page has room for it: where the steps pass over that size, it is
    // tried between the two, so that text which fits there is not set
    // smaller and a fit given more room can stop there. The steps go on
    // from where they were: every size they held is still tried.
    if (size > least_ + 0.01f && stepped < least_ - 0.01f) return least_;
    step_ = stepped;
    return stepped;
}

std::optional<FittedText> fit_text_in_box(std::string_view text, const SubsetFont& font, const CjkSizeLadder& ladder,
                                          bool absolute_indent_flag, float a, float b, float c, float d, float e,
                                          float v, const DigitPairWidthMap& map,
                                          std::span<const std::uint8_t> marker_flags, bool marks_may_hang) {
    const float s0 = std::fmax(a * b, 1.0f);
    // An overflowing text matrix gives an infinite source size: no size
    // search can start from it.
    if (!std::isfinite(s0)) return std::nullopt;
    LayoutText prepared = prepare_layout_text(text, font, marker_flags);
    prepared.hang_marks = marks_may_hang;
    const std::size_t n_visible = count_non_white_space(prepared.chars);
    const bool single_line = e <= 0.5f;
    const bool large = a >= 16.0f;
    const bool short_large = n_visible < 25 && large;
    const bool unbreakable = prepared.chars.size() >= 2 &&
                             std::all_of(prepared.mask.begin(), prepared.mask.end(), [](std::uint8_t m) { return m != 0; });
    bool heading = false;
    float m = 0.62f;
    if (unbreakable) {
        m = 0.5f;
    } else if (large && single_line && n_visible <= 40) {
        heading = true;
        m = n_visible <= 4 ? 0.5f : 0.8f;
    } else if (single_line && n_visible >= 5) {
        m = c <= 16.0f * a ? 0.8f : 0.62f;
    }
    const float least_floor = std::fmin(m * a, s0);

    // The search from `start` down to `least`, as the box allows; a
    // `strict` one takes no looser pitch or extra line at its floor.
    const auto search = [&](float start, float least, bool strict) -> std::optional<FittedText> {
        float floor = least;
        std::optional<FittedText> reserve;
        ShrinkSteps steps(start, a);
        float s = start;
        while (true) {
            const float indent = absolute_indent_flag ? v : d * s;
            const float first_width = std::fmax(c - indent, 0.5f * s);
            const auto accept = [&](std::vector<std::u32string>& lines, float pitch) {
                return FittedText{to_texts(lines), s, pitch, indent, floor};
            };
            std::optional<LinesAtSize> broken = break_at_size(prepared, font, map, s, first_width, c, large);
            if (!broken) {
                if (s <= floor + 0.01f) return std::nullopt;
            } else {
                std::vector<std::u32string>& lines = broken->lines;
                const std::size_t i = lines.size();
                const bool fits = broken->fits;
                const bool short_tail = count_non_white_space(lines.back()) < 3 && short_large && i >= 2;
                if (heading && fits && i == 2 && !reserve && !short_tail) {
                    reserve = FittedText{to_texts(lines), s, 1.05f * s, indent, floor};
                }
                const float span_pitch = i >= 2 ? e / static_cast<float>(i - 1) : 0.0f;
                if (fits) {
                    if (single_line && i == 1) return accept(lines, ladder.leading * s);
                    if (!single_line && !short_tail) {
                        if (i == 1) return accept(lines, ladder.leading * s);
                        if (span_pitch + 0.8f >= ladder.min_leading * s) {
                            return accept(lines, std::fmin(ladder.leading * s, span_pitch));
                        }
                    }
                }
                if (!(s > floor + 0.01f)) {
                    if (strict) return std::nullopt;
                    if (reserve) return reserve;
                    if (heading && fits && i <= 3) return accept(lines, i == 1 ? ladder.leading * s : 1.05f * s);
                    if (!fits) return std::nullopt;
                    if (!single_line) {
                        if (i >= 2 && !short_tail && span_pitch >= 1.05f * s) return accept(lines, span_pitch);
                        if (i == 1) return accept(lines, ladder.leading * s);
                        return std::nullopt;
                    }
                    const std::size_t tail = count_non_white_space(lines.back());
                    if (i == 2 && c <= 16.0f * a && s + 0.01f >= 0.8f * a && tail >= 4) return accept(lines, s);
                    if (i == 2 && tail <= 3 && floor > 0.62f * a + 0.01f) {
                        floor = 0.62f * a;
                    } else {
                        if (i == 1) return accept(lines, ladder.leading * s);
                        return std::nullopt;
                    }
                }
            }
            const float next = steps.next(s, floor);
            if (!(std::fabs(next - s) >= 0.01f)) return std::nullopt;
            s = next;
        }
    };

    // A text is first looked for no smaller than the legible size (its
    // source's own size when that is smaller), from there when its class
    // scale would start under it: a note set a little under the body in the
    // source is not taken below legibility by the scale, nor a line in a
    // narrow box by the shrinking, while its box holds it there at the
    // ordinary pitch. Where it does not, the ordinary search stands, with
    // its tighter pitch at its own floor (and the caller's run-on into the
    // room below for a result that small): smaller type beats text that
    // overflows its box.
    const float legible = std::fmin(a, ladder.least_size);
    if (legible > least_floor + 0.01f) {
        if (std::optional<FittedText> fitted = search(std::fmax(s0, legible), legible, true)) return fitted;
    }
    return search(s0, least_floor, false);
}

std::optional<std::vector<std::string>> wrap_text_at_size(std::string_view text, const SubsetFont& font, float size,
                                                          float first_width, float width, bool large,
                                                          const DigitPairWidthMap& digit_pairs,
                                                          std::span<const std::uint8_t> marker_flags) {
    if (!(size > 0) || !std::isfinite(size)) return std::nullopt;
    const LayoutText prepared = prepare_layout_text(text, font, marker_flags);
    const std::optional<LinesAtSize> broken =
        break_at_size(prepared, font, digit_pairs, size, first_width, width, large);
    if (!broken || !broken->fits) return std::nullopt;
    return to_texts(broken->lines);
}

}  // namespace zvk
