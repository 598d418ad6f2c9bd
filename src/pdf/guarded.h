// Internal to src/pdf/: one library call whose exceptions become a CoreError
// here, at the edge, so none crosses into the rest of the system.
#pragma once

#include <exception>
#include <new>
#include <type_traits>

#include "base/core_error.h"

namespace zvk::pdf {

template <typename F>
auto guarded(F&& f) -> Result<decltype(f())> {
    try {
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            return {};
        } else {
            return f();
        }
    } catch (const std::bad_alloc&) {
        return fail(CoreError::out_of_memory());
    } catch (const std::exception& e) {
        return fail(CoreError::pdf(e.what()));
    } catch (...) {
        return fail(CoreError::pdf("unknown error"));
    }
}

}  // namespace zvk::pdf
