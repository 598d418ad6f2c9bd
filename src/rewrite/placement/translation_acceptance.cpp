#include "rewrite/placement/translation_acceptance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.h"
#include "base/interrupt.h"
#include "base/keep_reasons.h"
#include "base/text.h"
#include "base/utf8.h"
#include "geometry/formula_placeholders.h"
#include "geometry/formula_fragments.h"
#include "geometry/glyph_classes.h"
#include "geometry/math_blocks.h"
#include "geometry/rewrite_lines.h"
#include "geometry/run_in_labels.h"
#include "rewrite/placement/number_survival.h"
#include "rewrite/placement/operation_facts.h"
#include "rewrite/placement/record_order.h"
#include "rewrite/placement/segment_keep_reasons.h"
#include "segment/block_predicates.h"
#include "segment/line_joins.h"
#include "segment/text_line.h"
#include "segment/text_predicates.h"
#include "translate/comma_lists.h"
#include "translate/normalize.h"
#include "translate/post_edit.h"
#include "translate/proper_names.h"
#include "translate/section_labels.h"

namespace zvk::rewrite {

namespace {

// Thresholds of accepting a record's translation: prompt sections, display
// formulas, word lists and body text. Distances are in points or in
// multiples of the font size, counts in letters, glyphs, words or marks.
namespace thresholds {
// Points: a plain record stays in the prompt section above it when its top
// lies at most this far below the previous record's top, or at most this
// far above it (a record set level with or just over the last).
constexpr float kMaxPromptSectionStepPoints = 32.0f;
constexpr float kMaxPromptSectionRisePoints = 2.0f;
// Multiples of the size: a glyph whose baseline is within this of the
// record's top stands on its first line.
constexpr float kFirstLineOverSize = 0.35f;
// Glyphs and letters (count): a record with at least this many formula
// glyphs is formula-like when it has fewer letters than the most, and
// either fewer than the few or fewer than its formula glyphs.
constexpr int kMinFormulaGlyphs = 3;
constexpr int kMaxFormulaLikeLetters = 48;
constexpr int kFewFormulaLikeLetters = 8;
// Multiples of the size: records whose boxes lie within this of each other
// over each other touch, for the display-formula flood fill.
constexpr float kMaxFormulaJoinGapOverSize = 1.45f;
// Multiples of the size: the lower record may start at most this far right
// of the upper one (an indented first line would).
constexpr float kMaxFormulaJoinIndentOverSize = 0.55f;
// Letters (count): a record with more letters than this is text, never part
// of a display formula.
constexpr int kMaxFormulaRecordLetters = 120;
// Letters (count): a record that is no formula candidate and has this many
// letters or more is prose that stops the flood fill.
constexpr int kMinProseLetters = 31;
// Commas and words (count): a word list has at least this many commas and
// words.
constexpr int kMinWordListCommas = 3;
constexpr int kMinWordListWords = 4;
// Angle brackets (count): this many of each read as markup, not body text.
constexpr int kMinMarkupBrackets = 4;
// Letters (count): body text has at least this many ASCII letters.
constexpr int kMinBodyTextLetters = 40;
}  // namespace thresholds


constexpr std::string_view kPlaceholderOpen = "\u27E6";

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

float baseline_of(const Glyph& g) { return g.matrix[5]; }
float origin_x_of(const Glyph& g) { return g.matrix[4]; }

// The record's glyphs in the order of its ids. Records are built from this
// document, so every id has a glyph; one that has none is passed over rather
// than trusted.
std::vector<const Glyph*> record_glyphs(std::span<const std::uint32_t> ids, std::span<const Glyph> glyphs,
                                        const geometry::GlyphIdIndex& glyph_index) {
    std::vector<const Glyph*> found;
    found.reserve(ids.size());
    for (const std::uint32_t id : ids) {
        const std::optional<std::size_t> pos = glyph_index.position(id);
        if (pos && *pos < glyphs.size()) found.push_back(&glyphs[*pos]);
    }
    return found;
}

const Glyph* glyph_by_id(std::uint32_t id, std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& glyph_index) {
    const std::optional<std::size_t> pos = glyph_index.position(id);
    return pos && *pos < glyphs.size() ? &glyphs[*pos] : nullptr;
}

// The three post-edits that decide whether a translation changes the text.
std::string finished_core_text(const TranslationRecord& record, const LowerCaseWords& document_words) {
    const std::string normalized = normalize_translated_text(record.translated);
    const std::string bulleted = restore_leading_bullet(record.source, normalized);
    return fix_proper_name_line(record.source, bulleted, document_words);
}

// "note", "definition", "warning" or "tip" at the start, in any case, ending
// the text or followed by something other than an ASCII letter.
bool starts_with_callout_keyword(std::string_view source) {
    const std::string_view t = trim_leading_white_space(source);
    for (const std::string_view keyword : {"note", "definition", "warning", "tip"}) {
        if (t.size() < keyword.size()) continue;
        if (ascii_lower(t.substr(0, keyword.size())) != keyword) continue;
        if (t.size() == keyword.size() || !is_ascii_letter(static_cast<unsigned char>(t[keyword.size()]))) {
            return true;
        }
    }
    return false;
}

float nan_ignoring_max(float a, float b) { return std::fmax(a, b); }
float nan_ignoring_min(float a, float b) { return std::fmin(a, b); }

}  // namespace

GlyphIdSet collect_changed_glyph_ids(std::span<const TranslationRecord> records) {
    GlyphIdSet changed;
    const LowerCaseWords document_words = lower_case_words_of(records);
    for (const TranslationRecord& record : records) {
        if (record.glyph_ids.empty() || is_blank(record.source)) continue;
        const std::string text = finished_core_text(record, document_words);
        if (is_blank(text) || text == record.source) continue;
        changed.insert(record.glyph_ids.begin(), record.glyph_ids.end());
    }
    return changed;
}

std::vector<bool> mark_prompt_section_records(std::span<const TranslationRecord> records,
                                              std::span<const Glyph> glyphs, const geometry::GlyphIdIndex& glyph_index) {
    struct Probe {
        bool plain = false;
        bool keyword = false;
    };
    std::vector<RecordPosition> positions(records.size());
    std::vector<Probe> probes(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::vector<const Glyph*> found = record_glyphs(records[i].glyph_ids, glyphs, glyph_index);
        if (found.empty()) continue;  // page 0, top 0, no flags
        positions[i] = record_position(found);
        probes[i].plain = geometry::is_plain_franklin_text(found) && !starts_with_callout_keyword(records[i].source);
        if (probes[i].plain) {
            const std::vector<geometry::RewriteLine> lines = geometry::group_glyphs_into_rewrite_lines(found);
            const std::optional<geometry::RunInLabel> label = geometry::detect_run_in_label(lines);
            probes[i].keyword = label && label->is_keyword;
        }
    }

    std::vector<bool> marked(records.size(), false);
    bool carry = false;
    std::optional<std::uint32_t> previous_page;
    float previous_top = 0.0f;
    for (const std::size_t i : sort_record_indices_reading_order(positions)) {
        const Probe& probe = probes[i];
        const float top = positions[i].top;
        bool mark = false;
        if (previous_page != positions[i].page) {
            mark = probe.plain && probe.keyword;
        } else if (!probe.plain) {
            mark = false;
        } else if (probe.keyword) {
            mark = true;
        } else if (carry) {
            const float d = previous_top - top;
            mark = d >= -thresholds::kMaxPromptSectionRisePoints && d <= thresholds::kMaxPromptSectionStepPoints;
        }
        marked[i] = mark;
        carry = mark;
        previous_page = positions[i].page;
        previous_top = top;
    }
    return marked;
}

namespace {

// Where a record lies and how formula-like it is, for the display-formula
// flood fill.
struct MathSummary {
    std::size_t letters = 0;
    std::uint32_t page = 0;
    float top = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    float size = 1.0f;
    float first_line_left = 0.0f;
    bool candidate = false;
    std::array<geometry::ColumnBox, 2> boxes{};
    std::size_t box_count = 1;
};

MathSummary summarize_math_record(std::span<const Glyph* const> found) {
    MathSummary s;
    std::size_t formula_glyphs = 0;
    geometry::MathFontNameTest math_font;
    float top = -std::numeric_limits<float>::infinity();
    float bottom = std::numeric_limits<float>::infinity();
    float left = std::numeric_limits<float>::infinity();
    float right = -std::numeric_limits<float>::infinity();
    for (const Glyph* g : found) {
        const bool formula = geometry::has_formula_skip_reason(*g, math_font);
        if (!formula) {
            for (const char c : g->unicode) s.letters += is_ascii_letter(static_cast<unsigned char>(c)) ? 1 : 0;
        } else if (!g->unicode.empty()) {
            ++formula_glyphs;
        }
        top = nan_ignoring_max(top, baseline_of(*g));
        bottom = nan_ignoring_min(bottom, baseline_of(*g));
        left = nan_ignoring_min(left, nan_ignoring_min(origin_x_of(*g), g->bbox[0]));
        right = nan_ignoring_max(right, nan_ignoring_max(origin_x_of(*g), g->bbox[2]));
    }
    s.page = found.front()->page_index;
    s.top = top;
    s.left = left;
    s.right = right;
    s.size = std::fmax(representative_font_size(found), 1.0f);
    float first_left = std::numeric_limits<float>::infinity();
    for (const Glyph* g : found) {
        if (std::fabs(baseline_of(*g) - top) <= thresholds::kFirstLineOverSize * s.size) {
            first_left = nan_ignoring_min(first_left, nan_ignoring_min(origin_x_of(*g), g->bbox[0]));
        }
    }
    s.first_line_left = std::isfinite(first_left) ? first_left : left;
    s.candidate = !geometry::find_math_blocks(found, s.size).empty() ||
                  (formula_glyphs >= thresholds::kMinFormulaGlyphs && s.letters < thresholds::kMaxFormulaLikeLetters &&
                   (s.letters < thresholds::kFewFormulaLikeLetters || s.letters < formula_glyphs));
    if (const std::optional<geometry::ColumnSplit> split = geometry::find_column_gutter(found, s.size)) {
        s.boxes = {split->left, split->right};
        s.box_count = 2;
    } else {
        s.boxes[0] = geometry::ColumnBox{left, right, top, bottom};
    }
    return s;
}

float vertical_gap(const geometry::ColumnBox& a, const geometry::ColumnBox& b) {
    if (a.y_min > b.y_max) return a.y_min - b.y_max;  // a wholly above b
    if (b.y_min > a.y_max) return b.y_min - a.y_max;
    return 0.0f;
}

bool summaries_touch(const MathSummary& a, const MathSummary& b, float f) {
    for (std::size_t i = 0; i < a.box_count; ++i) {
        for (std::size_t j = 0; j < b.box_count; ++j) {
            const geometry::ColumnBox& x = a.boxes[i];
            const geometry::ColumnBox& y = b.boxes[j];
            const float overlap = std::fmin(x.x1, y.x1) - std::fmax(x.x0, y.x0);
            if (vertical_gap(x, y) <= thresholds::kMaxFormulaJoinGapOverSize * f && overlap > 2.0f * f) return true;
        }
    }
    return false;
}

bool joins_formula(const MathSummary& a, const MathSummary& b) {
    const float f = std::fmax(std::fmax(a.size, b.size), 1.0f);
    if (!summaries_touch(a, b, f)) return false;
    // The lower of the two (b on equal tops) may not start further right
    // than an indented first line would.
    const bool b_lower = !(a.top < b.top);
    const MathSummary& lower = b_lower ? b : a;
    const MathSummary& upper = b_lower ? a : b;
    if (!lower.candidate && lower.first_line_left - upper.left > thresholds::kMaxFormulaJoinIndentOverSize * f) {
        return false;
    }
    for (const MathSummary* s : {&a, &b}) {
        if (s->letters > thresholds::kMaxFormulaRecordLetters) return false;
        if (s->letters >= thresholds::kMinProseLetters && !s->candidate) return false;
    }
    return true;
}

}  // namespace

RecordIndexSet find_math_records(std::span<const TranslationRecord> records, std::span<const Glyph> glyphs,
                                 const geometry::GlyphIdIndex& glyph_index) {
    std::vector<std::optional<MathSummary>> summaries(records.size());
    // Records by the page of their summary, in record order: the flood fill
    // looks only at the popped record's page.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> by_page;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::vector<const Glyph*> found = record_glyphs(records[i].glyph_ids, glyphs, glyph_index);
        if (found.empty()) continue;
        summaries[i] = summarize_math_record(found);
        by_page[summaries[i]->page].push_back(i);
    }

    std::vector<bool> marked(records.size(), false);
    std::vector<std::size_t> stack;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!summaries[i] || !summaries[i]->candidate || summaries[i]->letters > thresholds::kMaxFormulaRecordLetters) {
            continue;
        }
        if (records[i].translated.find(kPlaceholderOpen) != std::string::npos) continue;
        marked[i] = true;
        stack.push_back(i);
    }
    while (!stack.empty()) {
        const std::size_t a = stack.back();
        stack.pop_back();
        for (const std::size_t b : by_page[summaries[a]->page]) {
            if (marked[b]) continue;
            if (joins_formula(*summaries[a], *summaries[b])) {
                marked[b] = true;
                stack.push_back(b);
            }
        }
    }

    RecordIndexSet math;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!marked[i]) continue;
        const std::vector<const Glyph*> found = record_glyphs(records[i].glyph_ids, glyphs, glyph_index);
        if (!geometry::is_numbered_section_heading(records[i].source, found)) math.insert(i);
    }
    return math;
}

std::optional<std::string> otherwise_tail(std::string_view source, std::string_view translation) {
    bool has_word = false;
    std::size_t run_start = 0;
    for (std::size_t i = 0; i <= source.size(); ++i) {
        const bool letter = i < source.size() && is_ascii_letter(static_cast<unsigned char>(source[i]));
        if (letter) continue;
        if (i - run_start == 9 && ascii_lower(source.substr(run_start, 9)) == "otherwise") has_word = true;
        run_start = i + 1;
    }
    if (!has_word) return std::nullopt;
    char32_t previous = 0;
    std::size_t previous_offset = 0;
    for (const Utf8Step step : Utf8Range(translation)) {
        if (step.valid && is_cjk_ideograph(step.scalar)) {
            const bool comma = previous == U',' || previous == U'\uFF0C';
            return std::string(translation.substr(comma ? previous_offset : step.offset));
        }
        previous = step.valid ? step.scalar : 0;
        previous_offset = step.offset;
    }
    return std::nullopt;
}

bool reads_as_word_list(std::string_view text) {
    if (holds_cjk_ideograph(text) || text.find('@') != std::string_view::npos) return false;
    if (std::count(text.begin(), text.end(), ',') < thresholds::kMinWordListCommas) return false;
    std::size_t lettered = 0;
    bool has_letter = false;
    for (const Utf8Step step : Utf8Range(text)) {
        const char32_t c = step.valid ? step.scalar : 0xFFFD;
        if (is_unicode_white_space(c) || c == U',' || c == U'/' || c == U':' || c == U';') {
            lettered += has_letter ? 1 : 0;
            has_letter = false;
        } else if (is_ascii_letter(c)) {
            has_letter = true;
        }
    }
    lettered += has_letter ? 1 : 0;
    return lettered >= thresholds::kMinWordListWords;
}

bool is_body_text_candidate(std::string_view text) {
    if (text.find('@') != std::string_view::npos) return false;
    if (std::count(text.begin(), text.end(), '<') >= thresholds::kMinMarkupBrackets &&
        std::count(text.begin(), text.end(), '>') >= thresholds::kMinMarkupBrackets) {
        return false;
    }
    std::string_view t = trim_white_space(text);
    if (starts_with_bullet(t)) {
        const Utf8Step first = utf8_decode_at(t, 0);
        t = trim_white_space(t.substr(first.length));
    }
    if (holds_cjk_ideograph(t)) return false;
    if (reads_as_word_list(t)) return true;
    const auto letters = std::count_if(t.begin(), t.end(), [](char c) {
        return is_ascii_letter(static_cast<unsigned char>(c));
    });
    if (t.empty() || letters < thresholds::kMinBodyTextLetters) return false;
    for (std::string_view word : split_white_space_words(t)) {
        // A note's number glued to the address it gives ("2https://…").
        while (!word.empty()) {
            const Utf8Step step = utf8_decode_at(word, 0);
            if (!is_ascii_digit(word.front()) && !(step.valid && digit_of_superscript(step.scalar) != 0)) break;
            word.remove_prefix(step.length);
        }
        if (word.empty()) continue;
        const bool address = word.starts_with("http://") || word.starts_with("https://") || word.starts_with("www.");
        if (!address && !is_all_ascii_digits(word)) return true;
    }
    return false;
}

namespace {

constexpr bool is_ascii_punctuation(char32_t c) {
    return (c >= U'!' && c <= U'/') || (c >= U':' && c <= U'@') || (c >= U'[' && c <= U'`') || (c >= U'{' && c <= U'~');
}

// One or two characters, each a punctuation mark.
bool is_punctuation_source(std::string_view source) {
    const std::string_view t = trim_white_space(source);
    std::size_t count = 0;
    for (const Utf8Step step : Utf8Range(t)) {
        const char32_t c = step.valid ? step.scalar : 0xFFFD;
        const bool mark = is_ascii_punctuation(c) || c == U'\uFF01' || c == U'\uFF0C' || c == U'\uFF1A' ||
                          c == U'\uFF1B' || c == U'\uFF1F' || c == U'\u3001' || c == U'\u3002';
        if (!mark) return false;
        ++count;
    }
    return count >= 1 && count <= 2;
}

bool has_math_font_word(std::string_view font_name) {
    const std::string upper = ascii_upper(font_name);
    for (const std::string_view word : {"CMMI", "CMSY", "CMEX", "MSAM", "MSBM", "MATH"}) {
        if (upper.find(word) != std::string::npos) return true;
    }
    return false;
}

// The word that keeps a glyph: its keep reason, else the reason it was
// already kept with.
std::string_view kept_word(const Glyph& g, const GlyphReasons& keep_reasons) {
    if (const auto it = keep_reasons.find(g.id); it != keep_reasons.end()) return it->second;
    if (g.disposition.state == DispositionState::KeptOriginal) return g.disposition.payload;
    return {};
}

bool is_special_word(std::string_view word) {
    for (const KeepReason reason : {KeepReason::Toc, KeepReason::Table, KeepReason::Margin, KeepReason::TurnedPage,
                                    KeepReason::Figure, KeepReason::Formula, KeepReason::References}) {
        if (is_keep_word(word, reason)) return true;
    }
    return false;
}

bool is_lone_ascii_punctuation(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    return t.size() == 1 && is_ascii_punctuation(static_cast<unsigned char>(t[0]));
}

class RecordJudge {
public:
    RecordJudge(const AcceptanceInputs& in, const OperationFactsIndex& operations, GlyphReasons& keep_reasons,
                AcceptanceResult& out)
        : in_(in), operations_(operations), keep_reasons_(keep_reasons), out_(out),
          document_words_(lower_case_words_of(in.records)) {}

    void judge(std::size_t i) {
        const TranslationRecord& record = in_.records[i];
        const std::vector<const Glyph*> found = record_glyphs(record.glyph_ids, in_.glyphs, in_.glyph_index);
        const bool placeholders = record.translated.find(kPlaceholderOpen) != std::string::npos;
        const bool math = in_.math_records.contains(i);

        if (math && !placeholders) {
            const std::optional<std::string> tail = otherwise_tail(record.source, record.translated);
            if (!tail) return keep_open(found, keep_word(KeepReason::MathBlock));
            bool math_glyph = false;
            for (const Glyph* g : found) {
                if (g->disposition.is_final() || !geometry::is_math_font_glyph(*g)) continue;
                keep_reasons_[g->id] = std::string(keep_word(KeepReason::MathBlock));
                math_glyph = true;
            }
            if (math_glyph) return keep_open(found, keep_word(KeepReason::MathBlock));
        }
        if (is_punctuation_source(record.source)) return keep_open(found, keep_word(KeepReason::Punctuation));
        // A formula piece on a line of its own (a denominator, the right-hand
        // side of a display equation) is no prose, whatever its fonts say:
        // its glyphs stay where they are, in their own font.
        if (!placeholders && geometry::reads_as_formula_fragment(found)) {
            return keep_open(found, keep_word(KeepReason::MathBlock));
        }

        const bool reads_as_text = geometry::formula_run_reads_as_text(found);
        const Glyph* mark = leading_list_mark(found);
        if (!placeholders && !glyphs_may_be_replaced(found, reads_as_text, mark)) {
            for (const Glyph* g : found) {
                if (!g->disposition.is_final() && !keep_reasons_.contains(g->id)) {
                    keep_reasons_[g->id] = std::string(keep_word(KeepReason::Kept));
                }
            }
            return;
        }
        if (is_blank(record.source) || is_blank(record.translated)) {
            return keep_all(record, keep_word(KeepReason::Whitespace));
        }
        if (is_bullet_only(found)) return;

        std::string final_text = finished_text(record, in_.prompt_section_records[i]);
        if (math) {
            if (std::optional<std::string> tail = otherwise_tail(record.source, final_text)) {
                final_text = std::move(*tail);
            }
        }
        // A final text that is the source again, trimmed (a name put back
        // over its translation loses the record's trailing space), is no
        // change: drawn anew it set the name in the output face.
        const bool changed = trim_white_space(final_text) != trim_white_space(record.source);
        if (in_.cjk_target && !holds_cjk_ideograph(final_text) && reads_as_word_list(record.source) &&
            !is_proper_name_phrase(record.source) && !is_author_names_line(record.source, document_words_)) {
            return keep_all(record, keep_word(KeepReason::EnglishBody));
        }
        if (list_items_lost(record.source, final_text)) return keep_all(record, keep_word(KeepReason::IncompleteList));
        if (!geometry::glyphs_cover_their_operators(found, in_.operator_map) && !operators_can_be_shared(record, found, changed)) {
            return keep_all(record, keep_word(KeepReason::SharedOperator));
        }
        if (!changed) return keep_all(record, unchanged_word(record.source));
        // A translation that drops, parts, joins or reorders a number of its
        // source misstates it; English left in place does not. Note numbers
        // run together are set apart in placement, which checks the drawing.
        if (baseline_digit_strings(final_text) != baseline_digit_strings(record.source)) {
            return keep_all(record, keep_word(KeepReason::Numbers));
        }

        for (const Glyph* g : found) {
            const auto it = keep_reasons_.find(g->id);
            if (it == keep_reasons_.end() || !is_keep_word(it->second, KeepReason::Formula)) continue;
            if (reads_as_text || placeholders || g == mark || is_numeric_symbol_text(g->unicode)) {
                keep_reasons_.erase(it);
            }
        }
        out_.accepted.push_back(AcceptedTranslation{i, std::move(final_text)});
    }

private:
    void keep_open(std::span<const Glyph* const> found, std::string_view word) {
        for (const Glyph* g : found) {
            if (!g->disposition.is_final()) keep_reasons_[g->id] = std::string(word);
        }
    }

    void keep_all(const TranslationRecord& record, std::string_view word) {
        for (const std::uint32_t id : record.glyph_ids) keep_reasons_[id] = std::string(word);
    }

    // No glyph of the record must keep its source drawing: none is final,
    // and a skip reason is at most a formula that reads as text or a lone
    // number or symbol, the list mark that opens the record, or a formula
    // piece already kept as such.
    bool glyphs_may_be_replaced(std::span<const Glyph* const> found, bool reads_as_text, const Glyph* mark) const {
        for (const Glyph* g : found) {
            if (g->disposition.is_final()) return false;
            const auto it = keep_reasons_.find(g->id);
            if (it == keep_reasons_.end() || is_keep_word(it->second, KeepReason::MathBlock)) continue;
            if (is_keep_word(it->second, KeepReason::Formula) &&
                (reads_as_text || g == mark || is_numeric_symbol_text(g->unicode))) {
                continue;
            }
            return false;
        }
        return true;
    }

    // The bullet that opens the record, if one does. LaTeX draws an item's
    // bullet from its math symbol font (\textbullet is cmsy's or txsys's
    // glyph), so it carries the formula skip; before a short run-in label
    // ("• Visited Papers:") that one glyph is as many as the label needs to
    // read as a formula, and the label stayed English. Opening a record, it
    // is the item's mark, which the translation takes back at its head.
    static const Glyph* leading_list_mark(std::span<const Glyph* const> found) {
        for (const Glyph* g : found) {
            if (is_blank(g->unicode)) continue;
            return geometry::is_bullet_glyph(*g) ? g : nullptr;
        }
        return nullptr;
    }

    static bool is_bullet_only(std::span<const Glyph* const> found) {
        bool any = false;
        for (const Glyph* g : found) {
            if (is_blank(g->unicode)) continue;
            if (!geometry::is_bullet_glyph(*g)) return false;
            any = true;
        }
        return any;
    }

    std::string finished_text(const TranslationRecord& record, bool prompt_section) const {
        const std::string& source = record.source;
        const std::string t1 = normalize_translated_text(record.translated);
        const std::string t2 = restore_leading_bullet(source, t1);
        const std::string t3 = restore_closing_attribution(
            source, restore_leading_item_label(source, restore_leading_number(source, t2)));
        const std::string t4 = fix_proper_name_line(source, t3, document_words_);
        std::string final_text = post_edit_translation(source, t4);
        if (prompt_section) final_text = post_edit_section_label(source, final_text);
        return final_text;
    }

    // Names and mail or web addresses keep their source glyphs, in their
    // own font: a line kept "unchanged" is drawn again in the output face
    // later (redraw_unchanged_lines), which set an author's name and the
    // address beside it in the CJK font's Latin letters.
    std::string_view unchanged_word(std::string_view source) const {
        if (is_address_text(source)) return keep_word(KeepReason::Url);
        const bool names = is_proper_name_phrase(source) || is_author_names_line(source, document_words_);
        if (names) return keep_word(KeepReason::Name);
        if (!in_.cjk_target || !is_body_text_candidate(source)) return keep_word(KeepReason::Unchanged);
        return keep_word(KeepReason::EnglishBody);
    }

    // The record's show operations also draw glyphs outside it. The record
    // may still be replaced when those others are drawn anew too (contents
    // entries and glyphs of other changed records), or when every such
    // operation is drawn once, so that blanking can split it around the
    // others. An operation drawn several times (a form on several pages) is
    // split only where every drawing loses the same glyphs: there, for a
    // changed record, plain text beside it is drawn anew. False keeps it
    // whole.
    bool operators_can_be_shared(const TranslationRecord& record, std::span<const Glyph* const> found,
                                 bool changed) {
        const GlyphIdSet own(record.glyph_ids.begin(), record.glyph_ids.end());
        bool all_keyed = found.size() == record.glyph_ids.size();
        bool all_drawn_once = true;
        // The record's operations, first seen first, with the record's own
        // share of each: the glyphs they draw beyond the record ("foreign")
        // are each operation's facts less that share.
        std::vector<std::size_t> walked;
        std::unordered_map<std::size_t, OwnShare> own_shares;
        for (const Glyph* g : found) {
            const std::optional<geometry::OperatorKey> key = geometry::operator_key_of(g->source);
            const std::optional<std::size_t> op = key ? operations_.operation(*key) : std::nullopt;
            if (!op) {
                all_keyed = false;
                continue;
            }
            if (!own_shares.emplace(*op, OwnShare{}).second) continue;
            walked.push_back(*op);
            all_drawn_once = all_drawn_once && operations_.facts(*op).drawn_once;
        }
        for (const std::uint32_t id : own) {
            const std::optional<std::size_t> op = operations_.operation_of(id);
            const auto it = op ? own_shares.find(*op) : own_shares.end();
            if (it == own_shares.end()) continue;
            const OwnShare share = operations_.share_of(id);
            it->second.held += share.held;
            it->second.changed_text += share.changed_text;
        }
        std::size_t foreign_held = 0;
        std::size_t foreign_missing = 0;
        std::size_t foreign_changed_text = 0;
        for (const std::size_t op : walked) {
            const OperationFacts& facts = operations_.facts(op);
            const OwnShare& mine = own_shares.at(op);
            foreign_held += facts.held - mine.held;
            foreign_missing += facts.missing;
            foreign_changed_text += facts.changed_text - mine.changed_text;
        }

        if (all_keyed) {
            // Contents entries move with the text drawn anew; any other
            // foreign text that stays keeps the operation from being redrawn.
            if (foreign_held == 0) {
                for (const std::size_t op : walked) {
                    for (const std::uint32_t id : operations_.facts(op).contents_entries) {
                        if (!own.contains(id)) out_.toc_redraw_ids.insert(id);
                    }
                }
                return true;
            }
            // Blanking splits an operation drawn once around the glyphs
            // that stay: they keep their own drawing, nothing is drawn again.
            if (all_drawn_once) return true;
        }

        if (changed) {
            if (!all_keyed || foreign_missing > 0) return false;
            std::vector<std::uint32_t> allowed;
            for (const std::size_t op : walked) {
                for (const std::uint32_t id : operations_.facts(op).unchanged_text) {
                    if (own.contains(id)) continue;
                    const Glyph& g = *glyph_by_id(id, in_.glyphs, in_.glyph_index);
                    const std::string_view word = kept_word(g, keep_reasons_);
                    const bool special = is_special_word(word) || has_math_font_word(g.font_name);
                    if (special && !(is_keep_word(word, KeepReason::Figure) && is_lone_ascii_punctuation(g.unicode))) {
                        return false;
                    }
                    allowed.push_back(id);
                }
            }
            if (allowed.empty()) return false;
            out_.operator_redraw_ids.insert(allowed.begin(), allowed.end());
            return true;
        }

        if (foreign_changed_text > 0) {
            out_.operator_redraw_ids.insert(record.glyph_ids.begin(), record.glyph_ids.end());
            return true;
        }
        return false;
    }

    const AcceptanceInputs& in_;
    const OperationFactsIndex& operations_;
    GlyphReasons& keep_reasons_;
    AcceptanceResult& out_;
    const LowerCaseWords document_words_;
};

}  // namespace

AcceptanceResult accept_translations(const AcceptanceInputs& inputs, GlyphReasons& keep_reasons) {
    AcceptanceResult result;
    const OperationFactsIndex operations(inputs.operator_map, inputs.glyphs, inputs.glyph_index,
                                         inputs.changed_glyph_ids);
    RecordJudge judge(inputs, operations, keep_reasons, result);
    for (std::size_t i = 0; i < inputs.records.size(); ++i) {
        // An interrupted call writes nothing: the judging stops short.
        if (interrupted()) break;
        if (!inputs.records[i].glyph_ids.empty()) judge.judge(i);
    }
    return result;
}

}  // namespace zvk::rewrite
