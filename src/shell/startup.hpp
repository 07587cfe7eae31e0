#pragma once

namespace shell {

// Assembles the application and runs the window's event loop; ends the process.
[[noreturn]] void run();

}  // namespace shell
