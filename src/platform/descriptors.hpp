#pragma once
// Descriptor flags of sockets that the async runtime owns.

namespace platform {

// Marks the descriptor close-on-exec, so that no started program inherits it.
bool set_close_on_exec(int descriptor);

}  // namespace platform
