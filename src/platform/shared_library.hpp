#pragma once
// Shared libraries opened while the program runs, so that one needed late costs nothing at start.

#include "platform/result.hpp"

#include <string>

namespace platform {

// An open shared library. It stays loaded for the life of the process: what it handed out
// (functions, objects) may be used until the end.
class SharedLibrary {
public:
    // `name` as the loader searches it, for example a library's soname.
    static Result<SharedLibrary> open(const std::string& name);

    // The address of the exported symbol `name`, or null when the library has none.
    void* symbol(const char* name) const;

private:
    explicit SharedLibrary(void* handle) : m_handle(handle) {}
    void* m_handle;
};

}  // namespace platform
