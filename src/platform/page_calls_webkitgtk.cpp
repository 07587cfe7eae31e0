#include "platform/page_calls_webkitgtk.hpp"

#include "platform/c_callback.hpp"
#include "platform/gobject_ptr.hpp"
#include "platform/navigation_webkitgtk.hpp"
#include "platform/ui_thread.hpp"

#include <sodium.h>

#include <atomic>
#include <memory>
#include <string_view>

namespace platform {

extern const char* const kShellBridgeScript;  // generated from page/shell_bridge.js

namespace {

std::string random_token()
{
    if (sodium_init() < 0)
        g_error("libsodium could not be initialised");
    unsigned char bytes[24];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

std::string js_string(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                char buffer[8];
                g_snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// The engine's reply and the page's context, released on the UI thread once answered.
struct PendingReply {
    Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;
    GPtr<JSCContext> context;
    std::atomic<bool> answered{false};
};

}  // namespace

PageCalls::PageCalls(ShellHost& host)
    : m_host(host), m_token(random_token()), m_failure_json(js_string(kUnexpectedFailure)),
      m_failure_envelope("{\"err\":" + m_failure_json + "}")
{
}

bool PageCalls::install(WebKitUserContentManager* content, std::string& error)
{
    std::string script = kShellBridgeScript;
    if (const auto at = script.find("@TOKEN@"); at != std::string::npos)
        script.replace(at, 7, m_token);
    const char* allow[] = {"kest://localhost/*", nullptr};
    const Owned<WebKitUserScript, webkit_user_script_unref> user_script(webkit_user_script_new(
        script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr));
    webkit_user_content_manager_add_script(content, user_script.get());
    g_signal_connect(content, "script-message-with-reply-received::kest", G_CALLBACK(received), this);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, "kest", nullptr)) {
        error = "the script message handler could not be registered";
        return false;
    }
    return true;
}

void PageCalls::attach(WebKitWebView* view, Window& window)
{
    m_view = view;
    m_window = &window;
}

void PageCalls::emit(const std::string& event, const std::string& payload_json)
{
    std::string script = "window.__KEST_SHELL__ && window.__KEST_SHELL__.dispatch(" + js_string(event) + ", " + payload_json +
                         "); void 0;";
    run_on_ui([this, script = std::move(script)] {
        webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    });
}

// the event name is the bridge script's too
void PageCalls::move_started() { emit("kest://move-started", "null"); }

gboolean PageCalls::received(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer self)
{
    auto* calls = static_cast<PageCalls*>(self);
    guarded([&] { calls->receive(message, reply); },
            [&] {
                // the page's promise still settles
                GPtr<JSCValue> value(jsc_value_new_string(jsc_value_get_context(message), calls->m_failure_envelope.c_str()));
                webkit_script_message_reply_return_value(reply, value.get());
            });
    return TRUE;
}

void PageCalls::receive(JSCValue* message, WebKitScriptMessageReply* reply)
{
    PageCall call;
    if (jsc_value_is_string(message)) {
        g_autofree char* text = jsc_value_to_string(message);
        const std::string_view whole = text ? text : "";
        const auto first = whole.find('\n');
        const auto second = first == std::string_view::npos ? first : whole.find('\n', first + 1);
        if (second != std::string_view::npos) {
            call.name = std::string(whole.substr(first + 1, second - first - 1));
            call.arguments_json = std::string(whole.substr(second + 1));
            call.from_own_page = whole.substr(0, first) == m_token && is_own_page(webkit_web_view_get_uri(m_view));
        }
    }
    auto pending = std::make_shared<PendingReply>();
    pending->reply.reset(webkit_script_message_reply_ref(reply));
    pending->context.reset(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))));
    call.reply = [pending](bool ok, std::string json) {
        if (pending->answered.exchange(true))
            return;
        std::string envelope = std::string(ok ? "{\"ok\":" : "{\"err\":") + json + "}";
        run_on_ui([pending, envelope = std::move(envelope)] {
            GPtr<JSCValue> value(jsc_value_new_string(pending->context.get(), envelope.c_str()));
            webkit_script_message_reply_return_value(pending->reply.get(), value.get());
            pending->reply.reset();
            pending->context.reset();
        });
    };
    // A window operation runs the main loop until the window manager answers, and a call that
    // arrives meanwhile starts only after it.
    auto answer_failed = [reply = call.reply, json = m_failure_json] { reply(false, json); };
    m_queue.add([this, call = std::move(call)]() mutable { m_host.call(std::move(call), *m_window); }, std::move(answer_failed));
}

}  // namespace platform
