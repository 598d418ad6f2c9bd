#include "translate/batches.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "base/ascii.h"
#include "base/text.h"
#include "translate/prompts.h"
#include "translate/retries.h"
#include "translate/section_labels.h"
#include "translator/llm_client.h"
#include "translator/placeholder_token.h"

namespace zvk {
namespace {

// Every answer of a finished batch goes through the same clean-up: CJK
// hyphens removed, then the text normalised.
std::vector<BatchAnswer> finish_answers(std::vector<BatchAnswer> answers) {
    std::vector<std::pair<std::size_t, std::string>> texts;
    texts.reserve(answers.size());
    for (BatchAnswer& answer : answers) texts.emplace_back(answer.unit_index, std::move(answer.translated));
    texts = clean_answer_texts(std::move(texts));
    for (std::size_t i = 0; i < answers.size(); ++i) answers[i].translated = std::move(texts[i].second);
    return answers;
}

// The unit alone under the stricter prompt, its placeholders restored, or
// nothing on any failure or a still-English answer.
std::optional<std::string> request_stricter(const BatchInputs& in, const Segment& unit,
                                            std::uint64_t& calls) {
    ProtectedText prot = protect_text(unit.source, in.options.glossary);
    PromptSegment segment{unit.id, prot.text, {}, {}};
    Result<std::string> message = build_user_message(std::span<const PromptSegment>(&segment, 1));
    if (!message) return std::nullopt;
    const std::string prompt = build_stricter_prompt(language_display_name(in.options.target_lang));
    ++calls;
    Result<std::vector<AnswerItem>> items = request_answer_items(in.translator, prompt, *message);
    if (!items) return std::nullopt;
    for (const AnswerItem& item : *items) {
        if (item.id != unit.id) continue;
        auto restored = restore_answer_placeholders(item.text, prot.originals);
        if (!restored || needs_translation_again(unit.source, *restored, in.options.target_lang)) return std::nullopt;
        return std::move(*restored);
    }
    return std::nullopt;
}

// The answer with the token of the number that opens its unit put back, or
// nothing to put back. Segmentation writes a note's own mark, set raised
// before the note's first word, as a number of one or two digits and a word
// space ("5 Institute of ..."); a translator that drops it, or writes it
// out in front ("1细胞..."), loses a number that the fit draws raised again
// at the note's start. Put back in front, or taken for the number written
// out there; an answer that holds the number anywhere else is left alone.
std::optional<std::string> with_opening_number_back(std::string_view answer, const ProtectedText& prot) {
    const std::string token = std::string(kOpenMark) + "0" + std::string(kCloseMark);
    if (prot.originals.empty() || !prot.text.starts_with(token + " ")) return std::nullopt;
    const std::string& number = prot.originals.front();
    if (number.empty() || number.size() > 2 || !std::ranges::all_of(number, [](char c) {
            return is_ascii_digit(static_cast<unsigned char>(c));
        })) {
        return std::nullopt;
    }
    if (answer.find(token) != std::string_view::npos) return std::nullopt;
    const std::string_view body = trim_leading_white_space(answer);
    const bool written_in_front = body.starts_with(number) &&
                                  (body.size() == number.size() ||
                                   !is_ascii_digit(static_cast<unsigned char>(body[number.size()])));
    const std::string_view rest = written_in_front ? body.substr(number.size()) : body;
    for (std::size_t at = rest.find(number); at != std::string_view::npos; at = rest.find(number, at + 1)) {
        const bool starts = at == 0 || !is_ascii_digit(static_cast<unsigned char>(rest[at - 1]));
        const std::size_t end = at + number.size();
        if (starts && (end == rest.size() || !is_ascii_digit(static_cast<unsigned char>(rest[end])))) {
            return std::nullopt;
        }
    }
    return token + std::string(rest);
}

}  // namespace

Result<std::vector<AnswerItem>> request_batch(const BatchInputs& in,
                                              std::span<const std::size_t> batch,
                                              std::uint64_t& calls, bool placeholder_hint,
                                              bool copied_english_hint, RequestMode mode) {
    std::vector<PromptSegment> segments;
    segments.reserve(batch.size());
    for (std::size_t unit_index : batch)
        segments.push_back(build_prompt_segment(in.units, in.protected_texts, unit_index,
                                                in.options.context_window));
    Result<std::string> message = build_user_message(segments);
    if (!message) return fail(std::move(message.error()));
    const std::string prompt = build_system_prompt(in.options.source_lang, in.options.target_lang,
                                                   placeholder_hint, copied_english_hint);
    ++calls;
    Result<std::vector<AnswerItem>> items = request_answer_items(in.translator, prompt, *message, mode);
    if (!items) return fail(std::move(items.error()));
    std::vector<AnswerItem> picked;
    picked.reserve(batch.size());
    for (std::size_t unit_index : batch) {
        const std::uint32_t id = in.units[unit_index].id;
        const AnswerItem* found = nullptr;
        for (const AnswerItem& item : *items) {
            if (item.id == id) {
                found = &item;
                break;
            }
        }
        if (found == nullptr)
            return fail(CoreError::translation("model omitted segment " + std::to_string(id)));
        picked.push_back(*found);
    }
    return picked;
}

std::expected<std::vector<BatchAnswer>, std::string> restore_batch_placeholders(
    std::span<const std::size_t> batch, std::span<const ProtectedText> protected_texts,
    std::span<const AnswerItem> items) {
    if (items.size() != batch.size())
        return std::unexpected("answer holds " + std::to_string(items.size()) + " items for " +
                               std::to_string(batch.size()) + " units");
    std::vector<BatchAnswer> answers;
    answers.reserve(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const ProtectedText& prot = protected_texts[batch[i]];
        auto restored = restore_placeholders(items[i].text, prot.originals);
        if (!restored) {
            if (const std::optional<std::string> repaired = with_opening_number_back(items[i].text, prot)) {
                if (auto again = restore_placeholders(*repaired, prot.originals)) restored = std::move(again);
            }
        }
        if (!restored) return std::unexpected(std::move(restored.error()));
        answers.push_back({batch[i], std::move(*restored), false, {}});
    }
    return answers;
}

Result<std::vector<BatchAnswer>> request_batch_checked(const BatchInputs& in,
                                                       std::span<const std::size_t> batch,
                                                       std::uint64_t& calls, RequestMode mode) {
    auto first = request_batch(in, batch, calls, false, false, mode);
    if (!first) return fail(std::move(first.error()));
    auto restored = restore_batch_placeholders(batch, in.protected_texts, *first);
    if (restored) return std::move(*restored);
    // Any restoration failure, a restoration past its size bound included,
    // is a lost placeholder: one repeat of the whole batch with the hint.
    auto second = request_batch(in, batch, calls, true, false, mode);
    if (!second) return fail(std::move(second.error()));
    restored = restore_batch_placeholders(batch, in.protected_texts, *second);
    if (restored) return std::move(*restored);
    return fail(CoreError::translation("placeholder was not preserved after retry: " +
                                       restored.error()));
}

bool is_retryable_error(const CoreError& error) {
    static constexpr std::array<std::string_view, 14> kPhrases = {
        "timeout",
        "did not answer within",
        "omitted segment",
        "invalid translation json",
        "did not contain a json",
        "no translations array",
        "missing id",
        "missing text",
        "placeholder was not preserved",
        "empty message.content",
        "http status 500",
        "http status 502",
        "http status 503",
        "http status 429",
    };
    const std::string lowered = ascii_lower(error.display());
    for (std::string_view phrase : kPhrases) {
        if (lowered.find(phrase) != std::string::npos) return true;
    }
    return is_transient_transport_error(lowered);
}

namespace {

// What a failed batch's requests have shown so far about where the fault
// lies.
enum class FaultScope {
    // Only the batch's own request failed: its halves are sent once each to
    // find out whether the fault lies in one of them.
    Untried,
    // Neither half was answered: the service itself may be the trouble, so
    // the requests from here on wait out the client's pauses and count
    // toward the run's budget, as every request did before the split.
    Troubled,
    // One part was answered while another failed: the service is up and
    // refuses something in the failing part. Every request about that part
    // goes with one attempt, and its refusals count once, as the failure of
    // the batch that held it.
    Refused,
};

// A request about the paragraphs of a request that failed and was counted:
// one attempt (splitting further, or the next fallback, is its retry), and
// its refusals are not counted again.
constexpr RequestMode kRepeatOfCountedFailure{.one_attempt = true, .repeats_a_refusal = true};

RequestMode mode_in(FaultScope scope) {
    return scope == FaultScope::Troubled ? RequestMode{} : kRepeatOfCountedFailure;
}

Result<std::vector<BatchAnswer>> settle_batch(const BatchInputs& in, std::span<const std::size_t> batch,
                                              std::uint64_t& calls, Result<std::vector<BatchAnswer>> checked,
                                              FaultScope scope);

// The answers of a request that came back, through the two repair passes.
std::vector<BatchAnswer> repaired(const BatchInputs& in, std::vector<BatchAnswer> answers, std::uint64_t& calls) {
    answers = repair_copied_items(in, std::move(answers), calls);
    answers = repair_flagged_items(in, std::move(answers), calls);
    return finish_answers(std::move(answers));
}

// The units of a half that failed for good, each keeping its source with
// the half's error.
std::vector<BatchAnswer> kept_sources(const BatchInputs& in, std::span<const std::size_t> half,
                                      const CoreError& error, FaultScope scope) {
    std::vector<BatchAnswer> answers;
    for (const std::size_t unit_index : half)
        answers.push_back({unit_index, in.units[unit_index].source, true, error.display(),
                           scope == FaultScope::Refused});
    return answers;
}

// Both halves of a failed batch, each sent before either is split further:
// the half that is answered shows the service up and the fault in the other
// half, which then costs no pauses. A half that fails for good keeps its
// sources when the other half was answered; the batch fails only when both
// did.
Result<std::vector<BatchAnswer>> settle_halves(const BatchInputs& in, std::span<const std::size_t> batch,
                                               std::uint64_t& calls, FaultScope scope) {
    const std::size_t half = batch.size() / 2;
    const std::span<const std::size_t> halves[] = {batch.first(half), batch.subspan(half)};
    Result<std::vector<BatchAnswer>> first = request_batch_checked(in, halves[0], calls, mode_in(scope));
    Result<std::vector<BatchAnswer>> second = request_batch_checked(in, halves[1], calls, mode_in(scope));
    if (first || second) scope = FaultScope::Refused;
    else if (scope == FaultScope::Untried) scope = FaultScope::Troubled;
    Result<std::vector<BatchAnswer>> settled[] = {settle_batch(in, halves[0], calls, std::move(first), scope),
                                                  settle_batch(in, halves[1], calls, std::move(second), scope)};
    if (!settled[0] && !settled[1]) return fail(std::move(settled[0].error()));
    std::vector<BatchAnswer> answers;
    answers.reserve(batch.size());
    for (std::size_t h = 0; h < 2; ++h) {
        std::vector<BatchAnswer> part =
            settled[h] ? std::move(*settled[h]) : kept_sources(in, halves[h], settled[h].error(), scope);
        answers.insert(answers.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return answers;
}

// A single unit whose request failed: asked once more, then the fallbacks.
// Where its neighbours were answered, it is the unit the service refuses:
// its repeats go with one attempt, not counted again. Otherwise they wait
// out the client's pauses, as a service in trouble may need.
std::vector<BatchAnswer> settle_single(const BatchInputs& in, std::span<const std::size_t> batch,
                                       std::uint64_t& calls, FaultScope scope) {
    const RequestMode mode = mode_in(scope);
    auto checked = request_batch_checked(in, batch, calls, mode);
    if (checked) return repaired(in, std::move(*checked), calls);
    // The fallbacks cannot fail. A unit left with its source carries the
    // flag and why the request failed, so that the run reports it and the
    // checkpoint never stores the English as a translation.
    const std::string why = checked.error().display();
    std::vector<BatchAnswer> answers;
    for (FallbackAnswer& fallback :
         fallback_translate_segment(in.units, batch, in.options, in.translator, calls, mode)) {
        answers.push_back({fallback.unit_index, std::move(fallback.text), fallback.source_kept,
                           fallback.source_kept ? why : std::string(),
                           fallback.source_kept && scope == FaultScope::Refused});
    }
    return finish_answers(std::move(answers));
}

Result<std::vector<BatchAnswer>> settle_batch(const BatchInputs& in, std::span<const std::size_t> batch,
                                              std::uint64_t& calls, Result<std::vector<BatchAnswer>> checked,
                                              FaultScope scope) {
    if (checked) return repaired(in, std::move(*checked), calls);
    if (!is_retryable_error(checked.error())) return fail(std::move(checked.error()));
    if (batch.size() >= 2) return settle_halves(in, batch, calls, scope);
    return settle_single(in, batch, calls, scope);
}

}  // namespace

Result<std::vector<BatchAnswer>> translate_batch_with_retries(const BatchInputs& in,
                                                              std::span<const std::size_t> batch,
                                                              std::uint64_t& calls) {
    // Several paragraphs go with one attempt: a service that refuses one of
    // them refuses every repeat too, and waiting out the client's pauses
    // before splitting would cost them for nothing; the halves are sent at
    // once instead. A single paragraph has nothing to split into, and waits.
    const RequestMode mode{.one_attempt = batch.size() >= 2};
    return settle_batch(in, batch, calls, request_batch_checked(in, batch, calls, mode),
                        batch.size() >= 2 ? FaultScope::Untried : FaultScope::Troubled);
}

std::vector<BatchAnswer> repair_copied_items(const BatchInputs& in, std::vector<BatchAnswer> answers,
                                             std::uint64_t& calls) {
    auto still_english = [&](const BatchAnswer& answer) {
        return needs_translation_again(in.units[answer.unit_index].source, answer.translated, in.options.target_lang);
    };
    std::vector<std::size_t> copied;
    for (const BatchAnswer& answer : answers) {
        if (still_english(answer)) copied.push_back(answer.unit_index);
    }
    if (copied.empty()) return answers;
    auto items = request_batch(in, copied, calls, false, true);
    if (items) {
        auto restored = restore_batch_placeholders(copied, in.protected_texts, *items);
        if (restored) {
            for (BatchAnswer& fresh : *restored) {
                for (BatchAnswer& answer : answers) {
                    if (answer.unit_index == fresh.unit_index) answer.translated = fresh.translated;
                }
            }
        }
    }
    for (BatchAnswer& answer : answers) {
        if (!still_english(answer)) continue;
        auto text = retranslate_by_sentences(in.units[answer.unit_index].source, in.options,
                                             in.translator, calls);
        if (text) answer.translated = std::move(*text);
    }
    for (BatchAnswer& answer : answers) {
        if (!still_english(answer)) continue;
        auto text = retranslate_independently(in.units[answer.unit_index].source, in.options,
                                              in.translator, calls);
        if (text) answer.translated = std::move(*text);
    }
    return answers;
}

std::vector<BatchAnswer> repair_flagged_items(const BatchInputs& in, std::vector<BatchAnswer> answers,
                                              std::uint64_t& calls) {
    for (BatchAnswer& answer : answers) {
        const Segment& unit = in.units[answer.unit_index];
        if (has_quality_problem(unit.source, answer.translated) == 0) continue;
        const std::string old = answer.translated;
        std::optional<std::string> fresh = request_stricter(in, unit, calls);
        const std::string& candidate = fresh ? *fresh : old;
        const WordsRepeatedInARow source_doubles(unit.source);
        std::string a = tidy_answer(source_doubles, candidate);
        std::string b = tidy_answer(source_doubles, old);
        answer.translated = has_quality_problem(unit.source, b) < has_quality_problem(unit.source, a)
                                ? std::move(b)
                                : std::move(a);
    }
    return answers;
}

std::string tidy_answer(const WordsRepeatedInARow& source_doubles, std::string_view answer) {
    const std::string_view rest = trim_leading_white_space(answer);
    std::string joined(answer.substr(0, answer.size() - rest.size()));
    const std::size_t prefix = joined.size();
    std::string_view last_kept;
    bool any_kept = false;
    for (std::string_view word : split_white_space_words(rest)) {
        if (any_kept && word == last_kept && !is_all_ascii_digits(word) &&
            !source_doubles.contains(word))
            continue;
        if (joined.size() > prefix) joined += ' ';
        joined += word;
        last_kept = word;
        any_kept = true;
    }
    std::string out;
    out.reserve(joined.size());
    std::size_t from = 0;
    for (const CjkSpaceGap& gap : find_cjk_space_gaps(joined)) {
        out.append(joined, from, gap.start - from);
        from = gap.end;
    }
    out.append(joined, from);
    return out;
}

std::string tidy_answer(std::string_view source, std::string_view answer) {
    return tidy_answer(WordsRepeatedInARow(source), answer);
}

}  // namespace zvk
