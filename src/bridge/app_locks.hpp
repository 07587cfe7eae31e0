#pragma once
// The program's own locks, shared by every command for the whole run.

#include "core/async_lock.hpp"
#include "core/poison_mutex.hpp"

#include <cstdint>

namespace bridge {

struct WindowRestore {
    bool maximized = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

inline constexpr const char* kWindowStateBusy = "Fensterstatus ist belegt.";
inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

struct AppLocks {
    core::AsyncLock operation_lock;
    core::PoisonMutex<WindowRestore> window_restore;
    core::PoisonMutex<core::Empty> state_file_lock;
};

}  // namespace bridge
