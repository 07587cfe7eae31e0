#include "platform/descriptors.hpp"

#include <fcntl.h>

namespace platform {

bool set_close_on_exec(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFD);
    return flags >= 0 && ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC) == 0;
}

}  // namespace platform
