#include "rewrite/placement/subscript_digits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/math_blocks.h"
#include "geometry/measures.h"
#include "rewrite/placement/text_filters.h"
#include "layout/char_classes.h"
#include "segment/glyph_order.h"
#include "segment/line_text.h"

namespace zvk::rewrite {
namespace {

// Thresholds of finding digits the source set small under or over a line
// (indices, stacked index pairs) and of setting them so again. Distances are
// in multiples of the segment's or the run's font size, sizes as ratios.
namespace thresholds {
// Ratio of sizes: a digit (or an index's sign) no larger than a script's
// share of the segment's typical size (measures.h) is drawn small.
// Multiples of the size: a small digit belongs to the nearest line whose
// baseline lies within this of its own.
constexpr float kMaxLineReachOverSize = 0.85f;
// Multiples of the size: a small digit lowered more than the first and less
// than the second under its line is an index.
constexpr float kMinLoweredOverSize = 0.08f;
constexpr float kMaxLoweredOverSize = 0.55f;
// Multiples of the size: a small digit raised more than the first and less
// than the second over its line is the upper digit of a stacked pair.
constexpr float kMinRaisedOverSize = 0.08f;
constexpr float kMaxRaisedOverSize = 0.7f;
// Multiples of the size: digits of a stacked pair start within this of each
// other across the line.
constexpr float kMaxStackOffsetOverSize = 0.3f;
// Ratio of sizes: re-set digits are drawn at this of the run's size.
constexpr float kSetDigitSizeRatio = 0.62f;
// Multiples of the run's size: a re-set digit is raised or lowered this far
// (about as far as a superscript over a subscript sits in print).
constexpr float kSetRaisedRiseOverSize = 0.36f;
constexpr float kSetLoweredDropOverSize = 0.24f;
// Multiples of the run's size: the room left before punctuation that closes
// up to a re-set digit.
constexpr float kCloseUpGapOverSize = 0.22f;
}  // namespace thresholds


using DigitSet = std::array<bool, 10>;

// Two digits the source stacked on one letter, a subscript under a
// superscript (χ²₄), in the order the segment's text writes them.
struct StackedPair {
    char32_t first = 0;
    char32_t second = 0;
    bool first_lowered = false;
};

struct Learnt {
    DigitSet lowered{};
    std::vector<StackedPair> stacked;
    std::vector<bool> lowered_glyphs;  // per glyph of the segment: a digit drawn small and lowered
    float body = 1.0f;                 // the segment's typical glyph size
};

// A small digit glyph and how far its origin lies below its nearest line
// (negative above it).
struct SmallDigit {
    const Glyph* glyph = nullptr;
    char32_t digit = 0;
    float line = 0.0f;
    float below = 0.0f;
};

// Digits drawn small and a little below the nearest line of the segment, and
// pairs of small digits stacked one over the other on a line, the lower one
// such a subscript. Which digits, not where: the translation moves them
// anyway.
Learnt learn_subscript_digits(std::span<const Glyph* const> glyphs) {
    Learnt learnt;
    const float q = edge_max(geometry::typical_glyph_size(glyphs), 1.0f);
    learnt.body = q;
    const std::vector<float> baselines = geometry::cluster_baselines(glyphs, q);
    std::vector<SmallDigit> small;
    learnt.lowered_glyphs.assign(glyphs.size(), false);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph* g = glyphs[i];
        const std::optional<char32_t> c = single_scalar(trim_white_space(g->unicode));
        if (!c || !is_ascii_digit(*c) || !(g->font_size <= geometry::measures_thresholds::kMaxScriptSizeOverBody * q)) continue;
        const float y = g->matrix[5];
        std::optional<float> nearest;
        float nearest_distance = 0.0f;
        for (const float b : baselines) {
            const float distance = std::fabs(b - y);
            if (!(distance <= thresholds::kMaxLineReachOverSize * q)) continue;
            if (!nearest || distance < nearest_distance) {
                nearest = b;
                nearest_distance = distance;
            }
        }
        if (!nearest) continue;
        const float d = *nearest - y;  // positive below the line
        small.push_back({g, *c, *nearest, d});
        if (thresholds::kMinLoweredOverSize * q < d && d < thresholds::kMaxLoweredOverSize * q) {
            learnt.lowered[*c - U'0'] = learnt.lowered_glyphs[i] = true;
        }
    }
    for (const SmallDigit& low : small) {
        if (!(thresholds::kMinLoweredOverSize * q < low.below && low.below < thresholds::kMaxLoweredOverSize * q)) {
            continue;
        }
        for (const SmallDigit& high : small) {
            if (high.line != low.line || high.glyph->page_index != low.glyph->page_index) continue;
            if (!(-thresholds::kMaxRaisedOverSize * q < high.below &&
                  high.below < -thresholds::kMinRaisedOverSize * q)) {
                continue;
            }
            const float dx = high.glyph->matrix[4] - low.glyph->matrix[4];
            if (!(std::fabs(dx) <= thresholds::kMaxStackOffsetOverSize * q)) continue;
            // The text writes them in position order, the lower first on a tie.
            if (dx >= 0.0f) {
                learnt.stacked.push_back({low.digit, high.digit, true});
            } else {
                learnt.stacked.push_back({high.digit, low.digit, false});
            }
        }
    }
    return learnt;
}

// Where the following text closes up on a re-set digit, punctuation keeps a
// little air: the small digit otherwise seems to touch it.
bool is_close_up_punctuation(char32_t c) {
    if ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E)) {
        return true;
    }
    switch (c) {
        case 0xFF01: case 0xFF0C: case 0xFF1A: case 0xFF1B: case 0xFF1F: case 0x3001: case 0x3002:
            return true;
        default:
            return false;
    }
}

// A letter a script hangs on: Latin or Greek, plain or mathematical (the
// translation keeps a formula's χ or 𝜒 as it is).
bool is_script_base_letter(char32_t c) {
    return is_ascii_letter(c) || (c >= 0x391 && c <= 0x3C9 && c != 0x3A2) || c == 0x3D1 || c == 0x3D5 ||
           c == 0x3D6 || (c >= 0x1D400 && c <= 0x1D7CB);
}

bool after_lone_letter(std::span<const char32_t> chars, std::size_t i) {
    return is_script_base_letter(chars[i - 1]) && !(i >= 2 && is_script_base_letter(chars[i - 2]));
}

// A learnt digit right after a lone letter. Two digits that stand before an
// ideographic space are a formula slot's number, never a subscript.
bool is_candidate(std::span<const char32_t> chars, std::size_t i, const DigitSet& learnt) {
    const char32_t c = chars[i];
    if (!is_ascii_digit(c) || !learnt[c - U'0']) return false;
    if (!after_lone_letter(chars, i)) return false;
    const bool slot_number = i + 2 < chars.size() && is_ascii_digit(chars[i + 1]) && chars[i + 2] == 0x3000;
    return !slot_number;
}

// Exactly two digits after a lone letter that the source stacked: the pair
// found, or none.
const StackedPair* stacked_pair_at(std::span<const char32_t> chars, std::size_t i, const Learnt& learnt) {
    if (i + 1 >= chars.size() || !after_lone_letter(chars, i)) return nullptr;
    if (i + 2 < chars.size() && (is_ascii_digit(chars[i + 2]) || chars[i + 2] == 0x3000)) return nullptr;
    for (const StackedPair& pair : learnt.stacked) {
        if (pair.first == chars[i] && pair.second == chars[i + 1]) return &pair;
    }
    return nullptr;
}

float gap_at(const TextRun& run, std::size_t k) { return k < run.gap_adjustments.size() ? run.gap_adjustments[k] : 0.0f; }

// How the source drew a digit string: as an index (small and lowered), as
// some other small script (a note or an exponent), or as text.
enum class SourceForm : std::uint8_t { index, small, text };

// A digit string of the source, in glyph order: neighbouring digit glyphs on
// one page with no word space between them, of one form.
struct SourceDigits {
    std::string digits;
    SourceForm form = SourceForm::text;
    bool signed_index = false;  // an index with a small sign right before it (the +1 of s_{i+1})
};

bool is_index_sign(char32_t c) { return c == U'+' || c == U'-' || c == 0x2212; }

std::vector<SourceDigits> source_digit_strings(std::span<const Glyph* const> glyphs, const Learnt& learnt) {
    std::vector<SourceDigits> out;
    const Glyph* prev = nullptr;  // the digit glyph before, while a string is open
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = *glyphs[i];
        const std::string_view t = trim_white_space(g.unicode);
        const bool digits =
            !t.empty() && std::ranges::all_of(t, [](char c) { return is_ascii_digit(static_cast<char32_t>(c)); });
        if (!digits) {
            prev = nullptr;
            continue;
        }
        const SourceForm form = learnt.lowered_glyphs[i] ? SourceForm::index
                                : g.font_size <= geometry::measures_thresholds::kMaxScriptSizeOverBody * learnt.body
                                    ? SourceForm::small
                                    : SourceForm::text;
        if (prev == nullptr || out.back().form != form || prev->page_index != g.page_index ||
            space_between(*prev, g)) {
            bool signed_index = false;
            if (form == SourceForm::index && i > 0) {
                const Glyph& s = *glyphs[i - 1];
                const std::optional<char32_t> sign = single_scalar(trim_white_space(s.unicode));
                signed_index = sign && is_index_sign(*sign) && s.page_index == g.page_index &&
                               s.font_size <= geometry::measures_thresholds::kMaxScriptSizeOverBody * learnt.body && !space_between(s, g);
            }
            out.push_back({"", form, signed_index});
        }
        out.back().digits += t;
        prev = &g;
    }
    return out;
}

// A letter the translation put in place of the source's: any alphabetic
// character but a Latin or Greek one (an ideograph, a kana). After the
// source's own letters the answer kept the symbol as it stands, and the lone
// letter rule decides.
bool is_translated_letter(char32_t c) { return !is_script_base_letter(c) && is_alphabetic_from_aa(c); }

// A digit string of the answer: where it stands in the runs, whether a
// letter stands right before it (where an index hangs), whether a note
// marker is among its digits, and whether it comes after a translated letter
// and holds no marker (where this pass re-sets an index).
struct AnswerDigits {
    std::size_t run = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    std::string digits;
    bool after_letter = false;
    bool marker = false;
    bool resettable = false;
    bool signed_index = false;  // a sign stands between the translated letter and the digits (+1)
};

// The digit strings of the runs, the number of a formula slot (digits
// before an ideographic space) left out. The runs are the answer's lines in
// reading order: a string opening a line follows the previous line's last
// character.
std::vector<AnswerDigits> answer_digit_strings(std::span<const TextRun> runs) {
    std::vector<AnswerDigits> out;
    char32_t line_end = 0;  // the last character of the run before
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::vector<char32_t> chars = to_code_points(runs[r].text);
        const char32_t previous_line_end = line_end;
        line_end = chars.empty() ? 0 : chars.back();
        const std::vector<std::uint8_t>& flags = runs[r].marker_flags;
        for (std::size_t i = 0; i < chars.size();) {
            if (!is_ascii_digit(chars[i])) {
                ++i;
                continue;
            }
            std::size_t e = i;
            bool marker = false;
            AnswerDigits d{r, i, i, "", false, false, false, false};
            while (e < chars.size() && is_ascii_digit(chars[e])) {
                marker = marker || (e < flags.size() && flags[e] == 1);
                d.digits.push_back(static_cast<char>(chars[e++]));
            }
            d.end = e;
            if (!(e < chars.size() && chars[e] == 0x3000)) {
                const char32_t before = i > 0 ? chars[i - 1] : previous_line_end;
                d.after_letter = is_script_base_letter(before) || is_alphabetic_from_aa(before);
                d.marker = marker;
                d.resettable = !marker && is_translated_letter(before);
                // The sign of an index (s_{i+1} given back as an ideograph
                // and +1) goes with the index it signs.
                if (!d.resettable && !marker && i > 0 && is_index_sign(chars[i - 1])) {
                    const char32_t letter = i > 1 ? chars[i - 2] : previous_line_end;
                    d.signed_index = d.resettable = is_translated_letter(letter);
                }
                out.push_back(std::move(d));
            }
            i = e;
        }
    }
    return out;
}

// Digit strings of the answer that stand for an index of the source whose
// letter the translation changed (R1 given back as an ideograph and 1), per
// run as [start, end) character spans. An answer string stands for a source
// string of equal digits. When the source drew those digits only as an
// index, each such string after a translated letter is one. When it also
// drew them as text (an index 1 beside a 1 of the text), the unmarked strings
// right after a letter stand for the indices and the strings after anything
// else for the text, if each group is as large as the source's. Failing
// that, when the answer gives back the strings of those digits as often as
// the source drew them, kind by kind, the string at the same place in order
// decides; otherwise which one is the index is not known, and none is. Note
// markers stand for the source's other small digits.
std::vector<std::vector<std::pair<std::size_t, std::size_t>>> translated_index_spans(
    std::span<const TextRun> runs, std::span<const Glyph* const> glyphs, const Learnt& learnt) {
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> spans(runs.size());
    const std::vector<SourceDigits> source = source_digit_strings(glyphs, learnt);
    const std::vector<AnswerDigits> answer = answer_digit_strings(runs);
    for (std::size_t a = 0; a < answer.size(); ++a) {
        const AnswerDigits& d = answer[a];
        if (!d.resettable) continue;
        std::size_t indices = 0;
        std::size_t others = 0;
        std::size_t text = 0;
        std::vector<SourceForm> unmarked_forms;  // the index and text strings of those digits, in order
        for (const SourceDigits& s : source) {
            if (s.digits != d.digits) continue;
            ++(s.form == SourceForm::index ? indices : others);
            text += s.form == SourceForm::text;
            if (s.form != SourceForm::small) unmarked_forms.push_back(s.form);
        }
        std::size_t after_letter = 0;
        std::size_t rest = 0;
        std::size_t markers = 0;
        std::size_t order = 0;  // how many unmarked strings of those digits come before this one
        for (std::size_t b = 0; b < answer.size(); ++b) {
            const AnswerDigits& e = answer[b];
            if (e.digits != d.digits) continue;
            if (e.marker) {
                ++markers;
                continue;
            }
            ++(e.after_letter ? after_letter : rest);
            order += b < a;
        }
        // The answer gives back each string of the source in its kind (as
        // many markers as small strings, as many others as indices and
        // text): the translation keeps their order, so the one at this
        // place in order tells whether it is the index (IP3 written once
        // full size before the lowered IP₃ of the rest of the paragraph).
        const bool same_counts = markers == others - text && after_letter + rest == unmarked_forms.size();
        const bool by_kind = others == 0 || (after_letter == indices && rest == text);
        const bool by_order = same_counts && unmarked_forms[order] == SourceForm::index;
        if (!(indices > 0 && (by_kind || by_order))) continue;
        if (d.signed_index) {
            // The sign is re-set with the digits where the source lowered
            // one before an index of those digits; otherwise the sign
            // stays and the digits are not the index.
            const bool source_signed = std::ranges::any_of(
                source, [&](const SourceDigits& s) { return s.digits == d.digits && s.signed_index; });
            if (source_signed && d.start > 0) spans[d.run].emplace_back(d.start - 1, d.end);
            continue;
        }
        spans[d.run].emplace_back(d.start, d.end);
    }
    return spans;
}

// How a re-set digit is drawn: lowered under the line, or raised over it
// as the upper digit of a stacked pair.
enum class Script : std::uint8_t { none, lowered, raised };

// Characters [start, end) re-set as one small run at the pen position of
// character `pen`, right after the letter before it.
struct ScriptPiece {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t pen = 0;
    Script script = Script::lowered;
};

void restore_in_run(TextRun& run, const Learnt& learnt, std::span<const std::pair<std::size_t, std::size_t>> indices,
                    const SubsetFont& font, std::vector<TextRun>& added) {
    std::vector<char32_t> chars;
    std::vector<std::string> pieces;
    for (const Utf8Step step : Utf8Range(run.text)) {
        chars.push_back(step.scalar);
        pieces.emplace_back(run.text.substr(step.offset, step.length));
    }
    const std::size_t n = chars.size();
    if (n < 2 || run.advances.size() != n) return;
    std::vector<bool> candidate(n, false);
    std::vector<ScriptPiece> script;
    for (std::size_t i = 1; i < n; ++i) {
        if (const StackedPair* pair = stacked_pair_at(chars, i, learnt)) {
            // Both at the first one's pen position, over or under it.
            script.push_back({i, i + 1, i, pair->first_lowered ? Script::lowered : Script::raised});
            script.push_back({i + 1, i + 2, i, pair->first_lowered ? Script::raised : Script::lowered});
            candidate[i] = candidate[i + 1] = true;
            ++i;
            continue;
        }
        if (is_candidate(chars, i, learnt.lowered)) {
            script.push_back({i, i + 1, i, Script::lowered});
            candidate[i] = true;
        }
    }
    // An index whose letter ended the line before opens its line: it is
    // re-set there, the rest of the line after it.
    for (const auto& [start, end] : indices) {
        if (end > n || (start == 0 && end == n) || (start > 0 && candidate[start - 1])) continue;
        bool free = true;
        for (std::size_t k = start; k < end; ++k) free = free && !candidate[k];
        if (!free) continue;
        script.push_back({start, end, start, Script::lowered});
        for (std::size_t k = start; k < end; ++k) candidate[k] = true;
    }
    if (script.empty()) return;
    std::ranges::stable_sort(script, {}, &ScriptPiece::start);

    const float small_size = edge_max(thresholds::kSetDigitSizeRatio * run.font_size, 0.5f);
    const bool ids_per_char = run.output_glyph_ids.size() == n;
    const bool flags_per_char = run.marker_flags.size() == n;
    // The room each pen position's re-set digits take: stacked digits the
    // room of the wider one, once.
    std::vector<float> small_advance(n, 0.0f);
    // Each appended digit's letter (the character before its pen position)
    // and the letter's advance and gap: the digit stands right after it.
    struct Placed {
        std::size_t letter = 0;  // SIZE_MAX: the digit opens the run
        float after_letter = 0.0f;
    };
    std::vector<Placed> placed;
    const float run_x = run.x;
    for (const ScriptPiece& piece : script) {
        const std::size_t letter = piece.pen == 0 ? SIZE_MAX : piece.pen - 1;
        // Raised about as far as a superscript over a subscript sits in
        // print, clear of the lowered digit under it.
        const float rise = piece.script == Script::raised ? thresholds::kSetRaisedRiseOverSize * run.font_size
                                                          : -thresholds::kSetLoweredDropOverSize * run.font_size;
        // A slanted letter leans over the pen position: the digit starts
        // past that lean at the height of its own top, and its room grows
        // by as much, so it neither lies under the letter's head nor
        // reaches into the character after it.
        const float lean = letter == SIZE_MAX ? 0.0f
                                              : lean_at_height(run.skew, rise + kInkTopOverSize * small_size);
        placed.push_back({letter, letter == SIZE_MAX ? 0.0f : run.advances[letter] + gap_at(run, letter) + lean});
        TextRun digit = slice_text_run(run, pieces, piece.start, piece.end, text_run_char_x(run, n, piece.pen));
        digit.font_size = small_size;
        digit.advances = collect_char_advances(digit.text, font, small_size);
        float width = 0.0f;
        for (const float a : digit.advances) width += a;
        digit.gap_adjustments.clear();
        small_advance[piece.pen] = edge_max(small_advance[piece.pen], width + lean);
        if (!ids_per_char) digit.output_glyph_ids = collect_text_glyph_ids(digit.text, font);
        digit.baseline = run.baseline + rise;
        digit.marker_flags.assign(piece.end - piece.start, 0);
        added.push_back(std::move(digit));
    }

    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < n; ++i) {
        if (!candidate[i]) kept.push_back(i);
    }
    // Each gap between kept neighbours takes the old gaps it spans and the
    // small digit's advance, so the text after a digit moves left by what the
    // digit lost in width.
    std::vector<float> gaps;
    for (std::size_t j = 0; j + 1 < kept.size(); ++j) {
        float gap = 0.0f;
        for (std::size_t k = kept[j]; k < kept[j + 1]; ++k) gap += gap_at(run, k);
        bool spans_digit = false;
        for (std::size_t k = kept[j]; k < kept[j + 1]; ++k) {
            if (!candidate[k]) continue;
            gap += small_advance[k];
            spans_digit = true;
        }
        if (spans_digit && is_close_up_punctuation(chars[kept[j + 1]])) {
            gap += thresholds::kCloseUpGapOverSize * run.font_size;
        }
        gaps.push_back(gap);
    }
    std::string text = chars_at_positions(pieces, kept);
    std::vector<float> advances;
    std::vector<std::uint16_t> ids;
    std::vector<std::uint8_t> flags;
    for (const std::size_t k : kept) {
        advances.push_back(run.advances[k]);
        if (ids_per_char) ids.push_back(run.output_glyph_ids[k]);
        flags.push_back(flags_per_char ? run.marker_flags[k] : std::uint8_t{0});
    }
    if (!ids_per_char) ids = collect_text_glyph_ids(text, font);
    run.text = std::move(text);
    run.advances = std::move(advances);
    run.output_glyph_ids = std::move(ids);
    run.marker_flags = std::move(flags);
    run.gap_adjustments = std::move(gaps);
    // A digit opening the run stands where the run began, the run's text
    // right after it.
    if (candidate[0]) {
        run.x = run_x + small_advance[0] +
                (is_close_up_punctuation(chars[kept[0]]) ? thresholds::kCloseUpGapOverSize * run.font_size : 0.0f);
    }
    // The digits go where their letters now stand: an earlier digit's
    // close-up has moved everything after it to the left.
    const std::size_t first_added = added.size() - placed.size();
    for (std::size_t d = 0; d < placed.size(); ++d) {
        if (placed[d].letter == SIZE_MAX) {
            added[first_added + d].x = run_x;
            continue;
        }
        const auto at = std::ranges::find(kept, placed[d].letter);
        const auto k = static_cast<std::size_t>(at - kept.begin());
        added[first_added + d].x = text_run_char_x(run, kept.size(), k) + placed[d].after_letter;
    }
}

}  // namespace

void restore_subscript_digits(std::vector<TextRun>& runs, std::span<const Glyph* const> glyphs, const SubsetFont& font,
                              std::size_t answer_runs) {
    const Learnt learnt = learn_subscript_digits(glyphs);
    bool any = false;
    for (const bool b : learnt.lowered) any = any || b;
    if (!any) return;
    const std::size_t translated = std::min(answer_runs, runs.size());
    const std::vector<std::vector<std::pair<std::size_t, std::size_t>>> indices =
        translated_index_spans(std::span<const TextRun>(runs.data(), translated), glyphs, learnt);
    std::vector<TextRun> added;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        // Runs after the translation's own have no spans.
        const std::span<const std::pair<std::size_t, std::size_t>> spans =
            r < indices.size() ? std::span(indices[r]) : std::span<const std::pair<std::size_t, std::size_t>>();
        restore_in_run(runs[r], learnt, spans, font, added);
    }
    for (TextRun& digit : added) runs.push_back(std::move(digit));
}

}  // namespace zvk::rewrite
