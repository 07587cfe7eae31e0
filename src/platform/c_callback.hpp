#pragma once
// The bodies of our functions that C code calls back (GLib, GTK, WebKit, pthreads, libcurl). An
// exception that unwound through the C frames above them would be undefined behaviour, and in
// practice the end of the process.

#include <type_traits>
#include <utility>

namespace platform {

// Returns what `body` returns. When it throws, `caught` runs inside the handler, where
// std::current_exception() is the thrown one, and its value is returned instead; when `caught`
// throws too, that is dropped and a value-initialised result returned.
template <typename Body, typename Caught>
auto guarded(Body&& body, Caught&& caught) noexcept -> std::invoke_result_t<Body&>
{
    try {
        return body();
    } catch (...) {
        try {
            return caught();
        } catch (...) {
            // nothing left to report to
        }
    }
    return std::invoke_result_t<Body&>();
}

// Drops what `body` throws and then returns a value-initialised result.
template <typename Body>
auto guarded(Body&& body) noexcept -> std::invoke_result_t<Body&>
{
    return guarded(std::forward<Body>(body), [] { return std::invoke_result_t<Body&>(); });
}

}  // namespace platform
