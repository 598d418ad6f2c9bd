// The queue every request of a translation run waits in for a worker. A
// batch's later requests depend on its earlier answers, so they are posted
// as tasks when those answers come, instead of being sent one after another
// by the worker that got the first answer while the others idle.
//
// Tasks are taken smallest key first. A key is a path: the run gives each of
// its jobs a key (a batch, a second try, a paragraph sent alone), and a job
// posts what it asks next under its own key with a step appended, numbered
// in the order the steps would run one after another.
// One worker therefore sends the requests in exactly the order of a run
// without the queue; several keep as many in flight as there are tasks.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "base/core_error.h"

namespace zvk {

using TaskKey = std::vector<std::uint32_t>;

// `key` with `step` appended: the key of a task that a job posts.
TaskKey task_key_below(const TaskKey& key, std::uint32_t step);
TaskKey task_key_below(const TaskKey& key, std::uint32_t step, std::uint32_t item);

class RequestQueue {
public:
    // A task may post further tasks; one posted after stop() is dropped.
    void post(TaskKey key, std::function<void()> task);
    // Runs tasks on the calling thread until no task is queued or running,
    // or until stop(). Several threads may work at once. A task that throws
    // stops the queue, and every worker returns; the one that ran it
    // returns the failure (out of memory, or an internal error).
    Result<void> work();
    // Ends the work: queued tasks are dropped, idle workers return at once,
    // busy ones once their task ends.
    void stop();
    bool stopped() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<TaskKey, std::function<void()>> tasks_;
    std::size_t running_ = 0;
    bool stopped_ = false;
};

}  // namespace zvk
