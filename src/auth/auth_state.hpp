#pragma once
// The sign-in's shared state, created by start-up in its initial form.

#include "core/async_lock.hpp"
#include "core/poison_mutex.hpp"

#include <atomic>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>

namespace auth {

struct PendingLogin;

struct AuthState {
    core::PoisonMutex<std::optional<std::string>> minecraft_token;
    core::PoisonMutex<std::shared_ptr<PendingLogin>> pending_login;
    std::atomic<std::uint64_t> login_generation{0};
    core::AsyncLock sign_in_lock;
};

}  // namespace auth
