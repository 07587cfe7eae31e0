#include "core/runtime.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace core {

struct Runtime::Threads {
    std::vector<std::thread> workers;
};

Runtime::Runtime() : m_work(asio::make_work_guard(m_io)), m_blocking(4), m_threads(std::make_unique<Threads>())
{
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    for (unsigned i = 0; i < count; ++i)
        m_threads->workers.emplace_back([this] { m_io.run(); });
}

Runtime::~Runtime()
{
    m_work.reset();
    m_io.stop();
    for (auto& worker : m_threads->workers)
        if (worker.joinable())
            worker.join();
    m_blocking.join();
}

std::uint64_t next_task_id()
{
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

Runtime& runtime()
{
    // Leaked on purpose: tasks may still run while static destructors do.
    static Runtime* instance = new Runtime();
    return *instance;
}

}  // namespace core
