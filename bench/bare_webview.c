/* Benchmark baseline: a bare WebKitGTK window showing a static page, with automation allowed. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char *kPage =
    "<!doctype html><html lang=\"de\"><head><meta charset=\"UTF-8\"><title>Bare</title></head>"
    "<body style=\"margin:0;background:#080e18;color:#edf4ff\"><div id=\"root\"><h1>KEST CLIENT</h1>"
    "<p>Launcher wird vorbereitet …</p></div></body></html>";

/* The one web view lives at file scope so create_view can hand it to an automation session; main
   sets it before gtk_main runs, so a session never sees it unset. */
static WebKitWebView *view;

static WebKitWebView *create_view(WebKitAutomationSession *session, gpointer data)
{
    (void)session;
    (void)data;
    /* Hands back the existing view instead of building a new one, so the automation session drives
       the window main built rather than opening another. */
    return view;
}

static void automation_started(WebKitWebContext *context, WebKitAutomationSession *session, gpointer data)
{
    (void)context;
    (void)data;
    /* Each automation session that starts gets this handler, so every request it makes for a new
       view lands on the same view. */
    g_signal_connect(session, "create-web-view", G_CALLBACK(create_view), NULL);
}

/* The baseline round trip: the page posts a message and gets it back. */
static gboolean echo(WebKitUserContentManager *manager, JSCValue *message, WebKitScriptMessageReply *reply, gpointer data)
{
    (void)manager;
    (void)data;
    /* The received value goes back unchanged as the reply, which makes the round trip measure
       messaging alone. */
    webkit_script_message_reply_return_value(reply, message);
    /* TRUE tells WebKit the message was answered here. */
    return TRUE;
}

int main(void)
{
    /* Exit code 101 keeps a failed display start apart from the normal 0. */
    if (!gtk_init_check(NULL, NULL))
        return 101;
    WebKitWebContext *context = webkit_web_context_new();
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), NULL);
    WebKitUserContentManager *content = webkit_user_content_manager_new();
    /* The "::echo" detail limits the handler to messages posted under the name registered on the
       next line. */
    g_signal_connect(content, "script-message-with-reply-received::echo", G_CALLBACK(echo), NULL);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "echo", NULL);
    /* "is-controlled-by-automation" is construct-only in WebKit, so it can only be given here
       through g_object_new. */
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                        "is-controlled-by-automation", TRUE, NULL));
    /* Either the page closing the view or the window being destroyed ends gtk_main. */
    g_signal_connect(view, "close", G_CALLBACK(gtk_main_quit), NULL);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1440, 940);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_html(view, kPage, "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
