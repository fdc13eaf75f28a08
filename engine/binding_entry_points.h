#pragma once

// The functions an engine binding implements for its table (engine/engine_module.h), with the
// contracts of the table's functions. Each build has one binding (engine/webkit on Linux,
// engine/webview2 on Windows), which defines them; binding_table.cc puts them in the table that
// the binding's module exports and that programs linking the binding's objects take directly.
// The executable's loaders never define them: there the table comes from the module.

#include <cstdint>

#include "engine/engine.h"

namespace engine_binding {

bool Initialize(const CefSettings& settings, CefRefPtr<CefApp> app);
bool CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                   const CefString& url, const CefBrowserSettings& settings);
bool PostTask(CefThreadId threadId, CefRefPtr<CefTask> task);
bool PostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, std::int64_t delayMs);
bool CurrentlyOn(CefThreadId threadId);

}  // namespace engine_binding
