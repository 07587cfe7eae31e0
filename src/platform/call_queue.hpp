#pragma once
// Calls answered one at a time, in the order they came. Answering a call may run a nested main loop
// (a window operation waits for the window manager there), which can deliver the next call: that
// one waits until the running one has been answered.

#include "platform/c_callback.hpp"

#include <deque>
#include <functional>
#include <utility>

namespace platform {

class CallQueue {
public:
    using Task = std::function<void()>;

    // Runs `answer` now, or after the calls before it when one is being answered. When `answer`
    // throws, `failed` answers the call instead; nothing escapes, so it can be called from C.
    void add(Task answer, Task failed) noexcept
    {
        Entry entry{std::move(answer), std::move(failed)};
        // push_back changes nothing when it throws
        const bool queued = guarded([&] {
            m_pending.push_back(std::move(entry));
            return true;
        });
        if (!queued) {
            entry.fail();
            return;
        }
        if (m_answering)
            return;
        const Answering answering(m_answering);
        while (!m_pending.empty()) {
            Entry next = std::move(m_pending.front());
            m_pending.pop_front();
            guarded([&] { next.answer(); }, [&] { next.fail(); });
        }
    }

private:
    struct Entry {
        Task answer;
        Task failed;

        // a failure answer that throws leaves the call unanswered; the queue goes on
        void fail() noexcept
        {
            guarded([this] {
                if (failed)
                    failed();
            });
        }
    };

    // set while the loop of add runs, also when it ends through an exception
    class Answering {
    public:
        explicit Answering(bool& flag) : m_flag(flag) { m_flag = true; }
        ~Answering() { m_flag = false; }
        Answering(const Answering&) = delete;
        Answering& operator=(const Answering&) = delete;

    private:
        bool& m_flag;
    };

    std::deque<Entry> m_pending;
    bool m_answering = false;
};

}  // namespace platform
