// The one HTTP client of the module, over libcurl and OpenSSL (nothing else
// includes curl headers): verified TLS, proxies of the environment ignored,
// only http and https, a cap on the decoded body, one overall time limit per
// request, and a pool of handles so connections and loaded roots are reused.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.h"
#include "translator/request_budget.h"

namespace zvk {

// Answers are tens of kilobytes; anything near this is a misbehaving service
// or a compression bomb, and must not grow our memory without bound.
inline constexpr std::size_t kDefaultHttpBodyLimit = std::size_t{8} << 20;

// Far beyond any useful time limit, yet small enough that a deadline of
// now + this many seconds fits std::chrono's nanosecond clock and curl's
// millisecond `long`.
inline constexpr std::uint64_t kMaxHttpTimeoutSecs = 1'000'000'000;

// A time limit as the client applies it: 0 is 1 second, and values past
// kMaxHttpTimeoutSecs are that.
std::uint64_t clamp_timeout_secs(std::uint64_t secs);

// The failure of a request that got no answer within its time limit. It names
// the option that sets the limit and the value applied, so that whoever reads
// the error knows which limit ran out and what to raise.
std::string no_answer_within_text(std::uint64_t timeout_secs);

// Every member has an initializer, so a designated initializer may leave
// any of them out.
struct HttpClientSettings {
    std::uint64_t timeout_secs = 60;
    std::size_t max_body_bytes = kDefaultHttpBodyLimit;
    // PEM certificates trusted in place of the system's root bundle. Only C++
    // code sets this (the tests' own root); no option or variable reaches it,
    // and verification of peer and host stays on whatever it holds.
    std::string trusted_roots_pem{};
    // Raised when the run is stopped (Ctrl-C): a request under way ends
    // within about a second with the failure "stopped".
    std::shared_ptr<const std::atomic<bool>> stop{};
    // The run's budget of failed requests: every request reports to it (one
    // answered with a body, once its caller has judged it: `judge_answer`),
    // and once it is spent no request is sent and one under way ends within
    // about a second, both failing with "stopped".
    std::shared_ptr<RequestBudget> budget{};
    // A body that has begun must keep coming: once its first byte is in,
    // every window of this length in which fewer than `slow_body_min_bytes`
    // arrive ends the request as out of time ("timeout: slow body"). A
    // service sending a byte every few seconds would otherwise hold each
    // request for the whole time limit.
    std::chrono::milliseconds slow_body_window{15'000};
    std::size_t slow_body_min_bytes = 1024;
};

struct HttpHeader {
    std::string name;
    std::string value;
};

// Why a request brought no body: an error status (400 to 599) with its code,
// or a text for everything else. The texts hold no URL, header or body; the
// retry rules read three of their forms: "io: " + the system's message (connect,
// send, receive, empty reply, cut-off body), no_answer_within_text (and
// "timeout: slow body"), and, from the callers that parse the body, "json: " +
// the parser's message. A request ended by the stop flag fails with "stopped",
// which no rule retries.
struct HttpFailure {
    long status = 0;
    std::string text;
    // The seconds a 429 or 503 answer's Retry-After header asks for (its
    // delay form; a date or no header is 0).
    std::uint64_t retry_after_secs = 0;
};

using HttpResult = std::expected<std::string, HttpFailure>;

class HttpClient {
public:
    explicit HttpClient(HttpClientSettings settings = {});

    // A copy shares the connection pool; copies may be used on several
    // threads at once, and a copy keeps the pool alive after the original
    // is gone (a request thread may outlive its caller).
    HttpClient(const HttpClient&) = default;
    HttpClient& operator=(const HttpClient&) = default;
    ~HttpClient();

    // POSTs `body` with the headers and returns the decoded body of the answer.
    HttpResult post(std::string_view url, const std::vector<HttpHeader>& headers,
                    std::string_view body) const;
    // GETs the URL with the headers (a "User-Agent" among them replaces ours).
    HttpResult get(std::string_view url, const std::vector<HttpHeader>& headers) const;

    std::uint64_t timeout_secs() const;

    // A copy, on the same pool, whose refusals the run's budget does not
    // hear of: an error status, or an answer judge_answer finds unusable. For
    // a request that asks again about a text the service has refused
    // already, which the budget has counted once. Its answers still count,
    // and so do failures where the service did not answer at all (no
    // connection, out of time): those are never one text's doing.
    HttpClient not_counting_refusals() const;

    // The end of a request that brought a body: what its caller read from the
    // body, or why the body is of no use (not JSON, the wrong shape, empty).
    // Either way the run's budget hears of it, an unusable answer as a failed
    // request: a service answering 200 with nothing usable is as good as
    // down. Requests that failed before a body came have reported already.
    template <class T>
    Result<T> judge_answer(Result<T> read) const {
        report_answer(read ? nullptr : &read.error());
        return read;
    }

    struct Pool;

private:
    void report_answer(const CoreError* unusable) const;
    // One request; `body` null makes it a GET.
    HttpResult perform(std::string_view url, const std::vector<HttpHeader>& headers,
                       const std::string_view* body) const;

    std::shared_ptr<Pool> pool_;
    bool count_refusals_ = true;
};

// Whether a header name or value may be sent as it is: no control character
// (a CR or LF would start a header of the text's choosing), and a name made of
// HTTP token characters.
bool is_sendable_header_value(std::string_view value);

}  // namespace zvk
