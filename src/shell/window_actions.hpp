#pragma once
// The title bar's buttons and the drag region's calls: minimise, the maximise toggle with its saved
// frame, close, the move; and opening the data and instance folders in the file manager.

#include "bridge/app_locks.hpp"
#include "bridge/bridge.hpp"
#include "platform/result.hpp"
#include "platform/web_view.hpp"

namespace shell {

using bridge::CommandResult;
using bridge::SyncCall;

inline constexpr const char* kUnknownWindowAction = "Unbekannte Fensteraktion.";
inline constexpr const char* kDataFolderNotOpened = "Der Launcher-Ordner konnte nicht geöffnet werden.";

// The one maximise toggle, of the maximise button and of the drag region's double-click alike:
// maximising saves the frame, the next toggle returns to it.
Result<void> toggle_maximize(platform::Window& window, bridge::AppLocks& locks);

// `action`: "minimize", "maximize" or "close", compared byte for byte; "close" ends the
// application with 0, and the answer may never reach the page.
CommandResult window_action(SyncCall call);
CommandResult open_data_folder(SyncCall call);
// `instanceId`
CommandResult open_instance_folder(SyncCall call);

// "plugin:window|…"; each called from a window only.
CommandResult window_toggle_maximize(SyncCall call);
CommandResult window_minimize(SyncCall call);
CommandResult window_close(SyncCall call);
CommandResult window_start_dragging(SyncCall call);
CommandResult window_is_maximized(SyncCall call);

}  // namespace shell
