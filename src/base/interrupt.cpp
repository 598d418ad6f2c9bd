#include "base/interrupt.h"

#include <string>

namespace zvk {

namespace {

// A plain pointer: no constructor or destructor runs per thread, and the
// module's thread-local block holding it is readied with the others
// (ready_thread_for_exceptions).
thread_local const InterruptFlag* installed_flag = nullptr;

}  // namespace

InterruptScope::InterruptScope(const InterruptFlag* flag) noexcept : previous_(installed_flag) {
    installed_flag = flag;
}

InterruptScope::~InterruptScope() { installed_flag = previous_; }

const InterruptFlag* current_interrupt_flag() noexcept { return installed_flag; }

bool interrupted() noexcept {
    const InterruptFlag* flag = installed_flag;
    return flag != nullptr && flag->load(std::memory_order_relaxed);
}

CoreError interrupted_error() { return CoreError::message(std::string(kInterrupted)); }

Result<void> check_interrupt() {
    if (interrupted()) return fail(interrupted_error());
    return {};
}

}  // namespace zvk
