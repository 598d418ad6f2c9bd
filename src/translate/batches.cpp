#include "translate/batches.h"

#include <algorithm>
#include <array>
#include <memory>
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

// The steps under a key, numbered in the order they run one after another.
// A batch: its request, then what settles it.
constexpr std::uint32_t kFirstRequest = 0;
constexpr std::uint32_t kSettle = 1;
// A split batch: both halves' requests, then what settles each.
constexpr std::uint32_t kHalfRequest[2] = {0, 1};
constexpr std::uint32_t kSettleHalf[2] = {2, 3};
// A single unit: its request, then the repair of its answer.
constexpr std::uint32_t kRepairs = 1;
// A repair: the still-English answers asked again together, then every
// answer's own steps (step, answer position), so that all sentence-wise
// retries come before any independent one and those before the stricter
// requests, as the passes run one after another.
constexpr std::uint32_t kCopiedRequest = 0;
constexpr std::uint32_t kBySentences = 1;
constexpr std::uint32_t kIndependently = 2;
constexpr std::uint32_t kStricter = 3;

struct Flow {
    const BatchInputs* in;
    RequestQueue* queue;
    std::atomic<std::uint64_t>* calls;
};

// Posts a task that sends requests; they are counted once it ends.
void post_requests(const Flow& flow, TaskKey key, std::function<void(std::uint64_t&)> work) {
    flow.queue->post(std::move(key), [flow, work = std::move(work)] {
        std::uint64_t calls = 0;
        work(calls);
        flow.calls->fetch_add(calls);
    });
}

using AnswersDone = std::function<void(std::vector<BatchAnswer>)>;

void settle_batch(const Flow& flow, std::vector<std::size_t> batch, BatchResult checked, FaultScope scope,
                  const TaskKey& key, BatchDone done);

bool still_english(const BatchInputs& in, const BatchAnswer& answer) {
    return needs_translation_again(in.units[answer.unit_index].source, answer.translated, in.options.target_lang);
}

// An answer with a quality problem, asked again alone under the stricter
// prompt: the tidied new answer replaces the old one unless the tidied old
// one has fewer problems.
void repair_flagged_answer(const BatchInputs& in, BatchAnswer& answer, std::uint64_t& calls) {
    const Segment& unit = in.units[answer.unit_index];
    const std::string old = answer.translated;
    std::optional<std::string> fresh = request_stricter(in, unit, calls);
    const std::string& candidate = fresh ? *fresh : old;
    const WordsRepeatedInARow source_doubles(unit.source);
    std::string a = tidy_answer(source_doubles, candidate);
    std::string b = tidy_answer(source_doubles, old);
    answer.translated =
        has_quality_problem(unit.source, b) < has_quality_problem(unit.source, a) ? std::move(b) : std::move(a);
}

// The two repair passes over the answers of a request that came back.
// Answers that leave their source untranslated are asked again together
// under the copied-English hint, then each that still does sentence by
// sentence, then by an independent translator; then every answer with a
// quality problem is asked again alone under the stricter prompt. Each
// answer's follow-ups depend on its own earlier answers only, so every
// answer goes its own way on the queue; the repair ends with the last.
struct Repair {
    Flow flow;
    TaskKey key;
    std::vector<BatchAnswer> answers;  // answer i changed by its own tasks only
    std::atomic<std::size_t> left{0};
    AnswersDone done;
};

enum class RepairStage { BySentences, Independently, Stricter };

void answer_repaired(const std::shared_ptr<Repair>& repair) {
    if (repair->left.fetch_sub(1, std::memory_order_acq_rel) == 1) repair->done(std::move(repair->answers));
}

// Answer i from `stage` on: the next request it needs is posted, and the
// stage after it follows that request's answer.
void repair_answer(const std::shared_ptr<Repair>& repair, std::size_t i, RepairStage stage) {
    const BatchInputs& in = *repair->flow.in;
    const BatchAnswer& answer = repair->answers[i];
    const std::uint32_t at = static_cast<std::uint32_t>(i);
    if (stage == RepairStage::BySentences && still_english(in, answer)) {
        post_requests(repair->flow, task_key_below(repair->key, kBySentences, at), [repair, i](std::uint64_t& calls) {
            const BatchInputs& in = *repair->flow.in;
            BatchAnswer& answer = repair->answers[i];
            auto text = retranslate_by_sentences(in.units[answer.unit_index].source, in.options, in.translator, calls);
            if (text) answer.translated = std::move(*text);
            repair_answer(repair, i, RepairStage::Independently);
        });
        return;
    }
    if (stage != RepairStage::Stricter && still_english(in, answer)) {
        post_requests(repair->flow, task_key_below(repair->key, kIndependently, at),
                      [repair, i](std::uint64_t& calls) {
                          const BatchInputs& in = *repair->flow.in;
                          BatchAnswer& answer = repair->answers[i];
                          auto text = retranslate_independently(in.units[answer.unit_index].source, in.options,
                                                                in.translator, calls);
                          if (text) answer.translated = std::move(*text);
                          repair_answer(repair, i, RepairStage::Stricter);
                      });
        return;
    }
    if (has_quality_problem(in.units[answer.unit_index].source, answer.translated) != 0) {
        post_requests(repair->flow, task_key_below(repair->key, kStricter, at), [repair, i](std::uint64_t& calls) {
            repair_flagged_answer(*repair->flow.in, repair->answers[i], calls);
            answer_repaired(repair);
        });
        return;
    }
    answer_repaired(repair);
}

// The still-English answers asked again together; each new answer replaces
// the old one, English or not. A failed request or a lost placeholder
// changes nothing.
void ask_copied_again(const BatchInputs& in, std::vector<BatchAnswer>& answers, std::span<const std::size_t> copied,
                      std::uint64_t& calls) {
    auto items = request_batch(in, copied, calls, false, true);
    if (!items) return;
    auto restored = restore_batch_placeholders(copied, in.protected_texts, *items);
    if (!restored) return;
    for (BatchAnswer& fresh : *restored) {
        for (BatchAnswer& answer : answers) {
            if (answer.unit_index == fresh.unit_index) answer.translated = fresh.translated;
        }
    }
}

// The answers through both repair passes, then finished, to `done`.
void repair_answers(const Flow& flow, std::vector<BatchAnswer> answers, const TaskKey& key, AnswersDone done) {
    auto repair = std::make_shared<Repair>();
    repair->flow = flow;
    repair->key = key;
    repair->done = [done = std::move(done)](std::vector<BatchAnswer> repaired) {
        done(finish_answers(std::move(repaired)));
    };
    repair->left.store(answers.size() + 1);
    std::vector<std::size_t> copied;
    for (const BatchAnswer& answer : answers) {
        if (still_english(*flow.in, answer)) copied.push_back(answer.unit_index);
    }
    repair->answers = std::move(answers);
    auto each_answer = [repair] {
        for (std::size_t i = 0; i < repair->answers.size(); ++i) repair_answer(repair, i, RepairStage::BySentences);
        // The count started one above the answers, so that no answer ends
        // the repair while later ones are still being started.
        answer_repaired(repair);
    };
    if (copied.empty()) {
        each_answer();
        return;
    }
    post_requests(flow, task_key_below(key, kCopiedRequest),
                  [repair, copied = std::move(copied), each_answer](std::uint64_t& calls) {
                      ask_copied_again(*repair->flow.in, repair->answers, copied, calls);
                      each_answer();
                  });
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
// did. The two halves go out at once, and so do their follow-ups.
struct Halves {
    Flow flow;
    TaskKey key;
    FaultScope scope = FaultScope::Untried;
    std::vector<std::size_t> parts[2];
    std::optional<BatchResult> checked[2];
    std::optional<BatchResult> settled[2];
    std::atomic<int> checked_left{2};
    std::atomic<int> settled_left{2};
    BatchDone done;
};

void halves_settled(const std::shared_ptr<Halves>& halves) {
    if (halves->settled_left.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    BatchResult& first = *halves->settled[0];
    BatchResult& second = *halves->settled[1];
    if (!first && !second) {
        halves->done(fail(std::move(first.error())));
        return;
    }
    std::vector<BatchAnswer> answers;
    for (std::size_t h = 0; h < 2; ++h) {
        BatchResult& part = *halves->settled[h];
        std::vector<BatchAnswer> got =
            part ? std::move(*part) : kept_sources(*halves->flow.in, halves->parts[h], part.error(), halves->scope);
        answers.insert(answers.end(), std::make_move_iterator(got.begin()), std::make_move_iterator(got.end()));
    }
    halves->done(std::move(answers));
}

void halves_checked(const std::shared_ptr<Halves>& halves) {
    if (halves->checked_left.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (*halves->checked[0] || *halves->checked[1]) halves->scope = FaultScope::Refused;
    else if (halves->scope == FaultScope::Untried) halves->scope = FaultScope::Troubled;
    for (std::size_t h = 0; h < 2; ++h) {
        settle_batch(halves->flow, halves->parts[h], std::move(*halves->checked[h]), halves->scope,
                     task_key_below(halves->key, kSettleHalf[h]), [halves, h](BatchResult result) {
                         halves->settled[h] = std::move(result);
                         halves_settled(halves);
                     });
    }
}

void settle_halves(const Flow& flow, std::span<const std::size_t> batch, FaultScope scope, const TaskKey& key,
                   BatchDone done) {
    auto halves = std::make_shared<Halves>();
    halves->flow = flow;
    halves->key = key;
    halves->scope = scope;
    halves->done = std::move(done);
    const std::size_t half = batch.size() / 2;
    halves->parts[0].assign(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(half));
    halves->parts[1].assign(batch.begin() + static_cast<std::ptrdiff_t>(half), batch.end());
    for (std::size_t h = 0; h < 2; ++h) {
        post_requests(flow, task_key_below(key, kHalfRequest[h]), [halves, h, mode = mode_in(scope)](std::uint64_t& calls) {
            halves->checked[h] = request_batch_checked(*halves->flow.in, halves->parts[h], calls, mode);
            halves_checked(halves);
        });
    }
}

// A single unit whose request failed: asked once more, then the fallbacks.
// Where its neighbours were answered, it is the unit the service refuses:
// its repeats go with one attempt, not counted again. Otherwise they wait
// out the client's pauses, as a service in trouble may need.
void settle_single(const Flow& flow, std::vector<std::size_t> batch, FaultScope scope, const TaskKey& key,
                   BatchDone done) {
    post_requests(flow, task_key_below(key, kFirstRequest),
                  [flow, batch = std::move(batch), scope, key, done = std::move(done)](std::uint64_t& calls) {
                      const BatchInputs& in = *flow.in;
                      const RequestMode mode = mode_in(scope);
                      auto checked = request_batch_checked(in, batch, calls, mode);
                      if (checked) {
                          repair_answers(flow, std::move(*checked), task_key_below(key, kRepairs),
                                         [done](std::vector<BatchAnswer> answers) { done(std::move(answers)); });
                          return;
                      }
                      // The fallbacks cannot fail. A unit left with its
                      // source carries the flag and why the request failed,
                      // so that the run reports it and the checkpoint never
                      // stores the English as a translation.
                      const std::string why = checked.error().display();
                      std::vector<BatchAnswer> answers;
                      for (FallbackAnswer& fallback :
                           fallback_translate_segment(in.units, batch, in.options, in.translator, calls, mode)) {
                          answers.push_back({fallback.unit_index, std::move(fallback.text), fallback.source_kept,
                                             fallback.source_kept ? why : std::string(),
                                             fallback.source_kept && scope == FaultScope::Refused});
                      }
                      done(finish_answers(std::move(answers)));
                  });
}

void settle_batch(const Flow& flow, std::vector<std::size_t> batch, BatchResult checked, FaultScope scope,
                  const TaskKey& key, BatchDone done) {
    if (checked) {
        repair_answers(flow, std::move(*checked), key,
                       [done = std::move(done)](std::vector<BatchAnswer> answers) { done(std::move(answers)); });
        return;
    }
    if (!is_retryable_error(checked.error())) {
        done(fail(std::move(checked.error())));
        return;
    }
    if (batch.size() >= 2) {
        settle_halves(flow, batch, scope, key, std::move(done));
        return;
    }
    settle_single(flow, std::move(batch), scope, key, std::move(done));
}

}  // namespace

void post_batch_with_retries(const BatchTasks& tasks, std::vector<std::size_t> batch, const TaskKey& key,
                             BatchDone done) {
    const Flow flow{&tasks.in, &tasks.queue, &tasks.calls};
    // Several paragraphs go with one attempt: a service that refuses one of
    // them refuses every repeat too, and waiting out the client's pauses
    // before splitting would cost them for nothing; the halves are sent at
    // once instead. A single paragraph has nothing to split into, and waits.
    const RequestMode mode{.one_attempt = batch.size() >= 2};
    const FaultScope scope = batch.size() >= 2 ? FaultScope::Untried : FaultScope::Troubled;
    post_requests(flow, task_key_below(key, kFirstRequest),
                  [flow, batch = std::move(batch), mode, scope, key, done = std::move(done)](std::uint64_t& calls) {
                      BatchResult checked = request_batch_checked(*flow.in, batch, calls, mode);
                      settle_batch(flow, batch, std::move(checked), scope, task_key_below(key, kSettle), done);
                  });
}

Result<std::vector<BatchAnswer>> translate_batch_with_retries(const BatchInputs& in,
                                                              std::span<const std::size_t> batch,
                                                              std::uint64_t& calls) {
    // The batch's tasks on a queue of its own, worked by the calling thread
    // alone: its requests go out one after another, in the order of the
    // steps.
    RequestQueue queue;
    std::atomic<std::uint64_t> counted{0};
    std::optional<BatchResult> result;
    post_batch_with_retries({in, queue, counted}, std::vector<std::size_t>(batch.begin(), batch.end()), {},
                            [&result](BatchResult answered) { result = std::move(answered); });
    const Result<void> worked = queue.work();
    calls += counted.load();
    if (!worked) return fail(worked.error());
    if (!result) return fail(CoreError::message("internal error: a batch ended without an answer"));
    return std::move(*result);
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
