#pragma once

// The WebView2 binding's side of the module boundary (engine/engine_module.h). The executable
// carries the engine interface layer and the desktop backend and exports them; the module,
// velk-engine-webview2.dll, holds the binding and loads WebView2Loader.dll from its own folder.

#include "engine/engine.h"
#include "engine/engine_module.h"
#include "engine/webview2/webview2_api.h"

namespace engine_webview2 {

// The binding's implementations of the table's functions (engine.cc), with the table's
// contracts. Initialize returns false, with one line on standard error, when the loader or the
// WebView2 Runtime is missing, or WebView2 refuses to make the environment; the environment
// itself arrives later, and browsers asked for before it are made once it is there.
bool Initialize(const CefSettings& settings, CefRefPtr<CefApp> app);
bool CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                   const CefString& url, const CefBrowserSettings& settings);
bool PostTask(CefThreadId threadId, CefRefPtr<CefTask> task);
bool PostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, std::int64_t delayMs);
bool CurrentlyOn(CefThreadId threadId);

// The seam for tests: Initialize takes its environment from these functions instead of
// WebView2Loader.dll's (a test's doubles). Called before Initialize; main thread.
void UseRuntimeEntryPoints(RuntimeEntryPoints entryPoints);

}  // namespace engine_webview2
