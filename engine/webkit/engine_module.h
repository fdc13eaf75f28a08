#pragma once

// The WebKitGTK binding's side of the module boundary (engine/engine_module.h). The executable
// carries the engine interface layer, the desktop backend and the sandbox probe, and exports
// them; the module links WebKit and libsoup and resolves everything else from the executable.

#include "engine/engine.h"
#include "engine/engine_module.h"

namespace engine_webkit {

// The binding's implementations of the table's functions (engine.cc), with the table's
// contracts. The module hands them out in its table; every program reaches them through the
// entry points of engine/engine.h, which engine_entry_points.cc defines once for all of them.
bool Initialize(const CefSettings& settings, CefRefPtr<CefApp> app);
bool CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                   const CefString& url, const CefBrowserSettings& settings);
bool PostTask(CefThreadId threadId, CefRefPtr<CefTask> task);
bool PostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, std::int64_t delayMs);
bool CurrentlyOn(CefThreadId threadId);

}  // namespace engine_webkit
