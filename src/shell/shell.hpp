#pragma once
// The shell between the window and the bridge: serves our assets with the policy, admits each
// call by the permission table and then dispatches it by the command table.

#include "bridge/bridge.hpp"
#include "shell/app_context.hpp"

namespace shell {

using bridge::App;
using bridge::Responder;
using bridge::Shared;
using bridge::json;

class Shell : public platform::ShellHost {
public:
    Shell(const AppContext& context, App& app, Shared& shared);

    platform::SchemeReply serve(const std::string& path) override;
    void call(platform::PageCall call, platform::Window& window) override;

    // The same path for callers without a web view (the test tool).
    void call_from(std::string_view name, json arguments, bool from_own_page, platform::Window* window, const Responder& respond);

private:
    void route(std::string_view name, json arguments, bool from_own_page, platform::Window* window, const Responder& respond);

    const AppContext& m_context;
    App& m_app;
    Shared& m_shared;
};

}  // namespace shell
