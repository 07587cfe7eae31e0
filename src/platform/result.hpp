#pragma once
// Result<T>: a value or the one text a user sees. Mirrors the surface of std::expected.

#include <string>
#include <utility>
#include <variant>

struct CommandError {
    std::string message;
};

inline CommandError fail(std::string message) { return CommandError{std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(CommandError error) : m_state(std::in_place_index<1>, std::move(error)) {}

    explicit operator bool() const { return m_state.index() == 0; }
    bool has_value() const { return m_state.index() == 0; }
    T& operator*() & { return std::get<0>(m_state); }
    const T& operator*() const& { return std::get<0>(m_state); }
    T&& operator*() && { return std::get<0>(std::move(m_state)); }
    T* operator->() { return &std::get<0>(m_state); }
    const T* operator->() const { return &std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    const CommandError& error() const& { return std::get<1>(m_state); }
    CommandError&& error() && { return std::get<1>(std::move(m_state)); }

private:
    std::variant<T, CommandError> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(CommandError error) : m_error(std::move(error)), m_failed(true) {}

    explicit operator bool() const { return !m_failed; }
    bool has_value() const { return !m_failed; }
    const CommandError& error() const& { return m_error; }
    CommandError&& error() && { return std::move(m_error); }

private:
    CommandError m_error;
    bool m_failed = false;
};

inline Result<void> ok() { return {}; }
