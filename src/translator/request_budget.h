// How long a run keeps asking a service that does not answer. Every request
// of the run's translator reports here whether the service answered; after
// `limit` failures in a row with no answer in between the budget is spent:
// requests not yet sent fail at once, and those under way end within about a
// second, so that an outage ends the run in bounded time instead of every
// retry, halving and single attempt waiting out its own pauses.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zvk {

class RequestBudget {
public:
    // Failures in a row that spend the budget; 0 (the start) never spends it.
    // Setting a limit starts the count afresh.
    void set_limit(std::size_t consecutive_failures);
    // An answer from the service (any status below 400) or a failure with
    // its text; a request ended because the budget was spent reports nothing.
    void record_answer();
    // A request that ran out of time counts twice: it stood for a whole
    // time limit of waiting.
    void record_failure(std::string_view text, std::size_t weight = 1);
    bool spent() const { return spent_.load(std::memory_order_relaxed); }
    // The text of the failure that spent the budget, once it is spent.
    std::optional<std::string> last_failure() const;
    // The first failed call of the run as its client tells it (after the
    // client's own attempts), for the error that ends the run.
    void note_failed_call(std::string_view error);
    std::optional<std::string> first_failed_call() const;

private:
    mutable std::mutex mutex_;
    std::size_t limit_ = 0;
    std::size_t failures_in_a_row_ = 0;
    std::optional<std::string> last_failure_;
    std::optional<std::string> first_failed_call_;
    std::atomic<bool> spent_{false};
};

}  // namespace zvk
