// Choosing the translator of a call from its options and the environment, and
// the one operation through which translation reaches whichever service it is.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/core_error.h"
#include "base/options.h"
#include "translator/answers.h"
#include "translator/google_client.h"
#include "translator/llm_client.h"

namespace zvk {

// The translator of one call. Shared by the run's worker threads (its
// operation is reentrant); dropped when the call ends.
class TranslatorBackend {
public:
    explicit TranslatorBackend(std::unique_ptr<LlmTranslator> llm) : backend_(std::move(llm)) {}
    explicit TranslatorBackend(GoogleTranslatorPtr google) : backend_(std::move(google)) {}

    // The LLM client, or null for another kind of service.
    const LlmTranslator* llm() const;
    // The Google client (v2, v3 or keyless), or null.
    const GoogleTranslator* google() const;
    // The budget of failed requests the client reports to, or null when the
    // client was built without one.
    RequestBudget* budget() const;

private:
    // One alternative per family of service.
    std::variant<std::unique_ptr<LlmTranslator>, GoogleTranslatorPtr> backend_;
};

// Reads the environment. Every failure is a translation error. Only when
// nothing is configured does it send one request: the keyless probe.
Result<TranslatorBackend> select_translator(const TranslateOptions& options,
                                            LlmClientHooks hooks = {},
                                            const GoogleClientHooks& google_hooks = {});

Result<GoogleTranslatorPtr> configure_google_v2(const TranslateOptions& options,
                                                const GoogleClientHooks& hooks = {});
Result<GoogleTranslatorPtr> configure_google_v3(const TranslateOptions& options,
                                                const GoogleClientHooks& hooks = {});

// Whether a failure's text says only that the run stopped or gave up on the
// service (the request was ended or never sent), nothing of the service.
bool is_stopped_failure(std::string_view error);

// A system prompt and a user message in, the service's answer text out. The
// mode reaches the LLM client; the Google clients keep their own retries.
Result<std::string> translate_prompt(const TranslatorBackend& translator,
                                     std::string_view system_prompt,
                                     std::string_view user_message, RequestMode mode = {});

// translate_prompt, its answer read as answer items: how the translation run
// asks for translations. An answer that holds no items fails with the
// reader's message; the client has counted it as a failed request already.
Result<std::vector<AnswerItem>> request_answer_items(const TranslatorBackend& translator,
                                                     std::string_view system_prompt,
                                                     std::string_view user_message, RequestMode mode = {});

// Why an answer's content holds no answer items, or nothing when it does:
// the check an LLM translator of a run applies to every answer.
std::optional<std::string> translation_answer_problem(std::string_view content);

// "tervox" for the default LLM endpoint, "openai" for any other LLM base URL,
// the kind word for a Google translator.
std::string translator_backend_name(const TranslatorBackend& translator);

// The result's `translator` summary: the backend name and the model as the
// translator resolved it at construction (a Google translator's kind word).
struct TranslatorSummary {
    std::string backend;
    std::string model;
};
TranslatorSummary translator_summary(const TranslatorBackend& translator);

// The variable exists, is valid UTF-8 and is not blank.
bool env_var_is_set(const char* name);

}  // namespace zvk
