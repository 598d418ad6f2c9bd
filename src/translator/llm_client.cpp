/*
 * Sends chat-completion requests and retries them, keeping successful answers in a per-instance
 * cache. translate first looks in answer_cache_ and pending_ under cache_mutex_, waiting on an
 * identical request another thread already has under way. It then runs up to kMaxAttempts
 * attempts. Each run_attempt starts a detached thread that calls send_chat_completion and hands
 * its result back through a shared AttemptChannel, while the caller waits in short slices that
 * check the stop flag and the time limit. Failure texts are built in a fixed form ("LLM HTTP
 * status N (Retry-After S s)") that is_retryable_backend_error and retry_after_in later read back.
 */
#include "translator/llm_client.h"

#include <condition_variable>
#include <exception>
#include <new>
#include <thread>

#include "base/ascii.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/utf8.h"

namespace zvk {

namespace {

// Attempts 1 to 3 index kRetryPauses with attempt - 1; attempt 4 returns before any pause, so
// three entries suffice.
constexpr int kMaxAttempts = 4;
// The pause after attempt 1, 2 and 3.
constexpr std::chrono::seconds kRetryPauses[] = {std::chrono::seconds(2), std::chrono::seconds(4),
                                                 std::chrono::seconds(8)};
// How often a wait or a pause looks at the stop flag: short enough that Ctrl-C
// ends a run without a noticeable delay.
constexpr std::chrono::milliseconds kStopCheckSlice(100);

// Missing content and content that is blank after trimming both fail with this same text.
constexpr std::string_view kEmptyContentMessage =
    "LLM response had empty message.content (reasoning tokens are ignored)";

// The hand-over between an attempt's thread and the caller waiting for it.
// Shared by both, so whichever ends last frees it.
struct AttemptChannel {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<Result<std::string>> result;
    // The waiter loops on this flag, not on result, because a thread can finish with no result at
    // all.
    bool finished = false;  // the thread is done, with or without a result
};

// The body of an attempt's thread. It owns copies of everything it reads and
// catches everything: it may outlive the call that started it, and an
// exception escaping it would end the process.
void run_llm_request_thread(HttpClient client, std::string url, std::string api_key,
                            std::string body, LlmAnswerCheck check,
                            std::shared_ptr<AttemptChannel> channel) noexcept {
    // Stays empty when ready_thread_for_exceptions returns false or anything is thrown.
    std::optional<Result<std::string>> result;
    try {
        if (ready_thread_for_exceptions()) result = send_chat_completion(client, url, api_key, body, check);
    } catch (...) {
        result.reset();  // the waiter reports "LLM request failed"
    }
    try {
        std::lock_guard<std::mutex> guard(channel->mutex);
        channel->result = std::move(result);
        channel->finished = true;
    } catch (...) {
        // A lock that cannot be taken leaves the waiter to its time limit.
        return;
    }
    // The channel is held by shared_ptr, so this is sound even after the waiter has given up at
    // its deadline and returned.
    channel->ready.notify_all();
}

// The string at /choices/0/message/content, if there is one.
const nlohmann::json* find_message_content(const nlohmann::json& answer) {
    // Each step checks the JSON type before going deeper, so a malformed answer yields nullptr
    // instead of throwing; {"choices":[]} stops at the next check.
    if (!answer.is_object()) return nullptr;
    auto choices = answer.find("choices");
    if (choices == answer.end() || !choices->is_array() || choices->empty()) return nullptr;
    const nlohmann::json& first = (*choices)[0];
    if (!first.is_object()) return nullptr;
    auto message = first.find("message");
    if (message == first.end() || !message->is_object()) return nullptr;
    auto content = message->find("content");
    if (content == message->end() || !content->is_string()) return nullptr;
    return &*content;
}

}  // namespace

// Members are initialized in declaration order. timeout_secs_ is clamped before http_client_ reads
// it, and stop and budget are copied and trusted_roots_pem moved out of hooks before hooks is
// moved into hooks_.
LlmTranslator::LlmTranslator(std::string base_url, std::string model, std::string api_key,
                             std::optional<std::uint32_t> max_tokens, std::uint64_t timeout_secs,
                             float temperature, LlmClientHooks hooks)
    : base_url_(std::move(base_url)),
      model_(std::move(model)),
      api_key_(std::move(api_key)),
      max_tokens_(max_tokens),
      timeout_secs_(clamp_timeout_secs(timeout_secs)),
      temperature_(temperature),
      http_client_(HttpClientSettings{.timeout_secs = timeout_secs_,
                                      .trusted_roots_pem = std::move(hooks.trusted_roots_pem),
                                      .stop = hooks.stop,
                                      .budget = hooks.budget}),
      hooks_(std::move(hooks)) {}

// True once the stop flag is raised or the budget is spent; null hooks never stop.
bool LlmTranslator::stopped() const {
    return (hooks_.stop != nullptr && hooks_.stop->load(std::memory_order_relaxed)) ||
           (hooks_.budget != nullptr && hooks_.budget->spent());
}

// An injected sleeper replaces the wait entirely. Otherwise the pause sleeps in slices of at most
// 100 ms, so a 2 s pause is about 20 slices and ends early once stopped() holds.
void LlmTranslator::pause(std::chrono::seconds length) const {
    if (hooks_.sleeper) {
        hooks_.sleeper(length);
        return;
    }
    auto end = std::chrono::steady_clock::now() + length;
    while (!stopped()) {
        auto now = std::chrono::steady_clock::now();
        if (now >= end) return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            end - now, kStopCheckSlice));
    }
}

// The attempt thread gets its own copies of the client, URL, key and body, so it may keep running
// after this call returns at the deadline or on stop.
Result<std::string> LlmTranslator::run_attempt(const std::string& url, const std::string& body,
                                               RequestMode mode) const {
    auto channel = std::make_shared<AttemptChannel>();
    try {
        std::thread(run_llm_request_thread,
                    mode.repeats_a_refusal ? http_client_.not_counting_refusals() : http_client_, url, api_key_,
                    body, hooks_.answer_check, channel)
            .detach();
    } catch (const std::system_error&) {
        // No thread: end with an error rather than wait for nothing.
        return fail(CoreError::translation("LLM request failed"));
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_secs_);
    // wait_until releases the lock while waiting and is capped at one slice, so stop and the
    // deadline are checked at least every 100 ms.
    std::unique_lock<std::mutex> lock(channel->mutex);
    while (!channel->finished) {
        // A thread that has finished is taken even if stop was raised meanwhile, since the loop
        // condition is tested first.
        if (stopped()) return fail(CoreError::translation(std::string(kLlmStoppedMessage)));
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return fail(CoreError::translation(no_answer_within_text(timeout_secs_)));
        channel->ready.wait_until(lock, std::min(deadline, now + kStopCheckSlice));
    }
    // A thread that finished without a result failed abnormally.
    if (!channel->result) return fail(CoreError::translation("LLM request failed"));
    return std::move(*channel->result);
}

Result<std::string> LlmTranslator::translate(std::string_view system_prompt, std::string_view user_message,
                                             RequestMode mode) const {
    // The cache key is the exact pair of prompt texts, so any byte of difference is a separate
    // request.
    auto key = std::make_pair(std::string(system_prompt), std::string(user_message));
    std::shared_ptr<PendingAnswer> mine;
    {
        std::unique_lock<std::mutex> lock(cache_mutex_);
        for (;;) {
            auto hit = answer_cache_.find(key);
            // A success stored by a worker that just finished is found here on the next loop turn.
            if (hit != answer_cache_.end()) return hit->second;
            auto pending = pending_.find(key);
            // No entry in the cache and none pending: either nobody asked, or the other worker
            // failed and its Settle erased the entry, so this call sends its own request.
            if (pending == pending_.end()) break;
            // The same request is on its way for another worker: its answer
            // is this one's, as it would be from the cache had the two gone
            // out one after the other. A failure is not shared (it is not
            // cached either): then this request goes out itself.
            const std::shared_ptr<PendingAnswer> other = pending->second;
            while (!other->finished) {
                if (stopped()) return fail(CoreError::translation(std::string(kLlmStoppedMessage)));
                // other is a copied shared_ptr, so the PendingAnswer survives its erasure from
                // pending_ by the other worker.
                other->ready.wait_for(lock, kStopCheckSlice);
            }
        }
        mine = std::make_shared<PendingAnswer>();
        pending_.emplace(key, mine);
    }
    // Whatever way this call ends, the requests waiting for it learn so.
    struct Settle {
        const LlmTranslator& client;
        const std::pair<std::string, std::string>& key;
        PendingAnswer& pending;
        ~Settle() {
            const std::lock_guard<std::mutex> guard(client.cache_mutex_);
            client.pending_.erase(key);
            pending.finished = true;
            pending.ready.notify_all();
        }
    } settle{*this, key, *mine};
    // The latest retryable failure, kept so that a stop between attempts reports it rather than
    // the stop message.
    std::optional<CoreError> last_error;
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        // Stopped between attempts: the failure that came is the one to tell.
        if (stopped()) return fail(last_error ? std::move(*last_error) : CoreError::translation(std::string(kLlmStoppedMessage)));
        std::string url = chat_completions_url(base_url_);
        std::string body = build_chat_completion_body(system_prompt, user_message, model_,
                                                      temperature_, max_tokens_);
        Result<std::string> answer = run_attempt(url, body, mode);
        // Only successes are cached; a failure leaves the next identical request to try again.
        if (answer) {
            std::lock_guard<std::mutex> guard(cache_mutex_);
            answer_cache_.insert_or_assign(key, *answer);
            return answer;
        }
        const std::string error = answer.error().display();
        // A failure that is not retryable, or the failure of attempt 4, is returned as it came.
        if (attempt == kMaxAttempts || !is_retryable_backend_error(error)) return answer;
        // A service that asks for a pause longer than a request may take is
        // failed now; a shorter one it asks for is kept.
        const std::uint64_t asked = retry_after_in(error);
        // For example, "Retry-After 30" with a 20 s timeout fails at once.
        if (asked > timeout_secs_) return answer;
        // In one-attempt mode the call returns after the first failure unless the service asked to
        // wait, either with a Retry-After or with status 429 (retried even without one).
        if (mode.one_attempt && asked == 0 && error.find("HTTP status 429") == std::string::npos) return answer;
        last_error = std::move(answer.error());
        // The pause is the larger of the schedule and the asked wait: attempt 2 with Retry-After 3
        // pauses max(4, 3) = 4 s, and with Retry-After 10 it pauses 10 s.
        pause(std::max<std::chrono::seconds>(kRetryPauses[attempt - 1], std::chrono::seconds(asked)));
    }
    return fail(std::move(*last_error));  // not reached: the last attempt returns
}

// The key comes only from the environment and is checked in order: missing, blank after trimming,
// then unsendable in a header. The key stored is the untrimmed text as read.
Result<std::unique_ptr<LlmTranslator>> new_llm_translator(const TranslateOptions& options,
                                                          LlmClientHooks hooks) {
    std::optional<std::string> api_key = read_environment("ZVK_LLM_API_KEY");
    if (!api_key)
        return fail(CoreError::translation(
            "ZVK_LLM_API_KEY is not set; the API key is accepted only from that environment "
            "variable"));
    if (trim_white_space(*api_key).empty())
        return fail(CoreError::translation("ZVK_LLM_API_KEY is empty"));
    // Sent as read; a line break in it would end the Authorization header and
    // let the rest of the variable write headers of its own. Never quoted.
    if (!is_sendable_header_value(*api_key))
        return fail(CoreError::translation(
            "ZVK_LLM_API_KEY holds a control character (a line break?); it cannot be sent "
            "in a header"));
    return std::make_unique<LlmTranslator>(resolve_llm_base_url(options),
                                           resolve_llm_model(options), std::move(*api_key),
                                           options.max_tokens, options.timeout_secs,
                                           options.temperature, std::move(hooks));
}

// Forwards to translate, so it shares the same cache and retries.
Result<std::string> llm_translate(const LlmTranslator& translator,
                                  std::string_view system_prompt, std::string_view user_message,
                                  RequestMode mode) {
    return translator.translate(system_prompt, user_message, mode);
}

namespace {

// The answer text a 200 body carries, or why it carries none.
Result<std::string> read_chat_answer(std::string_view response, const std::string& api_key,
                                     const LlmAnswerCheck& check) {
    // The parse error is passed through redact_secret before it becomes an error text.
    auto answer = read_json(response);
    if (!answer) return fail(CoreError::translation(redact_secret("json: " + answer.error(), api_key)));
    const nlohmann::json* content = find_message_content(*answer);
    if (content == nullptr) return fail(CoreError::translation(std::string(kEmptyContentMessage)));
    std::string_view trimmed = trim_white_space(content->get_ref<const std::string&>());
    if (trimmed.empty()) return fail(CoreError::translation(std::string(kEmptyContentMessage)));
    // The check sees the trimmed text; its refusal text is redacted, and the answer returned is
    // the trimmed text.
    if (check) {
        if (std::optional<std::string> problem = check(trimmed))
            return fail(CoreError::translation(redact_secret(*problem, api_key)));
    }
    return std::string(trimmed);
}

}  // namespace

Result<std::string> send_chat_completion(const HttpClient& client, const std::string& url,
                                         const std::string& api_key, const std::string& body,
                                         const LlmAnswerCheck& check) {
    std::vector<HttpHeader> headers = {{"Authorization", "Bearer " + api_key},
                                       {"Content-Type", "application/json"}};
    HttpResult response = client.post(url, headers, body);
    // A failure with a status and a Retry-After gives "LLM HTTP status 429 (Retry-After 30 s)";
    // with a status only, "LLM HTTP status 503"; without a status, the redacted transport text.
    // These forms are what the retry tests below match.
    if (!response) {
        const HttpFailure& failure = response.error();
        if (failure.status != 0 && failure.retry_after_secs != 0)
            return fail(CoreError::translation("LLM HTTP status " + std::to_string(failure.status) + " (Retry-After " +
                                               std::to_string(failure.retry_after_secs) + " s)"));
        if (failure.status != 0)
            return fail(CoreError::translation("LLM HTTP status " + std::to_string(failure.status)));
        return fail(CoreError::translation(redact_secret(failure.text, api_key)));
    }
    return client.judge_answer(read_chat_answer(*response, api_key, check));
}

std::string chat_completions_url(std::string_view base_url) {
    while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
    std::string url(base_url);
    url += "/chat/completions";
    return url;
}

std::string build_chat_completion_body(std::string_view system_prompt,
                                       std::string_view user_message, std::string_view model,
                                       float temperature,
                                       std::optional<std::uint32_t> max_tokens) {
    std::string out;
    JsonWriter writer(out, true);
    writer.begin_object();
    // max_tokens is left out entirely when unset. Keys are written in byte order (max_tokens,
    // messages, model, temperature), and within each message content comes before role.
    if (max_tokens) {
        writer.key("max_tokens");
        writer.u64(*max_tokens);
    }
    writer.key("messages");
    writer.begin_array();
    for (auto [content, role] : {std::pair{system_prompt, std::string_view("system")},
                                 std::pair{user_message, std::string_view("user")}}) {
        writer.begin_object();
        writer.member("content", content);
        writer.member("role", role);
        writer.end_object();
    }
    writer.end_array();
    writer.member("model", model);
    writer.key("temperature");
    writer.f32(temperature);
    writer.end_object();
    writer.finish();
    return out;
}

std::string redact_secret(std::string_view text, std::string_view secret) {
    constexpr std::string_view kRedacted = "[redacted]";
    std::string replaced;
    // An empty secret is skipped because find would match it at every position without advancing,
    // looping forever.
    if (secret.empty()) {
        replaced = text;
    } else {
        std::size_t from = 0;
        for (std::size_t at = text.find(secret); at != std::string_view::npos;
             at = text.find(secret, from)) {
            replaced.append(text, from, at - from);
            replaced += kRedacted;
            from = at + secret.size();
        }
        replaced.append(text, from);
    }

    // A second pass hides whatever token follows "Bearer ", up to white space or a quote: "Bearer
    // abc def" becomes "Bearer [redacted] def". Text already redacted by the first pass is only
    // rewritten the same way.
    constexpr std::string_view kBearer = "Bearer ";
    std::string out;
    std::string_view rest = replaced;
    for (std::size_t at = rest.find(kBearer); at != std::string_view::npos; at = rest.find(kBearer)) {
        out.append(rest, 0, at + kBearer.size());
        out += kRedacted;
        std::size_t token_end = at + kBearer.size();
        while (token_end < rest.size()) {
            Utf8Step step = utf8_decode_at(rest, token_end);
            if (is_unicode_white_space(step.scalar) || step.scalar == U'"' || step.scalar == U'\'')
                break;
            token_end += step.length;
        }
        // Cutting rest past the token makes the next find start after it, so each "Bearer " is
        // handled once.
        rest.remove_prefix(token_end);
    }
    out.append(rest);
    return out;
}

std::uint64_t retry_after_in(std::string_view display_text) {
    constexpr std::string_view kMark = "(Retry-After ";
    const std::size_t at = display_text.find(kMark);
    if (at == std::string_view::npos) return 0;
    std::uint64_t secs = 0;
    // Only the digits right after the mark count, and the value is capped at kMaxHttpTimeoutSecs
    // at each step, so a long digit run cannot overflow. "(Retry-After 30 s)" gives 30; no digits
    // give 0.
    for (std::size_t i = at + kMark.size(); i < display_text.size() && is_ascii_digit(display_text[i]); ++i)
        secs = std::min<std::uint64_t>(secs * 10 + static_cast<std::uint64_t>(display_text[i] - '0'), kMaxHttpTimeoutSecs);
    return secs;
}

bool is_transient_transport_error(std::string_view text) {
    // The phrases are matched in lowercase anywhere in the text, so "IO: broken pipe" matches
    // "io:".
    const std::string lower = ascii_lower(text);
    for (std::string_view phrase : {"io:", "unexpected end of file", "connection reset",
                                    "connection aborted", "peer disconnected",
                                    "incomplete message"}) {
        if (lower.find(phrase) != std::string::npos) return true;
    }
    return false;
}

bool is_retryable_backend_error(std::string_view display_text) {
    // Statuses are matched as substrings of the display text; any other status, such as 400 or
    // 401, is not retried unless its text also holds a transport phrase.
    for (int status : {500, 502, 503, 429}) {
        if (display_text.find("HTTP status " + std::to_string(status)) != std::string_view::npos)
            return true;
    }
    return is_transient_transport_error(display_text);
}

}  // namespace zvk
