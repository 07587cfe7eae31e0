#pragma once
// A mutex that stays marked once a holder left it through an exception.

#include "platform/result.hpp"

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace core {

template <typename T>
class PoisonMutex {
public:
    class Guard {
    public:
        Guard(PoisonMutex* owner) : m_owner(owner), m_exceptions(std::uncaught_exceptions()) {}
        Guard(Guard&& other) noexcept : m_owner(std::exchange(other.m_owner, nullptr)), m_exceptions(other.m_exceptions) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;
        ~Guard()
        {
            if (!m_owner)
                return;
            if (std::uncaught_exceptions() > m_exceptions)
                m_owner->m_poisoned = true;
            m_owner->m_holder = std::thread::id();
            m_owner->m_mutex.unlock();
        }
        T& operator*() { return m_owner->m_value; }
        T* operator->() { return &m_owner->m_value; }

    private:
        PoisonMutex* m_owner;
        int m_exceptions;
    };

    PoisonMutex() = default;
    explicit PoisonMutex(T value) : m_value(std::move(value)) {}

    // Fails with `poisoned_text` once a holder ended with an exception.
    Result<Guard> lock(const std::string& poisoned_text)
    {
        m_mutex.lock();
        if (m_poisoned) {
            m_mutex.unlock();
            return fail(poisoned_text);
        }
        m_holder = std::this_thread::get_id();
        return Guard(this);
    }

    // Never waits: fails with `refused_text` while it is held, by this thread too, or once it is poisoned.
    Result<Guard> try_lock(const std::string& refused_text)
    {
        // a std::mutex must not be tried by the thread that holds it
        if (m_holder == std::this_thread::get_id() || !m_mutex.try_lock())
            return fail(refused_text);
        if (m_poisoned) {
            m_mutex.unlock();
            return fail(refused_text);
        }
        m_holder = std::this_thread::get_id();
        return Guard(this);
    }

    bool is_poisoned() const { return m_poisoned; }
    void poison_for_test() { m_poisoned = true; }

private:
    std::mutex m_mutex;
    std::atomic<bool> m_poisoned{false};
    std::atomic<std::thread::id> m_holder;
    T m_value{};
};

struct Empty {};

}  // namespace core
