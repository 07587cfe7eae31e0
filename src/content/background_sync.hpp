#pragma once
// Makes finished files durable on a thread of its own, so that a download job's next file
// streams while the previous one is synced. Files are synced and closed in the order they are
// handed over; the first failure is kept, and later files are then only closed. At most
// kPending files wait, so open files stay few however long the job.

#include "platform/files.hpp"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace content {

class BackgroundSync {
public:
    static constexpr std::size_t kPending = 2;

    BackgroundSync();
    // Waits for the files still handed over.
    ~BackgroundSync();
    BackgroundSync(const BackgroundSync&) = delete;
    BackgroundSync& operator=(const BackgroundSync&) = delete;

    // Queues the file for sync and close; waits while kPending files are queued.
    void hand_over(std::unique_ptr<platform::OutputFile> file);
    // The first failure so far, without waiting.
    std::optional<CommandError> failure();
    // Waits until every file handed over is synced and closed: the first failure, if any.
    Result<void> wait();
    // Waits, then gives the first failure of a file handed over, which came before `later`
    // (the failure of a step after them), or else `later` itself.
    Result<void> first_of(Result<void> later);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<platform::OutputFile>> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    std::optional<CommandError> m_failure;
    std::thread m_thread;
};

}  // namespace content
