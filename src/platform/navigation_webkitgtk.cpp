#include "platform/navigation_webkitgtk.hpp"

#include "platform/c_callback.hpp"
#include "platform/desktop.hpp"
#include "platform/web_view.hpp"

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

namespace {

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

// Addresses the page may hand to the default browser.
bool is_external(const char* uri) { return has_scheme(uri, {"http", "https", "mailto", "tel"}); }

void decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        webkit_policy_decision_use(decision);
        return;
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
        return;
    }
    // A link to an object address of our own page is a download the page made (the settings export).
    if (uri && std::string_view(uri).starts_with("blob:") && is_own_page(uri + 5)) {
        webkit_policy_decision_download(decision);
        return;
    }
    // The view never leaves our own scheme, not by location changes, links or redirects.
    if (is_own_page(uri) || (uri && std::strcmp(uri, "about:blank") == 0))
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
}

// A decision that throws is ignored, and the view stays where it is (nothing throws once a
// decision is made).
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    guarded([&] { decide(decision, type); }, [&] { webkit_policy_decision_ignore(decision); });
    return TRUE;
}

GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// A download of the page goes to the user's download folder (else the home folder) under its
// suggested name; an existing file stays, the new one gets " (1)", " (2)" … before its extension.
void choose_destination(WebKitDownload* download, const gchar* suggested)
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
}

// When choosing throws, the engine's own choice applies, which overwrites nothing either.
gboolean choose_download_destination(WebKitDownload* download, const gchar* suggested, gpointer)
{
    return guarded([&] {
        choose_destination(download, suggested);
        return TRUE;
    });
}

void download_started(WebKitWebContext*, WebKitDownload* download, gpointer)
{
    g_signal_connect(download, "decide-destination", G_CALLBACK(choose_download_destination), nullptr);
}

}  // namespace

bool is_own_page(const char* uri) { return uri && std::string_view(uri).starts_with(std::string(kPageOrigin) + "/"); }

void keep_on_own_page(WebKitWebView* view)
{
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(refuse_new_view), nullptr);
}

void save_downloads(WebKitWebContext* context)
{
    g_signal_connect(context, "download-started", G_CALLBACK(download_started), nullptr);
}

}  // namespace platform
