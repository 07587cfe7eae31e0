#pragma once
// Where the view may go: it never leaves our own scheme; outside links go to the default browser,
// the page's own downloads to the download folder.

#include <webkit2/webkit2.h>

namespace platform {

// An address of our own page (kPageOrigin and a path).
bool is_own_page(const char* uri);

// Keeps the view on our page and opens outside addresses in the default browser.
void keep_on_own_page(WebKitWebView* view);

// Saves the downloads of the context's pages in the user's download folder.
void save_downloads(WebKitWebContext* context);

}  // namespace platform
