// The window shell on GTK 3 and WebKitGTK 4.1: one undecorated window, transparent while the screen
// is composited, our own URI scheme serving the assets, script messages carrying calls,
// evaluate_javascript events, and German script dialogs.

#include "platform/desktop.hpp"
#include "platform/file_dialog.hpp"
#include "platform/web_view.hpp"
#include "platform/window_cover_x11.hpp"

#include <gtk/gtk.h>
#include <openssl/rand.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

namespace platform {

extern const char* const kShellBridgeScript;  // generated from page/shell_bridge.js

namespace {

#ifdef KEST_AUTOMATION
constexpr gboolean kAutomation = TRUE;
#else
constexpr gboolean kAutomation = FALSE;
#endif

template <typename T>
struct GObjectDeleter {
    void operator()(T* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

bool has_scheme(const char* uri, std::initializer_list<const char*> schemes)
{
    if (!uri)
        return false;
    g_autofree char* scheme = g_uri_parse_scheme(uri);
    if (!scheme)
        return false;
    for (const char* allowed : schemes)
        if (g_ascii_strcasecmp(scheme, allowed) == 0)
            return true;
    return false;
}

bool is_own_page(const char* uri)
{
    const std::string prefix = std::string(kPageOrigin) + "/";
    return uri && std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

std::string random_token()
{
    unsigned char bytes[24];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        for (auto& b : bytes)
            b = static_cast<unsigned char>(g_random_int());
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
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

class GtkShellWindow;

class WebKitApp final : public WebViewApp {
public:
    ~WebKitApp() override;
    bool open(const WindowSettings& settings, ShellHost& host, std::string& error) override;
    int run() override;
    void emit(const std::string& event, const std::string& payload_json) override;
    void exit(int code) override;

    ShellHost* host = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::string label;
    std::string title;
    std::string token;
    std::unique_ptr<GtkShellWindow> shell_window;
    std::atomic<int> exit_code{0};
    bool rgba = false;
    GdkRGBA background{};
    GdkRGBA opaque_background{};
    WebKitUserStyleSheet* opaque_sheet = nullptr;
    std::unique_ptr<CoverWatch> cover_watch;
    bool focus_when_uncovered = false;
    // the last primary-button press in the page (root coordinates), for window dragging
    gint press_x = 0;
    gint press_y = 0;
    bool press_held = false;
    bool drag_armed = false;  // the page asked to drag from this press
    // page calls that came while one was dispatched
    std::deque<PageCall> pending_calls;
    bool dispatching = false;
};

class GtkShellWindow final : public Window {
public:
    explicit GtkShellWindow(WebKitApp& app) : m_app(app) {}
    std::string label() const override { return m_app.label; }
    void minimize() override { gtk_window_iconify(gtk()); }
    void maximize() override
    {
        gtk_window_maximize(gtk());
        settle([this] { return is_maximized(); });
    }
    void unmaximize() override
    {
        gtk_window_unmaximize(gtk());
        settle([this] { return !is_maximized(); });
    }
    bool is_maximized() override { return gtk_window_is_maximized(gtk()); }
    PhysicalSize inner_size() override
    {
        gint w = 0, h = 0;
        gtk_window_get_size(gtk(), &w, &h);
        const int scale = gtk_widget_get_scale_factor(m_app.window);
        return {static_cast<std::uint32_t>(w * scale), static_cast<std::uint32_t>(h * scale)};
    }
    PhysicalPosition outer_position() override
    {
        gint x = 0, y = 0;
        gtk_window_get_position(gtk(), &x, &y);
        const int scale = gtk_widget_get_scale_factor(m_app.window);
        return {x * scale, y * scale};
    }
    void set_inner_size(PhysicalSize size) override
    {
        const int scale = gtk_widget_get_scale_factor(m_app.window);
        const PhysicalSize wanted{size.width / scale * scale, size.height / scale * scale};
        gtk_window_resize(gtk(), static_cast<gint>(size.width) / scale, static_cast<gint>(size.height) / scale);
        settle([this, wanted] {
            const PhysicalSize now = inner_size();
            return now.width == wanted.width && now.height == wanted.height;
        });
    }
    void set_outer_position(PhysicalPosition position) override
    {
        const int scale = gtk_widget_get_scale_factor(m_app.window);
        const PhysicalPosition wanted{position.x / scale * scale, position.y / scale * scale};
        gtk_window_move(gtk(), position.x / scale, position.y / scale);
        settle([this, wanted] {
            const PhysicalPosition now = outer_position();
            return now.x == wanted.x && now.y == wanted.y;
        });
    }
    // The move starts on the pointer's first motion past the drag threshold (see follow_press): the
    // window manager takes the pointer then, and a press that began a double click would never
    // reach the page.
    void start_dragging() override { m_app.drag_armed = m_app.press_held; }

private:
    GtkWindow* gtk() { return GTK_WINDOW(m_app.window); }
    // Runs the main loop until the window manager has answered, so the next operation reads the
    // new frame; bounded, as a window manager may refuse or clamp a request. Page calls that
    // arrive meanwhile wait their turn (see dispatch).
    template <typename Answered>
    void settle(Answered answered)
    {
        gdk_display_flush(gtk_widget_get_display(m_app.window));
        const gint64 end = g_get_monotonic_time() + kSettleLimit;
        // wakes the loop up while no event comes
        const guint tick = g_timeout_add(kSettleTick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        while (!answered() && g_get_monotonic_time() < end)
            g_main_context_iteration(nullptr, TRUE);
        g_source_remove(tick);
    }
    static constexpr gint64 kSettleLimit = 1000 * 1000;  // microseconds
    static constexpr guint kSettleTick = 10;  // milliseconds
    WebKitApp& m_app;
};

struct ServeJob {
    ShellHost* host;
    std::string path;
    SchemeReply reply;
};

void serve_in_thread(GTask*, gpointer, gpointer data, GCancellable*)
{
    auto* job = static_cast<ServeJob*>(data);
    job->reply = job->host->serve(job->path);
}

void finish_request(WebKitURISchemeRequest* request, SchemeReply& reply)
{
    // the body moves into the stream without a copy
    auto* body = new std::string(std::move(reply.body));
    const auto size = static_cast<gint64>(body->size());
    auto* bytes = g_bytes_new_with_free_func(body->data(), body->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, body);
    GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(reply.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), reply.content_type.c_str());
    // the header set replaces what set_content_type gave, so it carries the type too
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", reply.content_type.c_str());
    if (!reply.content_security_policy.empty())
        soup_message_headers_append(headers, "Content-Security-Policy", reply.content_security_policy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve_done(GObject*, GAsyncResult* result, gpointer data)
{
    GPtr<WebKitURISchemeRequest> request(static_cast<WebKitURISchemeRequest*>(data));
    finish_request(request.get(), static_cast<ServeJob*>(g_task_get_task_data(G_TASK(result)))->reply);
}

// The page's document: about a kilobyte, and nothing else of the page can start before it.
bool is_document(std::string_view path) { return path == "/" || path.ends_with(".html"); }

// Files are decompressed on a worker thread (the host's serve runs there, several at a time), so
// the UI thread keeps drawing and answering calls while the page loads. The document is answered
// at once: its trip to a worker and back through the busy main loop of the start took longer than
// serving it.
void serve_scheme(WebKitURISchemeRequest* request, gpointer data)
{
    auto* app = static_cast<WebKitApp*>(data);
    const char* given = webkit_uri_scheme_request_get_path(request);
    const std::string path = given ? given : "/";
    if (is_document(path)) {
        SchemeReply reply = app->host->serve(path);
        finish_request(request, reply);
        return;
    }
    GTask* task = g_task_new(nullptr, nullptr, serve_done, g_object_ref(request));
    g_task_set_task_data(task, new ServeJob{app->host, path, {}}, [](gpointer job) { delete static_cast<ServeJob*>(job); });
    g_task_run_in_thread(task, serve_in_thread);
    g_object_unref(task);
}

// Addresses the page may hand to the default browser.
bool is_external(const char* uri) { return has_scheme(uri, {"http", "https", "mailto", "tel"}); }

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    const bool clicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    const bool new_tab_click = clicked && (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0 &&
                               (modifiers & (GDK_META_MASK | GDK_MOD1_MASK)) == 0 &&
                               webkit_navigation_action_get_mouse_button(action) == 1;

    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || new_tab_click) {
        if (is_external(uri))
            (void)real_desktop().open_url(uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // A link to an object address of our own page is a download the page made (the settings export).
    if (uri && std::strncmp(uri, "blob:", 5) == 0 && is_own_page(uri + 5)) {
        webkit_policy_decision_download(decision);
        return TRUE;
    }
    // The view never leaves our own scheme, not by location changes, links or redirects.
    if (is_own_page(uri) || (uri && std::strcmp(uri, "about:blank") == 0))
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean remember_press(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto* app = static_cast<WebKitApp*>(data);
    if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
        app->press_x = static_cast<gint>(event->x_root);
        app->press_y = static_cast<gint>(event->y_root);
        app->press_held = true;
        app->drag_armed = false;
    }
    return FALSE;
}

gboolean forget_press(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto* app = static_cast<WebKitApp*>(data);
    if (event->button == 1)
        app->press_held = app->drag_armed = false;
    return FALSE;
}

// A drag from the press moves the window once the pointer has left GTK's drag threshold with the
// button held. The move is anchored at the press, so the window follows the pointer's whole way.
gboolean follow_press(GtkWidget* view, GdkEventMotion* event, gpointer data)
{
    auto* app = static_cast<WebKitApp*>(data);
    if (!app->drag_armed || !app->press_held ||
        !gtk_drag_check_threshold(view, app->press_x, app->press_y, static_cast<gint>(event->x_root), static_cast<gint>(event->y_root)))
        return FALSE;
    app->press_held = app->drag_armed = false;
    gtk_window_begin_move_drag(GTK_WINDOW(app->window), 1, app->press_x, app->press_y, event->time);
    return FALSE;
}

// One call at a time: a window operation runs the main loop until the window manager answers,
// and a call that arrives meanwhile starts only after it, in the order the calls came.
void dispatch(WebKitApp& app, PageCall call)
{
    app.pending_calls.push_back(std::move(call));
    if (app.dispatching)
        return;
    app.dispatching = true;
    while (!app.pending_calls.empty()) {
        PageCall next = std::move(app.pending_calls.front());
        app.pending_calls.pop_front();
        app.host->call(std::move(next), *app.shell_window);
    }
    app.dispatching = false;
}

gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data)
{
    auto* app = static_cast<WebKitApp*>(data);
    PageCall call;
    if (jsc_value_is_string(message)) {
        g_autofree char* text = jsc_value_to_string(message);
        const std::string_view whole = text ? text : "";
        const auto first = whole.find('\n');
        const auto second = first == std::string_view::npos ? first : whole.find('\n', first + 1);
        if (second != std::string_view::npos) {
            call.name = std::string(whole.substr(first + 1, second - first - 1));
            call.arguments_json = std::string(whole.substr(second + 1));
            call.from_own_page = whole.substr(0, first) == app->token && is_own_page(webkit_web_view_get_uri(app->view));
        }
    }
    webkit_script_message_reply_ref(reply);
    JSCContext* context = jsc_value_get_context(message);
    g_object_ref(context);
    auto answered = std::make_shared<std::atomic<bool>>(false);
    call.reply = [reply, context, answered](bool ok, std::string json) {
        if (answered->exchange(true))
            return;
        std::string envelope = std::string(ok ? "{\"ok\":" : "{\"err\":") + json + "}";
        post_to_ui([reply, context, envelope = std::move(envelope)] {
            GPtr<JSCValue> value(jsc_value_new_string(context, envelope.c_str()));
            webkit_script_message_reply_return_value(reply, value.get());
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    };
    dispatch(*app, std::move(call));
    return TRUE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    static_cast<WebKitApp*>(data)->exit(0);
    return TRUE;
}

#ifdef KEST_AUTOMATION
WebKitWebView* automation_view(WebKitAutomationSession*, gpointer data) { return static_cast<WebKitApp*>(data)->view; }

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data)
{
    auto* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "kest-client");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), data);
}

void view_closed(WebKitWebView*, gpointer data) { static_cast<WebKitApp*>(data)->exit(0); }
#endif

// A download of the page goes to the user's download folder (else the home folder) under its
// suggested name; an existing file stays, the new one gets " (1)", " (2)" … before its extension.
gboolean choose_download_destination(WebKitDownload* download, const gchar* suggested, gpointer)
{
    namespace fs = std::filesystem;
    const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    const fs::path folder = downloads ? downloads : g_get_home_dir();
    fs::path name = fs::path(suggested ? suggested : "").filename();
    if (name.empty() || name == "." || name == "..")
        name = "Download";
    const std::string stem = name.stem().string();
    const std::string extension = name.extension().string();
    fs::path target = folder / name;
    std::error_code error;
    for (int n = 1; fs::exists(fs::symlink_status(target, error)) && n < 1000; ++n)
        target = folder / (stem + " (" + std::to_string(n) + ")" + extension);
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, target.c_str());
    return TRUE;
}

void download_started(WebKitWebContext*, WebKitDownload* download, gpointer)
{
    g_signal_connect(download, "decide-destination", G_CALLBACK(choose_download_destination), nullptr);
}

// The view (without accelerated compositing) blends what it paints with less than full alpha over
// its earlier pixels, so translucent parts keep ghosts of closed dialogs; without a compositing
// manager nothing shows the desktop through them either. Then the view paints an opaque backdrop
// in the tint colour and the page learns it through the custom property --opaque-window (1 on the
// root element), so that its frame paints at full alpha. The RGBA visual stays, so a compositor
// that starts later only needs the transparent background back.
void apply_backdrop(WebKitApp& app)
{
    const bool see_through = app.rgba && gdk_screen_is_composited(gtk_widget_get_screen(app.window));
    webkit_web_view_set_background_color(app.view, see_through ? &app.background : &app.opaque_background);
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(app.view);
    if (!app.opaque_sheet)
        app.opaque_sheet = webkit_user_style_sheet_new(":root { --opaque-window: 1; }", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                       WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_remove_style_sheet(content, app.opaque_sheet);
    if (!see_through)
        webkit_user_content_manager_add_style_sheet(content, app.opaque_sheet);
}

void composited_changed(GdkScreen*, gpointer data) { apply_backdrop(*static_cast<WebKitApp*>(data)); }

// The engine treats a minimised window as hidden, a covered one not. While other windows cover ours
// completely the view is taken off the screen (unmapped, its size kept): the engine then stops
// painting and the page reads "hidden", as when minimised.
void set_covered(WebKitApp& app, bool covered)
{
    GtkWidget* view = GTK_WIDGET(app.view);
    if (covered) {
        app.focus_when_uncovered = gtk_widget_is_focus(view);
        gtk_widget_set_child_visible(view, FALSE);
    } else {
        gtk_widget_set_child_visible(view, TRUE);
        if (app.focus_when_uncovered)
            gtk_widget_grab_focus(view);
    }
}

// alert, confirm, prompt and beforeunload in a German dialog of our own instead of the engine's
// "JavaScript - <address>" window with English buttons; the page waits until it is answered.
// A WebDriver session reads its message but cannot accept or dismiss it.
void script_dialog_answered(GtkDialog* box, gint response, gpointer data)
{
    auto* dialog = static_cast<WebKitScriptDialog*>(data);
    const bool confirmed = response == GTK_RESPONSE_OK;
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, confirmed);
        break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
        if (confirmed) {
            auto* entry = GTK_ENTRY(g_object_get_data(G_OBJECT(box), "entry"));
            webkit_script_dialog_prompt_set_text(dialog, gtk_entry_get_text(entry));
        }
        break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        break;
    }
    gtk_widget_destroy(GTK_WIDGET(box));
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
}

gboolean show_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data)
{
    auto* app = static_cast<WebKitApp*>(data);
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    const bool leaving = type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
    const char* message = leaving ? "Diese Seite verlassen?" : webkit_script_dialog_get_message(dialog);
    const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(app->window), flags, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s",
                                            message ? message : "");
    gtk_window_set_title(GTK_WINDOW(box), app->title.c_str());
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT)
        gtk_dialog_add_button(GTK_DIALOG(box), "Abbrechen", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), leaving ? "Verlassen" : "OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        GtkWidget* entry = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(entry), webkit_script_dialog_prompt_get_default_text(dialog));
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))), entry, FALSE, FALSE, 0);
        g_object_set_data(G_OBJECT(box), "entry", entry);
    }
    webkit_script_dialog_ref(dialog);
    g_signal_connect(box, "response", G_CALLBACK(script_dialog_answered), dialog);
    gtk_widget_show_all(box);
    return TRUE;
}

WebKitApp::~WebKitApp() = default;

bool WebKitApp::open(const WindowSettings& settings, ShellHost& shell_host, std::string& error)
{
    host = &shell_host;
    label = settings.label;
    title = settings.title;
    token = random_token();
    shell_window = std::make_unique<GtkShellWindow>(*this);

    WebKitWebContext* context = webkit_web_context_new();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
    webkit_web_context_register_uri_scheme(context, kPageScheme, serve_scheme, this, nullptr);
    g_signal_connect(context, "download-started", G_CALLBACK(download_started), nullptr);
#ifdef KEST_AUTOMATION
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), this);
#endif

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::string script = kShellBridgeScript;
    if (const auto at = script.find("@TOKEN@"); at != std::string::npos)
        script.replace(at, 7, token);
    const char* allow[] = {"kest://localhost/*", nullptr};
    WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
    g_signal_connect(content, "script-message-with-reply-received::kest", G_CALLBACK(on_call), this);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, "kest", nullptr)) {
        error = "the script message handler could not be registered";
        return false;
    }

    WebKitSettings* view_settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(view_settings, settings.developer_tools);
    webkit_settings_set_javascript_can_open_windows_automatically(view_settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(view_settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(view_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    GObject* created = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                             "settings", view_settings, "is-controlled-by-automation", kAutomation, nullptr));
    g_object_unref(context);
    g_object_unref(content);
    g_object_unref(view_settings);
    if (!created || !WEBKIT_IS_WEB_VIEW(created)) {
        error = "the web view could not be created";
        return false;
    }
    view = WEBKIT_WEB_VIEW(created);
    background = {settings.background[0] / 255.0, settings.background[1] / 255.0, settings.background[2] / 255.0,
                  settings.background[3] / 255.0};
    opaque_background = {settings.opaque_background[0] / 255.0, settings.opaque_background[1] / 255.0,
                         settings.opaque_background[2] / 255.0, 1.0};
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), this);
    g_signal_connect(view, "create", G_CALLBACK(refuse_new_view), this);
    g_signal_connect(view, "button-press-event", G_CALLBACK(remember_press), this);
    g_signal_connect(view, "button-release-event", G_CALLBACK(forget_press), this);
    g_signal_connect(view, "motion-notify-event", G_CALLBACK(follow_press), this);
    g_signal_connect(view, "script-dialog", G_CALLBACK(show_script_dialog), this);
#ifdef KEST_AUTOMATION
    g_signal_connect(view, "close", G_CALLBACK(view_closed), this);
#endif

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* gtk_window = GTK_WINDOW(window);
    gtk_window_set_title(gtk_window, settings.title.c_str());
    gtk_window_set_decorated(gtk_window, settings.decorations);
    gtk_window_set_resizable(gtk_window, settings.resizable);
    gtk_window_set_default_size(gtk_window, settings.width, settings.height);
    GdkGeometry hints{};
    hints.min_width = settings.min_width;
    hints.min_height = settings.min_height;
    gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (settings.centered)
        gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
    if (settings.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(window);
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
            gtk_widget_set_visual(window, visual);
            rgba = true;
        }
        gtk_widget_set_app_paintable(window, TRUE);
        apply_backdrop(*this);
        g_signal_connect(screen, "composited-changed", G_CALLBACK(composited_changed), this);
    } else {
        webkit_web_view_set_background_color(view, &background);
    }
    gtk_window_set_accept_focus(gtk_window, TRUE);
    gtk_window_set_focus_on_map(gtk_window, settings.focused);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);

    webkit_web_view_load_uri(view, (std::string(kPageOrigin) + "/").c_str());
    if (settings.visible) {
        gtk_widget_show_all(window);
        if (settings.focused)
            gtk_window_present(gtk_window);
    }
    gtk_widget_grab_focus(GTK_WIDGET(view));
    cover_watch = watch_cover(window, [this](bool covered) { set_covered(*this, covered); });
    return true;
}

int WebKitApp::run()
{
    gtk_main();
    return exit_code.load();
}

void WebKitApp::emit(const std::string& event, const std::string& payload_json)
{
    std::string script = "window.__KEST_SHELL__ && window.__KEST_SHELL__.dispatch(" + js_string(event) + ", " + payload_json + "); void 0;";
    post_to_ui([this, script = std::move(script)] {
        webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    });
}

void WebKitApp::exit(int code)
{
    exit_code = code;
    post_to_ui([] { gtk_main_quit(); });
}

gboolean run_task(gpointer data)
{
    std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
    (*task)();
    return G_SOURCE_REMOVE;
}

}  // namespace

bool init_gui(std::string& error)
{
    if (gtk_init_check(nullptr, nullptr))
        return true;
    const char* display = g_getenv("DISPLAY");
    const char* wayland = g_getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland))
        error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    else
        error = std::string("cannot open display ") + (display && *display ? display : wayland);
    return false;
}

void post_to_ui(std::function<void()> task)
{
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)), nullptr);
}

std::unique_ptr<WebViewApp> make_web_view_app() { return std::make_unique<WebKitApp>(); }

namespace {

// The dialog lives on the UI thread; the waiting thread gets the answer through the promise.
struct DialogRun {
    GtkFileChooserNative* chooser = nullptr;
    std::promise<Result<std::optional<std::filesystem::path>>> answer;
};

void dialog_answered(GtkNativeDialog* dialog, gint response, gpointer data)
{
    std::unique_ptr<DialogRun> run(static_cast<DialogRun*>(data));
    std::optional<std::filesystem::path> picked;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            picked = std::filesystem::path(name);
            g_free(name);
        } else {
            gtk_native_dialog_destroy(dialog);
            g_object_unref(dialog);
            run->answer.set_value(fail("the chosen file is not a local path"));
            return;
        }
    }
    gtk_native_dialog_destroy(dialog);
    g_object_unref(dialog);
    run->answer.set_value(std::move(picked));
}

class GtkFileDialog final : public FileDialog {
public:
    Result<std::optional<std::filesystem::path>> pick_file(const FileDialogRequest& request) override
    {
        auto run = std::make_unique<DialogRun>();
        auto answer = run->answer.get_future();
        post_to_ui([run = run.release(), request]() mutable {
            run->chooser = gtk_file_chooser_native_new(request.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, request.filter_name.c_str());
            for (const auto& pattern : request.patterns)
                gtk_file_filter_add_pattern(filter, pattern.c_str());
            gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(run->chooser), filter);
            gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(run->chooser), FALSE);
            gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(run->chooser), TRUE);
            g_signal_connect(run->chooser, "response", G_CALLBACK(dialog_answered), run);
            gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(run->chooser), TRUE);
            gtk_native_dialog_show(GTK_NATIVE_DIALOG(run->chooser));
        });
        return answer.get();
    }
};

}  // namespace

FileDialog& native_file_dialog()
{
    static GtkFileDialog dialog;
    return dialog;
}

}  // namespace platform
