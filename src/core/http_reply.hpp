#pragma once
// One request whose reply is gathered in memory, by rules of the caller: whether the body of a
// status is read at all, and how many bytes it may have.

#include "core/http_client.hpp"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <functional>
#include <limits>
#include <string>

namespace core::http {

struct GatherRule {
    // false: the body of that status is not read
    std::function<bool(long status)> read_body = [](long) { return true; };
    std::size_t cap = std::numeric_limits<std::size_t>::max();
};

struct Gathered {
    enum class End {
        no_reply,     // no status arrived
        not_read,     // the rule left the body unread
        complete,     // the whole body is in `body`
        over_cap,     // a piece would have passed the cap; `body` is empty
        read_failed,  // the body broke off or timed out
    };
    End end = End::no_reply;
    long status = 0;
    std::string body;
};

inline bool is_success(long status) { return status >= 200 && status <= 299; }

Gathered gather(Client& client, const Request& request, const GatherRule& rule);

// The same on the blocking pool; `client` and the request's URL must outlive the wait. Fails
// only with the task-failure text, when the request ends by throwing.
asio::awaitable<Result<Gathered>> gather_async(Client& client, Request request, GatherRule rule = {});

}  // namespace core::http
