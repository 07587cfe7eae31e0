#pragma once
// Our page scheme: the host's files, served with their policy header.

#include "platform/web_view.hpp"

#include <webkit2/webkit2.h>

namespace platform {

// Registers kPageScheme as secure and CORS-enabled in `context` and serves it from `host`,
// which outlives the context.
void serve_page_scheme(WebKitWebContext* context, ShellHost& host);

}  // namespace platform
