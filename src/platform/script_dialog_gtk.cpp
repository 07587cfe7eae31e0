#include "platform/script_dialog_gtk.hpp"

#include "platform/gobject_ptr.hpp"

namespace platform {

namespace {

struct DialogOwner {
    GtkWindow* parent;
    std::string title;
};

void script_dialog_answered(GtkDialog* box, gint response, gpointer data)
{
    // the reference that show_script_dialog took
    const Owned<WebKitScriptDialog, webkit_script_dialog_unref> held(static_cast<WebKitScriptDialog*>(data));
    WebKitScriptDialog* dialog = held.get();
    const bool confirmed = response == GTK_RESPONSE_OK;
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, confirmed); break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
        if (confirmed) {
            auto* entry = GTK_ENTRY(g_object_get_data(G_OBJECT(box), "entry"));
            webkit_script_dialog_prompt_set_text(dialog, gtk_entry_get_text(entry));
        }
        break;
    case WEBKIT_SCRIPT_DIALOG_ALERT: break;
    }
    gtk_widget_destroy(GTK_WIDGET(box));
    webkit_script_dialog_close(dialog);
}

gboolean show_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data)
{
    auto* owner = static_cast<DialogOwner*>(data);
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    const bool leaving = type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
    const char* message = leaving ? "Diese Seite verlassen?" : webkit_script_dialog_get_message(dialog);
    const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
    GtkWidget* box = gtk_message_dialog_new(owner->parent, flags, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s",
                                            message ? message : "");
    gtk_window_set_title(GTK_WINDOW(box), owner->title.c_str());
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

}  // namespace

void use_own_script_dialogs(WebKitWebView* view, GtkWindow* parent, std::string title)
{
    g_signal_connect_data(
        view, "script-dialog", G_CALLBACK(show_script_dialog), new DialogOwner{parent, std::move(title)},
        [](gpointer owner, GClosure*) { delete static_cast<DialogOwner*>(owner); }, GConnectFlags{});
}

}  // namespace platform
