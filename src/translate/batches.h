// One batch of translation units from its first request to one finished
// answer per unit: the batch request, one repeat when a placeholder did not
// come back, halving on errors worth retrying, the second try and fallbacks
// of a single unit, and two repair passes over the answers of a successful
// request (copied English, quality problems). Besides their result they
// change only the caller's request counter, which every request increments
// just before it is sent. A batch's requests are tasks on a request queue:
// those that do not wait for each other's answers go out at once when the
// queue has several workers. Safe on several threads at once, each with its
// own batch and counter.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.h"
#include "base/options.h"
#include "segment/segmentation.h"
#include "translate/answer_quality.h"
#include "translator/answers.h"
#include "translate/checkpoint.h"
#include "translate/placeholders.h"
#include "translate/request_queue.h"
#include "translator/select.h"

namespace zvk {

// What every request of a batch reads: the run's units, their protected texts
// (parallel to the units), the options and the translator. Shared read-only.
struct BatchInputs {
    std::span<const Segment> units;
    std::span<const ProtectedText> protected_texts;
    const TranslateOptions& options;
    const TranslatorBackend& translator;
};

// What the tasks of a batch share: its inputs, the run's queue and the run's
// request counter, which each task adds its requests to once it ends.
struct BatchTasks {
    const BatchInputs& in;
    RequestQueue& queue;
    std::atomic<std::uint64_t>& calls;
};

using BatchResult = Result<std::vector<BatchAnswer>>;
// Called once per batch, on the worker that got its last answer.
using BatchDone = std::function<void(BatchResult)>;

// translate_batch_with_retries as tasks on the queue, under `key`: the two
// halves of a split batch, the paragraphs of a repair and their follow-ups
// wait for a worker each instead of going out one after another. The same
// requests as translate_batch_with_retries, the same result given to `done`;
// one worker sends them in the same order.
void post_batch_with_retries(const BatchTasks& tasks, std::vector<std::size_t> batch, const TaskKey& key,
                             BatchDone done);

// One finished answer per batch index, in batch order, or the first error
// that is not worth retrying. A batch of several units is sent once: on a
// retryable failure it is split in halves at once (the split is its retry),
// and both halves are always tried. A unit whose two checked requests failed
// and whose fallbacks gave nothing comes back as its source with
// `source_kept` set and the last checked request's error text in `error`;
// so do the units of a half that failed for good while the other half was
// answered (with that half's error). The error is the batch's only when no
// part of it was answered.
Result<std::vector<BatchAnswer>> translate_batch_with_retries(const BatchInputs& in,
                                                              std::span<const std::size_t> batch,
                                                              std::uint64_t& calls);

// The batch request, with a repeat under the placeholder hint when the
// answer lost a placeholder; a second loss is a retryable error.
Result<std::vector<BatchAnswer>> request_batch_checked(const BatchInputs& in,
                                                       std::span<const std::size_t> batch,
                                                       std::uint64_t& calls, RequestMode mode = {});

// One request: the item of each batch index (the first with its segment id),
// in batch order, or "model omitted segment {id}" for the first unit without one.
Result<std::vector<AnswerItem>> request_batch(const BatchInputs& in,
                                              std::span<const std::size_t> batch,
                                              std::uint64_t& calls, bool placeholder_hint,
                                              bool copied_english_hint, RequestMode mode = {});

// Each item's text (items parallel to the batch, as request_batch gives
// them) with the placeholders of its unit put back, or the first restoration
// failure's message; items that are not one per unit are a failure too.
std::expected<std::vector<BatchAnswer>, std::string> restore_batch_placeholders(
    std::span<const std::size_t> batch, std::span<const ProtectedText> protected_texts,
    std::span<const AnswerItem> items);

// The error's display text, ASCII lower-cased, names a time limit, a lost or
// unreadable answer, blank content, status 500, 502, 503 or 429, or a
// transient transport failure.
bool is_retryable_error(const CoreError& error);

// The answer with its leading white space kept, words joined by single
// spaces, a word repeated right after itself dropped (unless it is all digits
// or the source doubles it too), and the gaps find_cjk_space_gaps reports
// removed.
std::string tidy_answer(std::string_view source, std::string_view answer);
// The same with the source's doubled words collected once by the caller.
std::string tidy_answer(const WordsRepeatedInARow& source_doubles, std::string_view answer);

}  // namespace zvk
