// Every client reads a 200 answer before the run's budget hears of it: an
// answer that is not JSON, is empty or has the wrong shape is a failed
// request, so a service that answers nothing usable is given up like one
// that is down instead of being asked again and again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/llm_server.h"
#include "support/scoped_env.h"
#include "translator/select.h"

namespace zvk {
namespace {

using test::LlmServer;
using test::ScopedEnv;

enum class Client { Llm, GoogleV2, GoogleV3, TokenEndpoint, Keyless };

const char* name_of(Client client) {
    switch (client) {
    case Client::Llm: return "llm";
    case Client::GoogleV2: return "google v2";
    case Client::GoogleV3: return "google v3";
    case Client::TokenEndpoint: return "token endpoint";
    case Client::Keyless: return "keyless";
    }
    return "";
}

std::string base(const LlmServer& server) { return "http://127.0.0.1:" + std::to_string(server.port()); }

// The client of one kind on the stand-in, reporting to `budget`.
TranslatorBackend make_client(Client client, LlmServer& server, const std::shared_ptr<RequestBudget>& budget) {
    GoogleClientHooks google;
    google.sleeper = [](std::chrono::milliseconds) {};
    google.budget = budget;
    google.keyless_base_url = base(server);
    auto keyed = [&](Result<GoogleTranslatorPtr> made) {
        if (!made) throw std::runtime_error(made.error().display());
        (*made)->base_url = base(server);
        return TranslatorBackend(std::move(*made));
    };
    switch (client) {
    case Client::Llm: {
        TranslateOptions options;
        options.translator = "llm";
        options.base_url = server.base_url();
        LlmClientHooks hooks;
        hooks.sleeper = [](std::chrono::seconds) {};
        hooks.budget = budget;
        auto made = select_translator(options, std::move(hooks));
        if (!made) throw std::runtime_error(made.error().display());
        return std::move(*made);
    }
    case Client::GoogleV2: return keyed(new_google_v2_translator("en", "zh", "gk-test", google));
    case Client::GoogleV3: return keyed(new_google_v3_with_token("en", "zh", "proj", "", "tok-test", google));
    case Client::TokenEndpoint: {
        const std::string pem = server.command({{"make_key", true}}).at("pem").get<std::string>();
        const nlohmann::json key = {{"client_email", "robot@example.iam.gserviceaccount.com"},
                                    {"private_key", pem},
                                    {"token_uri", base(server) + "/token"}};
        return keyed(new_google_v3_with_service_account("en", "zh", "proj", "", key.dump(), google));
    }
    case Client::Keyless: return TranslatorBackend(new_keyless_google_translator("en", "zh", google));
    }
    throw std::logic_error("client");
}

constexpr std::string_view kPayload = R"({"segments":[{"id":7,"text":"The waves spread."}]})";

TEST(UnusableAnswers, AreFailedRequestsForTheBudgetOfEveryClient) {
    test::CleanZvkEnv clean;
    ScopedEnv key("ZVK_LLM_API_KEY", "sk-test");
    struct Answer {
        const char* name;
        nlohmann::json action;
    };
    const std::vector<Answer> unusable = {
        {"not JSON", {{"body", "this is not json"}}},
        {"empty", {{"body", ""}}},
        {"HTML", {{"body", "<html><body>Service Unavailable</body></html>"}}},
        {"wrong shape", {{"body", R"({"result": "ok"})"}}},
        {"endless", {{"endless", true}}},
    };
    for (const Client client : {Client::Llm, Client::GoogleV2, Client::GoogleV3, Client::TokenEndpoint,
                                Client::Keyless}) {
        LlmServer server;
        auto budget = std::make_shared<RequestBudget>();
        const TranslatorBackend translator = make_client(client, server, budget);
        // Only the token endpoint misbehaves in its row: its answer is what
        // is judged there.
        const std::string path = client == Client::TokenEndpoint ? "/token" : "";
        for (const Answer& answer : unusable) {
            SCOPED_TRACE(std::string(name_of(client)) + ", " + answer.name);
            // One failure spends it: the unusable answer must count as one.
            budget->set_limit(1);
            server.command({{"rules", {{{"path", path}, {"action", answer.action}}}}});
            auto items = request_answer_items(translator, "sys", kPayload);
            ASSERT_FALSE(items);
            EXPECT_TRUE(budget->spent()) << items.error().display();
        }
        // A usable answer after failures clears them: it is an answer.
        SCOPED_TRACE(name_of(client));
        server.command({{"rules", nlohmann::json::array()}});
        budget->set_limit(2);
        budget->record_failure("earlier");
        auto items = request_answer_items(translator, "sys", kPayload);
        ASSERT_TRUE(items) << items.error().display();
        ASSERT_EQ(items->size(), 1u);
        EXPECT_EQ((*items)[0].id, 7u);
        budget->record_failure("later");
        EXPECT_FALSE(budget->spent());
    }
}

// A chat answer whose content holds no translation is an attempt that
// failed: it is not kept, so the same question asked again goes to the
// service instead of getting the useless answer back from the cache.
TEST(UnusableAnswers, ChatContentWithoutItemsIsNotKept) {
    test::CleanZvkEnv clean;
    ScopedEnv key("ZVK_LLM_API_KEY", "sk-test");
    LlmServer server;
    auto budget = std::make_shared<RequestBudget>();
    const TranslatorBackend translator = make_client(Client::Llm, server, budget);
    server.script(nlohmann::json::array({{{"content", "I cannot help with that."}}}));
    auto first = request_answer_items(translator, "sys", kPayload);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().display(), "translation failed: model response did not contain a JSON translation object");
    auto second = request_answer_items(translator, "sys", kPayload);
    ASSERT_TRUE(second) << second.error().display();
    EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
}  // namespace zvk
