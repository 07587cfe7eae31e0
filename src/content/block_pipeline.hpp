#pragma once
// Writes streams to files and hashes them with SHA-512 on two threads of its own, so that
// receiving, writing and hashing overlap. One stream at a time, from begin() to finish();
// blocks are filled through buffer() and handed over in order by submit(). At most kBuffers
// exist, so memory stays flat whatever the length or number of the streams.

#include "core/sha512.hpp"
#include "platform/files.hpp"

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace content {

using core::Sha512Stream;

class BlockPipeline {
public:
    static constexpr std::size_t kBlockBytes = 1024 * 1024;
    // 16 MiB in all: enough to ride out a pause of the disk or of the hasher without the
    // receiving thread waiting for a free block.
    static constexpr std::size_t kBuffers = 16;
    // The writer starts write-back of the file every so many bytes, so that the disk is busy
    // while the body streams and the final sync finds little left.
    static constexpr std::size_t kWritebackBytes = 8 * 1024 * 1024;

    BlockPipeline();
    ~BlockPipeline();
    BlockPipeline(const BlockPipeline&) = delete;
    BlockPipeline& operator=(const BlockPipeline&) = delete;

    // Starts a stream into `file`, which must outlive finish().
    void begin(platform::OutputFile& file);
    // The block being filled; submit it once it holds kBlockBytes.
    std::string& buffer() { return m_buffers[m_current]; }
    // Queues the block for both threads and waits for a free one; gives the first write
    // failure so far.
    Result<void> submit();
    // Writes and hashes what is left and waits for both threads: the first write failure or
    // the digest (128 lower-case hexadecimal digits).
    Result<std::string> finish();
    // Ends a stream that failed: waits until the threads are done with it, drops its digest.
    void abandon();

private:
    void write_loop();
    void hash_loop();
    void wait_idle(std::unique_lock<std::mutex>& lock);
    void release(std::size_t index);  // called with the mutex held
    Result<void> write_failure();     // called with the mutex held

    platform::OutputFile* m_file = nullptr;
    std::size_t m_unsynced = 0;  // written since the last write-back start; the writer's own
    Sha512Stream m_sha;
    std::array<std::string, kBuffers> m_buffers;
    std::array<int, kBuffers> m_users{};
    std::size_t m_current = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::size_t> m_to_write;
    std::deque<std::size_t> m_to_hash;
    std::deque<std::size_t> m_free;
    std::optional<CommandError> m_write_error;
    bool m_stopping = false;
    std::thread m_writer;
    std::thread m_hasher;
};

}  // namespace content
