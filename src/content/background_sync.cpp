/*
 * A worker thread, started in the constructor, drains a queue of output files under m_mutex and
 * syncs and closes each one outside the lock. m_changed wakes the worker as well as any caller
 * waiting for room, for idleness or for shutdown. m_busy covers the file the worker has taken off
 * the queue, so an empty queue alone does not mean done.
 */
#include "content/background_sync.hpp"

namespace content {

BackgroundSync::BackgroundSync() : m_thread([this] { run(); }) {}

BackgroundSync::~BackgroundSync()
{
    {
        std::unique_lock lock(m_mutex);
        // Drains first, so no file that was handed over is dropped unsynced.
        m_changed.wait(lock, [this] { return m_queue.empty() && !m_busy; });
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void BackgroundSync::hand_over(std::unique_ptr<platform::OutputFile> file)
{
    std::unique_lock lock(m_mutex);
    // The file being synced is not counted, so with kPending at 2 up to three handed-over files
    // can be open at once.
    m_changed.wait(lock, [this] { return m_queue.size() < kPending; });
    m_queue.push_back(std::move(file));
    m_changed.notify_all();
}

std::optional<CommandError> BackgroundSync::failure()
{
    std::scoped_lock lock(m_mutex);
    return m_failure;
}

Result<void> BackgroundSync::wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    if (m_failure)
        return *m_failure;
    return ok();
}

Result<void> BackgroundSync::first_of(Result<void> later)
{
    if (auto synced = wait(); !synced)
        return synced;
    return later;
}

void BackgroundSync::run()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        // The worker returns only when it is stopping and nothing is queued.
        if (m_queue.empty())
            return;
        std::unique_ptr<platform::OutputFile> file = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        // Read under the lock. Once a failure is recorded, later files skip sync and close and are
        // only released.
        const bool failed = m_failure.has_value();
        m_changed.notify_all();
        lock.unlock();
        std::optional<CommandError> error;
        if (!failed) {
            if (auto synced = file->sync(); !synced)
                error = synced.error();
            else if (auto closed = file->close(); !closed)
                error = closed.error();
        }
        // Released before m_busy is cleared, so a waiter never sees the worker idle while it still
        // holds a file.
        file.reset();
        lock.lock();
        // Only the first failure is kept; later ones are discarded.
        if (error && !m_failure)
            m_failure = std::move(error);
        m_busy = false;
        m_changed.notify_all();
    }
}

}  // namespace content
