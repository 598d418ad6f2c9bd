// The run's request queue: one worker takes tasks in key order, so a task's
// follow-ups, posted under its key, run before the work posted after it; a
// task that throws ends the work of every worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "translate/request_queue.h"

namespace zvk {
namespace {

TEST(RequestQueue, OneWorkerTakesFollowUpsBeforeLaterWork) {
    RequestQueue queue;
    std::vector<std::string> ran;
    // Two jobs; the first posts two follow-ups, whose second posts
    // one of its own. Posted in the reverse of their order, to show that the
    // keys decide, not the posting.
    queue.post({1}, [&] { ran.push_back("b"); });
    queue.post({0}, [&] {
        ran.push_back("a");
        queue.post(task_key_below({0}, 1), [&] {
            ran.push_back("a1");
            queue.post(task_key_below({0, 1}, 0, 3), [&] { ran.push_back("a1.0.3"); });
        });
        queue.post(task_key_below({0}, 0), [&] { ran.push_back("a0"); });
    });
    ASSERT_TRUE(queue.work().has_value());
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "a0", "a1", "a1.0.3", "b"}));
}

TEST(RequestQueue, AThrowingTaskEndsEveryWorker) {
    RequestQueue queue;
    std::atomic<int> after{0};
    queue.post({0}, [] { throw std::runtime_error("broken"); });
    for (std::uint32_t k = 1; k < 50; ++k) {
        queue.post({k}, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++after;
        });
    }
    Result<void> thrown;
    Result<void> other;
    {
        std::jthread helper([&] { other = queue.work(); });
        thrown = queue.work();
    }
    // Whichever worker took the broken task reports it; the other ends too.
    ASSERT_NE(thrown.has_value(), other.has_value());
    const CoreError& error = thrown ? other.error() : thrown.error();
    EXPECT_EQ(error.display(), "internal error: broken");
    EXPECT_TRUE(queue.stopped());
    EXPECT_LT(after.load(), 49);
    // Nothing posted after the stop runs.
    queue.post({0}, [&] { after = 1000; });
    ASSERT_TRUE(queue.work().has_value());
    EXPECT_LT(after.load(), 49);
}

}  // namespace
}  // namespace zvk
