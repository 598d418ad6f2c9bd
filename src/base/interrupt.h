// Stopping long work early (Ctrl-C in the host): the caller installs a flag
// for its thread, the work polls it between pages and passes, and worker
// threads started through base/workers take the flag of the thread that
// started them. Work that finds the flag raised returns at once; the call it
// belongs to then fails with interrupted_error() and writes nothing.
#pragma once

#include <atomic>
#include <string_view>

#include "base/core_error.h"

namespace zvk {

using InterruptFlag = std::atomic<bool>;

// Installs `flag` (null: none) for the calling thread while it lives, and
// puts back the one installed before.
class InterruptScope {
public:
    explicit InterruptScope(const InterruptFlag* flag) noexcept;
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    const InterruptFlag* previous_;
};

// The flag installed for the calling thread, null when there is none: what
// a thread started for this one's work installs for itself.
const InterruptFlag* current_interrupt_flag() noexcept;

// Whether the calling thread's flag is raised; false without a flag. Cheap
// enough to ask once per page or per pass.
bool interrupted() noexcept;

inline constexpr std::string_view kInterrupted = "interrupted";

// The failure of work that stopped because its flag was raised.
CoreError interrupted_error();

// Fails with interrupted_error() once the flag is raised.
Result<void> check_interrupt();

}  // namespace zvk
