#include "rewrite/placement/note_markers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "font/font_style.h"
#include "layout/char_classes.h"
#include "geometry/glyph_classes.h"
#include "geometry/measures.h"
#include "geometry/signed_exponents.h"
#include "rewrite/placement/letter_notes.h"
#include "segment/formula_holes.h"
#include "segment/line_text.h"

namespace zvk::rewrite {

namespace {

// Thresholds of telling note markers from the numbers of the text, in the
// source glyphs and in the translation's text. Distances are in multiples of
// a glyph's size, sizes as ratios of the body size, counts in digits.
namespace thresholds {
// Digits (count): a number this long or longer in the translation is no
// flagged marker (markers are one or two digits).
constexpr int kMinUnmarkedDigits = 3;
// A glyph at most the script share of the body size is set small, and a
// marker stands at most the script band's top over the baseline of its line
// (and, raised, at least its least rise): the raised script band of
// segment/formula_holes.h, in multiples of the reference glyph's size.
// Multiples of the reference glyph's size: a digit this far or further under
// its line is lowered, an index.
constexpr float kMinIndexDropOverSize = 0.1f;
// Digits (count): a run of this many digits or more in the translation may
// be markers written together and is parted; two digits may well be a
// number the translation wrote out (twelve as 12).
constexpr int kMinPartedDigits = 3;
// Ratio of sizes and multiples of the body size: the bounds a marker's
// measured size and rise are held to before their medians scale the
// translation's markers (a stray measure would draw them huge or far up).
constexpr float kMinMarkerSizeRatio = 0.45f;
constexpr float kMaxMarkerRiseOverBody = 0.6f;
}  // namespace thresholds


using Chars = std::vector<char32_t>;

bool is_ws(char32_t c) { return is_unicode_white_space(c); }

bool is_note_symbol(char32_t c) {
    switch (c) {
    case U'*': case 0x00A7: case 0x00B6: case 0x2020: case 0x2021: case 0x2217: case 0x22C6:
        return true;
    default:
        return false;
    }
}

bool is_dash(char32_t c) { return c == U'-' || c == 0x2013 || c == 0x2014 || c == 0x2212; }

// The Chinese around a number is told by its ideographs only
// (is_cjk_ideograph): kana and hangul neither glue a number to the text
// around it nor keep a marker off.

bool is_alphabetic(char32_t c) { return is_ascii_letter(c) || is_alphabetic_from_aa(c); }

// Into [lo, hi]; a NaN (a glyph with a NaN size or baseline) ends at lo, so
// the marker factors always stay within the range the writer expects.
float clamp_to(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }

bool is_colon(char32_t c) { return c == U':' || c == 0xFE55 || c == 0xFF1A; }

bool is_list_comma(char32_t c) { return c == U',' || c == 0xFF0C; }

bool is_operator(char32_t c) {
    switch (c) {
    case U'+': case U'-': case U'/': case U'<': case U'=': case U'>':
    case 0x00D7: case 0x2212: case 0x2248: case 0x2264: case 0x2265: case 0xFF1C: case 0xFF1E:
        return true;
    default:
        return false;
    }
}

bool is_symbol_lead(char32_t c) { return is_ws(c) || c == U',' || c == U';' || c == 0xFF0C || c == 0xFF1B; }

bool is_number_lead(char32_t c) {
    return is_ws(c) || c == U'*' || c == U',' || c == U';' || c == 0x2217 || c == 0xFF0C || c == 0xFF1B;
}

class Marker {
public:
    explicit Marker(Chars c) : c_(std::move(c)), n_(c_.size()), flags_(n_, 0) {}

    std::vector<std::uint8_t> run() {
        std::size_t i = 0;
        while (i < n_) {
            if (is_note_symbol(c_[i])) {
                if (symbol_flagged(i)) flags_[i] = 1;
                ++i;
            } else if (is_ascii_digit(c_[i])) {
                const std::size_t e = digits_end(i);
                if (number_flagged(i, e)) flag(i, e);
                i = e;
            } else {
                ++i;
            }
        }
        while (spread_along_comma_lists()) {
        }
        return std::move(flags_);
    }

private:
    // Two alphabetic characters directly after position k.
    bool alpha2_after(std::size_t k) const { return k + 2 < n_ && is_alphabetic(c_[k + 1]) && is_alphabetic(c_[k + 2]); }

    std::size_t digits_end(std::size_t i) const {
        while (i < n_ && is_ascii_digit(c_[i])) ++i;
        return i;
    }
    std::size_t digits_start(std::size_t end) const {
        while (end > 0 && is_ascii_digit(c_[end - 1])) --end;
        return end;
    }

    void flag(std::size_t i, std::size_t e) {
        for (std::size_t k = i; k < e; ++k) flags_[k] = 1;
    }

    // The nearest position before `from` (exclusive) or at/after `from`
    // (inclusive) whose character `skip` does not pass over; n_ for none.
    template <typename Skip>
    std::size_t nearest_before(std::size_t from, Skip skip) const {
        while (from > 0) {
            --from;
            if (!skip(c_[from])) return from;
        }
        return n_;
    }
    template <typename Skip>
    std::size_t nearest_from(std::size_t from, Skip skip) const {
        while (from < n_ && skip(c_[from])) ++from;
        return from;
    }

    bool symbol_flagged(std::size_t i) const {
        const auto ws_or_symbol = [](char32_t c) { return is_ws(c) || is_note_symbol(c); };
        const std::size_t next = nearest_from(i + 1, ws_or_symbol);
        const std::size_t prev = nearest_before(i, ws_or_symbol);
        const bool has_next = next < n_;
        if (c_[i] == 0x00A7 && has_next && (is_ascii_letter(c_[next]) || is_ascii_digit(c_[next]))) return false;
        // A symbol right after a note number goes on its marker (Duah1*,
        // 杜阿¹*、: a superscript digit is always one), whatever follows it.
        if (i > 0 && ((is_ascii_digit(c_[i - 1]) && flags_[i - 1] == 1) || digit_of_superscript(c_[i - 1]) != 0)) {
            return true;
        }
        if (has_next && is_cjk_ideograph(c_[next])) return false;
        if (prev < n_ && is_cjk_ideograph(c_[prev]) && !(has_next && is_ascii_digit(c_[next]))) return false;
        if (i == 0) return alpha2_after(i);
        return is_alphabetic(c_[i - 1]) || (alpha2_after(i) && is_symbol_lead(c_[i - 1]));
    }

    // A number with ideographs around it, the dashes and dash-joined numbers
    // after it passed over: part of the running text (第1章, 第1-3章).
    bool ideographs_around(std::size_t i, std::size_t e) const {
        const std::size_t p1 = nearest_before(i, [](char32_t c) { return is_ws(c) || is_dash(c); });
        if (p1 == n_ || !is_cjk_ideograph(c_[p1]) || e >= n_) return false;
        bool dash = false;
        std::size_t j = e;
        while (j < n_) {
            if (is_ws(c_[j])) {
                ++j;
            } else if (is_dash(c_[j])) {
                dash = true;
                ++j;
            } else if (dash && is_ascii_digit(c_[j])) {
                j = digits_end(j);
                dash = false;
            } else {
                return is_cjk_ideograph(c_[j]);
            }
        }
        return false;
    }

    // The numbers joined to [i, e) by dashes on either side (a range such as
    // 1-3); true when the range grew and stands next to an ideograph.
    bool range_beside_ideograph(std::size_t i, std::size_t e) const {
        std::size_t end = e;
        bool dash = false;
        for (std::size_t j = e; j < n_;) {
            if (is_ws(c_[j])) {
                ++j;
            } else if (is_dash(c_[j])) {
                dash = true;
                ++j;
            } else if (dash && is_ascii_digit(c_[j])) {
                j = end = digits_end(j);
                dash = false;
            } else {
                break;
            }
        }
        std::size_t start = i;
        dash = false;
        for (std::size_t j = i; j > 0;) {
            const char32_t c = c_[j - 1];
            if (is_ws(c)) {
                --j;
            } else if (is_dash(c)) {
                dash = true;
                --j;
            } else if (dash && is_ascii_digit(c)) {
                j = start = digits_start(j);
                dash = false;
            } else {
                break;
            }
        }
        if (start == i && end == e) return false;
        const std::size_t pr = nearest_before(start, is_ws);
        const std::size_t nr = nearest_from(end, is_ws);
        return (pr < n_ && is_cjk_ideograph(c_[pr])) || (nr < n_ && is_cjk_ideograph(c_[nr]));
    }

    bool number_flagged(std::size_t i, std::size_t e) const {
        const std::size_t len = e - i;
        if (len >= thresholds::kMinUnmarkedDigits) return false;
        if (ideographs_around(i, e)) return false;
        if (range_beside_ideograph(i, e)) return false;
        if (i > 0 && is_cjk_ideograph(c_[i - 1]) && e < n_ && is_colon(c_[e])) return false;
        const bool before_ok = len == 1 && alpha2_after(e - 1) && (i == 0 || is_number_lead(c_[i - 1]));
        return before_ok || (attach_ok(i, e) && (e >= n_ || !is_cjk_ideograph(c_[e])));
    }

    bool attach_ok(std::size_t i, std::size_t e) const {
        if (e - i == 2 || i == 0) return false;
        if (i + 2 < n_ && (c_[i + 1] == U'.' || c_[i + 1] == 0xFF0E) && is_ascii_digit(c_[i + 2])) return false;
        if (e < n_ && (c_[e] == U')' || c_[e] == 0xFF09)) return false;
        if (const std::size_t p = nearest_before(i, is_ws); p < n_ && is_operator(c_[p])) return false;
        std::size_t capitals = 0;
        for (std::size_t k = i; k > 0 && is_ascii_letter(c_[k - 1]); --k) capitals += is_ascii_upper(c_[k - 1]);
        if (capitals >= 2) return false;
        // A lone letter before the number reads as a variable (x2), not a word.
        if (is_ascii_letter(c_[i - 1]) && (i == 1 || !is_ascii_letter(c_[i - 2]))) return false;
        return is_alphabetic(c_[i - 1]) || (is_note_symbol(c_[i - 1]) && flags_[i - 1] == 1);
    }

    // One walk of the comma-list spread; true when it set a flag.
    bool spread_along_comma_lists() {
        bool changed = false;
        std::size_t i = 0;
        while (i < n_) {
            if (flags_[i] == 1 || !is_ascii_digit(c_[i])) {
                ++i;
                continue;
            }
            const std::size_t e = digits_end(i);
            if (e - i <= 2) {
                const bool after_marker = i >= 2 && is_list_comma(c_[i - 1]) && flags_[i - 2] == 1;
                const bool before_marker =
                    e + 1 < n_ && is_list_comma(c_[e]) && is_ascii_digit(c_[e + 1]) && flags_[e + 1] == 1;
                if (after_marker || before_marker) {
                    flag(i, e);
                    changed = true;
                }
            }
            i = e;
        }
        return changed;
    }

    Chars c_;
    std::size_t n_;
    std::vector<std::uint8_t> flags_;
};

}  // namespace

std::vector<std::uint8_t> mark_note_markers(std::string_view text) {
    return Marker(to_code_points(text)).run();
}

bool is_short_marker_text(std::string_view text) {
    std::size_t count = 0;
    for (const Utf8Step step : Utf8Range(trim_white_space(text))) {
        if (!step.valid || !(is_note_symbol(step.scalar) || is_ascii_digit(step.scalar)) || ++count > 2) return false;
    }
    return count > 0;
}

namespace {

// The body size of a segment's glyphs: the upper median of the sizes of the
// glyphs that are no marker text.
std::optional<float> measure_body_size(std::span<const Glyph* const> glyphs) {
    std::vector<float> sizes;
    for (const Glyph* g : glyphs) {
        if (!is_short_marker_text(g->unicode)) sizes.push_back(g->font_size);
    }
    if (sizes.empty()) return std::nullopt;
    return std::fmax(geometry::upper_median(sizes), 1.0f);
}


// The comma or dash between the numbers of a list or range of notes
// (1,2 and 3–5).
bool is_list_separator(char32_t c) { return c == U',' || c == U'-' || c == 0x2013 || c == 0xFF0C; }

bool is_list_separator_text(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    const std::vector<char32_t> c = to_code_points(t);
    return c.size() == 1 && is_list_separator(c.front());
}

using geometry::is_exponent_sign;

bool is_exponent_sign_text(std::string_view text) {
    const std::vector<char32_t> c = to_code_points(trim_white_space(text));
    return c.size() == 1 && is_exponent_sign(c.front());
}

// Marker text, the separator of a marker list or an exponent's sign: never
// the glyph a marker is measured against (the raised minus of s−1 is no
// baseline for the 1 after it).
bool is_marker_like(const Glyph& g) {
    return is_short_marker_text(g.unicode) || is_list_separator_text(g.unicode) || is_exponent_sign_text(g.unicode);
}

// The glyphs the marker-like glyph i is measured against: the nearest
// glyph before it on its page that is not marker-like, has a text and
// stands on the marker's line (the marker at most 0.5 of that glyph's size
// below its baseline and 0.9 above: a marker opening a line stands well
// below the line before it), and the nearest such glyph after it. Either is
// null when the marker's line holds no such glyph on that side. For a glyph
// of body size, a glyph set small (at most 0.85 of the body size) is passed
// over like a marker: an index or exponent is no baseline, and measured from
// the lowered index of Ων the number after it would stand raised.
struct LineReferences {
    const Glyph* before = nullptr;
    const Glyph* after = nullptr;
};

LineReferences line_references(std::span<const Glyph* const> glyphs, std::size_t i, float body_size) {
    const Glyph& m = *glyphs[i];
    const bool full_size = m.font_size > formula_holes_thresholds::kMaxScriptSizeRatio * body_size;
    const auto is_small = [&](const Glyph& g) { return g.font_size <= formula_holes_thresholds::kMaxScriptSizeRatio * body_size; };
    const auto passed_over = [&](const Glyph& g) {
        return is_marker_like(g) || trim_white_space(g.unicode).empty() || (full_size && is_small(g));
    };
    const auto on_line = [&](const Glyph& g) {
        if (g.page_index != m.page_index || passed_over(g)) return false;
        const float e = std::fmax(g.font_size, 1.0f);
        const float rise = m.matrix[5] - g.matrix[5];
        return rise >= -0.5f * e && rise <= formula_holes_thresholds::kMaxRaisedOverSize * e;
    };
    // A small glyph is measured from the body-size text of its line where
    // there is some: the i of s_{i+1} stands as low as the 1 after it, and
    // measured from the i that 1 would stand on the line, a marker. Only a
    // line of small glyphs alone is measured from the small glyph nearest.
    const auto nearest = [&](auto&& glyph_at, std::size_t count) -> const Glyph* {
        const Glyph* small = nullptr;
        for (std::size_t k = 0; k < count; ++k) {
            const Glyph& g = glyph_at(k);
            if (g.page_index != m.page_index) break;
            if (passed_over(g)) continue;
            if (!on_line(g)) break;
            if (!is_small(g)) return &g;
            if (small == nullptr) small = &g;
        }
        return small;
    };
    LineReferences refs;
    refs.before = nearest([&](std::size_t k) -> const Glyph& { return *glyphs[i - 1 - k]; }, i);
    refs.after = nearest([&](std::size_t k) -> const Glyph& { return *glyphs[i + 1 + k]; }, glyphs.size() - i - 1);
    return refs;
}

// A marker-like glyph as the source drew it: its size and its rise over
// the baseline of its own line, both in body sizes.
struct MarkerShape {
    bool marker = false;  // set small (at most 0.85 of the body) or raised
    bool index = false;   // set small under its line (H0)
    float size_ratio = 1.0f;
    float rise = 0.0f;
};

// Small and not lowered under its line, or raised over its line's
// reference glyph by 0.12 to 0.9 of that glyph's size. Raised is measured on
// the marker's own line, not against the segment's middle baseline: the
// first line of a paragraph stands above that baseline, and every number on
// it would look raised.
MarkerShape shape_of_marker(std::span<const Glyph* const> glyphs, std::size_t i, float body_size) {
    const Glyph& g = *glyphs[i];
    MarkerShape shape;
    shape.size_ratio = g.font_size / body_size;
    const bool small = g.font_size <= formula_holes_thresholds::kMaxScriptSizeRatio * body_size;
    const LineReferences refs = line_references(glyphs, i, body_size);
    // The text before the marker is its line's baseline; failing that, the
    // text after it (a marker that opens its line, "1Department").
    const Glyph* ref = refs.before != nullptr ? refs.before : refs.after;
    if (ref == nullptr) {
        shape.marker = small;
        return shape;
    }
    const auto rise_over = [&](const Glyph& r) { return g.matrix[5] - r.matrix[5]; };
    const auto raised_over = [&](const Glyph& r) {
        const float e = std::fmax(r.font_size, 1.0f);
        const float rise = rise_over(r);
        return formula_holes_thresholds::kMinRaisedOverSize * e <= rise && rise <= formula_holes_thresholds::kMaxRaisedOverSize * e;
    };
    const float e = std::fmax(ref->font_size, 1.0f);
    const float rise = rise_over(*ref);
    shape.rise = rise / body_size;
    // A small digit set under its line is an index (H0), never a note: drawn
    // raised it would turn the index into an exponent.
    const bool lowered = rise <= -thresholds::kMinIndexDropOverSize * e;
    // A number stands raised only over the text on both sides of it where
    // its line goes on after it: a sign drawn below the line before it (a
    // symbol font's © before the year of "©1998 Wiley") leaves a number
    // on the baseline of the words after it.
    const bool raised = raised_over(*ref) && (refs.after == nullptr || raised_over(*refs.after));
    shape.marker = (small && !lowered) || raised;
    shape.index = small && lowered && !raised;
    return shape;
}

// A number whose sign the source drew right before its digits: an
// exponent (s−1, 10−3) when both are markers, a negative number or a
// hyphenated name's number (−3, COVID-19) when both stand on the baseline.
struct SignedNumber {
    std::string text;  // the sign, as a minus for any of is_exponent_sign but the plus, then the digits
    bool raised = false;
};

// The numbers of a segment's source: runs of neighbouring digit glyphs of
// one kind (marker or text), parted by a word space or any other glyph.
struct SourceNumbers {
    std::vector<std::string> markers;  // drawn as markers, in glyph order; no signed exponent
    std::vector<std::string> plain;    // drawn as text
    std::vector<SignedNumber> signed_numbers;  // in glyph order
    // The numbers with no sign before them, markers and text: whether each
    // is a marker.
    std::vector<std::pair<std::string, bool>> unsigned_numbers;
    // The numbers of markers and plain together in glyph order, each with
    // whether it is a marker; indices set under the line left out.
    std::vector<std::pair<std::string, bool>> in_order;
    bool raised_separators = false;    // a comma or dash drawn inside a marker list
};

// The key a signed number is matched by: a translation may write the
// source's minus sign as a hyphen, and the other way round.
std::string signed_key(char32_t sign, std::string_view digits) {
    std::string key;
    append_utf8(key, sign == U'+' ? U'+' : 0x2212);
    key += digits;
    return key;
}

SourceNumbers source_numbers(std::span<const Glyph* const> glyphs) {
    SourceNumbers out;
    const std::optional<float> body = measure_body_size(glyphs);
    if (!body) return out;
    std::string number;
    bool number_is_marker = false;
    bool number_is_index = false;  // every digit of it an index
    // A raised number set against a glyph of a math font or a variable (a
    // lone italic letter: the 2 of O(n²)), or followed by a raised charge
    // sign (Ca²⁺), is a formula's script: the formula's placeholder carries
    // it, and the text's own numbers of those digits (Fig. 2) take nothing
    // from it.
    bool number_is_script = false;
    const auto tight = [](const Glyph& a, const Glyph& b) { return a.page_index == b.page_index && !space_between(a, b); };
    const auto is_letter_text = [](std::string_view t) {
        const std::optional<char32_t> c = single_scalar(t);
        return c && (is_ascii_letter(*c) || geometry::is_greek_letter(*c));
    };
    const auto on_variable = [&](std::size_t i) {
        if (i == 0 || !tight(*glyphs[i - 1], *glyphs[i])) return false;
        const Glyph& before = *glyphs[i - 1];
        if (geometry::is_math_font_glyph(before)) return true;
        if (!is_letter_text(trim_white_space(before.unicode)) || !is_italic_style(classify_font_name(before.font_name))) {
            return false;
        }
        const bool in_word = i >= 2 && tight(*glyphs[i - 2], before) &&
                             std::ranges::any_of(trim_white_space(glyphs[i - 2]->unicode),
                                                 [](char c) { return is_ascii_alnum(static_cast<unsigned char>(c)); });
        return !in_word;
    };
    // A sign without a number after it, set raised right after the number:
    // a charge, where an exponent's sign comes before its digits.
    const auto charge_at = [&](std::size_t i, std::string_view t) {
        const Glyph& g = *glyphs[i];
        if (!(t == "+" || t == "\u2212" || g.unicode.empty()) || !shape_of_marker(glyphs, i, *body).marker) return false;
        return !(i + 1 < glyphs.size() && is_all_ascii_digits(trim_white_space(glyphs[i + 1]->unicode)));
    };
    const Glyph* last_digit = nullptr;
    // The sign glyph right before the number, of the number's kind: 0 for none.
    char32_t sign = 0;
    const auto close = [&] {
        if (!number.empty() && !(number_is_marker && number_is_script)) {
            if (sign != 0) out.signed_numbers.push_back({signed_key(sign, number), number_is_marker});
            // A raised exponent's digits are no note number: a 1 the
            // translation writes alone elsewhere is not raised for it.
            if (sign == 0 || !number_is_marker) {
                (number_is_marker ? out.markers : out.plain).push_back(number);
                // An index (the 1 of d1, mostly inside a formula the text
                // holds as a placeholder) is no number the text writes out.
                if (!number_is_index) out.in_order.emplace_back(number, number_is_marker);
            }
            if (sign == 0) out.unsigned_numbers.emplace_back(number, number_is_marker);
        }
        number.clear();
        last_digit = nullptr;
        sign = 0;
    };
    // The sign of glyph i's number: the glyph before it when that is a sign
    // drawn as the digit is (both markers or both text) with no word space
    // between, and not itself after a marker digit (the dash of a raised
    // range 3-5 joins two notes).
    const auto sign_before = [&](std::size_t i, bool marker) -> char32_t {
        if (i == 0) return 0;
        const Glyph& s = *glyphs[i - 1];
        if (!is_exponent_sign_text(s.unicode) || s.page_index != glyphs[i]->page_index || space_between(s, *glyphs[i]))
            return 0;
        if (shape_of_marker(glyphs, i - 1, *body).marker != marker) return 0;
        if (marker && i >= 2 && is_all_ascii_digits(trim_white_space(glyphs[i - 2]->unicode)) &&
            shape_of_marker(glyphs, i - 2, *body).marker) {
            return 0;
        }
        return to_code_points(trim_white_space(s.unicode)).front();
    };
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = *glyphs[i];
        const std::string_view t = trim_white_space(g.unicode);
        if (is_all_ascii_digits(t) && t.size() <= 2) {
            const MarkerShape shape = shape_of_marker(glyphs, i, *body);
            const bool marker = shape.marker;
            if (last_digit == nullptr || marker != number_is_marker || last_digit->page_index != g.page_index ||
                space_between(*last_digit, g)) {
                close();
                sign = sign_before(i, marker);
                number_is_index = true;
                number_is_script = on_variable(i);
            }
            number_is_index = number_is_index && shape.index;
            number += t;
            number_is_marker = marker;
            last_digit = &g;
            continue;
        }
        if (is_all_ascii_digits(t)) {
            // A glyph of three or more digits is text whatever its place.
            close();
            out.plain.emplace_back(t);
            out.unsigned_numbers.emplace_back(t, false);
            out.in_order.emplace_back(t, false);
            continue;
        }
        // The point of a decimal the source set on the baseline (55.32)
        // keeps the number whole: its digits after the point are no number
        // of their own, and a note 32 elsewhere in the segment is still
        // one the source drew only as a marker.
        if (t == "." && last_digit != nullptr && !number_is_marker && last_digit->page_index == g.page_index &&
            !space_between(*last_digit, g) && i + 1 < glyphs.size()) {
            const Glyph& next = *glyphs[i + 1];
            const std::string_view nt = trim_white_space(next.unicode);
            if (is_all_ascii_digits(nt) && nt.size() <= 2 && next.page_index == g.page_index && !space_between(g, next) &&
                !shape_of_marker(glyphs, i + 1, *body).marker) {
                number += '.';
                last_digit = &g;
                continue;
            }
        }
        if (last_digit != nullptr && number_is_marker && tight(*last_digit, g) && charge_at(i, t)) number_is_script = true;
        if (is_list_separator_text(g.unicode) && last_digit != nullptr && number_is_marker &&
            shape_of_marker(glyphs, i, *body).marker) {
            out.raised_separators = true;
        }
        close();
    }
    close();
    return out;
}

// The lengths of the parts of `number` when it is two or more neighbouring
// numbers of `markers` written one after the other, the earliest such
// stretch of `markers`; empty otherwise.
std::vector<std::size_t> joined_marker_parts(std::string_view number, std::span<const std::string> markers) {
    for (std::size_t first = 0; first < markers.size(); ++first) {
        std::vector<std::size_t> parts;
        std::size_t at = 0;
        for (std::size_t k = first; k < markers.size() && at < number.size(); ++k) {
            const std::string& m = markers[k];
            if (number.compare(at, m.size(), m) != 0) break;
            parts.push_back(m.size());
            at += m.size();
        }
        if (at == number.size() && parts.size() >= 2) return parts;
    }
    return {};
}

}  // namespace

std::string separate_joined_markers(std::string_view text, std::span<const Glyph* const> glyphs,
                                    std::vector<std::size_t>& inserted) {
    inserted.clear();
    const SourceNumbers source = source_numbers(glyphs);
    if (source.markers.size() < 2) return std::string(text);
    const auto is_source_number = [&](const std::string& number) {
        return std::ranges::find(source.markers, number) != source.markers.end() ||
               std::ranges::find(source.plain, number) != source.plain.end();
    };
    // The digit a character stands for, and whether it is a superscript one;
    // 0 for any other character.
    const auto digit_of = [](char32_t c) -> std::pair<char32_t, bool> {
        if (is_ascii_digit(c)) return {c, false};
        const char32_t d = digit_of_superscript(c);
        return {d, d != 0};
    };
    std::vector<Utf8Step> steps;
    for (const Utf8Step step : Utf8Range(text)) steps.push_back(step);
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < steps.size();) {
        const auto [d, super] = digit_of(steps[i].scalar);
        if (d == 0 || !steps[i].valid) {
            out += text.substr(steps[i].offset, steps[i].length);
            ++i;
            continue;
        }
        // A run of digits of one kind; a signed run (an exponent, a negative
        // number) or a decimal is left as it stands.
        std::size_t end = i;
        std::string number;
        while (end < steps.size() && steps[end].valid) {
            const auto [e, s] = digit_of(steps[end].scalar);
            if (e == 0 || s != super) break;
            number.push_back(static_cast<char>(e));
            ++end;
        }
        // The run is maximal, so a digit beside it is of the other kind and
        // no joint: raised notes set right after a number (45¹⁹) and a
        // number set right after them stand apart from it.
        const auto is_number_joint = [&](std::size_t k) {
            const char32_t c = steps[k].scalar;
            return c == U'.' || c == U'-' || c == U'+' || c == 0x2212;
        };
        // The index of a placeholder token (⟦12⟧) is no number of the text.
        const bool token = (i > 0 && steps[i - 1].scalar == 0x27E6) || (end < steps.size() && steps[end].scalar == 0x27E7);
        const bool apart =
            !token && (i == 0 || !is_number_joint(i - 1)) && (end == steps.size() || !is_number_joint(end));
        std::vector<std::size_t> parts;
        // Two digits may well be a number the translation wrote out (twelve
        // as 12): only a run of three or more is parted.
        if (apart && number.size() >= thresholds::kMinPartedDigits && !is_source_number(number)) {
            parts = joined_marker_parts(number, source.markers);
        }
        std::size_t k = i;
        for (std::size_t p = 0; p < parts.size() || (parts.empty() && p == 0); ++p) {
            const std::size_t take = parts.empty() ? end - i : parts[p];
            if (p > 0) {
                inserted.push_back(out.size());
                out += ',';
            }
            for (std::size_t q = 0; q < take; ++q, ++k) out += text.substr(steps[k].offset, steps[k].length);
        }
        i = end;
    }
    return out;
}

namespace {

// A run of ASCII digits of the text: [at, end) and its digits.
struct TextNumber {
    std::size_t at;
    std::size_t end;
    std::string digits;
};

std::vector<TextNumber> ascii_numbers(std::span<const char32_t> chars) {
    std::vector<TextNumber> out;
    for (std::size_t i = 0; i < chars.size();) {
        if (!is_ascii_digit(chars[i])) {
            ++i;
            continue;
        }
        TextNumber n{i, i, {}};
        while (n.end < chars.size() && is_ascii_digit(chars[n.end])) n.digits.push_back(static_cast<char>(chars[n.end++]));
        i = n.end;
        out.push_back(std::move(n));
    }
    return out;
}

// The index of a placeholder token (⟦12⟧) is no number of the text: taken
// for one, it would use up a source marker of the same digits.
bool in_placeholder_token(std::span<const char32_t> chars, const TextNumber& n) {
    return (n.at > 0 && chars[n.at - 1] == 0x27E6) || (n.end < chars.size() && chars[n.end] == 0x27E7);
}

// Per character of the text: whether the number starting there stands for
// a number the source drew as a marker although the source also drew those
// digits as text (O(n4) with a raised 4 beside a 4 of the text). A marker
// hangs on a letter: the translation's numbers of those digits right after a
// letter stand for the source's markers of them, the others for its numbers
// of the text, when each group is as large as the source's. Otherwise which
// one is the marker is not known, and none is. Numbers with a sign before
// them are matched by their sign, and counted on neither side.
std::vector<bool> markers_among_equal_numbers(std::span<const char32_t> chars, const SourceNumbers& source) {
    std::vector<bool> out(chars.size(), false);
    // Each unsigned number of the text: where it starts, its digits, and
    // whether a letter stands right before it.
    struct Number {
        std::size_t at;
        std::string digits;
        bool after_letter;
    };
    std::vector<Number> numbers;
    for (TextNumber& t : ascii_numbers(chars)) {
        const bool signed_number = t.at > 0 && is_exponent_sign(chars[t.at - 1]);
        if (in_placeholder_token(chars, t) || signed_number) continue;
        numbers.push_back({t.at, std::move(t.digits), t.at > 0 && is_alphabetic(chars[t.at - 1])});
    }
    for (const Number& n : numbers) {
        if (!n.after_letter) continue;
        std::size_t markers = 0;
        std::size_t plain = 0;
        for (const auto& [digits, marker] : source.unsigned_numbers) {
            if (digits == n.digits) ++(marker ? markers : plain);
        }
        std::size_t after_letter = 0;
        std::size_t other = 0;
        for (const Number& m : numbers) {
            if (m.digits == n.digits) ++(m.after_letter ? after_letter : other);
        }
        out[n.at] = markers > 0 && after_letter == markers && other == plain;
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> mark_source_note_markers(std::string_view text, std::span<const Glyph* const> glyphs) {
    const std::vector<char32_t> chars = to_code_points(text);
    std::vector<std::uint8_t> flags = mark_note_markers(text);
    flags.resize(chars.size(), 0);
    const SourceNumbers source = source_numbers(glyphs);
    std::vector<std::string> unused = source.markers;
    std::vector<SignedNumber> unused_signed = source.signed_numbers;
    const auto take = [&](const std::string& number) {
        const auto it = std::find(unused.begin(), unused.end(), number);
        if (it == unused.end()) return false;
        unused.erase(it);
        return true;
    };
    // A superscript number stands for its source marker wherever it stands
    // in the text: it claims that marker before any plain number does, so a
    // figure number of the text before it ("Figure 5" ahead of 10⁵) is not
    // raised in its stead while the superscript is raised as well.
    for (std::size_t i = 0; i < chars.size();) {
        std::string number;
        while (i < chars.size() && digit_of_superscript(chars[i]) != 0) {
            number.push_back(static_cast<char>(digit_of_superscript(chars[i++])));
        }
        if (number.empty()) {
            ++i;
        } else if (!take(number)) {
            // Notes the translation ran together (¹⁹¹⁹¹ for ¹⁹ ¹⁹ ¹) claim
            // each of theirs: a marker left unclaimed would raise a plain
            // number of the text of the same digits in its stead.
            std::size_t at = 0;
            for (const std::size_t part : joined_marker_parts(number, source.markers)) {
                take(number.substr(at, part));
                at += part;
            }
        }
    }
    const std::vector<bool> marker_among_equals = markers_among_equal_numbers(chars, source);
    // Each ASCII number of the text (a run of digits, not one side of a
    // decimal point) with its place among the text's numbers of the same
    // digits. Where the text holds a number exactly as often as the source,
    // which drew it both as a marker and as text (CORD-19 and a note 19,
    // [1, 3] and a raised 1,2), the k-th one is what the source's k-th one
    // was: the digits alone cannot tell the note from the number.
    std::vector<std::size_t> occurrence(chars.size(), 0);
    std::vector<char> counted(chars.size(), 0);
    std::vector<std::pair<std::string, std::size_t>> text_counts;
    for (const TextNumber& t : ascii_numbers(chars)) {
        const std::size_t i = t.at;
        const bool after_point = i >= 2 && chars[i - 1] == U'.' && is_ascii_digit(chars[i - 2]);
        const bool before_point = t.end + 1 < chars.size() && chars[t.end] == U'.' && is_ascii_digit(chars[t.end + 1]);
        if (after_point || before_point || in_placeholder_token(chars, t)) continue;
        auto it = std::ranges::find_if(text_counts, [&](const auto& c) { return c.first == t.digits; });
        if (it == text_counts.end()) it = text_counts.insert(text_counts.end(), {t.digits, 0});
        occurrence[i] = it->second++;
        counted[i] = 1;
    }
    // The source's kinds of `number` in glyph order when the text holds it
    // as often as the source and the source drew it both ways; empty
    // otherwise.
    const auto ordered_kinds = [&](const std::string& number) {
        std::vector<bool> kinds;
        for (const auto& [n, marker] : source.in_order) {
            if (n == number) kinds.push_back(marker);
        }
        const auto it = std::ranges::find_if(text_counts, [&](const auto& c) { return c.first == number; });
        const bool mixed = std::ranges::find(kinds, true) != kinds.end() && std::ranges::find(kinds, false) != kinds.end();
        if (!mixed || it == text_counts.end() || it->second != kinds.size()) kinds.clear();
        return kinds;
    };
    // Joined to the marker before it by a separator or a space, or both
    // (1,2 and 3–5 and 26 27): a list or range of notes.
    const auto joined_to_marker = [&](std::size_t i) {
        std::size_t k = i;
        if (k > 0 && is_unicode_white_space(chars[k - 1])) --k;
        if (k > 0 && is_list_separator(chars[k - 1])) --k;
        return k < i && k > 0 && is_ascii_digit(chars[k - 1]) && flags[k - 1] == 1;
    };
    for (std::size_t i = 0; i < chars.size();) {
        if (digit_of_superscript(chars[i]) != 0) {
            // Always a marker: segmentation writes raised note numbers after
            // a number this way. It took its source marker above.
            while (i < chars.size() && digit_of_superscript(chars[i]) != 0) flags[i++] = 1;
            continue;
        }
        if (!is_ascii_digit(chars[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        std::string number;
        while (end < chars.size() && is_ascii_digit(chars[end])) number.push_back(static_cast<char>(chars[end++]));
        if (in_placeholder_token(chars, {i, end, {}})) {
            for (std::size_t k = i; k < end; ++k) flags[k] = 0;
            i = end;
            continue;
        }
        // A decimal the source set as text (55.32) stays text whole: the
        // digits after its point are no note number.
        if (end + 1 < chars.size() && chars[end] == U'.' && is_ascii_digit(chars[end + 1])) {
            std::size_t decimal_end = end;
            std::string decimal = number;
            while (decimal_end + 1 < chars.size() && chars[decimal_end] == U'.' && is_ascii_digit(chars[decimal_end + 1])) {
                decimal.push_back('.');
                ++decimal_end;
                while (decimal_end < chars.size() && is_ascii_digit(chars[decimal_end])) {
                    decimal.push_back(static_cast<char>(chars[decimal_end++]));
                }
            }
            if (std::ranges::find(source.plain, decimal) != source.plain.end()) {
                for (std::size_t k = i; k < decimal_end; ++k) flags[k] = 0;
                i = decimal_end;
                continue;
            }
        }
        // A number with its sign right before it stands for the source's
        // number with that sign, the first one left in text order: an
        // exponent the source raised is raised with its sign (km s−1), a
        // negative number the source set on the baseline stays there. The
        // dash after a raised number is a range's (3-5), not a sign.
        if (i > 0 && is_exponent_sign(chars[i - 1]) &&
            !(i >= 2 && is_ascii_digit(chars[i - 2]) && flags[i - 2] == 1)) {
            const std::string key = signed_key(chars[i - 1], number);
            const auto it = std::find_if(unused_signed.begin(), unused_signed.end(),
                                         [&](const SignedNumber& n) { return n.text == key; });
            if (it != unused_signed.end()) {
                for (std::size_t k = i - 1; k < end; ++k) flags[k] = it->raised ? 1 : 0;
                unused_signed.erase(it);
                i = end;
                continue;
            }
        }
        // A number the text alone takes for a marker, one that the source
        // drew only as a marker (a two-digit note, a note after an
        // abbreviation or between ideographs), or one that goes on a list
        // of markers is a marker where the source has one left to give.
        if (const std::vector<bool> kinds = counted[i] ? ordered_kinds(number) : std::vector<bool>{}; !kinds.empty()) {
            const bool marker = kinds[occurrence[i]] && take(number);
            for (std::size_t k = i; k < end; ++k) flags[k] = marker ? 1 : 0;
            i = end;
            continue;
        }
        const bool text_flagged = flags[i] == 1;
        const bool only_marker =
            std::find(source.plain.begin(), source.plain.end(), number) == source.plain.end();
        const bool marker = (text_flagged || only_marker || joined_to_marker(i) || marker_among_equals[i]) && take(number);
        for (std::size_t k = i; k < end; ++k) flags[k] = marker ? 1 : 0;
        i = end;
    }
    // Letters the source raised as notes (affiliations) are notes again
    // where the translation kept them.
    if (const std::optional<float> body = measure_body_size(glyphs)) {
        flag_letter_notes(text, find_letter_notes(glyphs, *body), flags);
    }
    // The comma or dash inside a list or range of markers is raised with
    // them where the source raised it.
    if (source.raised_separators) {
        for (std::size_t k = 1; k + 1 < chars.size(); ++k) {
            if (is_list_separator(chars[k]) && flags[k - 1] == 1 && flags[k + 1] == 1 &&
                (is_ascii_digit(chars[k - 1]) || digit_of_superscript(chars[k - 1]) != 0) &&
                (is_ascii_digit(chars[k + 1]) || digit_of_superscript(chars[k + 1]) != 0)) {
                flags[k] = 1;
            }
        }
    }
    return flags;
}

std::optional<NoteMarkerScale> note_marker_scale(std::span<const Glyph* const> glyphs) {
    const std::optional<float> body = measure_body_size(glyphs);
    if (!body) return std::nullopt;
    std::vector<float> ratios;
    std::vector<float> rises;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (!is_short_marker_text(glyphs[i]->unicode)) continue;
        const MarkerShape shape = shape_of_marker(glyphs, i, *body);
        if (!shape.marker) continue;
        ratios.push_back(clamp_to(shape.size_ratio, thresholds::kMinMarkerSizeRatio, 1.0f));
        rises.push_back(clamp_to(shape.rise, 0.0f, thresholds::kMaxMarkerRiseOverBody));
    }
    for (const LetterNote& note : find_letter_notes(glyphs, *body)) {
        ratios.push_back(clamp_to(note.size_ratio, thresholds::kMinMarkerSizeRatio, 1.0f));
        rises.push_back(clamp_to(note.rise, 0.0f, thresholds::kMaxMarkerRiseOverBody));
    }
    if (ratios.empty()) return std::nullopt;
    return NoteMarkerScale{geometry::upper_median(ratios), geometry::upper_median(rises), *body};
}

NoteMarkerScale marker_scale_for_run(const NoteMarkerScale& scale, float run_size) {
    // Comparisons with NaN fail: an unknown body or run size leaves the factors.
    if (!(scale.body_size > 0.0f && run_size > scale.body_size)) return scale;
    const float shrink = scale.body_size / run_size;
    return NoteMarkerScale{scale.size_factor * shrink, scale.rise_factor * shrink, scale.body_size};
}

std::vector<std::vector<std::uint8_t>> distribute_marker_flags_to_lines(std::string_view text,
                                                                        std::span<const std::string> lines,
                                                                        std::span<const std::uint8_t> flags) {
    const std::vector<char32_t> t = to_code_points(text);
    const std::size_t n = t.size();
    std::vector<std::vector<std::uint8_t>> out;
    out.reserve(lines.size());
    std::size_t cursor = 0;
    for (const std::string& line : lines) {
        std::vector<std::uint8_t>& line_flags = out.emplace_back();
        for (const Utf8Step step : Utf8Range(line)) {
            const char32_t c = step.scalar;
            // White space the line breaking dropped; the text's last character
            // is left for the test below.
            while (cursor + 1 < n && t[cursor] != c && is_unicode_white_space(t[cursor])) ++cursor;
            if (cursor < n && t[cursor] == c) {
                line_flags.push_back(cursor < flags.size() ? flags[cursor] : 0);
                ++cursor;
            } else if (cursor + 1 == n && is_unicode_white_space(t[cursor])) {
                line_flags.push_back(0);
                ++cursor;
            } else {
                line_flags.push_back(0);
            }
        }
    }
    return out;
}

}  // namespace zvk::rewrite
