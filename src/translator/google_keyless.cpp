// The keyless Google client: the public web endpoint, one text per GET, so
// texts travel in batches joined by a separator line, placeholders in a
// plain-letter form, four workers per call, and one request per text when an
// answer does not split back.
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "base/ascii.h"
#include "base/json_reader.h"
#include "base/text.h"
#include "base/utf8.h"
#include "translator/google_client.h"
#include "translator/llm_client.h"

namespace zvk {

namespace {

// Joined between the texts of one batch. The split looks for the bare letters, ignoring ASCII
// case, so it still works if the service drops or moves the line feeds around them.
constexpr std::string_view kSeparatorLine = "\nXPHSEPX\n";
constexpr std::string_view kUserAgent = "ZentaVolurMix";
// One first request plus at most three retries. This matches the three pauses: kPauses[call - 1]
// is read only for call 1 to 3, because call 4 returns before the pause.
constexpr int kMaxCalls = 4;
constexpr std::chrono::milliseconds kPauses[] = {std::chrono::milliseconds(400),
                                                 std::chrono::milliseconds(800),
                                                 std::chrono::milliseconds(1600)};
// "XPHSEPX" and the two line feeds around it.
constexpr std::size_t kSeparatorCost = 9;


// `lower` must already be lower-case, since only the text side is folded. A match that would run
// past the end of the text is false, not a read beyond it.
bool matches_ci(std::string_view text, std::size_t at, std::string_view lower) {
    if (at + lower.size() > text.size()) return false;
    for (std::size_t k = 0; k < lower.size(); ++k)
        if (ascii_lower_char(text[at + k]) != lower[k]) return false;
    return true;
}

// Length of "xph", spaces, digits, spaces, "x" at `at` (ASCII case ignored),
// or 0; the digits are returned through `digits`.
std::size_t keyless_token_length(std::string_view text, std::size_t at, std::string_view& digits) {
    // Spaces are allowed on both sides of the digits, and at least one digit is required. Example:
    // "xph 3 X" at 0 skips to 4, takes "3", skips to 6, finds 'X' and returns 7.
    if (!matches_ci(text, at, "xph")) return 0;
    std::size_t i = at + 3;
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t start = i;
    while (i < text.size() && is_ascii_digit(text[i])) ++i;
    if (i == start) return 0;
    digits = text.substr(start, i - start);
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size() || ascii_lower_char(text[i]) != 'x') return 0;
    return i + 1 - at;
}

std::string keyless_url(const GoogleTranslator& translator, std::string_view text) {
    std::string_view base = translator.base_url;
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    std::string url(base);
    url += "/translate_a/single?client=gtx&sl=" + percent_encode_component(translator.source_lang) +
           "&tl=" + percent_encode_component(translator.target_lang) +
           "&dt=t&q=" + percent_encode_component(text);
    return url;
}

// The answer's pieces split at every "xphsepx" (ASCII case ignored), trimmed.
std::vector<std::string> split_at_separator(std::string_view answer) {
    // Each match is skipped whole (7 bytes), and scanning resumes after it. A matching answer
    // therefore gives one more piece than it has separators, and an answer with none gives a
    // single piece. Example: "Hola\nXPHSEPX\nAdiós" gives ["Hola", "Adiós"].
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t i = 0; i + 7 <= answer.size();) {
        if (matches_ci(answer, i, "xphsepx")) {
            pieces.emplace_back(trim_white_space(answer.substr(from, i - from)));
            i += 7;
            from = i;
        } else {
            ++i;
        }
    }
    pieces.emplace_back(trim_white_space(answer.substr(from)));
    return pieces;
}

// The translation a keyless answer body holds: the first strings of the
// items of its first array, joined.
Result<std::string> read_keyless_answer(const GoogleTranslator& translator, std::string_view response) {
    // A body that is not JSON is reported with the translator's secrets redacted. Items of the
    // first array that are not arrays starting with a string are skipped, and the others' first
    // strings are appended in order.
    auto answer = read_json(response);
    if (!answer)
        return fail(CoreError::translation(
            redact_google_secrets(translator, "json: " + answer.error())));
    if (!answer->is_array() || answer->empty() || !(*answer)[0].is_array())
        return fail(CoreError::translation(
            "unofficial Google response did not contain a translation"));
    std::string translation;
    for (const nlohmann::json& item : (*answer)[0]) {
        if (item.is_array() && !item.empty() && item[0].is_string())
            translation += item[0].get_ref<const std::string&>();
    }
    // An empty result counts as failure, so the probe and the batches never accept a blank answer.
    if (translation.empty())
        return fail(CoreError::translation("unofficial Google response had empty translation text"));
    return translation;
}

// State shared by the workers of one translate_keyless_texts call. next_batch hands out each batch
// index once. batch_results has one slot per batch, filled by index, so answers keep input order
// whatever order the workers finish in. An empty slot marks a batch that was never completed.
struct WorkerPool {
    const GoogleTranslator& translator;
    const std::vector<std::vector<std::string>>& batches;
    std::atomic<std::size_t> next_batch{0};
    std::mutex error_mutex;
    std::optional<CoreError> first_error;
    std::mutex results_mutex;
    std::vector<std::optional<std::vector<std::string>>> batch_results;

    bool failed() {
        std::lock_guard<std::mutex> guard(error_mutex);
        return first_error.has_value();
    }
    // The first failure stays; a later one never replaces it.
    void store_error(CoreError error) {
        std::lock_guard<std::mutex> guard(error_mutex);
        if (!first_error) first_error = std::move(error);
    }
};

void run_google_batch_worker(WorkerPool& pool) {
    for (;;) {
        // Once any batch has failed, no new batch is taken; batches already in flight still run to
        // their end.
        if (pool.failed()) return;
        std::size_t index = pool.next_batch.fetch_add(1);
        if (index >= pool.batches.size()) return;
        Result<std::vector<std::string>> answers =
            translate_keyless_batch(pool.translator, pool.batches[index]);
        if (!answers) {
            pool.store_error(std::move(answers.error()));
            return;
        }
        // The slot is written under results_mutex.
        std::lock_guard<std::mutex> guard(pool.results_mutex);
        pool.batch_results[index] = std::move(*answers);
    }
}

// A worker thread's body: nothing may escape a thread.
void run_worker_thread(WorkerPool& pool) noexcept {
    try {
        // If this fails, the worker records out-of-memory and takes no batch; the other workers
        // still run.
        if (!ready_thread_for_exceptions()) {
            // Nothing that may throw before the blocks are there.
            pool.store_error(CoreError::out_of_memory());
            return;
        }
        run_google_batch_worker(pool);
    } catch (const std::bad_alloc&) {
        try {
            pool.store_error(CoreError::out_of_memory());
        } catch (...) {
        }
    } catch (...) {
        try {
            pool.store_error(CoreError::translation("Google worker failed"));
        } catch (...) {
        }
    }
}

}  // namespace

GoogleTranslatorPtr new_keyless_google_translator(std::string source, std::string target,
                                                  const GoogleClientHooks& hooks) {
    // The hook's endpoint, when given, replaces Google's for both the translator and the probe.
    std::string base = hooks.keyless_base_url.empty() ? std::string(kGoogleKeylessBaseUrl)
                                                      : hooks.keyless_base_url;
    // The keyless kind carries no key, project or token. Location is "global", and the full
    // 60-second timeout applies.
    return std::make_unique<GoogleTranslator>(GoogleApiKind::Keyless, std::move(source),
                                              std::move(target), "", "", "global", "",
                                              std::nullopt, std::move(base), kGoogleTimeoutSecs,
                                              hooks);
}

GoogleTranslatorPtr probe_keyless_google(std::string source, std::string target,
                                         const GoogleClientHooks& hooks) {
    std::string base = hooks.keyless_base_url.empty() ? std::string(kGoogleKeylessBaseUrl)
                                                      : hooks.keyless_base_url;
    // A throwaway translator with the 3-second timeout. Source and target are copied here because
    // they are moved into the real translator below.
    GoogleTranslator probe(GoogleApiKind::Keyless, source, target, "", "", "global", "",
                           std::nullopt, base, kKeylessProbeTimeoutSecs, hooks);
    // A single call without retry, so an unreachable or slow endpoint costs at most one short
    // timeout.
    Result<std::string> answer = request_keyless_translation(probe, "Hi");
    if (!answer || trim_white_space(*answer).empty()) return nullptr;
    return new_keyless_google_translator(std::move(source), std::move(target), hooks);
}

// Each well-formed placeholder token becomes "XPH", the text between its marks, then "X". For
// example, a token holding 12 becomes "XPH12X". An open mark that does not start a token is copied
// as is, and scanning resumes after it, so the loop always advances.
std::string encode_placeholders_keyless(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    for (;;) {
        std::size_t open = text.find(kOpenMark, i);
        if (open == std::string_view::npos) break;
        out.append(text, i, open - i);
        if (std::size_t length = placeholder_token_length(text, open)) {
            out += "XPH";
            out.append(text, open + kOpenMark.size(), length - kOpenMark.size() - kCloseMark.size());
            out += 'X';
            i = open + length;
        } else {
            out += kOpenMark;
            i = open + kOpenMark.size();
        }
    }
    out.append(text, i);
    return out;
}

// Any 'x' or 'X' may start a token, so forms the service altered are accepted. For example, "xph
// 12 x" and "XPH12X" both become the open mark, "12" and the close mark. Everything else is copied
// byte by byte.
std::string decode_placeholders_keyless(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::string_view digits;
        if (ascii_lower_char(text[i]) == 'x') {
            if (std::size_t length = keyless_token_length(text, i, digits)) {
                out += kOpenMark;
                out += digits;
                out += kCloseMark;
                i += length;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

// Greedy: a text opens a new batch when the current one already holds 8 texts, or when its cost
// would push the sum past 1500. Cost is scalar values plus 9. Example costs 1000, 600, 300 give
// [0,1) then [1,3), since 1000+600 > 1500 but 600+300 = 900. A single text over the limit still
// gets a batch of its own. No texts gives no batches.
std::vector<KeylessBatchRange> plan_keyless_batches(const std::vector<std::string>& texts) {
    std::vector<KeylessBatchRange> batches;
    std::size_t sum = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::size_t cost = count_scalar_values(texts[i]) + kSeparatorCost;
        if (!batches.empty()) {
            KeylessBatchRange& current = batches.back();
            std::size_t held = current.end - current.begin;
            if (held >= kKeylessBatchTexts || sum + cost > kKeylessBatchCost) {
                batches.push_back({i, i});
                sum = 0;
            }
        } else {
            batches.push_back({i, i});
        }
        batches.back().end = i + 1;
        sum += cost;
    }
    return batches;
}

Result<std::vector<std::string>> translate_keyless_texts(const GoogleTranslator& translator,
                                                         const std::vector<std::string>& texts) {
    // No texts means no request and no thread.
    if (texts.empty()) return std::vector<std::string>{};
    std::vector<std::string> encoded;
    encoded.reserve(texts.size());
    for (const std::string& text : texts) encoded.push_back(encode_placeholders_keyless(text));
    // The ranges are contiguous and disjoint, so each encoded text is moved into exactly one
    // batch.
    std::vector<std::vector<std::string>> batches;
    for (const KeylessBatchRange& range : plan_keyless_batches(encoded))
        batches.emplace_back(std::make_move_iterator(encoded.begin() + range.begin),
                             std::make_move_iterator(encoded.begin() + range.end));

    WorkerPool pool{translator, batches, {}, {}, {}, {}, {}};
    pool.batch_results.resize(batches.size());
    // At most four threads, and never more threads than batches.
    std::size_t wanted = std::min(batches.size(), kKeylessWorkers);
    {
        std::vector<std::jthread> workers;
        workers.reserve(wanted);
        for (std::size_t i = 0; i < wanted; ++i) {
            try {
                workers.emplace_back(run_worker_thread, std::ref(pool));
            } catch (const std::system_error&) {
                break;  // fewer workers; the batches still all get taken
            }
        }
        // Not even one thread: the caller does the work itself.
        if (workers.empty()) run_google_batch_worker(pool);
    }  // every worker joined here

    // Only the first failure is reported; any answers already gathered are dropped.
    if (pool.first_error) return fail(std::move(*pool.first_error));
    std::vector<std::string> answers;
    answers.reserve(texts.size());
    for (auto& slot : pool.batch_results) {
        // A slot left empty with no stored error is still reported as a failure.
        if (!slot) return fail(CoreError::translation("Google unofficial batch did not finish"));
        // Placeholders are decoded only after every batch is in, flattening the slots in batch
        // order.
        for (const std::string& answer : *slot) answers.push_back(decode_placeholders_keyless(answer));
    }
    // A final guard: the flattened answers must pair one-to-one with the inputs.
    if (answers.size() != texts.size())
        return fail(CoreError::translation("Google unofficial returned " +
                                           std::to_string(answers.size()) + " translations for " +
                                           std::to_string(texts.size()) + " inputs"));
    return answers;
}

Result<std::vector<std::string>> translate_keyless_batch(const GoogleTranslator& translator,
                                                         const std::vector<std::string>& batch) {
    // A single text is sent without a separator, so there is nothing to split.
    if (batch.size() == 1) {
        Result<std::string> one = request_keyless_with_retry(translator, batch[0]);
        if (!one) return fail(std::move(one.error()));
        return std::vector<std::string>{std::move(*one)};
    }
    std::string joined;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (i > 0) joined += kSeparatorLine;
        joined += batch[i];
    }
    Result<std::string> answer = request_keyless_with_retry(translator, joined);
    if (!answer) return fail(std::move(answer.error()));
    std::vector<std::string> pieces = split_at_separator(*answer);
    // The joined answer is used only when it splits into exactly one piece per text.
    if (pieces.size() == batch.size()) return pieces;
    // The service damaged the separator: one request per text.
    std::vector<std::string> singles;
    singles.reserve(batch.size());
    for (const std::string& text : batch) {
        Result<std::string> one = request_keyless_with_retry(translator, text);
        if (!one) return fail(std::move(one.error()));
        singles.push_back(std::move(*one));
    }
    return singles;
}

namespace {
// A run counts as stopped when the stop flag is raised or the failure budget is spent. A missing
// pointer means that condition never applies.
bool stopped(const GoogleTranslator& translator) {
    return (translator.stop != nullptr && translator.stop->load(std::memory_order_relaxed)) ||
           (translator.budget != nullptr && translator.budget->spent());
}
}  // namespace

Result<std::string> request_keyless_with_retry(const GoogleTranslator& translator,
                                               std::string_view text) {
    for (int call = 1;; ++call) {
        Result<std::string> answer = request_keyless_translation(translator, text);
        // Returns on success, on the fourth call, or on an error whose display text is not judged
        // retryable by is_retryable_backend_error.
        if (answer || call >= kMaxCalls || !is_retryable_backend_error(answer.error().display()))
            return answer;
        // The pauses are 400, 800 and 1600 ms, after calls 1, 2 and 3.
        std::chrono::milliseconds pause = kPauses[call - 1];
        // An injected sleeper is called as given, with no stop checks around it.
        if (translator.sleeper) {
            translator.sleeper(pause);
        } else {
            // In short slices, so that a stopped run does not sit out the pause.
            const auto end = std::chrono::steady_clock::now() + pause;
            while (!stopped(translator) && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                    std::chrono::milliseconds(20), end - std::chrono::steady_clock::now()));
            }
        }
        // If the run was stopped during the pause, the last failure is returned instead of making
        // another request.
        if (stopped(translator)) return answer;
    }
}

Result<std::string> request_keyless_translation(const GoogleTranslator& translator,
                                                std::string_view text) {
    // One GET per text, with the text itself in the URL query and a fixed User-Agent header.
    HttpResult response = translator.http_client.get(keyless_url(translator, text),
                                                     {{"User-Agent", std::string(kUserAgent)}});
    if (!response) return fail(format_google_http_error(translator, response.error()));
    return translator.http_client.judge_answer(read_keyless_answer(translator, *response));
}

}  // namespace zvk
