#pragma once

// The engine's load error numbers. Handlers receive network errors as negative numbers of one
// series; WebKitGTK reports them as GErrors of WebKit's own domains, of GIO (connections,
// names, timeouts) and of GLib's TLS layer. One table maps the ones that can arise; every other
// error is the generic failure.

#include <glib.h>

namespace engine_webkit {

// Error numbers that the binding itself reasons about.
constexpr int ERROR_ABORTED = -3;
constexpr int ERROR_FAILED = -2;
constexpr int ERROR_UNSAFE_PORT = -311;

// The number for `error`: the table's entry for its domain and code, or ERROR_FAILED.
int LoadErrorNumber(const GError* error);

// True for a load that ended because something else took its place (a newer navigation, a
// navigation decision that ignored it, a response handed to a download) rather than because it
// failed: such an end is not a load error of the page.
bool IsAbortedLoad(int errorNumber);

}  // namespace engine_webkit
