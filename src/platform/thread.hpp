#pragma once
// A named thread with a stack of a given size, joined at once.

#include "platform/result.hpp"

#include <cstddef>
#include <functional>
#include <string>

namespace platform {

// Runs `work` on a new thread with `stack_bytes` of stack and waits for it; what `work` throws is
// thrown here. Fails with the system's text when the thread can't be started.
Result<void> run_on_thread(const std::string& name, std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace platform
