/*
 * Builds the retries that ask for one text at a time. Each request protects the text's spans,
 * sends it as a single segment with id 0, picks the answer item, restores the spans, and refuses
 * an answer still judged untranslated. The paragraph-alone and independent retries are one such
 * request under their own prompts. The sentence-wise retry sends one per non-blank piece from
 * split_into_sentences and joins the answers. The fallback tries sentence-wise first, then
 * independent, for each unit. Restoration also accepts a CJK answer that wrote the spans out
 * instead of keeping their tokens.
 */
#include "translate/retries.h"

#include <unordered_set>

#include "base/text.h"
#include "base/utf8.h"
#include "translate/answer_quality.h"
#include "translate/answer_text.h"
#include "translator/answers.h"
#include "translate/comma_lists.h"
#include "translate/placeholders.h"
#include "translate/prompts.h"
#include "translator/placeholder_token.h"

namespace zvk {
namespace {

// Which answer item a single-text request takes.
enum class ItemChoice {
    IdZero,            // the first item with id 0, nothing else
    IdZeroOrOnlyItem,  // that, or the one item of an answer holding exactly one
};

// One text sent alone under id 0 with no context. Every failure is nothing;
// so is an answer that leaves the text untranslated.
std::optional<std::string> request_single_text(std::string_view text,
                                               std::string_view system_prompt, ItemChoice choice,
                                               const TranslateOptions& options,
                                               const TranslatorBackend& translator,
                                               std::uint64_t& calls, RequestMode mode = {}) {
    // The spans are replaced in the sent text, and prot.originals holds them for
    // restore_answer_placeholders.
    ProtectedText prot = protect_text(text, options.glossary);
    PromptSegment segment{0, prot.text, {}, {}};
    Result<std::string> message = build_user_message(std::span<const PromptSegment>(&segment, 1));
    // A message that cannot be built sends nothing and leaves calls unchanged.
    if (!message) return std::nullopt;
    ++calls;
    Result<std::vector<AnswerItem>> items = request_answer_items(translator, system_prompt, *message, mode);
    if (!items) return std::nullopt;
    const AnswerItem* picked = nullptr;
    // The first item with id 0 wins even when others follow. With IdZeroOrOnlyItem, a one-item
    // answer carrying id 3 is taken, but a two-item answer without id 0 is not.
    for (const AnswerItem& item : *items) {
        if (item.id == 0) {
            picked = &item;
            break;
        }
    }
    if (picked == nullptr && choice == ItemChoice::IdZeroOrOnlyItem && items->size() == 1)
        picked = &items->front();
    if (picked == nullptr) return std::nullopt;
    auto restored = restore_answer_placeholders(picked->text, prot.originals);
    if (!restored) return std::nullopt;
    // An answer still judged untranslated for the target language counts as nothing, like a failed
    // request.
    if (needs_translation_again(text, *restored, options.target_lang)) return std::nullopt;
    return std::move(*restored);
}

// A CJK answer for the tolerant restoration holds one of U+3000-U+303F,
// U+3040-U+30FF, U+3400-U+9FFF, U+F900-U+FAFF, U+FF00-U+FFEF: CJK punctuation,
// kana, ideographs with extension A, compatibility ideographs, half- and
// full-width forms. That is exactly the answer tests' is_cjk_character.
bool holds_cjk_for_restoration(std::string_view text) {
    // Invalid UTF-8 steps are passed over and never count as CJK.
    for (Utf8Step step : Utf8Range(text)) {
        if (step.valid && is_cjk_character(step.scalar)) return true;
    }
    return false;
}

// Every token ("⟦" digits "⟧") left in the answer is itself one of the spans.
// A token that is not would reach the rewrite raw, which reads it as the
// formula placeholder of that number.
bool tokens_left_are_spans(std::string_view answer, const std::vector<std::string>& originals) {
    // Views into `originals`, which outlives the set; duplicate spans collapse into one entry.
    std::unordered_set<std::string_view> spans(originals.begin(), originals.end());
    for (const std::string_view token : placeholder_tokens(answer)) {
        if (!spans.contains(token)) return false;
    }
    return true;
}

}  // namespace

std::expected<std::string, std::string> restore_answer_placeholders(
    std::string_view answer, const std::vector<std::string>& originals) {
    // A strict success is returned as it is; the tolerant path is tried only on failure.
    auto restored = restore_placeholders(answer, originals);
    if (restored) return restored;
    if (!holds_cjk_for_restoration(answer)) return restored;
    // Every span must occur in the answer, at any accepted position; one missing or empty span
    // keeps the strict failure.
    for (const std::string& span : originals) {
        if (span.empty()) return restored;
        const bool occurs =
            find_accepted_occurrence(answer, span, [](std::size_t) { return true; });
        if (!occurs) return restored;
    }
    if (!tokens_left_are_spans(answer, originals)) return restored;
    // The spans already stand in the answer, so it is returned with nothing substituted.
    return std::string(answer);
}

std::optional<std::string> retranslate_paragraph_alone(std::string_view source,
                                                       const TranslateOptions& options,
                                                       const TranslatorBackend& translator,
                                                       std::uint64_t& calls) {
    const std::string prompt =
        build_paragraph_alone_prompt(language_display_name(options.target_lang));
    // Sent in the default RequestMode, whereas the other retries pass the caller's mode.
    return request_single_text(source, prompt, ItemChoice::IdZeroOrOnlyItem, options, translator,
                               calls);
}

std::optional<std::string> retranslate_independently(std::string_view source,
                                                     const TranslateOptions& options,
                                                     const TranslatorBackend& translator,
                                                     std::uint64_t& calls, RequestMode mode) {
    const std::string prompt =
        build_independent_translator_prompt(language_display_name(options.target_lang));
    return request_single_text(source, prompt, ItemChoice::IdZero, options, translator, calls, mode);
}

std::vector<std::string_view> split_into_sentences(std::string_view source) {
    // Characters and their byte offsets run in parallel: is_sentence_end_at looks around by
    // character, while cuts stay byte offsets.
    std::vector<char32_t> chars;
    std::vector<std::size_t> offsets;
    for (Utf8Step step : Utf8Range(source)) {
        chars.push_back(step.scalar);
        offsets.push_back(step.offset);
    }
    std::vector<std::string_view> pieces;
    std::size_t piece_start = 0;  // byte offset
    std::size_t i = 0;
    while (i < chars.size()) {
        if (!is_sentence_end_at(chars, i)) {
            ++i;
            continue;
        }
        // The white space after the end stays with this piece; a closing
        // quotation mark is none and begins the next one.
        std::size_t next = i + 1;
        while (next < chars.size() && is_unicode_white_space(chars[next])) ++next;
        // For "Hi. Yo.", the end at '.' (index 2) skips the space to 'Y' at offset 4, giving "Hi.
        // ". The final '.' has nothing after it, so the cut is source.size() and the piece is
        // "Yo.".
        const std::size_t cut = next < chars.size() ? offsets[next] : source.size();
        pieces.push_back(source.substr(piece_start, cut - piece_start));
        piece_start = cut;
        i = next;
    }
    // An empty source gives one empty piece, so callers always receive at least one view.
    if (piece_start < source.size() || pieces.empty())
        pieces.push_back(source.substr(piece_start));
    return pieces;
}

std::optional<std::string> retranslate_by_sentences(std::string_view source,
                                                    const TranslateOptions& options,
                                                    const TranslatorBackend& translator,
                                                    std::uint64_t& calls, RequestMode mode) {
    const std::string prompt = build_system_prompt(options.source_lang, options.target_lang,
                                                   /*placeholder_hint=*/false,
                                                   /*copied_english_hint=*/true);
    std::string joined;
    for (std::string_view piece : split_into_sentences(source)) {
        // Blank pieces are copied as they stand, and no request goes out for them.
        if (trim_white_space(piece).empty()) {
            joined += piece;
            continue;
        }
        auto translated =
            request_single_text(piece, prompt, ItemChoice::IdZero, options, translator, calls, mode);
        if (!translated) return std::nullopt;
        joined += *translated;
    }
    // Compared trimmed on both sides, so "Paris. " answered as "Paris" is still the source. An
    // empty or blank source sends no request and ends here as nothing.
    if (trim_white_space(joined) == trim_white_space(source)) return std::nullopt;
    return joined;
}

std::vector<FallbackAnswer> fallback_translate_segment(std::span<const Segment> units,
                                                       std::span<const std::size_t> batch,
                                                       const TranslateOptions& options,
                                                       const TranslatorBackend& translator,
                                                       std::uint64_t& calls, RequestMode mode) {
    std::vector<FallbackAnswer> answers;
    // One answer per batch entry, in batch order; a repeated index is retried and answered again.
    answers.reserve(batch.size());
    for (std::size_t unit_index : batch) {
        const std::string& source = units[unit_index].source;
        std::optional<std::string> text = retranslate_by_sentences(source, options, translator, calls, mode);
        // Reached only after the sentence-wise retry gave nothing, so a unit costs at most one
        // request per non-blank piece plus one.
        if (!text) text = retranslate_independently(source, options, translator, calls, mode);
        if (text) answers.push_back({unit_index, std::move(*text), false});
        else answers.push_back({unit_index, source, true});
    }
    return answers;
}

}  // namespace zvk
