/*
 * Counts failed requests in a row under mutex_, while spent_ is atomic so spent() can be read
 * without the lock. Once the limit is reached, the budget stays spent: failures are ignored and
 * answers do not reset the count until set_limit starts afresh.
 */
#include "translator/request_budget.h"

namespace zvk {

void RequestBudget::set_limit(std::size_t consecutive_failures) {
    const std::lock_guard lock(mutex_);
    limit_ = consecutive_failures;
    failures_in_a_row_ = 0;
    last_failure_.reset();
    first_failed_call_.reset();
    spent_.store(false, std::memory_order_relaxed);
}

void RequestBudget::record_answer() {
    const std::lock_guard lock(mutex_);
    // After the budget is spent, an answer does not reopen it; only set_limit does.
    if (!spent_.load(std::memory_order_relaxed)) failures_in_a_row_ = 0;
}

void RequestBudget::record_failure(std::string_view text, std::size_t weight) {
    const std::lock_guard lock(mutex_);
    if (spent_.load(std::memory_order_relaxed)) return;
    failures_in_a_row_ += weight;
    // A limit of 0 never spends. With limit 3, failures of weight 1 then 2 reach 3 and spend it,
    // keeping the second failure's text.
    if (limit_ != 0 && failures_in_a_row_ >= limit_) {
        last_failure_ = std::string(text);
        spent_.store(true, std::memory_order_relaxed);
    }
}

std::optional<std::string> RequestBudget::last_failure() const {
    const std::lock_guard lock(mutex_);
    return last_failure_;
}

void RequestBudget::note_failed_call(std::string_view error) {
    const std::lock_guard lock(mutex_);
    // Only the first failed call is kept; later ones are dropped.
    if (!first_failed_call_) first_failed_call_ = std::string(error);
}

std::optional<std::string> RequestBudget::first_failed_call() const {
    const std::lock_guard lock(mutex_);
    return first_failed_call_;
}

}  // namespace zvk
