// The window shell on GTK 3 and WebKitGTK 4.1: one undecorated window, transparent while the screen
// is composited, with a web view of our own page. The pieces sit beside this file: the toolkit's
// start and the default icon (web_view_gtk), what shows behind the page (backdrop_webkitgtk), the
// window's operations (shell_window_gtk), the page scheme (scheme_webkitgtk), calls and events
// (page_calls_webkitgtk), where the view may go (navigation_webkitgtk), script dialogs
// (script_dialog_gtk), the cover watch (window_cover_x11) and the window's activation for a start
// that asked (window_activation_gtk).

#include "platform/backdrop_webkitgtk.hpp"
#include "platform/c_callback.hpp"
#include "platform/gobject_ptr.hpp"
#include "platform/navigation_webkitgtk.hpp"
#include "platform/page_calls_webkitgtk.hpp"
#include "platform/scheme_webkitgtk.hpp"
#include "platform/script_dialog_gtk.hpp"
#include "platform/shell_window_gtk.hpp"
#include "platform/ui_thread.hpp"
#include "platform/web_view.hpp"
#include "platform/window_activation_gtk.hpp"
#include "platform/window_cover_x11.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace platform {

namespace {

#ifdef KEST_AUTOMATION
// Passed to the view as is-controlled-by-automation. It is TRUE only in builds with
// KEST_AUTOMATION, where make_context also allows automation sessions.
constexpr gboolean kAutomation = TRUE;
#else
constexpr gboolean kAutomation = FALSE;
#endif

// open builds the view and the window and must come before run. exit and present may be called
// from other threads: they reach the loop through run_on_ui or an idle source.
class WebKitApp final : public WebViewApp {
public:
    bool open(const WindowSettings& settings, ShellHost& host, std::string& error) override;
    int run() override;
    void emit(const std::string& event, const std::string& payload_json) override;
    void exit(int code) override;
    void present(const std::string& startup_id, const std::string& activation_token,
                 std::function<void(bool shown)> done) override;

private:
    GPtr<WebKitWebContext> make_context();
    void make_window(const WindowSettings& settings);
    void set_covered(bool covered);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
#ifdef KEST_AUTOMATION
    static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* automation_view(WebKitAutomationSession*, gpointer self)
    {
        return static_cast<WebKitApp*>(self)->m_view;
    }
    static void view_closed(WebKitWebView*, gpointer self)
    {
        guarded([self] { static_cast<WebKitApp*>(self)->exit(0); });
    }
#endif

    // Built in open, from the host that open is given.
    std::optional<PageCalls> m_calls;
    std::unique_ptr<GtkShellWindow> m_shell_window;
    GtkWidget* m_window = nullptr;    // lives as long as the process
    WebKitWebView* m_view = nullptr;  // owned by the window
    // Both are atomic because exit may run on any thread while the UI thread reads them: run reads
    // the code, and present's idle callback reads the ending flag.
    std::atomic<int> m_exit_code{0};
    std::atomic<bool> m_ending{false};
    std::optional<Backdrop> m_backdrop;
    std::unique_ptr<CoverWatch> m_cover_watch;
    // Whether the view had the focus when it was covered, so that uncovering gives the focus back
    // only then.
    bool m_focus_when_uncovered = false;
};

// Each app gets a fresh web context, with download handling installed through save_downloads.
GPtr<WebKitWebContext> WebKitApp::make_context()
{
    GPtr<WebKitWebContext> context(webkit_web_context_new());
    save_downloads(context.get());
#ifdef KEST_AUTOMATION
    webkit_web_context_set_automation_allowed(context.get(), TRUE);
    g_signal_connect(context.get(), "automation-started", G_CALLBACK(automation_started), this);
#endif
    return context;
}

bool WebKitApp::open(const WindowSettings& settings, ShellHost& host, std::string& error)
{
    m_calls.emplace(host);
    GPtr<WebKitWebContext> context = make_context();
    serve_page_scheme(context.get(), host);
    GPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    // install writes its own reason into `error`. It runs on the content manager before the view
    // is made with that manager.
    if (!m_calls->install(content.get(), error))
        return false;

    GPtr<WebKitSettings> view_settings(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(view_settings.get(), settings.developer_tools);
    webkit_settings_set_javascript_can_open_windows_automatically(view_settings.get(), FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(view_settings.get(), FALSE);
    webkit_settings_set_hardware_acceleration_policy(view_settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    // a floating reference, which the window takes over
    GObject* created = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager",
                                             content.get(), "settings", view_settings.get(), "is-controlled-by-automation",
                                             kAutomation, nullptr));
    // On failure, m_calls stays set up, but no view or window exists.
    if (!created || !WEBKIT_IS_WEB_VIEW(created)) {
        error = "the web view could not be created";
        return false;
    }
    m_view = WEBKIT_WEB_VIEW(created);
    // Set before the first load, so the very first navigation already passes through it.
    keep_on_own_page(m_view);
#ifdef KEST_AUTOMATION
    g_signal_connect(m_view, "close", G_CALLBACK(view_closed), this);
#endif
    // make_window needs m_view: the Backdrop takes it, and the window contains it.
    make_window(settings);
    // The view is the widget whose pointer events the shell window watches for dragging. The start
    // of a move is forwarded to the page calls.
    m_shell_window = std::make_unique<GtkShellWindow>(m_window, GTK_WIDGET(m_view), settings.label,
                                                      [this] { m_calls->move_started(); });
    // attach takes a reference to the shell window, so the shell window must exist first.
    m_calls->attach(m_view, *m_shell_window);
    use_own_script_dialogs(m_view, GTK_WINDOW(m_window), settings.title);

    // Loads the root of our own scheme, which serve_page_scheme registered on the context.
    webkit_web_view_load_uri(m_view, (std::string(kPageOrigin) + "/").c_str());
    // With `visible` false the window stays hidden, but the view still takes the focus inside it.
    if (settings.visible) {
        gtk_widget_show_all(m_window);
        if (settings.focused)
            gtk_window_present(GTK_WINDOW(m_window));
    }
    gtk_widget_grab_focus(GTK_WIDGET(m_view));
    // The cover watch starts last, once the window and the view exist. Its callback unmaps or
    // restores the view.
    m_cover_watch = watch_cover(m_window, [this](bool covered) { set_covered(covered); });
    return true;
}

void WebKitApp::make_window(const WindowSettings& settings)
{
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(m_window);
    gtk_window_set_title(window, settings.title.c_str());
    gtk_window_set_decorated(window, settings.decorations);
    gtk_window_set_resizable(window, settings.resizable);
    gtk_window_set_default_size(window, settings.width, settings.height);
    GdkGeometry hints{};
    hints.min_width = settings.min_width;
    hints.min_height = settings.min_height;
    // Only the minimum size is hinted. The null geometry widget makes the hints apply to the whole
    // window.
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (settings.centered)
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    // The Backdrop is set up before the view is added to the window.
    m_backdrop.emplace(m_window, m_view, settings);
    gtk_window_set_accept_focus(window, TRUE);
    gtk_window_set_focus_on_map(window, settings.focused);
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    // on_delete returns TRUE, so GTK does not destroy the window on a close request. The close
    // ends the loop through exit(0) instead.
    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
}

// The engine treats a minimised window as hidden, a covered one not. While other windows cover ours
// completely the view is taken off the screen (unmapped, its size kept): the engine then stops
// painting and the page reads "hidden", as when minimised.
void WebKitApp::set_covered(bool covered)
{
    GtkWidget* view = GTK_WIDGET(m_view);
    if (covered) {
        // The focus is read before unmapping, because an unmapped view cannot keep it.
        m_focus_when_uncovered = gtk_widget_is_focus(view);
        // Unmaps the view while its allocation stays the same, so uncovering needs no new layout.
        gtk_widget_set_child_visible(view, FALSE);
    } else {
        gtk_widget_set_child_visible(view, TRUE);
        if (m_focus_when_uncovered)
            gtk_widget_grab_focus(view);
    }
}

gboolean WebKitApp::on_delete(GtkWidget*, GdkEvent*, gpointer self)
{
    // guarded keeps any exception from crossing into GTK's C code.
    guarded([self] { static_cast<WebKitApp*>(self)->exit(0); });
    return TRUE;
}

#ifdef KEST_AUTOMATION
void WebKitApp::automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self)
{
    // The name "kest-client" is what the automation session reports about the application.
    const Owned<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), "kest-client");
    webkit_automation_session_set_application_info(session, info.get());
    // create-web-view answers with the existing view, so automation drives the one window instead
    // of a new one.
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), self);
}
#endif

int WebKitApp::run()
{
    // Blocks until gtk_main_quit, which only exit posts, so the code read afterwards is the one
    // exit stored. A close request, for example, goes through exit(0), and run returns 0.
    gtk_main();
    return m_exit_code.load();
}

void WebKitApp::emit(const std::string& event, const std::string& payload_json) { m_calls->emit(event, payload_json); }

void WebKitApp::exit(int code)
{
    // The code and the ending flag are stored before the quit is posted, so run, and any present
    // still queued, see them once the loop ends.
    m_exit_code = code;
    m_ending = true;
    // On the UI thread this quits at once. From another thread it is queued to the main context.
    run_on_ui([] { gtk_main_quit(); });
}

void WebKitApp::present(const std::string& startup_id, const std::string& activation_token, std::function<void(bool shown)> done)
{
    // Copies of the IDs and of `done` are kept, because the caller's may be gone by the time the
    // idle source runs. The unique_ptr below frees the request after that one run.
    struct Request {
        WebKitApp* app;
        std::string startup_id;
        std::string activation_token;
        std::function<void(bool)> done;
    };
    // an idle source, unlike run_on_ui, never runs before the loop does
    g_idle_add(
        [](gpointer data) -> gboolean {
            const std::unique_ptr<Request> request(static_cast<Request*>(data));
            guarded([&] {
                // A request handled after exit is answered false and does not raise a window that
                // is closing.
                if (request->app->m_ending) {
                    request->done(false);
                    return;
                }
                // The startup ID and the activation token let the window take the focus on X11 and
                // on Wayland respectively.
                present_window(GTK_WINDOW(request->app->m_window), request->startup_id, request->activation_token);
                request->done(true);
            });
            return G_SOURCE_REMOVE;
        },
        new Request{this, startup_id, activation_token, std::move(done)});
}

}  // namespace

// A WebKitApp with nothing built yet: open creates the window and the view.
std::unique_ptr<WebViewApp> make_web_view_app() { return std::make_unique<WebKitApp>(); }

}  // namespace platform
