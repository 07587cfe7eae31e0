#include "platform/process_info.hpp"

#include <unistd.h>

namespace platform {

long current_process_id() { return static_cast<long>(::getpid()); }

}  // namespace platform
