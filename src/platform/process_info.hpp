#pragma once
// Facts about the running process.

namespace platform {

// The operating system's ID of this process.
long current_process_id();

}  // namespace platform
