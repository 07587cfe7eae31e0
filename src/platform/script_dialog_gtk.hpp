#pragma once
// alert, confirm, prompt and beforeunload in a German dialog of our own instead of the engine's
// "JavaScript - <address>" window with English buttons; the page waits until it is answered.
// A WebDriver session reads its message but cannot accept or dismiss it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace platform {

// Shows the view's script dialogs over `parent`, titled `title`.
void use_own_script_dialogs(WebKitWebView* view, GtkWindow* parent, std::string title);

}  // namespace platform
