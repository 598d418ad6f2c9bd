#include "base/stage_times.h"

#include <cstdio>

#include "base/json_writer.h"
#include "base/settings.h"

namespace zvk {

namespace {

constexpr const char* kStageTimesVariable = "ZVK_STAGE_TIMES";

}  // namespace

StageClock::StageClock(std::string_view call)
    : path_(read_environment(kStageTimesVariable)), start_(std::chrono::steady_clock::now()) {
    if (path_ && path_->empty()) path_.reset();
    if (path_) call_ = call;
}

void StageClock::mark(std::string_view stage) {
    if (!path_) return;
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - start_).count();
    start_ = now;
    try {
        std::string line;
        JsonWriter w(line, false);
        w.begin_object();
        w.member("call", call_);
        w.key("seconds");
        w.f64(seconds);
        w.member("stage", stage);
        w.end_object();
        line.push_back('\n');
        // One write of the whole line, appended: lines of calls on several
        // threads or processes do not interleave.
        if (std::FILE* file = std::fopen(path_->c_str(), "ae")) {
            std::fwrite(line.data(), 1, line.size(), file);
            std::fclose(file);
        }
    } catch (...) {
        // Out of memory for a line of the benchmark's: it goes without.
    }
    // The time spent writing the line is no stage's.
    start_ = std::chrono::steady_clock::now();
}

}  // namespace zvk
