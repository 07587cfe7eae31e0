#pragma once
// The native file-open dialog.

#include "platform/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FileDialogRequest {
    std::string title;
    std::string filter_name;
    std::vector<std::string> patterns;  // file-name patterns of the one filter
};

class FileDialog {
public:
    virtual ~FileDialog() = default;
    // One file, no start folder, no parent window. Blocks until the user answers: call it
    // from a worker thread, never from the UI thread. None when the user cancels.
    virtual Result<std::optional<std::filesystem::path>> pick_file(const FileDialogRequest& request) = 0;
};

// The window toolkit's dialog, shown on the UI thread (kest_gui).
FileDialog& native_file_dialog();

}  // namespace platform
