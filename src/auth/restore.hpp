#pragma once
// Renewing the stored sign-in without the browser, and signing out.

#include "bridge/bridge.hpp"

#include <asio/awaitable.hpp>

namespace auth {

asio::awaitable<bridge::CommandResult> restore_account(bridge::AsyncCall call);
asio::awaitable<bridge::CommandResult> sign_out(bridge::AsyncCall call);

}  // namespace auth
