#pragma once
// A fresh temporary folder for a test, and a record of everything below a folder.

#include <filesystem>
#include <map>
#include <string>

namespace fakes {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Relative path -> file content, or "<dir>" for a folder.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::filesystem::path& folder);

void write_text(const std::filesystem::path& path, const std::string& text);
std::string read_text(const std::filesystem::path& path);
// Names directly inside `folder` that begin with ".tmp".
int count_tmp_entries(const std::filesystem::path& folder);

}  // namespace fakes
