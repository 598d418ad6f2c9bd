/*
 * Picks one translator per call and sends every translation request through it. select_translator
 * takes a kind word from the options, or else from ZVK_TRANSLATOR. Without a word, it infers the
 * backend from the variables that are set, and as a last resort it probes keyless Google. LLM and
 * Google hooks are given one RequestBudget between them unless each already brings its own.
 * translate_prompt dispatches on the variant the backend holds and notes every failure that is not
 * a stop in that budget. request_answer_items parses the answer text into answer items.
 */
#include "translator/select.h"

#include "base/ascii.h"
#include "base/settings.h"
#include "base/text.h"

namespace zvk {

namespace {

// "https://" + 14-byte host + "/v1": 25 bytes.
constexpr std::string_view kOpenAiBaseUrl = "https://api.openai.com/v1";
constexpr std::string_view kOpenAiModel = "gpt-4o-mini";

// An option counts as set only when it is present and not blank, so a blank string falls through
// to the environment or the presets just as an absent one does.
bool option_is_set(const std::optional<std::string>& option) {
    return option.has_value() && !is_blank(*option);
}

// new_llm_translator's error passes through unchanged, and a built client is moved into the
// backend. hooks is taken by value and moved on.
Result<TranslatorBackend> build_llm(const TranslateOptions& options, LlmClientHooks hooks) {
    auto llm = new_llm_translator(options, std::move(hooks));
    if (!llm) return fail(std::move(llm.error()));
    return TranslatorBackend(std::move(*llm));
}

// The OpenAI presets fill only what neither the options nor the environment
// set, so ZVK_LLM_BASE_URL and ZVK_LLM_MODEL still win over them.
TranslateOptions with_openai_presets(const TranslateOptions& options) {
    // Works on a copy, so the caller's options never carry the presets.
    TranslateOptions copy = options;
    if (!option_is_set(copy.base_url) && !env_var_is_set("ZVK_LLM_BASE_URL"))
        copy.base_url = std::string(kOpenAiBaseUrl);
    if (!option_is_set(copy.model) && !env_var_is_set("ZVK_LLM_MODEL"))
        copy.model = std::string(kOpenAiModel);
    return copy;
}

// Unwraps the Result that configure_google_v2 and configure_google_v3 return, so their calls can
// be passed in directly.
Result<TranslatorBackend> build_google(Result<GoogleTranslatorPtr> google) {
    if (!google) return fail(std::move(google.error()));
    return TranslatorBackend(std::move(*google));
}

// ZVK_GOOGLE_BASE_URL, as read, in place of the v2 and v3 default.
void apply_google_base_url(GoogleTranslator& translator) {
    // An absent or blank variable leaves the URL the factory set.
    std::optional<std::string> base = read_environment("ZVK_GOOGLE_BASE_URL");
    if (base && !is_blank(*base)) translator.base_url = std::move(*base);
}

}  // namespace

// get_if yields null while the variant holds the Google alternative, so this returns null instead
// of throwing.
const LlmTranslator* TranslatorBackend::llm() const {
    const auto* llm = std::get_if<std::unique_ptr<LlmTranslator>>(&backend_);
    return llm != nullptr ? llm->get() : nullptr;
}

// Google is checked first. Otherwise the variant holds the LLM alternative, and the LLM client
// supplies its own budget.
RequestBudget* TranslatorBackend::budget() const {
    if (const GoogleTranslator* google = this->google()) return google->budget.get();
    return llm()->budget();
}

const GoogleTranslator* TranslatorBackend::google() const {
    const auto* google = std::get_if<GoogleTranslatorPtr>(&backend_);
    return google != nullptr ? google->get() : nullptr;
}


// Applies the same blank rule as option_is_set to a variable, so an exported but blank variable is
// not configuration.
bool env_var_is_set(const char* name) {
    std::optional<std::string> value = read_environment(name);
    return value.has_value() && !is_blank(*value);
}

// v2 takes its key only from ZVK_GOOGLE_API_KEY. Here only an absent variable fails, and a present
// value, blank or not, goes to new_google_v2_translator.
Result<GoogleTranslatorPtr> configure_google_v2(const TranslateOptions& options,
                                                const GoogleClientHooks& hooks) {
    std::optional<std::string> key = read_environment("ZVK_GOOGLE_API_KEY");
    if (!key)
        return fail(CoreError::translation(
            "ZVK_GOOGLE_API_KEY is not set; the Google API key is accepted only from that "
            "environment variable"));
    auto translator =
        new_google_v2_translator(options.source_lang, options.target_lang, std::move(*key), hooks);
    // The base URL override runs only on a built translator, and a failed build is returned as it
    // is.
    if (translator) apply_google_base_url(**translator);
    return translator;
}

// Credentials are tried in order: a non-blank access token, then inline JSON, then a JSON file
// whose path is in ZVK_GOOGLE_CREDENTIALS. An unset project becomes an empty string and an unset
// location becomes "global".
Result<GoogleTranslatorPtr> configure_google_v3(const TranslateOptions& options,
                                                const GoogleClientHooks& hooks) {
    std::string project = read_environment("ZVK_GOOGLE_PROJECT").value_or("");
    std::string location = read_environment("ZVK_GOOGLE_LOCATION").value_or("global");
    // Gives both construction paths below the same success-only base URL override.
    auto finish = [](Result<GoogleTranslatorPtr> translator) {
        if (translator) apply_google_base_url(**translator);
        return translator;
    };
    // A token wins outright, and the credentials variables are not read at all in that case.
    if (std::optional<std::string> token = read_environment("ZVK_GOOGLE_ACCESS_TOKEN");
        token && !is_blank(*token))
        return finish(new_google_v3_with_token(options.source_lang, options.target_lang,
                                               std::move(project), std::move(location),
                                               std::move(*token), hooks));

    const CoreError needs_credentials = CoreError::translation(
        "Google Translation v3 needs ZVK_GOOGLE_ACCESS_TOKEN or ZVK_GOOGLE_CREDENTIALS");
    std::optional<std::string> json = read_environment("ZVK_GOOGLE_CREDENTIALS_JSON");
    // Inline JSON takes precedence over the file path when both are set.
    if (json) {
        // A present but blank variable does not fall back on the file.
        if (is_blank(*json)) return fail(needs_credentials);
    } else if (std::optional<std::string> path = read_environment("ZVK_GOOGLE_CREDENTIALS");
               path && !is_blank(*path)) {
        // A read failure reports the reader's text prefixed with the variable name, instead of the
        // generic credentials message.
        auto text = read_credentials_file(*path);
        if (!text) return fail(CoreError::translation("read ZVK_GOOGLE_CREDENTIALS: " + text.error()));
        json = std::move(*text);
    }
    // Both of these get the generic message: neither variable was usable, or the file read back
    // empty.
    if (!json || json->empty()) return fail(needs_credentials);
    return finish(new_google_v3_with_service_account(options.source_lang, options.target_lang,
                                                     std::move(project), std::move(location),
                                                     *json, hooks));
}

// An explicit word is matched case-insensitively after trimming. Without one, the backend is
// inferred in a fixed priority: any LLM setting, then a Google API key (v2), then v3 credentials,
// then the keyless probe.
Result<TranslatorBackend> select_translator(const TranslateOptions& options,
                                            LlmClientHooks hooks,
                                            const GoogleClientHooks& given_google_hooks) {
    // One budget for every request of the call, whichever client sends it.
    GoogleClientHooks google_hooks = given_google_hooks;
    // Every answer of a run is read as answer items: one that holds none is
    // a failed request, not an answer.
    if (!hooks.answer_check) hooks.answer_check = translation_answer_problem;
    // A caller-given LLM budget wins, then the Google hooks' budget, then a new one; the Google
    // hooks then take that pointer if they had none. Example: only google_hooks.budget is set, so
    // both sides use it. When both hooks already carry budgets, each keeps its own.
    if (!hooks.budget) hooks.budget = google_hooks.budget ? google_hooks.budget : std::make_shared<RequestBudget>();
    if (!google_hooks.budget) google_hooks.budget = hooks.budget;
    std::optional<std::string> word;
    if (option_is_set(options.translator)) {
        // The word is trimmed here and lowercased below, so " OpenAI " selects the openai kind.
        word = std::string(trim_white_space(*options.translator));
    } else if (std::optional<std::string> env = read_environment("ZVK_TRANSLATOR");
               env && !is_blank(*env)) {
        word = std::string(trim_white_space(*env));
    }

    if (word) {
        std::string kind = ascii_lower(*word);
        // tervox is a second name for llm: the options go in unchanged.
        if (kind == "llm" || kind == "tervox") return build_llm(options, std::move(hooks));
        // openai differs from llm only by the presets filled into a copy of the options.
        if (kind == "openai") return build_llm(with_openai_presets(options), std::move(hooks));
        if (kind == "google" || kind == "google-v2")
            return build_google(configure_google_v2(options, google_hooks));
        if (kind == "google-v3") return build_google(configure_google_v3(options, google_hooks));
        // No probe, and ZVK_GOOGLE_BASE_URL does not apply.
        if (kind == "google-web" || kind == "google-unofficial")
            return TranslatorBackend(new_keyless_google_translator(
                options.source_lang, options.target_lang, google_hooks));
        // The message shows the trimmed, lowercased word, not the raw input.
        return fail(CoreError::translation(
            "unknown translator `" + kind +
            "`; expected tervox, openai, google-v2, google-v3, or google-unofficial"));
    }

    // Any single LLM setting, from the environment or the options, is checked before any Google
    // credential. So an LLM base URL plus a Google key still gives the LLM client.
    if (env_var_is_set("ZVK_LLM_API_KEY") || env_var_is_set("ZVK_LLM_BASE_URL") ||
        env_var_is_set("ZVK_LLM_MODEL") || option_is_set(options.model) ||
        option_is_set(options.base_url))
        return build_llm(options, std::move(hooks));
    // env_var_is_set ignores a blank key here, unlike configure_google_v2's own check.
    if (env_var_is_set("ZVK_GOOGLE_API_KEY"))
        return build_google(configure_google_v2(options, google_hooks));
    if (env_var_is_set("ZVK_GOOGLE_ACCESS_TOKEN") || env_var_is_set("ZVK_GOOGLE_CREDENTIALS") ||
        env_var_is_set("ZVK_GOOGLE_CREDENTIALS_JSON"))
        return build_google(configure_google_v3(options, google_hooks));
    // The probe is the only request sent during selection. A null result falls through to the
    // error.
    if (GoogleTranslatorPtr keyless =
            probe_keyless_google(options.source_lang, options.target_lang, google_hooks))
        return TranslatorBackend(std::move(keyless));
    return fail(CoreError::translation(
        "no translator is configured and Google Translate is unreachable; set ZVK_LLM_API_KEY "
        "or ZVK_TRANSLATOR"));
}

// Two forms count: the LLM client's stop message anywhere in the text, or any text ending in
// "stopped".
bool is_stopped_failure(std::string_view error) {
    return error.find(kLlmStoppedMessage) != std::string_view::npos || error.ends_with("stopped");
}

Result<std::string> translate_prompt(const TranslatorBackend& translator,
                                     std::string_view system_prompt,
                                     std::string_view user_message, RequestMode mode) {
    // The Google path receives only the user message, so system_prompt and mode matter only to the
    // LLM client.
    Result<std::string> answer = translator.google() != nullptr
                                     ? google_translate_payload(*translator.google(), user_message)
                                     : llm_translate(*translator.llm(), system_prompt, user_message, mode);
    // A call ended because the run stopped or gave up tells nothing of the
    // service; every other failure may be the one the run ends with.
    if (!answer && translator.budget() != nullptr) {
        // The displayed text is both what the stop forms are matched against and what
        // note_failed_call records.
        const std::string error = answer.error().display();
        if (!is_stopped_failure(error)) translator.budget()->note_failed_call(error);
    }
    return answer;
}

// Trailing slashes are dropped before the comparison, so the default URL followed by any number of
// slashes still gives "tervox". Any other URL gives "openai".
std::string translator_backend_name(const TranslatorBackend& translator) {
    if (const GoogleTranslator* google = translator.google())
        return std::string(google_kind_word(google->api_kind));
    std::string_view base_url = translator.llm()->base_url();
    while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
    return base_url == kDefaultLlmBaseUrl ? "tervox" : "openai";
}

// Google has no model to report, so both fields get the kind word. For an LLM backend the model
// comes from the client.
TranslatorSummary translator_summary(const TranslatorBackend& translator) {
    if (const GoogleTranslator* google = translator.google())
        return {std::string(google_kind_word(google->api_kind)),
                std::string(google_kind_word(google->api_kind))};
    return {translator_backend_name(translator), translator.llm()->model()};
}

Result<std::vector<AnswerItem>> request_answer_items(const TranslatorBackend& translator,
                                                     std::string_view system_prompt,
                                                     std::string_view user_message, RequestMode mode) {
    Result<std::string> answer = translate_prompt(translator, system_prompt, user_message, mode);
    if (!answer) return fail(std::move(answer.error()));
    // A chat answer has passed this reading once in its client's check, which
    // had to judge it before caching it; a second reading costs nothing
    // beside the request.
    return parse_translation_answer(*answer);
}

// This is the default answer_check that select_translator installs. A parse failure becomes its
// error text, and a successful parse becomes nullopt.
std::optional<std::string> translation_answer_problem(std::string_view content) {
    Result<std::vector<AnswerItem>> items = parse_translation_answer(content);
    if (items) return std::nullopt;
    return items.error().text();
}

}  // namespace zvk
