#pragma once
// The page-side bridge: calls from our page to the host, one at a time, each answered once; and
// events from the host to the page.

#include "platform/call_queue.hpp"
#include "platform/web_view.hpp"

#include <webkit2/webkit2.h>

#include <string>

namespace platform {

class PageCalls {
public:
    explicit PageCalls(ShellHost& host);
    // Adds the bridge script at document start and the call handler to `content`; false with a
    // reason when the handler can't be registered.
    bool install(WebKitUserContentManager* content, std::string& error);
    // The view whose page calls, and the window its calls act on; before its page loads.
    void attach(WebKitWebView* view, Window& window);
    // Thread safe: delivers an event to listening pages.
    void emit(const std::string& event, const std::string& payload_json);
    // Tells the bridge script that a move of the window began from a press in the page.
    void move_started();

private:
    static gboolean received(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer self);
    void receive(JSCValue* message, WebKitScriptMessageReply* reply);

    ShellHost& m_host;
    WebKitWebView* m_view = nullptr;
    Window* m_window = nullptr;
    const std::string m_token;  // known to our page's bridge script only
    // the reply of a call whose answer failed: the JSON text, and the whole envelope
    const std::string m_failure_json;
    const std::string m_failure_envelope;
    CallQueue m_queue;
};

}  // namespace platform
