#pragma once
// A ".tmp" folder inside a given parent, removed with everything in it on every exit path.

#include "platform/files.hpp"

#include <filesystem>
#include <utility>

namespace core {

class TempDir {
public:
    static Result<TempDir> create_in(platform::Files& files, const std::filesystem::path& parent)
    {
        auto made = files.make_temp_dir(parent);
        if (!made)
            return made.error();
        return TempDir(files, std::move(*made));
    }
    TempDir(TempDir&& other) noexcept : m_files(other.m_files), m_path(std::exchange(other.m_path, {})) {}
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    TempDir& operator=(TempDir&&) = delete;
    // a destructor has no one to report to
    ~TempDir()
    {
        if (!m_path.empty())
            (void)m_files.remove_all(m_path);
    }

    const std::filesystem::path& path() const { return m_path; }
    // Leaves the folder on disk; gives its path.
    std::filesystem::path keep() { return std::exchange(m_path, {}); }

private:
    TempDir(platform::Files& files, std::filesystem::path path) : m_files(files), m_path(std::move(path)) {}

    platform::Files& m_files;
    std::filesystem::path m_path;
};

// Removes a temporary file on every path that did not rename it into place.
class TempFileGuard {
public:
    TempFileGuard(platform::Files& files, std::filesystem::path path) : m_files(files), m_path(std::move(path)) {}
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    ~TempFileGuard()
    {
        // a destructor has no one to report to
        if (!m_path.empty())
            (void)m_files.remove_file(m_path);
    }
    void release() { m_path.clear(); }

private:
    platform::Files& m_files;
    std::filesystem::path m_path;
};

}  // namespace core
