#pragma once
// An application handle for tests: real files and desktop unless replaced, events recorded.

#include "lib/bridge.hpp"

#include <mutex>
#include <vector>

namespace fakes {

class FakeApp : public lib::App {
public:
    platform::Files& files() override { return *m_files; }
    platform::Desktop& desktop() override { return *m_desktop; }
    void emit(std::string_view event, const lib::json& payload) override
    {
        std::scoped_lock lock(m_mutex);
        m_events.push_back({std::string(event), payload});
    }
    void exit(int code) override { m_exit_code = code; }
    const lib::HttpTransport& transport() const override { return m_transport; }

    std::vector<std::pair<std::string, lib::json>> events()
    {
        std::scoped_lock lock(m_mutex);
        return m_events;
    }

    platform::Files* m_files = &platform::real_files();
    platform::Desktop* m_desktop = &platform::real_desktop();
    lib::HttpTransport m_transport;
    int m_exit_code = -1;

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::string, lib::json>> m_events;
};

}  // namespace fakes
