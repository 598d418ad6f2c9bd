// Service-account access tokens for Translation v3: the key file, the signed
// assertion (RS256 through OpenSSL's EVP interface, in this unit only), the
// token exchange and its cache.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <string.h>  // strerrordesc_np

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/text.h"
#include "base/utf8.h"
#include "translator/google_client.h"

namespace zvk {

namespace {

// The assertion's exp is its iat plus this, so each signed assertion is accepted for an hour from
// signing.
constexpr std::uint64_t kAssertionLifetimeSecs = 3600;
// Used when a token answer has no expires_in that reads as an unsigned number.
constexpr std::uint64_t kDefaultExpiresInSecs = 3600;
// A cached token with this little time left is exchanged anew.
constexpr std::uint64_t kRefreshMarginSecs = 60;

// Unpadded URL-safe base64, as JWT segments need. Reserve rounds up to whole groups of four, an
// upper bound since no '=' is ever written.
std::string base64url(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each full group of three bytes becomes 24 bits, split into four 6-bit alphabet indices. The
    // cast through uint8_t keeps bytes above 0x7f from sign-extending.
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t v = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                          (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) |
                          std::uint32_t(std::uint8_t(bytes[i + 2]));
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left gives two characters and two bytes give three. Example "ab": v = 0x616200,
    // indices 24, 22, 8, giving "YWI".
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (rest == 2) v |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        if (rest == 2) out += kAlphabet[(v >> 6) & 63];
    }
    return out;
}

// OpenSSL's description of its latest error on this thread: library and
// reason words, never the bytes it was reading.
std::string openssl_error_text() {
    // ERR_get_error takes the oldest code in this thread's queue. Clearing the rest keeps
    // leftovers of this failure out of a later message.
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unknown OpenSSL error";
    char buffer[256];
    // ERR_error_string_n truncates to the 256-byte buffer and always NUL-terminates.
    ERR_error_string_n(code, buffer, sizeof buffer);
    return buffer;
}

// A clock set before the epoch yields 0 rather than wrapping the unsigned result.
std::uint64_t unix_now() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return secs > 0 ? static_cast<std::uint64_t>(secs) : 0;
}

// Deleters so the unique_ptrs below free OpenSSL objects on every return path.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

}  // namespace

// Clamps at the maximum instead of wrapping. Example: a = max - 10, b = 20 gives max, not 9.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                            : a + b;
}

CoreError missing_access_token_error() {
    return CoreError::translation("Google token response had no access_token");
}

// Fields come out as iss, scope, aud, iat, exp. Strings are escaped by append_json_string, and the
// two times are decimal seconds.
std::string serialize_jwt_claims(const JwtClaims& claims) {
    // Record order, not byte order: JsonWriter would refuse it.
    std::string out = "{\"iss\":";
    append_json_string(out, claims.iss);
    out += ",\"scope\":";
    append_json_string(out, claims.scope);
    out += ",\"aud\":";
    append_json_string(out, claims.aud);
    out += ",\"iat\":" + std::to_string(claims.iat);
    out += ",\"exp\":" + std::to_string(claims.exp);
    out += '}';
    return out;
}

Result<std::string> sign_jwt_assertion(const JwtClaims& claims, std::string_view private_key_pem) {
    // Starts from an empty error queue so openssl_error_text reports only failures of this call.
    ERR_clear_error();
    // BIO_new_mem_buf takes an int length, so a longer key is refused before the cast could
    // truncate it.
    if (private_key_pem.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return fail(CoreError::translation("service account key: the key is too long"));
    std::unique_ptr<BIO, BioFree> bio(
        BIO_new_mem_buf(private_key_pem.data(), static_cast<int>(private_key_pem.size())));
    if (!bio) return fail(CoreError::translation("service account key: " + openssl_error_text()));
    // No passphrase callback: an encrypted key fails instead of prompting.
    std::unique_ptr<EVP_PKEY, PkeyFree> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, [](char*, int, int, void*) { return 0; },
                                nullptr));
    if (!key) return fail(CoreError::translation("service account key: " + openssl_error_text()));
    // The header below promises RS256. Another key type would parse but could not give that
    // signature.
    if (!EVP_PKEY_is_a(key.get(), "RSA"))
        return fail(CoreError::translation("service account key: not an RSA private key"));

    // The signing input is base64url(header) '.' base64url(claims), and the signature is computed
    // over exactly these bytes.
    std::string signing_input = base64url(R"({"alg":"RS256","typ":"JWT"})");
    signing_input += '.';
    signing_input += base64url(serialize_jwt_claims(claims));

    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The first EVP_DigestSign call, with no buffer, only reports the largest signature size. The
    // second writes it, and the resize keeps the length actually written.
    std::size_t length = 0;
    if (!ctx ||
        EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length,
                       reinterpret_cast<const unsigned char*>(signing_input.data()),
                       signing_input.size()) != 1)
        return fail(CoreError::translation("service account assertion: " + openssl_error_text()));
    std::string signature(length, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(signing_input.data()),
                       signing_input.size()) != 1)
        return fail(CoreError::translation("service account assertion: " + openssl_error_text()));
    signature.resize(length);
    // The finished assertion is three dot-separated base64url segments.
    signing_input += '.';
    signing_input += base64url(signature);
    return signing_input;
}

// Parses the key JSON and requires non-empty client_email and private_key strings. It resolves the
// project from the argument or else project_id and validates project and location. It then builds
// a v3 translator that holds the service account.
Result<GoogleTranslatorPtr> new_google_v3_with_service_account(
    std::string source, std::string target, std::string project, std::string location,
    std::string_view key_json, const GoogleClientHooks& hooks) {
    auto key = read_json(key_json);
    if (!key) return fail(CoreError::translation("service account JSON: " + key.error()));
    // Gives nullopt for a root that is not an object, and for a missing, non-string or empty
    // member. A key JSON that is not an object therefore ends in the client_email error.
    auto non_empty_string = [&](const char* name) -> std::optional<std::string> {
        if (!key->is_object()) return std::nullopt;
        auto found = key->find(name);
        if (found == key->end() || !found->is_string() || found->get_ref<const std::string&>().empty())
            return std::nullopt;
        return found->get<std::string>();
    };
    std::optional<std::string> email = non_empty_string("client_email");
    std::optional<std::string> private_key = non_empty_string("private_key");
    if (!email || !private_key)
        return fail(CoreError::translation(
            "service account JSON needs client_email and private_key"));

    // Names where the project came from, so the error below points at the setting to change.
    const char* project_source = "ZVK_GOOGLE_PROJECT";
    // A whitespace-only argument counts as unset. It is cleared so a missing or non-string
    // project_id leaves it empty and fails the next check.
    if (trim_white_space(project).empty()) {
        project.clear();
        auto found = key->find("project_id");
        if (found != key->end() && found->is_string()) project = found->get<std::string>();
        project_source = "the service account's project_id";
    }
    if (trim_white_space(project).empty())
        return fail(CoreError::translation("Google Translation v3 requires a project id"));
    // Project and location become parts of the URL path as they are.
    if (!is_google_resource_id(project))
        return fail(CoreError::translation(std::string(project_source) +
                                           " may hold only ASCII letters, digits, '-', '.', '_' "
                                           "and ':'"));
    // Only a blank location is replaced by "global". Any other value must pass the resource-id
    // check.
    if (trim_white_space(location).empty()) location = "global";
    else if (!is_google_resource_id(location))
        return fail(CoreError::translation(
            "ZVK_GOOGLE_LOCATION may hold only ASCII letters, digits, '-', '.', '_' and ':'"));

    ServiceAccount account;
    account.client_email = std::move(*email);
    account.private_key = std::move(*private_key);
    // A missing or empty token_uri falls back to kGoogleTokenUri. The same URI is where the
    // assertion is posted and its aud claim.
    account.token_uri = non_empty_string("token_uri").value_or(std::string(kGoogleTokenUri));
    return std::make_unique<GoogleTranslator>(
        GoogleApiKind::V3, std::move(source), std::move(target), "", std::move(project),
        std::move(location), "", std::move(account), std::string(kGoogleDefaultBaseUrl),
        kGoogleTimeoutSecs, hooks);
}

namespace {

// The token a token endpoint's answer body holds, and when it expires.
Result<CachedAccessToken> read_token_answer(const GoogleTranslator& translator, std::string_view response,
                                            std::uint64_t now) {
    // The parser's message passes through redact_google_secrets before it becomes the error.
    auto answer = read_json(response);
    if (!answer)
        return fail(CoreError::translation(
            redact_google_secrets(translator, "json: " + answer.error())));
    // An answer that is valid JSON but not an object fails as if access_token were missing.
    if (!answer->is_object()) return fail(missing_access_token_error());
    auto token = answer->find("access_token");
    // The token goes into a header as it is: one with a control character
    // is no usable token.
    if (token == answer->end() || !token->is_string() ||
        token->get_ref<const std::string&>().empty() ||
        !is_sendable_header_value(token->get_ref<const std::string&>()))
        return fail(missing_access_token_error());
    // Any other form of expires_in keeps the 3600-second default.
    std::uint64_t expires_in = kDefaultExpiresInSecs;
    auto expires = answer->find("expires_in");
    if (expires != answer->end() && expires->is_number_unsigned())
        expires_in = expires->get<std::uint64_t>();
    // Saturates: a wrapped expiry would lie in the past and make every request
    // exchange anew.
    return CachedAccessToken{token->get<std::string>(), saturating_add(now, expires_in)};
}

}  // namespace

// A fixed access token wins outright. Otherwise a cached token is returned while it has more than
// the margin left, and only then is a new assertion signed and exchanged.
Result<std::string> v3_access_token(const GoogleTranslator& translator) {
    if (!translator.access_token.empty()) return translator.access_token;
    if (!translator.service_account)
        return fail(CoreError::translation(
            "Google Translation v3 needs ZVK_GOOGLE_ACCESS_TOKEN or ZVK_GOOGLE_CREDENTIALS"));
    const ServiceAccount& account = *translator.service_account;
    const std::uint64_t now = unix_now();
    {
        std::lock_guard<std::mutex> guard(translator.token_mutex);
        // Example: now = 1000. An expiry of 1061 is reused since 1060 < 1061, while 1060 or less
        // triggers a new exchange.
        if (translator.token_cache &&
            saturating_add(now, kRefreshMarginSecs) < translator.token_cache->expiry)
            return translator.token_cache->token;
    }
    // Not held across the exchange: two threads that find the token stale
    // both fetch one, and the later store wins; both tokens are valid.
    JwtClaims claims{account.client_email, std::string(kGoogleTranslateScope), account.token_uri,
                     now, saturating_add(now, kAssertionLifetimeSecs)};
    Result<std::string> assertion = sign_jwt_assertion(claims, account.private_key);
    if (!assertion) return fail(std::move(assertion.error()));

    // A form body. percent_encode_component escapes the grant type's colons and any reserved
    // characters in the assertion.
    std::string body = "grant_type=" +
                       percent_encode_component("urn:ietf:params:oauth:grant-type:jwt-bearer") +
                       "&assertion=" + percent_encode_component(*assertion);
    HttpResult response = translator.http_client.post(
        account.token_uri, {{"Content-Type", "application/x-www-form-urlencoded"}}, body);
    if (!response) return fail(format_google_http_error(translator, response.error()));
    // judge_answer tells the run's budget about the answer. An unusable token answer counts as a
    // failed request.
    Result<CachedAccessToken> read = translator.http_client.judge_answer(read_token_answer(translator, *response, now));
    if (!read) return fail(std::move(read.error()));
    std::lock_guard<std::mutex> guard(translator.token_mutex);
    // The cache is copied under the lock, and only then is the token moved out of `read` for the
    // return.
    translator.token_cache = *read;
    return std::move(read->token);
}

// Returns the file's text, or a short reason without the path.
std::expected<std::string, std::string> read_credentials_file(const std::string& path) {
    auto os_error = [](int error) -> std::string {
        const char* text = strerrordesc_np(error);
        return text != nullptr ? text : "error " + std::to_string(error);
    };
    // Without O_NONBLOCK, opening a FIFO that no one writes waits forever.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::unexpected(os_error(errno));
    // Closes the descriptor on every return once the open has succeeded.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info{};
    // fstat on the open descriptor checks the file actually opened, not whatever the path names by
    // then.
    if (::fstat(fd, &info) != 0) return std::unexpected(os_error(errno));
    // A FIFO, socket or device (/dev/zero) is no key file: reading it could
    // block or never end.
    if (!S_ISREG(info.st_mode)) return std::unexpected(std::string("not a regular file"));
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A read interrupted by a signal is retried rather than reported.
            if (errno == EINTR) continue;
            return std::unexpected(os_error(errno));
        }
        if (n == 0) break;
        // Checked before appending, so the text never exceeds kCredentialsFileLimit. The sum
        // cannot overflow, since both terms are bounded.
        if (text.size() + static_cast<std::size_t>(n) > kCredentialsFileLimit)
            return std::unexpected(std::string("the file is larger than 1 MiB"));
        text.append(buffer, static_cast<std::size_t>(n));
    }
    // Invalid UTF-8 is refused here, before the text reaches the JSON reader.
    if (!is_valid_utf8(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
    return text;
}

}  // namespace zvk
