/*
 * A writer thread and a hasher thread each take block indices from their own queue under one
 * mutex. A submitted block counts two users, and it returns to the free list when both are done,
 * so submit can hand it out again. The caller owns m_current and fills it without the lock. A
 * stream ends once every block except the current one is free; finish and abandon wait for that
 * before ending the digest.
 */
#include "content/block_pipeline.hpp"

namespace content {

BlockPipeline::BlockPipeline()
{
    // Block 0 starts as the current block, so only blocks 1 through 15 begin free.
    for (std::size_t i = 1; i < kBuffers; ++i)
        m_free.push_back(i);
    m_buffers[0].reserve(kBlockBytes);
    m_writer = std::thread([this] { write_loop(); });
    m_hasher = std::thread([this] { hash_loop(); });
}

// Each thread returns only once its queue is empty, so joining lets both finish any queued blocks.
BlockPipeline::~BlockPipeline()
{
    {
        std::scoped_lock lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_writer.join();
    m_hasher.join();
}

void BlockPipeline::begin(platform::OutputFile& file)
{
    std::scoped_lock lock(m_mutex);
    m_file = &file;
    m_unsynced = 0;
    m_write_error.reset();
    m_buffers[m_current].clear();
}

Result<void> BlockPipeline::submit()
{
    std::unique_lock lock(m_mutex);
    // Two users: the writer and the hasher each call release once.
    m_users[m_current] = 2;
    m_to_write.push_back(m_current);
    m_to_hash.push_back(m_current);
    m_changed.notify_all();
    // Waits only when every other block is still with a thread.
    m_changed.wait(lock, [this] { return !m_free.empty(); });
    m_current = m_free.front();
    m_free.pop_front();
    m_buffers[m_current].clear();
    m_buffers[m_current].reserve(kBlockBytes);
    // This reports a failure of an earlier block, since the block just queued may not be written
    // yet.
    return write_failure();
}

Result<std::string> BlockPipeline::finish()
{
    // The result is ignored because finish reads the write failure itself after waiting.
    if (!buffer().empty())
        (void)submit();
    std::unique_lock lock(m_mutex);
    wait_idle(lock);
    // the digest goes either way: the next stream starts from an empty hash
    std::string digest = m_sha.finish_hex();
    if (auto written = write_failure(); !written)
        return written.error();
    return digest;
}

void BlockPipeline::abandon()
{
    std::unique_lock lock(m_mutex);
    wait_idle(lock);
    (void)m_sha.finish_hex();
}

void BlockPipeline::wait_idle(std::unique_lock<std::mutex>& lock)
{
    // kBuffers - 1 free blocks means both threads are done with every block except the current
    // one.
    m_changed.wait(lock, [this] { return m_free.size() == kBuffers - 1; });
    m_file = nullptr;
}

Result<void> BlockPipeline::write_failure()
{
    if (m_write_error)
        return *m_write_error;
    return ok();
}

void BlockPipeline::release(std::size_t index)
{
    // The second release, from whichever thread finishes later, frees the block and wakes a
    // waiting submit.
    if (--m_users[index] == 0) {
        m_free.push_back(index);
        m_changed.notify_all();
    }
}

void BlockPipeline::write_loop()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [this] { return m_stopping || !m_to_write.empty(); });
        if (m_to_write.empty())
            return;
        const std::size_t index = m_to_write.front();
        m_to_write.pop_front();
        const bool failed = m_write_error.has_value();
        lock.unlock();
        // after a failure nothing more is written; the blocks still go back
        std::optional<CommandError> error;
        if (!failed) {
            // The block belongs to this thread until release, so it is read without the lock;
            // m_file stays fixed while the stream has blocks queued.
            if (auto written = m_file->write(m_buffers[index]); !written)
                error = written.error();
            // here, not on the receiving thread: starting write-back may wait for the disk
            m_unsynced += m_buffers[index].size();
            // With full 1 MiB blocks, write-back starts after every eighth block written.
            if (m_unsynced >= kWritebackBytes) {
                m_file->begin_writeback();
                m_unsynced = 0;
            }
        }
        lock.lock();
        if (error)
            m_write_error = std::move(error);
        release(index);
    }
}

void BlockPipeline::hash_loop()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [this] { return m_stopping || !m_to_hash.empty(); });
        // On stop, the hasher returns only once its queue is empty.
        if (m_to_hash.empty())
            return;
        const std::size_t index = m_to_hash.front();
        m_to_hash.pop_front();
        lock.unlock();
        // Hashed outside the lock. Blocks reach the hasher in submit order, so the digest follows
        // the stream's byte order.
        m_sha.update(m_buffers[index]);
        lock.lock();
        release(index);
    }
}

}  // namespace content
