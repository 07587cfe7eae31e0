#pragma once
// Owners of GObject and WebKit references for the window's code: each reference is released
// once, on every path.

#include <glib-object.h>

#include <memory>

namespace platform {

template <typename T, auto Release>
struct Releaser {
    void operator()(T* held) const
    {
        if (held)
            Release(held);
    }
};

// A reference released with `Release`, e.g. Owned<WebKitUserScript, webkit_user_script_unref>.
template <typename T, auto Release>
using Owned = std::unique_ptr<T, Releaser<T, Release>>;

inline void unref_object(gpointer object) { g_object_unref(object); }

template <typename T>
using GPtr = Owned<T, unref_object>;

}  // namespace platform
