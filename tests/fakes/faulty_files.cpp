#include "fakes/faulty_files.hpp"

namespace fakes {

namespace {

// Passes the calls through and fails the chosen write or sync.
class FaultyTempFile final : public platform::TempFile {
public:
    FaultyTempFile(std::unique_ptr<platform::TempFile> inner, FaultyFiles& owner) : m_inner(std::move(inner)), m_owner(owner) {}
    const fs::path& path() const override { return m_inner->path(); }
    Result<void> write(std::string_view bytes) override
    {
        std::string error;
        if (m_owner.should_fail(Op::write, path(), error))
            return fail(error);
        return m_inner->write(bytes);
    }
    Result<void> sync() override
    {
        std::string error;
        if (m_owner.should_fail(Op::sync, path(), error))
            return fail(error);
        return m_owner.skips_syncs() ? ok() : m_inner->sync();
    }

private:
    std::unique_ptr<platform::TempFile> m_inner;
    FaultyFiles& m_owner;
};

// The same for a file written in parts.
class FaultyOutputFile final : public platform::OutputFile {
public:
    FaultyOutputFile(std::unique_ptr<platform::OutputFile> inner, fs::path path, FaultyFiles& owner)
        : m_inner(std::move(inner)), m_path(std::move(path)), m_owner(owner)
    {
    }
    Result<void> write(std::string_view bytes) override
    {
        std::string error;
        if (m_owner.should_fail(Op::write, m_path, error))
            return fail(error);
        return m_inner->write(bytes);
    }
    Result<void> sync() override
    {
        std::string error;
        if (m_owner.should_fail(Op::sync, m_path, error))
            return fail(error);
        return m_owner.skips_syncs() ? ok() : m_inner->sync();
    }
    Result<void> close() override { return m_inner->close(); }

private:
    std::unique_ptr<platform::OutputFile> m_inner;
    fs::path m_path;
    FaultyFiles& m_owner;
};

}  // namespace

void FaultyFiles::fail_path(Op op, fs::path path, std::string text)
{
    std::scoped_lock lock(m_mutex);
    m_path_faults[{op, std::move(path)}] = std::move(text);
}

void FaultyFiles::fail_nth(Op op, int n, std::string text)
{
    std::scoped_lock lock(m_mutex);
    m_faults[op] = {m_calls[op] + n, std::move(text)};
}

int FaultyFiles::calls(Op op) const
{
    std::scoped_lock lock(m_mutex);
    const auto found = m_calls.find(op);
    return found == m_calls.end() ? 0 : found->second;
}

const std::vector<fs::path>& FaultyFiles::paths(Op op) const
{
    static const std::vector<fs::path> kNone;
    const auto found = m_paths.find(op);
    return found == m_paths.end() ? kNone : found->second;
}

bool FaultyFiles::should_fail(Op op, const fs::path& path, std::string& error)
{
    int call = 0;
    {
        std::scoped_lock lock(m_mutex);
        call = ++m_calls[op];
        m_paths[op].push_back(path);
    }
    // unlocked: a hook may look at the counts, add faults or stop this thread for a while
    if (m_hook)
        m_hook(op, path);
    std::scoped_lock lock(m_mutex);
    if (const auto by_path = m_path_faults.find({op, path}); by_path != m_path_faults.end()) {
        error = by_path->second;
        return true;
    }
    const auto fault = m_faults.find(op);
    if (fault == m_faults.end() || fault->second.first != call)
        return false;
    error = fault->second.second;
    return true;
}

#define KEST_FAULT(op, path)                                                                                                     \
    do {                                                                                                                         \
        std::string injected;                                                                                                    \
        if (should_fail(op, path, injected))                                                                                     \
            return fail(injected);                                                                                               \
    } while (false)

Result<platform::EntryInfo> FaultyFiles::status(const fs::path& path)
{
    KEST_FAULT(Op::status, path);
    return m_inner.status(path);
}

Result<platform::EntryInfo> FaultyFiles::status_followed(const fs::path& path)
{
    KEST_FAULT(Op::status_followed, path);
    return m_inner.status_followed(path);
}

Result<void> FaultyFiles::create_directory(const fs::path& path)
{
    KEST_FAULT(Op::create_directory, path);
    return m_inner.create_directory(path);
}

Result<std::string> FaultyFiles::read_limited(const fs::path& path, std::uint64_t limit)
{
    KEST_FAULT(Op::read_limited, path);
    return m_inner.read_limited(path, limit);
}

Result<fs::path> FaultyFiles::make_temp_dir(const fs::path& parent, std::string_view prefix)
{
    KEST_FAULT(Op::make_temp_dir, parent);
    return m_inner.make_temp_dir(parent, prefix);
}

Result<fs::path> FaultyFiles::write_temp_file(const fs::path& parent, std::string_view bytes)
{
    if (!m_skip_syncs)
        return m_inner.write_temp_file(parent, bytes);
    fs::path attempted;
    auto file = m_inner.create_temp_file(parent, attempted);
    if (!file)
        return std::move(file).error();
    if (auto written = (*file)->write(bytes); !written)
        return std::move(written).error();
    return (*file)->path();
}

Result<std::unique_ptr<platform::TempFile>> FaultyFiles::create_temp_file(const fs::path& parent, fs::path& attempted)
{
    std::string injected;
    if (should_fail(Op::create_temp_file, parent, injected)) {
        attempted = parent / ".tmpFAULTY";
        return fail(injected);
    }
    auto file = m_inner.create_temp_file(parent, attempted);
    if (!file)
        return std::move(file).error();
    return std::unique_ptr<platform::TempFile>(std::make_unique<FaultyTempFile>(std::move(*file), *this));
}

Result<void> FaultyFiles::write_file(const fs::path& path, std::string_view bytes) { return m_inner.write_file(path, bytes); }

Result<void> FaultyFiles::copy_file(const fs::path& from, const fs::path& to)
{
    KEST_FAULT(Op::copy_file, to);
    return m_inner.copy_file(from, to);
}

Result<void> FaultyFiles::rename(const fs::path& from, const fs::path& to)
{
    KEST_FAULT(Op::rename, to);
    return m_inner.rename(from, to);
}

Result<bool> FaultyFiles::try_rename_no_replace(const fs::path& from, const fs::path& to)
{
    KEST_FAULT(Op::rename_no_replace, to);
    if (m_refuse_no_replace)
        return false;
    return m_inner.try_rename_no_replace(from, to);
}

Result<void> FaultyFiles::remove_file(const fs::path& path)
{
    KEST_FAULT(Op::remove_file, path);
    return m_inner.remove_file(path);
}

Result<void> FaultyFiles::remove_all(const fs::path& path) { return m_inner.remove_all(path); }

Result<void> FaultyFiles::sync_directory(const fs::path& path) { return m_skip_syncs ? ok() : m_inner.sync_directory(path); }

Result<std::unique_ptr<platform::OutputFile>> FaultyFiles::create_file(const fs::path& path)
{
    KEST_FAULT(Op::create_file, path);
    auto file = m_inner.create_file(path);
    if (!file)
        return std::move(file).error();
    return std::unique_ptr<platform::OutputFile>(std::make_unique<FaultyOutputFile>(std::move(*file), path, *this));
}

Result<bool> FaultyFiles::link(const fs::path& from, const fs::path& to)
{
    KEST_FAULT(Op::link, to);
    if (m_refuse_links)
        return false;
    return m_inner.link(from, to);
}

Result<std::optional<fs::path>> FaultyFiles::link_temp_file(const fs::path& from, const fs::path& parent)
{
    KEST_FAULT(Op::link_temp_file, from);
    if (m_refuse_links)
        return std::optional<fs::path>();
    return m_inner.link_temp_file(from, parent);
}

Result<fs::path> FaultyFiles::copy_temp_file(const fs::path& from, const fs::path& parent)
{
    KEST_FAULT(Op::copy_temp_file, from);
    return m_inner.copy_temp_file(from, parent);
}

Result<std::vector<platform::DirectoryEntry>> FaultyFiles::list_directory(const fs::path& path)
{
    return m_inner.list_directory(path);
}

namespace {

// Without locks the attempt still opens (or creates) its file, and fails where the real one does.
Result<platform::FileLock> without_locks(Result<platform::FileLock> attempt)
{
    if (!attempt)
        return attempt;
    return platform::FileLock(platform::FileLock::State::lockless, nullptr);
}

}  // namespace

Result<platform::FileLock> FaultyFiles::try_lock(const fs::path& path)
{
    KEST_FAULT(Op::lock, path);
    auto attempt = m_inner.try_lock(path);
    return m_lockless ? without_locks(std::move(attempt)) : std::move(attempt);
}

Result<platform::FileLock> FaultyFiles::lock_file(const fs::path& path, bool wait)
{
    KEST_FAULT(Op::lock, path);
    // never waits: without locks there is nobody to wait for
    auto attempt = m_inner.lock_file(path, wait && !m_lockless);
    return m_lockless ? without_locks(std::move(attempt)) : std::move(attempt);
}

#undef KEST_FAULT

}  // namespace fakes
