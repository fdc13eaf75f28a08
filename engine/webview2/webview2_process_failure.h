#pragma once

// What the browsers need of the engine when WebView2's browser process has ended: WebView2 then
// closes every controller of that process's environment, and a browser is made again only from a
// new environment, made with the same user data folder, options and runtime as the first.

#include <functional>

#include "engine/webview2/webview2_api.h"

namespace engine_webview2 {

// Calls `ready` on the main thread with an environment in place of `failed`: the engine's
// current one when another browser already renewed it, otherwise a new one once WebView2 has
// made it (several callers share one request). `ready` gets none, after one line on standard
// error, when WebView2 refuses or fails, and at once when the engine does not run. Main thread.
void RenewEnvironment(ICoreWebView2Environment* failed,
                      std::function<void(ICoreWebView2Environment*)> ready);

}  // namespace engine_webview2
