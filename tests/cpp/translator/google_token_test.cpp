// Service-account tokens for v3: the key file, the claims, the signed
// assertion (the stand-in token endpoint checks the form, the claims' order
// and the RS256 signature), the cache and its expiry, and reading the
// credentials file without blocking or filling memory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/llm_server.h"
#include "support/temp_dir.h"
#include "translator/google_client.h"

namespace zvk {
namespace {

using test::LlmServer;

std::string base(const LlmServer& server) { return "http://127.0.0.1:" + std::to_string(server.port()); }

std::string key_file(const std::string& pem, const std::string& token_uri,
                     const char* project_id = "file-project") {
    nlohmann::json key = {{"type", "service_account"},
                          {"client_email", "robot@example.iam.gserviceaccount.com"},
                          {"private_key", pem},
                          {"token_uri", token_uri}};
    if (project_id != nullptr) key["project_id"] = project_id;
    return key.dump();
}

// A stand-in with a fresh key whose signatures its token endpoint accepts,
// and a v3 translator that fetches tokens from it.
struct TokenSetup {
    LlmServer server;
    std::string pem;
    GoogleTranslatorPtr translator;

    explicit TokenSetup(const char* project = "") {
        pem = server.command({{"make_key", true}}).at("pem").get<std::string>();
        auto made = new_google_v3_with_service_account("en", "zh", project, "",
                                                       key_file(pem, base(server) + "/token"));
        if (!made) throw std::runtime_error(made.error().display());
        translator = std::move(*made);
        translator->base_url = base(server);
    }
    std::vector<nlohmann::json> requests_to(std::string_view path) {
        std::vector<nlohmann::json> out;
        for (const auto& r : server.requests())
            if (r["path"].get<std::string>().starts_with(path)) out.push_back(r);
        return out;
    }
};

TEST(GoogleToken, ClaimsKeepRecordOrder) {
    JwtClaims claims{"a\"b@x", "https://scope", "https://aud/token", 1700000000, 1700003600};
    EXPECT_EQ(serialize_jwt_claims(claims),
              R"({"iss":"a\"b@x","scope":"https://scope","aud":"https://aud/token",)"
              R"("iat":1700000000,"exp":1700003600})");
    EXPECT_EQ(saturating_add(UINT64_MAX - 5, 10), UINT64_MAX);
    EXPECT_EQ(saturating_add(5, 10), 15u);
}

TEST(GoogleToken, KeyFileReading) {
    const std::string pem = "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
    struct Row {
        const char* name;
        std::string json;
        const char* project;
        std::string want_project;  // or the error text
        bool ok;
    } rows[] = {
        {"environment wins", key_file(pem, "https://t/token"), "env-project", "env-project", true},
        {"file project when the variable is blank", key_file(pem, ""), "  ", "file-project", true},
        {"no project anywhere", key_file(pem, "", nullptr), " ", "Google Translation v3 requires a project id", false},
        {"file project with a slash", key_file(pem, "", "a/b"), "",
         "the service account's project_id may hold only ASCII letters, digits, '-', '.', '_' "
         "and ':'", false},
        {"not JSON", "{\"client_email\":", "p", "service account JSON: ", false},
        {"empty e-mail", R"({"client_email":"","private_key":"k"})", "p",
         "service account JSON needs client_email and private_key", false},
        {"key not a string", R"({"client_email":"e","private_key":7})", "p",
         "service account JSON needs client_email and private_key", false},
        {"not an object", "[1]", "p", "service account JSON needs client_email and private_key", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto made = new_google_v3_with_service_account("en", "zh", r.project, "", r.json);
        if (!r.ok) {
            ASSERT_FALSE(made);
            EXPECT_TRUE(made.error().text().starts_with(r.want_project)) << made.error().text();
            EXPECT_EQ(made.error().text().find("AAAA"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(made) << made.error().display();
        EXPECT_EQ((*made)->project, r.want_project);
        EXPECT_EQ((*made)->location, "global");
        ASSERT_TRUE((*made)->service_account);
        EXPECT_EQ((*made)->service_account->token_uri,
                  r.json.find("https://t/token") != std::string::npos
                      ? "https://t/token"
                      : "https://oauth2.googleapis.com/token");
    }
}

TEST(GoogleToken, OneExchangeForTwentyRequests) {
    TokenSetup setup;
    for (int i = 0; i < 20; ++i) {
        auto texts = google_translate_texts(*setup.translator, {"hello"});
        ASSERT_TRUE(texts) << texts.error().display();
    }
    auto tokens = setup.requests_to("/token");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0]["verdict"], "ok");
    EXPECT_EQ(tokens[0]["headers"]["content-type"], "application/x-www-form-urlencoded");
    auto calls = setup.requests_to("/v3/");
    ASSERT_EQ(calls.size(), 20u);
    EXPECT_EQ(calls[19]["path"], "/v3/projects/file-project/locations/global:translateText");
    EXPECT_EQ(calls[19]["headers"]["authorization"], "Bearer token-1");
}

TEST(GoogleToken, ExpiryDecidesWhenToExchange) {
    struct Row {
        nlohmann::json expires_in;
        std::size_t exchanges_for_three;
    } rows[] = {
        {30, 3},                   // not more than a minute left: every request
        {60, 3},                   // a minute left is not more than a minute
        {120, 1},
        {"3600", 1},               // not a number: an hour
        {-5, 1},                   // not a non-negative integer: an hour
        {UINT64_MAX, 1},           // saturates instead of wrapping into the past
        {UINT64_MAX - 10, 1},
    };
    TokenSetup setup;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.expires_in.dump());
        setup.translator->token_cache.reset();
        setup.server.command({{"clear", true}});
        setup.server.command({{"expires_in", r.expires_in}});
        for (int i = 0; i < 3; ++i) {
            auto texts = google_translate_texts(*setup.translator, {"x"});
            ASSERT_TRUE(texts) << texts.error().display();
        }
        EXPECT_EQ(setup.requests_to("/token").size(), r.exchanges_for_three);
    }
}

TEST(GoogleToken, TokenFailures) {
    TokenSetup setup;
    struct Row {
        nlohmann::json action;
        const char* error;
    } rows[] = {
        {{{"body", R"({"access_token":"tok\nX-Injected: 1","expires_in":3600})"}},
         "Google token response had no access_token"},
        {{{"body", R"({"access_token":"","expires_in":3600})"}},
         "Google token response had no access_token"},
        {{{"body", R"({"access_token":7})"}}, "Google token response had no access_token"},
        {{{"body", R"([])"}}, "Google token response had no access_token"},
        {{{"status", 403}}, "Google HTTP status 403"},
        {{{"body", "<html>"}}, "json: "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.error);
        setup.translator->token_cache.reset();
        setup.server.command({{"clear", true}});
        setup.server.script(nlohmann::json::array({r.action}));
        auto texts = google_translate_texts(*setup.translator, {"x"});
        ASSERT_FALSE(texts);
        EXPECT_TRUE(texts.error().text().starts_with(r.error)) << texts.error().text();
        EXPECT_EQ(texts.error().text().find("PRIVATE"), std::string::npos);
        // The v3 request is never sent without a token.
        EXPECT_TRUE(setup.requests_to("/v3/").empty());
    }
    // A failing v3 call with a cached token names neither token nor key.
    setup.server.command({{"clear", true}});
    setup.server.script(nlohmann::json::array({{}, {{"status", 403}}}));
    auto texts = google_translate_texts(*setup.translator, {"x"});
    ASSERT_FALSE(texts);
    EXPECT_EQ(texts.error().display(), "translation failed: Google HTTP status 403");
}

TEST(GoogleToken, UnreadablePrivateKeys) {
    LlmServer server;
    struct Row {
        std::string pem;
        const char* error;
    } rows[] = {
        {"-----BEGIN PRIVATE KEY-----\nc2VjcmV0LWJ5dGVz\n-----END PRIVATE KEY-----\n",
         "service account key: "},
        {"not a key at all", "service account key: "},
    };
    for (const Row& r : rows) {
        auto made = new_google_v3_with_service_account("en", "zh", "p", "",
                                                       key_file(r.pem, base(server) + "/token"));
        ASSERT_TRUE(made) << made.error().display();  // the key shows at the first request
        (*made)->base_url = base(server);
        auto texts = google_translate_texts(**made, {"x"});
        ASSERT_FALSE(texts);
        EXPECT_TRUE(texts.error().text().starts_with(r.error)) << texts.error().text();
        EXPECT_EQ(texts.error().text().find("c2VjcmV0"), std::string::npos);
        EXPECT_GT(texts.error().text().size(), std::string_view(r.error).size());
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(GoogleToken, CredentialsFileReading) {
    test::TempDir dir;
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string big(kCredentialsFileLimit + 1, ' ');
    struct Row {
        std::string path;
        bool ok;
        std::string want;
    } rows[] = {
        {dir.write("key.json", "{\"a\":1}"), true, "{\"a\":1}"},
        {dir.write("empty.json", ""), true, ""},
        {dir.write("limit.json", std::string(kCredentialsFileLimit, ' ')), true,
         std::string(kCredentialsFileLimit, ' ')},
        {dir.write("big.json", big), false, "the file is larger than 1 MiB"},
        {dir.file("missing.json"), false, "No such file or directory"},
        {fifo, false, "not a regular file"},  // no writer: a blocking open waits forever
        {"/dev/zero", false, "not a regular file"},
        {dir.path().string(), false, "not a regular file"},
        {dir.write("latin1.json", "\xe9t\xe9"), false, "stream did not contain valid UTF-8"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        auto text = read_credentials_file(r.path);
        if (r.ok) {
            ASSERT_TRUE(text) << text.error();
            EXPECT_EQ(*text, r.want);
        } else {
            ASSERT_FALSE(text);
            EXPECT_EQ(text.error(), r.want);
        }
    }
}

}  // namespace
}  // namespace zvk
