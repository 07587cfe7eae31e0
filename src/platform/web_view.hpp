#pragma once
// The window shell: one frameless window with a web view that shows our own scheme.
// Everything GTK and WebKit stays behind this interface.

#include "platform/icon_images.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct WindowSettings {
    std::string label;
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool centered = true;
    bool decorations = false;
    bool transparent = true;
    bool focused = true;
    bool resizable = true;
    bool visible = true;
    std::uint8_t background[4] = {0, 0, 0, 0};  // r g b a
    // what a transparent window shows while no compositing manager blends it with the desktop
    std::uint8_t opaque_background[3] = {0, 0, 0};  // r g b
    bool developer_tools = false;
    bool zoom_hotkeys = false;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Window operations in physical pixels; all on the UI thread.
class Window {
public:
    virtual ~Window() = default;
    virtual std::string label() const = 0;
    virtual void minimize() = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual bool is_maximized() = 0;
    virtual PhysicalSize inner_size() = 0;
    virtual PhysicalPosition outer_position() = 0;
    virtual void set_inner_size(PhysicalSize size) = 0;
    virtual void set_outer_position(PhysicalPosition position) = 0;
    // Moves the window with the pointer from the primary-button press in the page that is still
    // held, once the pointer leaves the drag threshold; a press let go before (a click, the first
    // press of a double click) moves nothing.
    virtual void start_dragging() = 0;
};

struct SchemeReply {
    int status = 200;
    std::string content_type;
    std::string body;
    std::string content_security_policy;  // empty: no header
};

// The answer to a call that failed without a text of its own (an exception escaped its host).
inline constexpr const char* kUnexpectedFailure = "Unerwarteter Fehler im Launcher.";

// One call from the page. `reply` must be called exactly once, from any thread.
struct PageCall {
    std::string name;
    std::string arguments_json;  // the arguments object as JSON text
    bool from_own_page = false;  // top frame of our own scheme, with the bridge's token
    std::function<void(bool ok, std::string json)> reply;
};

class ShellHost {
public:
    virtual ~ShellHost() = default;
    virtual SchemeReply serve(const std::string& path) = 0;
    // Answers `call`; when it throws, the call is answered with kUnexpectedFailure.
    virtual void call(PageCall call, Window& window) = 0;
};

// Initialises the toolkit without reading the command line; false with a reason when no display.
// `application_id` names the program to the desktop: X11's WM_CLASS and the Wayland app ID, which
// match the desktop entry of that name.
bool init_gui(const std::string& application_id, std::string& error);

// The icon of every window that the program makes from now on, in each size of `images`; after
// init_gui.
void set_default_window_icon(const std::vector<IconImage>& images);

class WebViewApp {
public:
    virtual ~WebViewApp() = default;
    // Creates the window and loads the page; false with a reason when it can't.
    virtual bool open(const WindowSettings& settings, ShellHost& host, std::string& error) = 0;
    // Runs the event loop until exit(); returns the exit code.
    virtual int run() = 0;
    // Thread safe: delivers an event to listening pages.
    virtual void emit(const std::string& event, const std::string& payload_json) = 0;
    // Thread safe: ends the event loop with `code`.
    virtual void exit(int code) = 0;
    // Thread safe: shows the window un-minimised, raised and focused, from the event loop once it
    // runs, then `done(true)`; `done(false)` instead once the loop was asked to end. `startup_id`
    // and `activation_token` are the startup notification ID (X11) and the activation token
    // (Wayland) of the start that asked, each empty when it had none.
    virtual void present(const std::string& startup_id, const std::string& activation_token,
                         std::function<void(bool shown)> done) = 0;
};

std::unique_ptr<WebViewApp> make_web_view_app();

// Our page scheme and origin.
inline constexpr const char* kPageScheme = "kest";
inline constexpr const char* kPageOrigin = "kest://localhost";

}  // namespace platform
