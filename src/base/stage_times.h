// The time each stage of a call takes, for the benchmarks: when the
// environment names a file in ZVK_STAGE_TIMES, each stage that ends appends
// one JSON line {"call": ..., "seconds": ..., "stage": ...} to it, so that a
// single run shows where its time went. Nothing happens when it is unset.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zvk {

class StageClock {
public:
    // Reads the environment once; the clock starts now.
    explicit StageClock(std::string_view call);

    // Ends the stage under way as `stage` and starts the next one. A file
    // that cannot be written is left alone: the call itself never fails for it.
    void mark(std::string_view stage);

private:
    std::optional<std::string> path_;
    std::string call_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace zvk
