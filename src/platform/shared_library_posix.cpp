#include "platform/shared_library.hpp"

#include <dlfcn.h>

namespace platform {

Result<SharedLibrary> SharedLibrary::open(const std::string& name)
{
    // the loader's error text is kept per thread: read it before anything else can set it
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        return fail(reason ? reason : name + " could not be loaded");
    }
    return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* name) const { return dlsym(m_handle, name); }

}  // namespace platform
