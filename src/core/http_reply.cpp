#include "core/http_reply.hpp"

#include "core/runtime.hpp"

namespace core::http {

namespace {

class Gatherer final : public BodyReceiver {
public:
    explicit Gatherer(const GatherRule& rule, Gathered& out) : m_rule(rule), m_out(out) {}
    Result<void> on_head(const ResponseHead& head) override
    {
        m_out.status = head.status;
        if (!m_rule.read_body(head.status)) {
            m_out.end = Gathered::End::not_read;
            return fail("not read");
        }
        return ok();
    }
    Result<void> on_chunk(std::string_view chunk) override
    {
        if (chunk.size() > m_rule.cap - m_out.body.size()) {
            m_out.body.clear();
            m_out.end = Gathered::End::over_cap;
            return fail("over the cap");
        }
        m_out.body.append(chunk);
        return ok();
    }

private:
    const GatherRule& m_rule;
    Gathered& m_out;
};

}  // namespace

Gathered gather(Client& client, const Request& request, const GatherRule& rule)
{
    Gathered out;
    Gatherer gatherer(rule, out);
    const Outcome outcome = client.send(request, gatherer);
    if (outcome.ok()) {
        out.status = outcome.head().status;
        out.end = Gathered::End::complete;
        return out;
    }
    switch (outcome.failure().stage) {
    case FailureStage::before_reply: out = Gathered{}; break;
    case FailureStage::body:
        out.body.clear();
        out.end = Gathered::End::read_failed;
        break;
    case FailureStage::receiver: break;  // not_read or over_cap, set by the gatherer
    }
    return out;
}

asio::awaitable<Result<Gathered>> gather_async(Client& client, Request request, GatherRule rule)
{
    return run_blocking([&client, request = std::move(request), rule = std::move(rule)]() -> Result<Gathered> {
        return gather(client, request, rule);
    });
}

}  // namespace core::http
