#pragma once
// The title bar's buttons: minimise, the maximise toggle with its saved frame, close; and
// opening the data and instance folders in the file manager.

#include "bridge/app_locks.hpp"
#include "bridge/bridge.hpp"
#include "platform/result.hpp"
#include "platform/web_view.hpp"

#include <string_view>

namespace shell {

using bridge::App;
using bridge::AppLocks;

inline constexpr const char* kUnknownWindowAction = "Unbekannte Fensteraktion.";
inline constexpr const char* kDataFolderNotOpened = "Der Launcher-Ordner konnte nicht geöffnet werden.";

// The one maximise toggle, of the maximise button and of the drag region's double-click alike:
// maximising saves the frame, the next toggle returns to it.
Result<void> toggle_maximize(App& app, platform::Window& window, AppLocks& locks);
Result<void> minimize(App& app, platform::Window& window, AppLocks& locks);
// Ends the application with 0; the answer may never reach the page.
Result<void> close(App& app, platform::Window& window, AppLocks& locks);

// "minimize", "maximize" or "close", compared byte for byte.
Result<void> window_action(App& app, platform::Window& window, AppLocks& locks, std::string_view action);

Result<void> open_data_folder(App& app);
Result<void> open_instance_folder(App& app, std::string_view instance_id);

}  // namespace shell
