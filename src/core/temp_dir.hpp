#pragma once
// A temporary folder inside a given parent, removed with everything in it on every exit path.
// Its creator holds a lock on it while it lives, so that a clean-up (of this process or another)
// tells it apart from one that a killed process left behind.

#include "platform/files.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace core {

using platform::is_temp_name;
using platform::kTempPrefix;

class TempDir {
public:
    // A new folder `prefix` and six letters or digits inside parent, held from its creation on.
    static Result<TempDir> create_in(platform::Files& files, const std::filesystem::path& parent,
                                     std::string_view prefix = kTempPrefix)
    {
        for (int attempt = 0;; ++attempt) {
            auto made = files.make_temp_dir(parent, prefix);
            if (!made)
                return made.error();
            // a clean-up may take a folder before its creator has locked it: that one goes, and
            // another name is drawn
            auto hold = files.try_lock(*made);
            // a lockless hold keeps nobody out, but it is all that this file system gives
            if (hold && hold->state() != platform::FileLock::State::busy)
                return TempDir(files, std::move(*made), std::move(*hold));
            if (!hold)
                (void)files.remove_all(*made);
            if (attempt == 15)
                return hold ? fail(platform::os_error_text(static_cast<int>(std::errc::resource_unavailable_try_again)))
                            : std::move(hold).error();
        }
    }
    TempDir(TempDir&& other) noexcept
        : m_files(other.m_files), m_path(std::exchange(other.m_path, {})), m_hold(std::exchange(other.m_hold, {}))
    {
    }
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
    // Leaves the folder on disk, no longer held; gives its path.
    std::filesystem::path keep()
    {
        m_hold.reset();
        return std::exchange(m_path, {});
    }

private:
    TempDir(platform::Files& files, std::filesystem::path path, platform::FileLock hold)
        : m_files(files), m_path(std::move(path)), m_hold(std::move(hold))
    {
    }

    platform::Files& m_files;
    std::filesystem::path m_path;
    // released after the folder's removal (members go after the destructor's body)
    std::optional<platform::FileLock> m_hold;
};

// The lock on the folder at path when no live process holds it: the folder is then one that a
// killed process left, and stays locked for the caller's clean-up. Nothing when it is held, gone
// or cannot be locked. A lockless claim (a file system without locks) tells a live folder from a
// left one by nothing.
inline std::optional<platform::FileLock> claim_unheld(platform::Files& files, const std::filesystem::path& path)
{
    auto hold = files.try_lock(path);
    if (!hold || hold->state() == platform::FileLock::State::busy)
        return std::nullopt;
    return std::move(*hold);
}

// Removes the temporary folders named `prefix` and six letters or digits inside parent that no
// live process holds: what killed processes left behind. Failures are passed over (the next
// clean-up tries again); without locks nothing tells them apart, and none is removed.
inline void remove_stale_temp_dirs(platform::Files& files, const std::filesystem::path& parent, std::string_view prefix)
{
    auto entries = files.list_directory(parent);
    if (!entries)
        return;
    for (const auto& entry : *entries) {
        if (entry.kind != platform::EntryKind::directory || !is_temp_name(entry.name, prefix))
            continue;
        if (auto claim = claim_unheld(files, parent / entry.name);
            claim && claim->state() == platform::FileLock::State::exclusive)
            (void)files.remove_all(parent / entry.name);
    }
}

// Removes the temporary files directly inside parent (regular files, no link followed, named
// ".tmp" and six letters or digits) last changed before `changed_before` (by default every one):
// what a write that never ended left. Nothing else is touched, and failures are passed over.
inline void remove_temp_files(platform::Files& files, const std::filesystem::path& parent,
                              std::chrono::system_clock::time_point changed_before = std::chrono::system_clock::time_point::max())
{
    auto entries = files.list_directory(parent);
    if (!entries)
        return;
    for (const auto& entry : *entries)
        if (entry.kind == platform::EntryKind::file && is_temp_name(entry.name) && entry.modified < changed_before)
            (void)files.remove_file(parent / entry.name);
}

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
