#include "segment/paragraph_merge.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_set>

#include "base/ascii.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/utf8.h"
#include "font/font_style.h"
#include "segment/block_predicates.h"
#include "segment/captions.h"
#include "segment/font_names.h"
#include "segment/glyph_id_bits.h"
#include "segment/formula_holes.h"
#include "segment/glyph_order.h"
#include "segment/line_joins.h"
#include "segment/line_text.h"
#include "segment/math_glyphs.h"
#include "segment/noise_text.h"
#include "segment/ragged_left_lines.h"
#include "segment/text_predicates.h"
#include "segment/text_trims.h"

namespace zvk {

namespace {

// Thresholds of joining a text line to the paragraph above it. Distances are
// in points or in multiples of the pair's glyph size ("OverSize"); counts in
// groups, characters, letters or words; ratios bare.
namespace thresholds {
// A dotted section number ("1.2.3.4") has at most this many groups.
constexpr int kMaxNumberGroups = 4;
// A formula's scripts reach below the baseline past this many sizes before
// they count (descenders reach that far)...
constexpr float kFormulaReachBelowOverSize = 0.25f;
// ...and above the x-height past this many sizes.
constexpr float kFormulaReachAboveOverSize = 0.4f;
// A note mark stands raised this many sizes above the baseline.
constexpr float kMinRaisedMarkOverSize = 0.15f;
// A line this share of the block's typical width or wider is full (ratio).
constexpr float kMinFullLineWidthRatio = 0.9f;
// A line under the one above may start left of it by a paragraph indent of
// up to this many sizes.
constexpr float kMaxOutdentOverSize = 3.0f;
// Lines whose left edges differ by at most this many sizes start at the same
// edge; further right, a line is indented.
constexpr float kMaxLeftEdgeShiftOverSize = 0.55f;
// A list number stands apart from its text by this many sizes or more.
constexpr float kMinNumberGapOverSize = 0.45f;
// The rest of a broken word may differ in size by up to this many sizes.
constexpr float kMaxContinuedSizeDiffOverSize = 0.45f;
// A line at an item's text edge lines up within this many points at least.
constexpr float kMinItemTextAlignPoints = 4.0f;
// A next line that ends this many sizes past the line above is wider than
// its paragraph.
constexpr float kMaxRightOverhangOverSize = 2.2f;
// A capitalised short line under a wide one stands apart when shorter than
// this many characters.
constexpr int kMaxShortLineChars = 32;
// Lines that overlap by this share of the narrower one are one block (ratio).
constexpr float kMinOverlapRatio = 0.35f;
// Lines whose left edges lie within this many points start alike.
constexpr float kMaxLeftShiftPoints = 8.0f;
// A wrapped heading's lines differ in size by at most this many sizes.
constexpr float kMaxHeadingSizeDiffOverSize = 0.05f;
// A line of math glyphs with fewer letters than this is a formula.
constexpr int kMaxMathOnlyLetters = 16;
// A lowercase next line with more letters than this goes on the sentence.
constexpr int kMinLongNextLetters = 7;
// Right-aligned pairs are headings of this size (points) or larger.
constexpr float kMinRightAlignedSizePoints = 16.0f;
// Right-aligned lines differ in size by at most this many sizes...
constexpr float kMaxRightAlignSizeDiffOverSize = 0.05f;
// ...and their left edges differ by more than this many points.
constexpr float kMinRightAlignedLeftShiftPoints = 8.0f;
// Centred lines' centres lie within this many sizes...
constexpr float kMaxCentreShiftOverSize = 3.0f;
// ...while their left edges differ by more than this many sizes.
constexpr float kMinCentredLeftShiftOverSize = 1.2f;
// A centred line of names holds at least this many words.
constexpr int kMinCentredWords = 3;
// Short item lines are told apart only in blocks this many sizes wide.
constexpr float kMinItemBlockWidthOverSize = 18.0f;
// Length of "figure": a longer text goes on with a label.
constexpr int kFigureWordLength = 5;
// Length of "table": a longer text goes on with a label.
constexpr int kTableWordLength = 4;
// A page or entry number has at most this many digits.
constexpr int kMaxEntryNumberDigits = 3;
// A line narrower than this many sizes may be ragged-right.
constexpr float kMaxNarrowLineOverSize = 26.0f;
// A narrow word space (this many sizes) before the next line's first word.
constexpr float kNarrowWordSpaceOverSize = 0.2f;
// A title word has this many letters at least.
constexpr int kMinTitleLetters = 3;
// A bullet item's second line is indented by up to this many sizes.
constexpr float kMaxBulletIndentOverSize = 2.8f;
}  // namespace thresholds


// Baselines of one paragraph lie 0.7 to 1.5 pair sizes apart.
constexpr float kMinLineGap = 0.7f;
constexpr float kMaxLineGap = 1.5f;
// How far apart two lines of a paragraph may stand at most when tall inline
// formulas push them apart, in sizes.
constexpr float kMaxFormulaLineGap = 2.5f;
// Lines further apart than this at the left are different blocks.
constexpr float kMaxLeftShift = 36.0f;


// The first character of the rest of a word broken by a hyphen: an ASCII
// letter or digit, or a Latin ligature (U+FB00 to U+FB06: "bene-" over
// "\uFB01ts") that a font draws for the letters "fi", "ff", "fl" and so on.
bool opens_word_rest(char32_t c) { return is_ascii_alnum(c) || (c >= 0xFB00 && c <= 0xFB06); }

bool is_white(const Utf8Step& step) { return step.valid && is_unicode_white_space(step.scalar); }

std::string_view trim_start(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        Utf8Step step = utf8_decode_at(text, offset);
        if (!is_white(step)) break;
        offset += step.length;
    }
    return text.substr(offset);
}


char32_t first_char(std::string_view text) { return utf8_decode_at(text, 0).scalar; }

std::string_view first_word(std::string_view text) {
    std::string_view t = trim_start(text);
    std::size_t offset = 0;
    while (offset < t.size()) {
        Utf8Step step = utf8_decode_at(t, offset);
        if (is_white(step)) break;
        offset += step.length;
    }
    return t.substr(0, offset);
}

// One to four groups of one or two ASCII digits joined by single '.'.
bool is_dotted_number(std::string_view text) {
    std::size_t groups = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++digits;
            ++i;
        }
        if (digits < 1 || digits > 2) return false;
        if (++groups > thresholds::kMaxNumberGroups) return false;
        if (i == text.size()) return true;
        if (text[i] != '.') return false;
        ++i;
    }
}

std::string_view without_trailing_dots(std::string_view word) {
    while (word.ends_with('.')) word.remove_suffix(1);
    return word;
}

// The bullet marks of list entries (fewer than starts_with_bullet knows).
bool is_entry_bullet(char32_t c) {
    switch (c) {
    case 0x00B7: case 0x2022: case 0x25A0: case 0x25AA: case 0x25CF: case 0x25E6:
        return true;
    default:
        return false;
    }
}

bool is_letter_at_or_above_aa(char32_t c) {
    return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}


// The distinct family keys of a line's glyph fonts.
std::vector<std::string> glyph_family_keys(const TextLine& line) {
    std::vector<std::string_view> names;
    for (const Glyph* g : line.glyphs) {
        if (!names.empty() && names.back() == g->font_name) continue;
        bool seen = false;
        for (std::string_view name : names) seen = seen || name == g->font_name;
        if (!seen) names.push_back(g->font_name);
    }
    std::vector<std::string> keys;
    for (std::string_view name : names) keys.push_back(font_family_key(name));
    return keys;
}

float size_difference(const TextLine& a, const TextLine& b) { return std::fabs(a.size - b.size); }

// Every letter of one line bold and none of the other's: authors' names set
// bold over their affiliation in the regular face, two blocks however alike
// their edges, centres and commas. Joined, the names took the affiliation's
// face and were translated with it. A paragraph that sets some words bold
// has lines of both weights, which this leaves alone.
bool differ_in_weight(const TextLine& a, const TextLine& b) {
    const auto weight = [](const TextLine& line) {
        bool bold = false, regular = false;
        for (const Glyph* g : line.glyphs) {
            if (!holds_ascii_letter(g->unicode)) continue;
            (is_bold_face_name(g->font_name) ? bold : regular) = true;
        }
        return bold && !regular ? 1 : regular && !bold ? -1 : 0;
    };
    const int wa = weight(a);
    return wa != 0 && weight(b) == -wa;
}

// How far the formula glyphs of a line (math-font glyphs, or glyphs of at
// most 0.85 of its size) reach below its baseline, beyond the depth of an
// index, or above it, beyond the height of an exponent: a fraction or a sum
// with limits set in the line.
float formula_reach(const TextLine& line, float s, bool below) {
    float reach = 0.0f;
    MathGlyphTest is_math;
    for (const Glyph* g : line.glyphs) {
        if (!(g->font_size <= formula_holes_thresholds::kMaxScriptSizeRatio * line.size) && !is_math(*g)) continue;
        const float d = below ? line.y - g->matrix[5] : g->matrix[5] - line.y;
        reach = edge_max(reach, d);
    }
    return edge_max(0.0f, reach - (below ? thresholds::kFormulaReachBelowOverSize : thresholds::kFormulaReachAboveOverSize) * s);
}

// The widest baseline gap of two lines of one paragraph: TeX sets a line
// lower where a tall inline formula in it, or in the line above, would
// otherwise touch the other line.
float widest_line_gap(const TextLine& prev, const TextLine& next, float s) {
    const float gap = prev.y - next.y;
    if (!(gap > kMaxLineGap * s) || gap > kMaxFormulaLineGap * s) return kMaxLineGap * s;
    return edge_min(kMaxLineGap * s + formula_reach(prev, s, true) + formula_reach(next, s, false),
                    kMaxFormulaLineGap * s);
}

// A line of formula glyphs with few letters ends a paragraph, unless words
// of the sentence it is set in stand around its formula: two or more words
// of two or more lower-case ASCII letters alone ("and", "has", "at"; with
// the punctuation that ends a word, "as:"). A
// formula on a line of its own is indented besides, which ends the
// paragraph on its own.
bool stops_paragraph(const TextLine& line) {
    if (!math_line(line.glyphs)) return false;
    std::size_t words = 0;
    for_each_word(line.text, [&](std::string_view text) {
        // "as:" and "and," are words of the sentence as much as "as".
        const std::string_view word = trim_word_punctuation(text);
        const bool plain = word.size() >= 2 && std::all_of(word.begin(), word.end(), [](char c) {
            return c >= 'a' && c <= 'z';
        });
        words += plain ? 1 : 0;
    });
    return words < 2;
}

// The line opens a note with the note's own mark: a note symbol or a number
// of one or two digits, set smaller than the line and raised over its
// baseline, then a word with a capital ("\u2020Electronic address: ...",
// "2Project Officer, ..."). Notes stacked at a page's foot stand flush one
// under the other; joined, two notes went out as one text and the second
// mark was lost.
bool opens_note(const TextLine& line) {
    const float s = edge_max(line.size, 1.0f);
    std::size_t marks = 0;
    for (const Glyph* g : line.glyphs) {
        const std::string_view text = trim_white_space(g->unicode);
        if (text.empty()) {
            if (marks > 0) return false;
            continue;
        }
        const bool small_raised = g->font_size <= formula_holes_thresholds::kMaxScriptSizeRatio * s && g->matrix[5] >= line.y + thresholds::kMinRaisedMarkOverSize * s;
        const bool digit = text.size() == 1 && is_ascii_digit(static_cast<unsigned char>(text[0]));
        if (small_raised && (is_note_mark_text(text) || (digit && marks < 2))) {
            ++marks;
            continue;
        }
        if (marks == 0 || g->font_size <= formula_holes_thresholds::kMaxScriptSizeRatio * s) return false;
        const Utf8Step first = utf8_decode_at(text, 0);
        return (first.scalar >= U'A' && first.scalar <= U'Z') ||
               (first.scalar >= 0xC0 && u_isUUppercase(static_cast<UChar32>(first.scalar)));
    }
    return false;
}

// The first glyph of the text of a list item marked by a symbol-font mark
// (is_symbol_item_mark), or none.
const Glyph* symbol_marked_item_text(const TextLine& line) {
    std::vector<const Glyph*> glyphs = line.glyphs;
    sort_origin_x(glyphs);
    const Glyph* mark = nullptr;
    for (const Glyph* g : glyphs) {
        if (trim_white_space(g->unicode).empty()) continue;
        if (mark == nullptr) {
            mark = g;
            continue;
        }
        return is_symbol_item_mark(*mark, *g, line.size) ? g : nullptr;
    }
    return nullptr;
}

// The number of a line that opens with an item number ("7 ", "7. ", "7) ",
// "(7) "), or none.
std::optional<unsigned> leading_item_number(std::string_view text) {
    if (!strip_list_number_prefix(text) && !opens_with_bracketed_number(text)) return std::nullopt;
    std::string_view t = trim_start(text);
    if (t.starts_with('(')) t.remove_prefix(1);
    unsigned number = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), number);
    if (error != std::errc{} || end == t.data()) return std::nullopt;
    return number;
}

// The short last line of a paragraph, the rest of a sentence the line above
// broke off ("It has been used across a wide range of domains within" over
// "Google, including:"): the line above runs to the column's right edge
// (`typical_width`, 0 where the caller has none), ends no sentence and
// introduces nothing (no ':' or ';' ends it), and the short line starts
// under it. However the short line opens (a capital, a name, a number), a
// full line that breaks a sentence goes on in it.
bool ends_broken_sentence(const TextLine& prev, const TextLine& next, float typical_width) {
    if (!(typical_width > 0.0f) || prev.x1 - prev.x0 < thresholds::kMinFullLineWidthRatio * typical_width) return false;
    const std::string_view p = trim_trailing_white_space(prev.text);
    if (p.empty() || ends_sentence(p) || p.back() == ':' || p.back() == ';') return false;
    const float s = pair_size(prev.size, next.size);
    // Under the line above: at its left edge, or left of it by at most a
    // paragraph indent (the line above opens the paragraph).
    return next.x0 >= prev.x0 - thresholds::kMaxOutdentOverSize * s && next.x0 <= prev.x0 + thresholds::kMaxLeftEdgeShiftOverSize * s;
}

// A sentence of a paragraph may run on through a number that happens to
// open a line ("... divided the studies into 4 weeks and" over "8 weeks and
// undertook a subanalysis"). That number labels no item: no "." or ")"
// closes it, it stands at the paragraph's left edge as close to its word as
// words stand, the line above opens no item numbered one less (a sequence)
// and that line breaks its sentence there or runs full to the column's
// width (`typical_width`, 0 where the caller has none).
bool number_runs_on(const TextLine& prev, const TextLine& next, float typical_width) {
    const std::string_view t = trim_start(next.text);
    const std::size_t digits = t.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string_view::npos || t[digits] == '.' || t[digits] == ')') return false;
    // "7 ..." over "8 ..." numbers items; "8 weeks" over "8 week" does not.
    if (const auto above = leading_item_number(prev.text)) {
        unsigned number = 0;
        const auto parsed = std::from_chars(t.data(), t.data() + digits, number);
        if (parsed.ec == std::errc{} && number == *above + 1) return false;
    }
    const float s = pair_size(prev.size, next.size);
    if (std::fabs(next.x0 - prev.x0) > thresholds::kMaxLeftEdgeShiftOverSize * s && !ends_broken_sentence(prev, next, typical_width)) return false;
    const float wp = prev.x1 - prev.x0;
    const bool full = typical_width > 0.0f && wp >= thresholds::kMinFullLineWidthRatio * typical_width;
    if (ends_sentence(prev.text) && !full) return false;
    // The gap after the number: a label stands apart from its text by more
    // than a word space.
    std::vector<const Glyph*> glyphs = next.glyphs;
    sort_origin_x(glyphs);
    float number_end = std::numeric_limits<float>::quiet_NaN();
    for (const Glyph* g : glyphs) {
        const std::string_view u = trim_white_space(g->unicode);
        if (u.empty()) continue;
        if (is_all_ascii_digits(u)) {
            number_end = edge_max(number_end, edge_max(g->matrix[4] + edge_max(g->advance[0], 0.0f),
                                                       edge_max(g->bbox[0], g->bbox[2])));
            continue;
        }
        return !std::isnan(number_end) && g->matrix[4] - number_end < thresholds::kMinNumberGapOverSize * edge_max(s, 1.0f);
    }
    return false;
}

// `next` holds the attribution of the quotation that `prev` closes: the whole
// attribution ("...each other.”" over "– P5"), or its name after the dash
// that ends `prev` ("...CiteSee]” –" over "P5"). The attribution belongs
// to the quotation's paragraph, however short and capitalised its line.
bool carries_closing_attribution(const TextLine& prev, const TextLine& next) {
    const std::string_view p = trim_white_space(prev.text);
    const std::string_view n = trim_white_space(next.text);
    if (p.empty() || n.empty()) return false;
    std::string joined(p);
    joined += ' ';
    joined += n;
    const std::size_t dash = closing_attribution_start(joined);
    // The attribution is all of `next`, or its dash ends `prev`.
    if (dash == std::string::npos || dash > p.size() + 1) return false;
    // Nothing of `prev` but the dash that ends it lies in the attribution.
    if (dash < p.size() && p.substr(dash) != "\u2013" && p.substr(dash) != "\u2014") return false;
    const std::string_view quoted = trim_trailing_white_space(std::string_view(joined).substr(0, dash));
    for (const std::string_view close : {"\"", "\u2019", "\u201D", "\u00BB"}) {
        if (quoted.ends_with(close)) return true;
    }
    return false;
}

bool merge_path_b(const TextLine& prev, const TextLine& next, std::string_view t, bool hyphen, float x,
                  bool narrow_block, float column_right, float column_left) {
    const float s = pair_size(prev.size, next.size);
    const float gap = prev.y - next.y;
    const float size_diff = size_difference(prev, next);
    if (kMinLineGap * s > gap || gap > widest_line_gap(prev, next, s)) return false;
    // A full line that breaks its sentence goes on in a shorter line flush
    // under it whatever its weight: a paper that sets its table references
    // bold ends a paragraph with "Table 2)." in bold. A centred block's
    // lines start at different edges.
    if (differ_in_weight(prev, next) && !(ends_broken_sentence(prev, next, x) && next.x1 <= prev.x1 &&
                                          std::fabs(next.x0 - prev.x0) <= thresholds::kMaxLeftEdgeShiftOverSize * s)) {
        return false;
    }
    if (is_centred_pair(prev, next)) return true;
    // A line of mail addresses under an affiliation's last line is a line of
    // its own, however small the letter it opens with: joined to the place
    // above it, the address went into that line's answer and was set at the
    // size the answer fitted, smaller than the addresses beside it.
    if (is_mail_address_text(next.text) && prev.text.find('@') == std::string::npos) return false;
    if (hyphen) {
        // After a hyphen the left edge does not matter, but a page number
        // at the foot of the column, under a last line that breaks a word,
        // is no rest of that word, and neither is a line beside the column
        // (a cell of a table next to it): the rest of a word stands under
        // the line that broke it.
        if (is_narrow_page_number(next)) return false;
        if (!(next.x0 < prev.x1 && next.x1 > prev.x0)) return false;
        return !(size_diff > thresholds::kMaxContinuedSizeDiffOverSize * s);
    }
    if (strip_list_number_prefix(t) && !number_runs_on(prev, next, x)) return false;
    if (size_diff > paragraph_merge_thresholds::kMaxSizeDiffOverSize * s) return false;
    if (continues_list_item(prev, next)) return true;
    // The next mark opens the next item; a line at the item text's left edge
    // goes on with it.
    if (symbol_marked_item_text(next) != nullptr) return false;
    if (const Glyph* text = symbol_marked_item_text(prev)) {
        return std::fabs(next.x0 - text->matrix[4]) <= edge_max(thresholds::kMaxLeftEdgeShiftOverSize * s, thresholds::kMinItemTextAlignPoints);
    }
    if (!shares_font(prev, next)) return false;
    if (is_right_aligned_pair(prev, next)) return true;
    // Text set flush right goes on whatever its left edges; the gap test
    // above still parts its paragraphs, and a bullet, a numbered entry or a
    // web address opens a line of its own (a list of image sources set
    // flush right).
    if (is_ragged_left_pair(prev, next)) {
        return !starts_with_bullet(t) && !starts_separate_entry(prev.text, t) && !t.starts_with("http://") &&
               !t.starts_with("https://") && !t.starts_with("www.");
    }

    const float dx = std::fabs(prev.x0 - next.x0);
    if (dx > kMaxLeftShift) return false;
    if (starts_with_bullet(t)) return false;
    if (continues_bullet_item(prev, next)) return true;
    if (next.x0 > prev.x0 + thresholds::kMaxLeftEdgeShiftOverSize * s) return false;  // an indented line opens a paragraph
    if (is_short_item_line(prev, next, x, narrow_block)) return false;
    if (starts_separate_entry(prev.text, t)) return false;
    const float wp = prev.x1 - prev.x0;
    const float wn = next.x1 - next.x0;
    if (next.x1 > prev.x1 + thresholds::kMaxRightOverhangOverSize * s && !continues_wide_line(prev, next, wp, column_right, column_left)) return false;
    // A line under half the one above it, capitalised and not ending a
    // sentence, stands apart; in a narrow block it is the place name that
    // ends an affiliation.
    if (!narrow_block && 0.5f * wp > wn && count_scalar_values(t) < thresholds::kMaxShortLineChars && !ends_broken_sentence(prev, next, x)) {
        std::string_view end_trimmed = trim_trailing_white_space(t);
        if (!starts_with_ascii_lowercase(t) && !(!end_trimmed.empty() && end_trimmed.back() == '.') &&
            closing_attribution_start(end_trimmed) == std::string_view::npos) {
            return false;
        }
    }
    const float ov = edge_max(0.0f, edge_min(prev.x1, next.x1) - edge_max(prev.x0, next.x0));
    const float m = edge_max(edge_min(wp, wn), 1.0f);
    if (ov >= thresholds::kMinOverlapRatio * m) return true;
    return dx <= thresholds::kMaxLeftShiftPoints;
}

bool merge_path_a(const TextLine& prev, const TextLine& next, std::string_view t) {
    if (prev.toc_trimmed || !prev.ends_row) return false;
    if (!starts_with_ascii_lowercase(t)) return false;
    if (std::fabs(prev.x0 - next.x0) > thresholds::kMaxLeftShiftPoints) return false;
    const float s = pair_size(prev.size, next.size);
    const float gap = prev.y - next.y;
    return gap >= kMinLineGap * s && gap <= kMaxLineGap * s && size_difference(prev, next) <= paragraph_merge_thresholds::kMaxSizeDiffOverSize * s;
}

// A line set in capitals only (two ASCII letters or more, no lower-case
// one): "DISCUSSION AND REVIEW" over a heading in mixed case is a heading of
// its own.
bool is_capitals_line(std::string_view text) {
    std::size_t upper = 0;
    for (const char c : text) {
        if (c >= 'a' && c <= 'z') return false;
        upper += c >= 'A' && c <= 'Z' ? 1 : 0;
    }
    return upper >= 2;
}

// A heading broken over two lines: one bold font at one size, centred on one
// axis (centres within half a size of each other), on successive lines and
// the first not ending a sentence (the caller tested both), both with a word
// of letters and in the same case style. Segmented
// line by line, each half went to the translator alone and its answer was
// set in a box of its own. The weight tells a heading from the regular lines
// of an address block, stacked and centred alike but no one sentence.
bool is_wrapped_centred_heading(const TextLine& prev, const TextLine& next, float s, float centre_distance) {
    if (!(centre_distance <= 0.5f * s)) return false;
    if (font_name_after_subset_prefix(prev.font_name) != font_name_after_subset_prefix(next.font_name)) return false;
    if (!is_bold_face_name(prev.font_name)) return false;
    if (!(size_difference(prev, next) <= thresholds::kMaxHeadingSizeDiffOverSize * s)) return false;
    const std::string_view p = trim_white_space(prev.text);
    const std::string_view n = trim_white_space(next.text);
    if (p.ends_with(':') || p.ends_with(';')) return false;
    if (!holds_ascii_letter(p) || !holds_ascii_letter(n)) return false;
    return is_capitals_line(p) == is_capitals_line(n);
}

}  // namespace

namespace {

// `prev`, a line of formula glyphs, is a justified line of its paragraph:
// it ends with a comma, runs from where `next` starts (within 0.55 of a
// size) to the right edge of its column's widest line, and `next` goes on
// with a lower-case word. A list's sentence may name its formulas one after
// another over a full line; a display formula stands indented or centred
// and leaves the column's edge free.
bool sets_formulas_inline(const TextLine& prev, const TextLine& next, float column_right) {
    const float s = pair_size(prev.size, next.size);
    const std::string_view p = trim_trailing_white_space(prev.text);
    if (p.empty() || p.back() != ',' || !(column_right > 0.0f)) return false;
    if (!(std::fabs(next.x0 - prev.x0) <= thresholds::kMaxLeftEdgeShiftOverSize * s) || !(prev.x1 >= column_right - thresholds::kMaxLeftEdgeShiftOverSize * s)) return false;
    return starts_with_ascii_lowercase(trim_start(next.text));
}

}  // namespace

bool should_merge_lines(const TextLine& prev, const TextLine& next, float typical_width, bool narrow_block,
                        float column_right, float column_left) {
    if (prev.page_index != next.page_index) return false;
    if (caption_kind(prev.text) && continues_paragraph(prev, next)) return true;
    // Both ways on (merge_path_a and merge_path_b) end unless the baselines
    // lie 0.7 to 1.5 sizes apart (more beside a tall inline formula,
    // widest_line_gap), so a pair outside that gap is refused
    // before the text tests: the rescues ask this for every two lines of a
    // page. (A NaN gap passes here, as it passes merge_path_b's own test.)
    const float s = pair_size(prev.size, next.size);
    const float gap = prev.y - next.y;
    if (kMinLineGap * s > gap || gap > widest_line_gap(prev, next, s)) return false;
    if (opens_note(next)) return false;
    const std::string_view t = trim_start(next.text);
    const bool hyphen = hyphen_end(prev.text).has_value();
    const bool toc = prev.toc_trimmed || next.toc_trimmed;
    if (hyphen && !t.empty() && opens_word_rest(first_char(t))) {
        return toc ? merge_path_a(prev, next, t)
                   : merge_path_b(prev, next, t, true, typical_width, narrow_block, column_right, column_left);
    }
    if (toc) return merge_path_a(prev, next, t);
    if (carries_closing_attribution(prev, next)) {
        return size_difference(prev, next) <= paragraph_merge_thresholds::kMaxSizeDiffOverSize * s && std::fabs(prev.x0 - next.x0) <= kMaxLeftShift;
    }
    if (hyphen && starts_with_quoted_alnum(t)) {
        return merge_path_b(prev, next, t, true, typical_width, narrow_block, column_right, column_left);
    }
    // Path C: numbered titles and formulas stop a paragraph.
    if (!continues_list_item(prev, next) && (has_number_before_title(prev.text) || has_number_before_title(t))) {
        return false;
    }
    const bool sentence = continues_sentence(prev.text, t);
    if (stops_paragraph(prev) && !sets_formulas_inline(prev, next, column_right)) return false;
    // A line of formula glyphs under a full line that breaks its sentence,
    // at the paragraph's left edge, is that sentence's end set inline ("...
    // (CurrPaper" over "chi2 = 1.5998, p = 0.4494)."): a display formula
    // stands indented or centred, never flush under the text.
    if (!sentence && stops_paragraph(next) && !ends_broken_sentence(prev, next, typical_width)) return false;
    return merge_path_b(prev, next, t, false, typical_width, narrow_block, column_right, column_left);
}

std::optional<std::string_view> hyphen_end(std::string_view text) {
    std::string_view t = trim_trailing_white_space(text);
    if (t.size() < 2 || t.back() != '-') return std::nullopt;
    std::string_view before = t.substr(0, t.size() - 1);
    std::size_t start = before.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(before[start]) & 0xC0) == 0x80) --start;
    if (!is_ascii_letter(utf8_decode_at(before, start).scalar)) return std::nullopt;
    return t;
}

std::optional<std::string_view> strip_list_number_prefix(std::string_view text) {
    std::string_view t = trim_start(text);
    if (t.empty()) return std::nullopt;
    std::size_t digits = 0;
    while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
    if (digits == t.size() || digits < 1 || digits > 2) return std::nullopt;
    std::size_t end = digits;
    if (t[digits] == ')' || t[digits] == '.') {
        if (digits + 1 >= t.size()) return std::nullopt;
        if (t[digits + 1] >= '0' && t[digits + 1] <= '9') return std::nullopt;  // 1.2 is a section
        end = digits + 1;
    }
    if (end >= t.size() || t[end] != ' ') return std::nullopt;
    std::string_view rest = trim_start(t.substr(end));
    if (rest.empty()) return std::nullopt;
    char32_t c = first_char(rest);
    if (!is_ascii_letter(c) && !is_letter_at_or_above_aa(c)) return std::nullopt;
    return rest;
}

bool math_line(std::span<const Glyph* const> glyphs) {
    std::size_t math = 0;
    std::size_t letters = 0;
    MathGlyphTest is_math;
    for (const Glyph* g : glyphs) {
        if (is_math(*g)) {
            ++math;
            continue;
        }
        for (char c : g->unicode) letters += is_ascii_letter(static_cast<unsigned char>(c)) ? 1 : 0;
    }
    return math > 0 && (math >= letters || letters < thresholds::kMaxMathOnlyLetters);
}

bool starts_with_quoted_alnum(std::string_view text) {
    std::string_view t = trim_start(text);
    if (t.empty()) return false;
    Utf8Step quote = utf8_decode_at(t, 0);
    switch (quote.scalar) {
    case U'"': case 0x2018: case 0x2019: case 0x201C: case 0x201D:
        break;
    default:
        return false;
    }
    std::string_view rest = trim_start(t.substr(quote.length));
    return !rest.empty() && is_ascii_alnum(first_char(rest));
}

bool continues_sentence(std::string_view prev_text, std::string_view next_text) {
    static constexpr std::array<std::string_view, 16> kJoiningWords{
        "to", "of", "in", "an", "or", "by", "as", "on", "at", "the", "and", "for", "with", "from", "into", "than"};
    if (ends_sentence(prev_text)) return false;
    std::string_view n = trim_start(next_text);
    if (!starts_with_ascii_lowercase(n)) return false;
    if (count_letters(next_text) > thresholds::kMinLongNextLetters) return true;
    std::string_view word = trim_to_ascii_letters(first_word(n));
    for (std::string_view w : kJoiningWords) {
        if (word == w) return true;
    }
    return false;
}

bool opens_with_bracketed_number(std::string_view text) {
    std::string_view t = trim_start(text);
    if (!t.starts_with('(')) return false;
    t.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
    if (digits < 1 || digits > 2 || digits + 1 >= t.size() || t[digits] != ')' || t[digits + 1] != ' ') return false;
    const std::string_view rest = trim_start(t.substr(digits + 1));
    if (rest.empty()) return false;
    const char32_t c = first_char(rest);
    return is_ascii_letter(c) || is_letter_at_or_above_aa(c);
}

bool continues_list_item(const TextLine& prev, const TextLine& next) {
    if (!(strip_list_number_prefix(prev.text) || opens_with_bracketed_number(prev.text)) ||
        strip_list_number_prefix(next.text) || opens_with_bracketed_number(next.text) ||
        starts_with_bullet(next.text)) {
        return false;
    }
    std::vector<const Glyph*> glyphs = prev.glyphs;
    sort_origin_x(glyphs);
    bool marker = false;
    const Glyph* text_glyph = nullptr;
    for (const Glyph* g : glyphs) {
        std::string_view t = trim_white_space(g->unicode);
        if (t.empty()) continue;
        bool is_marker = !marker && t == "(";
        if (!is_marker) {
            is_marker = true;
            for (char c : t) is_marker = is_marker && ((c >= '0' && c <= '9') || c == ')' || c == '.');
        }
        if (!is_marker) {
            text_glyph = g;
            break;
        }
        marker = true;
    }
    if (!marker || text_glyph == nullptr) return false;
    const float s = pair_size(prev.size, next.size);
    return std::fabs(next.x0 - text_glyph->matrix[4]) <= edge_max(thresholds::kMaxLeftEdgeShiftOverSize * s, thresholds::kMinItemTextAlignPoints);
}

bool is_symbol_item_mark(const Glyph& mark, const Glyph& text, float size) {
    if (text.font_name == mark.font_name || mark.math_font || is_math_font_name(mark.font_name)) return false;
    const std::string_view t = trim_white_space(mark.unicode);
    if (t.empty()) return false;
    const Utf8Step step = utf8_decode_at(t, 0);
    if (!step.valid || step.length != t.size()) return false;
    const auto c = static_cast<UChar32>(step.scalar);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_isdigit(c)) return false;
    // Note marks, and brackets and quotes that open the text they stand by.
    static constexpr std::u32string_view kNotMarks = U"*#\u2217\u2020\u2021\u22C6\u00A7\u00B6([{\"'\u2018\u201C\u00AB";
    if (kNotMarks.find(step.scalar) != std::u32string_view::npos) return false;
    const float mark_end = edge_max(mark.matrix[4] + edge_max(mark.advance[0], 0.0f), edge_max(mark.bbox[0], mark.bbox[2]));
    return text.matrix[4] - mark_end >= thresholds::kMinNumberGapOverSize * edge_max(size, 1.0f);
}

bool continues_bullet_item(const TextLine& prev, const TextLine& next) {
    if (!starts_with_bullet(prev.text) || starts_with_bullet(next.text)) return false;
    const float s = pair_size(prev.size, next.size);
    const float d = next.x0 - prev.x0;
    return d >= thresholds::kMinNumberGapOverSize * s && d <= thresholds::kMaxBulletIndentOverSize * s;
}

bool is_right_aligned_pair(const TextLine& prev, const TextLine& next) {
    const float c = edge_max(prev.size, next.size);
    if (c < thresholds::kMinRightAlignedSizePoints) return false;
    if (size_difference(prev, next) > thresholds::kMaxRightAlignSizeDiffOverSize * c) return false;
    if (!shares_font(prev, next)) return false;
    if (std::fabs(prev.x1 - next.x1) > 2.0f) return false;
    return std::fabs(prev.x0 - next.x0) > thresholds::kMinRightAlignedLeftShiftPoints;
}

bool is_centred_pair(const TextLine& prev, const TextLine& next) {
    if (prev.page_index != next.page_index) return false;
    const float s = pair_size(prev.size, next.size);
    if (!(size_difference(prev, next) <= paragraph_merge_thresholds::kMaxSizeDiffOverSize * s)) return false;
    if (differ_in_weight(prev, next)) return false;
    // The addresses under an address block are a line of their own, kept as
    // they stand: set with the address's answer in its narrow box, the mail
    // address was broken at a dot.
    if (is_address_text(prev.text) != is_address_text(next.text)) return false;
    const float centre_prev = (prev.x0 + prev.x1) / 2.0f;
    const float centre_next = (next.x0 + next.x1) / 2.0f;
    if (!(std::fabs(centre_prev - centre_next) <= thresholds::kMaxCentreShiftOverSize * s)) return false;
    if (!(std::fabs(prev.x0 - next.x0) > thresholds::kMinCentredLeftShiftOverSize * s)) return false;
    // Successive lines only: line grouping asks this of a line and the last
    // line of every group on the page, and an affiliation line's centre
    // matched that of a full line of the abstract a hundred points below,
    // which then left its paragraph for the title's group.
    const float gap = prev.y - next.y;
    if (!(gap >= kMinLineGap * s && gap <= kMaxLineGap * s)) return false;
    std::string_view p = trim_white_space(prev.text);
    if (!p.empty() && (p.back() == '.' || p.back() == '!' || p.back() == '?')) return false;
    if (is_wrapped_centred_heading(prev, next, s, std::fabs(centre_prev - centre_next))) return true;
    std::size_t commas = 0;
    for (char c : p) commas += c == ',' ? 1 : 0;
    if (commas < 2 || split_white_space_words(p).size() < thresholds::kMinCentredWords) return false;
    return holds_ascii_letter(trim_white_space(next.text));
}

bool shares_font(const TextLine& prev, const TextLine& next) {
    if (same_font_family(prev.font_name, next.font_name)) return true;
    std::vector<std::string> prev_keys = glyph_family_keys(prev);
    std::vector<std::string> next_keys = glyph_family_keys(next);
    for (const std::string& a : prev_keys) {
        for (const std::string& b : next_keys) {
            if (a == b) return true;
        }
    }
    return false;
}

bool same_font_family(std::string_view a, std::string_view b) { return font_family_key(a) == font_family_key(b); }

bool is_short_item_line(const TextLine& prev, const TextLine& next, float typical_width, bool narrow_block) {
    const float s = pair_size(prev.size, next.size);
    if (typical_width < thresholds::kMinItemBlockWidthOverSize * s) return false;
    if (prev.x1 - prev.x0 >= 0.5f * typical_width || next.x1 - next.x0 >= 0.5f * typical_width) return false;
    std::string_view t = trim_start(next.text);
    if (t.empty()) return false;
    if (t[0] >= '0' && t[0] <= '9') return true;
    // In a narrow block (a column of affiliations beside the body) every
    // line is short against the page's lines and a capitalised place name
    // goes on the line above: there a capital is no item label.
    if (t[0] >= 'A' && t[0] <= 'Z') return !narrow_block;
    return t.find('@') != std::string_view::npos || t.starts_with("http://") || t.starts_with("https://");
}

bool starts_separate_entry(std::string_view prev_text, std::string_view next_text) {
    if (is_bare_marker(prev_text) && (is_bare_marker(next_text) || starts_like_entry(next_text))) return true;
    if (starts_with_entry_number(prev_text) && starts_with_entry_number(next_text)) return true;
    const std::string lower = ascii_lower(trim_white_space(prev_text));
    const std::string_view l = lower;
    if ((l.starts_with("figure") && l.size() > thresholds::kFigureWordLength) || l.starts_with("fig.") || l.starts_with("fig ") ||
        (l.starts_with("table") && l.size() > thresholds::kTableWordLength) || l.starts_with("tab.") || l.starts_with("tab ")) {
        return false;
    }
    std::vector<std::string_view> words = split_white_space_words(trim_trailing_white_space(prev_text));
    if (words.size() >= 2 && words.back().size() <= thresholds::kMaxEntryNumberDigits && is_all_ascii_digits(words.back())) {
        return starts_like_entry(next_text);
    }
    return false;
}

float first_word_width(const TextLine& line) {
    std::vector<const Glyph*> glyphs = line.glyphs;
    sort_origin_x(glyphs);
    const std::optional<float> spacing = letter_spacing(glyphs);
    const Glyph* first = nullptr;
    const Glyph* last = nullptr;
    for (const Glyph* g : glyphs) {
        if (trim_white_space(g->unicode).empty()) {
            if (first != nullptr) break;  // a drawn space ends the word
            continue;
        }
        if (last != nullptr && word_space_between(*last, *g, spacing)) break;
        if (first == nullptr) first = g;
        last = g;
    }
    if (first == nullptr) return 0.0f;
    return edge_max(glyph_right_edge(*last) - glyph_left_edge(*first), 0.0f);
}

bool continues_wide_line(const TextLine& prev, const TextLine& next, float prev_width, float column_right,
                         float column_left) {
    if (ends_sentence(prev.text)) return false;
    const float s = pair_size(prev.size, next.size);
    if (prev_width < thresholds::kMaxNarrowLineOverSize * s) {
        // A ragged-right line breaks where its next word would not fit:
        // after a narrow word space the next line's first word passes the
        // column's right edge. That holds for lines at the column's left
        // edge: lines that hang right of it are items after their marks.
        if (!(column_right > 0.0f) || !(std::fabs(next.x0 - column_left) <= thresholds::kMaxLeftEdgeShiftOverSize * s)) return false;
        const float right = edge_max(next.x1, column_right);
        const float word = first_word_width(next);
        if (!(word > 0.0f) || prev.x1 + thresholds::kNarrowWordSpaceOverSize * s + word <= right) return false;
    }
    std::string_view t = trim_start(next.text);
    if (starts_with_ascii_lowercase(t)) return true;
    std::vector<std::string_view> words = split_white_space_words(prev.text);
    if (words.empty()) return false;
    if (!is_capitalised_word(words.back()) || !is_capitalised_word(first_word(t))) return false;
    for (char c : prev.text) {
        if (c >= 'a' && c <= 'z') return true;
    }
    return false;
}

bool has_number_before_title(std::string_view text) {
    std::vector<std::string_view> words = split_white_space_words(text);
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i].size() > thresholds::kMaxEntryNumberDigits || !is_all_ascii_digits(words[i])) continue;
        // A unit after a number ("at 8 Hz).", "4 GB,") is no title: a title
        // word has three letters at least, not three characters.
        std::string_view title = words[i + 1];
        const auto letters = std::count_if(title.begin(), title.end(), [](char c) { return is_ascii_letter(c); });
        if (letters >= thresholds::kMinTitleLetters && title[0] >= 'A' && title[0] <= 'Z') return true;
    }
    return false;
}

bool is_capitalised_word(std::string_view word) {
    std::string_view w = trim_word_punctuation(word);
    if (w.empty() || w[0] < 'A' || w[0] > 'Z') return false;
    bool lower = false;
    for (Utf8Step step : Utf8Range(w.substr(1))) {
        char32_t c = step.scalar;
        if (c >= U'a' && c <= U'z') {
            lower = true;
        } else if (!is_ascii_letter(c) && c != U'\'' && c != U'-' && c != 0x2019) {
            return false;
        }
    }
    return lower;
}

bool is_bare_marker(std::string_view text) {
    std::string rest;
    bool bullet = false;
    for (Utf8Step step : Utf8Range(text)) {
        if (is_white(step)) continue;
        if (step.valid && is_entry_bullet(step.scalar)) {
            bullet = true;
            continue;
        }
        rest.append(text.substr(step.offset, step.length));
    }
    if (rest.empty()) return bullet;
    return is_dotted_number(rest);
}

bool starts_with_dotted_number(std::string_view text) {
    std::string_view word = without_trailing_dots(first_word(text));
    return !word.empty() && word.find('.') != std::string_view::npos && is_dotted_number(word);
}

bool starts_with_entry_number(std::string_view text) {
    if (!starts_with_dotted_number(text)) return false;
    // "2.1 Methods" numbers a section; "7.32 mg/l" and "2.24 (95% CI" are
    // values a sentence runs through.
    const std::vector<std::string_view> words = split_white_space_words(text);
    return words.size() < 2 || (words[1][0] >= 'A' && words[1][0] <= 'Z');
}

bool starts_like_entry(std::string_view text) {
    std::string_view t = trim_start(text);
    if (t.empty()) return false;
    if (is_entry_bullet(first_char(t))) return true;
    std::string_view word = first_word(t);
    std::string_view bare = without_trailing_dots(word);
    if (bare.find('.') != std::string_view::npos) {
        if (is_dotted_number(bare)) return true;
    } else if (is_dotted_number(word)) {
        return true;
    }
    return t[0] >= 'A' && t[0] <= 'Z';
}

namespace {

// Per line, how many of its glyphs a set of ids holds.
std::vector<std::size_t> count_in(const std::vector<TextLine>& lines, const std::unordered_set<std::uint32_t>& ids) {
    std::size_t glyphs = 0;
    for (const TextLine& line : lines) glyphs += line.glyphs.size();
    const GlyphIdBits in_ids(ids, glyphs);
    std::vector<std::size_t> counts(lines.size(), 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const Glyph* g : lines[i].glyphs) counts[i] += in_ids.contains(g->id) ? 1 : 0;
    }
    return counts;
}

// Line indices by page, in line order: merging never crosses pages.
std::map<std::uint32_t, std::vector<std::size_t>> lines_by_page(const std::vector<TextLine>& lines) {
    std::map<std::uint32_t, std::vector<std::size_t>> pages;
    for (std::size_t i = 0; i < lines.size(); ++i) pages[lines[i].page_index].push_back(i);
    return pages;
}

void unskip_glyphs(std::vector<SkippedGlyph>& skipped, const std::unordered_set<std::uint32_t>& ids) {
    if (ids.empty()) return;
    std::erase_if(skipped, [&ids](const SkippedGlyph& s) { return ids.contains(s.glyph_id); });
}

}  // namespace

void hyphen_rescue(const std::vector<TextLine>& lines, std::vector<SkippedGlyph>& skipped) {
    if (skipped.empty()) return;
    std::unordered_set<std::uint32_t> s_ids;
    for (const SkippedGlyph& s : skipped) s_ids.insert(s.glyph_id);
    const std::vector<std::size_t> in_s = count_in(lines, s_ids);
    const auto pages = lines_by_page(lines);
    std::unordered_set<std::uint32_t> rescued;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const TextLine& line = lines[l];
        if (line.glyphs.empty() || !hyphen_end(line.text)) continue;
        if (2 * in_s[l] > line.glyphs.size()) continue;
        for (std::size_t m : pages.at(line.page_index)) {
            const TextLine& cont = lines[m];
            if (cont.glyphs.empty() || std::fabs(line.x0 - cont.x0) > kMaxLeftShift) continue;
            if (2 * in_s[m] <= cont.glyphs.size()) continue;
            if (!should_merge_lines(line, cont, 0.0f)) continue;
            for (const Glyph* g : cont.glyphs) rescued.insert(g->id);
        }
    }
    unskip_glyphs(skipped, rescued);
}

void figure_rescue(const std::vector<TextLine>& lines, std::vector<SkippedGlyph>& skipped) {
    if (skipped.empty()) return;
    std::unordered_set<std::uint32_t> s_ids;
    std::unordered_set<std::uint32_t> figure_ids;
    for (const SkippedGlyph& s : skipped) {
        s_ids.insert(s.glyph_id);
        if (is_keep_word(s.reason, KeepReason::Figure)) figure_ids.insert(s.glyph_id);
    }
    const std::vector<std::size_t> in_s = count_in(lines, s_ids);
    const auto pages = lines_by_page(lines);
    std::unordered_set<std::uint32_t> rescued;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const TextLine& line = lines[l];
        if (line.glyphs.empty() || 2 * in_s[l] <= line.glyphs.size()) continue;
        bool figure = false;
        for (const Glyph* g : line.glyphs) figure = figure || figure_ids.contains(g->id);
        if (!figure) continue;
        for (std::size_t p : pages.at(line.page_index)) {
            const TextLine& above = lines[p];
            if (above.glyphs.empty() || 2 * in_s[p] > above.glyphs.size()) continue;
            if (!should_merge_lines(above, line, 0.0f)) continue;
            for (const Glyph* g : line.glyphs) rescued.insert(g->id);
            break;
        }
    }
    unskip_glyphs(skipped, rescued);
}

}  // namespace zvk
