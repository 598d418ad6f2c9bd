/*
 * Runs posted tasks smallest key first on every thread that calls work(), under one mutex and one
 * condition variable. post() adds to a key-ordered multimap unless stopped; work() takes the first
 * entry out, runs it unlocked and counts it in running_, so a worker that finds the map empty
 * keeps waiting while another task runs and may still post. stop() empties the map and wakes every
 * waiter.
 */
#include "translate/request_queue.h"

#include <exception>
#include <new>
#include <string>
#include <utility>

namespace zvk {

TaskKey task_key_below(const TaskKey& key, std::uint32_t step) {
    TaskKey below;
    below.reserve(key.size() + 1);
    below = key;
    below.push_back(step);
    return below;
}

// Both levels at once: key+[step,item] sorts after key+[step] and before key+[step+1], so the
// items of one step run in item order.
TaskKey task_key_below(const TaskKey& key, std::uint32_t step, std::uint32_t item) {
    TaskKey below;
    below.reserve(key.size() + 2);
    below = key;
    below.push_back(step);
    below.push_back(item);
    return below;
}

void RequestQueue::post(TaskKey key, std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        if (stopped_) return;
        tasks_.emplace(std::move(key), std::move(task));
    }
    changed_.notify_one();
}

Result<void> RequestQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopped_ || !tasks_.empty() || running_ == 0; });
        if (stopped_ || tasks_.empty()) {
            // Nothing queued and nothing running: no task can come any more.
            changed_.notify_all();
            return {};
        }
        auto node = tasks_.extract(tasks_.begin());
        ++running_;
        lock.unlock();
        std::optional<CoreError> fault;
        try {
            node.mapped()();
            // Destroys the callable inside the try and while unlocked, so whatever its captures
            // release is freed without holding the mutex.
            node = {};
        } catch (const std::bad_alloc&) {
            fault = CoreError::out_of_memory();
        } catch (const std::exception& e) {
            try {
                // Building this message may itself throw bad_alloc, which is reported as out of
                // memory.
                fault = CoreError::message(std::string("internal error: ") + e.what());
            } catch (...) {
                fault = CoreError::out_of_memory();
            }
        } catch (...) {
            fault = CoreError::message("internal error");
        }
        if (fault) {
            // The tasks that waited on this one's answers would wait for
            // ever: the whole run ends.
            stop();
            // stop() takes the mutex itself, so it must run before the lock is retaken.
            lock.lock();
            --running_;
            changed_.notify_all();
            return fail(std::move(*fault));
        }
        lock.lock();
        --running_;
        // Only the last finisher with nothing queued wakes the others; while tasks remain, no
        // worker waits, because the wait predicate holds.
        if (running_ == 0 && tasks_.empty()) changed_.notify_all();
    }
}

void RequestQueue::stop() {
    std::multimap<TaskKey, std::function<void()>> dropped;
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        // The tasks are destroyed when `dropped` leaves scope, after the mutex is released.
        dropped.swap(tasks_);
    }
    changed_.notify_all();
}

bool RequestQueue::stopped() const {
    const std::lock_guard lock(mutex_);
    return stopped_;
}

}  // namespace zvk
