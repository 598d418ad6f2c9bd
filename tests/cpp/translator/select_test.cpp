// Choosing the translator: kind words, the automatic order, the OpenAI
// presets, the backend name, and dispatch through translate_prompt.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "support/llm_server.h"
#include "support/scoped_env.h"
#include "translator/select.h"

namespace zvk {
namespace {

using test::CleanZvkEnv;
using test::ScopedEnv;

// The default LLM endpoint as a std::string, so rows can append "//" to it; an openai request
// whose base URL equals it is reported as tervox.
const std::string kDefault(kDefaultLlmBaseUrl);
// The base URL of the openai preset when neither the option nor a non-blank ZVK_LLM_BASE_URL gives
// one; its model then falls back to gpt-4o-mini.
constexpr const char* kOpenAi = "https://api.openai.com/v1";
// Expected when an LLM setting such as a model is given without an API key: the automatic order
// stops here even though ZVK_GOOGLE_API_KEY is set, and does not fall through to Google.
constexpr const char* kKeyMessage =
    "translation failed: ZVK_LLM_API_KEY is not set; the API key is accepted only from that "
    "environment variable";
// Shared by two v3 rows: a project with no credentials at all, and an empty
// ZVK_GOOGLE_CREDENTIALS_JSON next to a readable ZVK_GOOGLE_CREDENTIALS file, where the file is
// not used.
constexpr const char* kNeedsCredentials =
    "translation failed: Google Translation v3 needs ZVK_GOOGLE_ACCESS_TOKEN or "
    "ZVK_GOOGLE_CREDENTIALS";
// The failure of the last automatic rule: expected when nothing is set, when the LLM variables are
// only blanks, and in KeylessProbe whenever the probe fails.
constexpr const char* kNothing =
    "translation failed: no translator is configured and Google Translate is unreachable; set "
    "ZVK_LLM_API_KEY or ZVK_TRANSLATOR";
// Where the table's keyless probe goes: a local port where nothing listens,
// so no case reaches the internet.
constexpr const char* kRefusedBase = "http://127.0.0.1:9";
// The base URL that Google v2 and v3 clients are expected to report when ZVK_GOOGLE_BASE_URL is
// unset or blank.
constexpr const char* kGoogleDefault = "https://translation.googleapis.com";

// One row of the selection table: what goes in (three options and an environment), and either the
// expected translator or the expected error text.
struct Case {
    const char* name;
    std::optional<std::string> translator;  // the option
    std::optional<std::string> base_url;    // the option
    std::optional<std::string> model;       // the option
    // Variables set for this row only, on top of a cleaned ZVK environment; values keep their
    // spaces, so rows can check trimming and blank-as-unset handling.
    std::map<std::string, std::string> env;
    // Success: backend name, base URL and model (a Google translator's kind
    // word); failure: the display text.
    std::string backend;
    // Compared with google()->base_url or llm()->base_url(), depending on which side the backend
    // name picks.
    std::string want_base_url;
    // Also checked against translator_summary's model, so a Google row's summary must carry its
    // kind word.
    std::string want_model;
    // A non-empty value marks a failure row, whose display text must match exactly and whose kind
    // must be Translation.
    std::string error;
};

std::vector<Case> cases() {
    // The LLM key alone; most rows need it so that an explicit kind word is judged on its own
    // terms.
    const std::map<std::string, std::string> key = {{"ZVK_LLM_API_KEY", "k"}};
    // Adds the LLM key to a row's extra variables; map::insert keeps a name that is already
    // present, and no row sets ZVK_LLM_API_KEY itself.
    auto with_key = [&](std::map<std::string, std::string> more) {
        more.insert(key.begin(), key.end());
        return more;
    };
    // Explicit kind words come first, then the automatic order: LLM key, then Google API key (v2,
    // which wins over an access token), then access token (v3), then credentials JSON, then the
    // keyless probe.
    return {
        {"no word, key only", {}, {}, {}, key, "tervox", kDefault, "auto", ""},
        {"word with spaces and capitals", " LLM ", {}, {}, key, "tervox", kDefault, "auto", ""},
        {"Google-V3 with spaces", " Google-V3 ", {}, {},
         with_key({{"ZVK_GOOGLE_ACCESS_TOKEN", "t"}, {"ZVK_GOOGLE_PROJECT", "p"}}), "google-v3",
         kGoogleDefault, "google-v3", ""},
        {"underscore is not a dash", "google_v3", {}, {}, key, "", "", "",
         "translation failed: unknown translator `google_v3`; expected tervox, openai, "
         "google-v2, google-v3, or google-unofficial"},
        {"unknown word shown lower-cased", " DeepL ", {}, {}, key, "", "", "",
         "translation failed: unknown translator `deepl`; expected tervox, openai, google-v2, "
         "google-v3, or google-unofficial"},
        {"google alias, key as read, base URL as read", "google", {}, {},
         with_key({{"ZVK_GOOGLE_API_KEY", " g "}, {"ZVK_GOOGLE_BASE_URL", " http://127.0.0.1:9 "}}),
         "google-v2", " http://127.0.0.1:9 ", "google-v2", ""},
        {"v2 without its key", "google-v2", {}, {}, key, "", "", "",
         "translation failed: ZVK_GOOGLE_API_KEY is not set; the Google API key is accepted "
         "only from that environment variable"},
        {"v2 with a blank key", "google-v2", {}, {}, {{"ZVK_GOOGLE_API_KEY", " "}}, "", "", "",
         "translation failed: Google Translation v2 requires ZVK_GOOGLE_API_KEY"},
        {"blank Google base URL keeps the default", "google-v2", {}, {},
         {{"ZVK_GOOGLE_API_KEY", "g"}, {"ZVK_GOOGLE_BASE_URL", " "}}, "google-v2", kGoogleDefault,
         "google-v2", ""},
        {"google-web ignores the Google base URL",
         "google-web", {}, {}, with_key({{"ZVK_GOOGLE_BASE_URL", "http://127.0.0.1:8"}}),
         "google-unofficial", kRefusedBase, "google-unofficial", ""},
        {"google-unofficial", "GOOGLE-UNOFFICIAL", {}, {}, {}, "google-unofficial", kRefusedBase,
         "google-unofficial", ""},
        {"v3 with nothing", "google-v3", {}, {}, {{"ZVK_GOOGLE_PROJECT", "p"}}, "", "", "",
         kNeedsCredentials},
        {"v3 blank JSON does not fall back on the file", "google-v3", {}, {},
         {{"ZVK_GOOGLE_CREDENTIALS_JSON", ""}, {"ZVK_GOOGLE_CREDENTIALS", "/etc/hostname"},
          {"ZVK_GOOGLE_PROJECT", "p"}},
         "", "", "", kNeedsCredentials},
        {"v3 missing credentials file", "google-v3", {}, {},
         {{"ZVK_GOOGLE_CREDENTIALS", "/nonexistent/key.json"}}, "", "", "",
         "translation failed: read ZVK_GOOGLE_CREDENTIALS: No such file or directory"},
        {"v3 token wins over credentials; location blank", "google-v3", {}, {},
         {{"ZVK_GOOGLE_ACCESS_TOKEN", "t"}, {"ZVK_GOOGLE_CREDENTIALS_JSON", "{"},
          {"ZVK_GOOGLE_PROJECT", "p"}, {"ZVK_GOOGLE_LOCATION", " "}},
         "google-v3", kGoogleDefault, "google-v3", ""},
        {"v3 token without a project", "google-v3", {}, {}, {{"ZVK_GOOGLE_ACCESS_TOKEN", "t"}},
         "", "", "", "translation failed: Google Translation v3 requires ZVK_GOOGLE_PROJECT"},
        {"v3 project holding a slash", "google-v3", {}, {},
         {{"ZVK_GOOGLE_ACCESS_TOKEN", "t"}, {"ZVK_GOOGLE_PROJECT", "p/x"}}, "", "", "",
         "translation failed: ZVK_GOOGLE_PROJECT may hold only ASCII letters, digits, '-', '.', "
         "'_' and ':'"},
        {"blank option, variable openai", "  ", {}, {}, with_key({{"ZVK_TRANSLATOR", "openai"}}),
         "openai", kOpenAi, "gpt-4o-mini", ""},
        {"openai keeps the variables", "openai", {}, {},
         with_key({{"ZVK_LLM_BASE_URL", " https://proxy.example/v9 "}, {"ZVK_LLM_MODEL", "m2"}}),
         "openai", "https://proxy.example/v9", "m2", ""},
        {"openai with a blank base URL variable", "openai", {}, {},
         with_key({{"ZVK_LLM_BASE_URL", " "}}), "openai", kOpenAi, "gpt-4o-mini", ""},
        {"openai keeps the options", "openai", "https://o/v1", "mx", key, "openai",
         "https://o/v1", "mx", ""},
        {"openai pointed at the default endpoint", "openai", {}, {},
         with_key({{"ZVK_LLM_BASE_URL", kDefault}}), "tervox", kDefault, "gpt-4o-mini", ""},
        {"default endpoint with two slashes", "llm", kDefault + "//", {}, key, "tervox",
         kDefault + "//", "auto", ""},
        {"another base URL", "tervox", "https://LLM.tervox.cloud/api/llm/v1", {}, key, "openai",
         "https://LLM.tervox.cloud/api/llm/v1", "auto", ""},
        {"only a model, no key, Google set", {}, {}, {},
         {{"ZVK_LLM_MODEL", "m"}, {"ZVK_GOOGLE_API_KEY", "g"}}, "", "", "", kKeyMessage},
        {"only the model option", {}, {}, "m", {{"ZVK_GOOGLE_API_KEY", "g"}}, "", "", "",
         kKeyMessage},
        {"blank Google key, access token", {}, {}, {},
         {{"ZVK_GOOGLE_API_KEY", "   "}, {"ZVK_GOOGLE_ACCESS_TOKEN", "t"},
          {"ZVK_GOOGLE_PROJECT", "p"}},
         "google-v3", kGoogleDefault, "google-v3", ""},
        {"Google key", {}, {}, {}, {{"ZVK_GOOGLE_API_KEY", "g"}, {"ZVK_GOOGLE_ACCESS_TOKEN", "t"}},
         "google-v2", kGoogleDefault, "google-v2", ""},
        {"credentials JSON", {}, {}, {}, {{"ZVK_GOOGLE_CREDENTIALS_JSON", "{}"}}, "", "", "",
         "translation failed: service account JSON needs client_email and private_key"},
        {"blank LLM variables count as unset", {}, {}, {},
         {{"ZVK_LLM_BASE_URL", " "}, {"ZVK_LLM_MODEL", "\t"}, {"ZVK_TRANSLATOR", " "}}, "", "",
         "", kNothing},
        {"nothing at all", {}, {}, {}, {}, "", "", "", kNothing},
    };
}

// Each row runs select_translator with no LLM hooks and checks either its error or its backend
// name, base URL, model and summary.
TEST(TranslatorSelect, Table) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Declared before the ScopedEnv holders, so those are destroyed first and restore their
        // variables before the clean-up object does its own.
        CleanZvkEnv clean;
        std::vector<std::unique_ptr<ScopedEnv>> env;
        for (const auto& [name, value] : c.env)
            env.push_back(std::make_unique<ScopedEnv>(name.c_str(), value.c_str()));
        TranslateOptions options;
        options.translator = c.translator;
        options.base_url = c.base_url;
        options.model = c.model;
        GoogleClientHooks google;
        // The automatic keyless probe goes to a refused local port, so fallback rows fail without
        // leaving the machine, and google-unofficial rows report this base URL.
        google.keyless_base_url = kRefusedBase;
        auto chosen = select_translator(options, {}, google);
        // Failure rows stop here; a success row reaching this point with an error prints that
        // error through the ASSERT below.
        if (!c.error.empty()) {
            ASSERT_FALSE(chosen);
            EXPECT_EQ(chosen.error().display(), c.error);
            EXPECT_EQ(chosen.error().kind(), CoreError::Kind::Translation);
            continue;
        }
        ASSERT_TRUE(chosen) << chosen.error().display();
        EXPECT_EQ(translator_backend_name(*chosen), c.backend);
        // Only the google-* names hold a Google client; every other backend must expose an LLM
        // client and no Google one.
        if (c.backend.starts_with("google")) {
            ASSERT_NE(chosen->google(), nullptr);
            EXPECT_EQ(chosen->llm(), nullptr);
            EXPECT_EQ(chosen->google()->base_url, c.want_base_url);
        } else {
            ASSERT_NE(chosen->llm(), nullptr);
            EXPECT_EQ(chosen->google(), nullptr);
            EXPECT_EQ(chosen->llm()->base_url(), c.want_base_url);
            EXPECT_EQ(chosen->llm()->model(), c.want_model);
        }
        // The summary has to agree with the chosen client: the same backend name and the same
        // model, or kind word for Google.
        TranslatorSummary summary = translator_summary(*chosen);
        EXPECT_EQ(summary.backend, c.backend);
        EXPECT_EQ(summary.model, c.want_model);
    }
}

// The last automatic rule: one request of the probe, then the keyless
// translator, or the "nothing configured" failure within the probe's limit.
TEST(TranslatorSelect, KeylessProbe) {
    // The local server answers the keyless probe, so the first selection finds Google reachable.
    test::LlmServer server;
    CleanZvkEnv clean;
    GoogleClientHooks google;
    google.keyless_base_url = "http://127.0.0.1:" + std::to_string(server.port());

    // Nothing is configured, so selection reaches the last rule and sends a probe before choosing
    // the keyless translator.
    auto chosen = select_translator(TranslateOptions{}, {}, google);
    ASSERT_TRUE(chosen) << chosen.error().display();
    EXPECT_EQ(translator_backend_name(*chosen), "google-unofficial");
    auto requests = server.requests();
    // Exactly one request: the probe is sent once and the chosen translator sends nothing during
    // selection.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "GET");
    // The probe asks for a fixed short English-to-Chinese translation of "Hi".
    EXPECT_EQ(requests[0]["path"], "/translate_a/single?client=gtx&sl=en&tl=zh&dt=t&q=Hi");

    // A failing probe in three ways: no answer in time, a blank translation, and an error status.
    struct Row {
        const char* name;
        nlohmann::json action;
    } rows[] = {
        {"stalled", {{"stall", 10}}},
        {"blank answer", {{"translation", " \n"}}},
        {"error status", {{"status", 503}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Clears the requests recorded so far, so the count below is for this row alone.
        server.command({{"clear", true}});
        server.script(nlohmann::json::array({r.action}));
        auto start = std::chrono::steady_clock::now();
        auto none = select_translator(TranslateOptions{}, {}, google);
        auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
        ASSERT_FALSE(none);
        EXPECT_EQ(none.error().display(), kNothing);
        // The stalled row must still give up within this bound, so the probe ends on its own limit
        // rather than on the server's stall.
        EXPECT_LT(seconds.count(), 5.0);
        // The failed probe is not retried; one failure is enough to report that nothing is
        // configured.
        EXPECT_EQ(server.requests().size(), 1u);  // no retry
    }
}

// Blank, whitespace-only and the two non-ASCII byte values all count as unset; any visible
// character counts as set, even with spaces around it.
TEST(TranslatorSelect, EnvVarIsSet) {
    CleanZvkEnv clean;
    struct Row {
        const char* value;
        bool set;
    } rows[] = {{nullptr, false}, {"", false}, {" \t\n", false}, {"\xe3\x80\x80", false},
                {"\xff", false}, {"x", true}, {" x ", true}};
    for (const Row& r : rows) {
        // A null value leaves the variable unset, which covers the first row.
        ScopedEnv env("ZVK_TEST_SELECT_VAR", r.value);
        EXPECT_EQ(env_var_is_set("ZVK_TEST_SELECT_VAR"), r.set) << (r.value ? r.value : "unset");
    }
}

// An LLM translator chosen from the environment passes the system and user text as two chat
// messages and returns only content that holds translation items.
TEST(TranslatorSelect, TranslatePromptReachesTheChosenService) {
    test::LlmServer server;
    CleanZvkEnv clean;
    ScopedEnv key("ZVK_LLM_API_KEY", "k");
    // Points the LLM client at the local server instead of the default endpoint.
    ScopedEnv url("ZVK_LLM_BASE_URL", server.base_url().c_str());
    auto chosen = select_translator(TranslateOptions{});
    ASSERT_TRUE(chosen) << chosen.error().display();
    const std::string items = R"({"translations":[{"id":0,"text":"答"}]})";
    // The run reads every answer as translation items: an answer of a
    // selected translator that holds none is a failed request.
    server.script(nlohmann::json::array({{{"content", "答"}}, {{"content", items}}}));
    // The first scripted answer is bare text without items, so this call fails; the second call
    // gets the items object.
    auto refused = translate_prompt(*chosen, "system", "question");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "translation failed: model response did not contain a JSON translation object");
    auto answer = translate_prompt(*chosen, "system", "question");
    ASSERT_TRUE(answer) << answer.error().display();
    // The items answer is returned unchanged as text, not re-serialized.
    EXPECT_EQ(*answer, items);
    auto requests = server.requests();
    // Both calls reached the server, so the rejected answer was not served again for the same
    // question.
    ASSERT_EQ(requests.size(), 2u);
    // The second request's body carries the system text first and the user text second.
    auto body = nlohmann::json::parse(requests[1].at("body").get<std::string>());
    EXPECT_EQ(body["messages"][0]["content"], "system");
    EXPECT_EQ(body["messages"][1]["content"], "question");
}

// A Google translator gets the user message alone: the segment payload, whose
// texts it sends to the service named by ZVK_GOOGLE_BASE_URL.
TEST(TranslatorSelect, TranslatePromptReachesGoogle) {
    test::LlmServer server;
    CleanZvkEnv clean;
    // Only the variable names the kind; no options are passed to select_translator.
    ScopedEnv kind("ZVK_TRANSLATOR", "google-v2");
    ScopedEnv key("ZVK_GOOGLE_API_KEY", "g-key");
    std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    ScopedEnv url("ZVK_GOOGLE_BASE_URL", base.c_str());
    auto chosen = select_translator(TranslateOptions{});
    ASSERT_TRUE(chosen) << chosen.error().display();
    // For a Google translator the summary's model is its kind word.
    EXPECT_EQ(translator_summary(*chosen).model, "google-v2");
    // The second argument is the segment payload; the system text is passed too but must not be
    // sent.
    auto answer = translate_prompt(*chosen, "system words",
                                   R"({"segments":[{"id":3,"text":"hello"}]})");
    ASSERT_TRUE(answer) << answer.error().display();
    // The answer is rebuilt as translation items that keep the segment's id 3, holding the text
    // the server returned.
    EXPECT_EQ(*answer, "{\"translations\":[{\"id\":3,\"text\":\"\u8bd1\u6587\"}]}");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The v2 key from ZVK_GOOGLE_API_KEY travels in the query string of the v2 path.
    EXPECT_EQ(requests[0]["path"], "/language/translate/v2?key=g-key");
    // The request body holds no "system", so the system prompt never reaches the Google service.
    EXPECT_EQ(requests[0]["body"].get<std::string>().find("system"), std::string::npos);
}

}  // namespace
}  // namespace zvk
