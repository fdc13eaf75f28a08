#pragma once

// The boundary between the launcher's executable and the WebKitGTK binding built as a loadable
// module. The executable carries the engine interface layer, the desktop backend and the sandbox
// probe, and exports them; the module carries the binding, links WebKit and libsoup, resolves
// everything else from the executable and hands back its four entry points through one table.
// Neither side includes a WebKit header here, so the executable never links WebKit.

#include "engine/engine.h"

namespace engine_webkit {

// The binding's entry points, with the contracts of the functions of the same purpose in
// engine/engine.h (CefInitialize, CefCreateBrowser, CefPostTask, CefPostDelayedTask,
// CefCurrentlyOn).
struct EngineEntryPoints {
  bool (*initialize)(const CefSettings& settings, CefRefPtr<CefApp> app);
  bool (*createBrowser)(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                        const CefString& url, const CefBrowserSettings& settings);
  bool (*postTask)(CefThreadId threadId, CefRefPtr<CefTask> task);
  bool (*postDelayedTask)(CefThreadId threadId, CefRefPtr<CefTask> task, std::int64_t delayMs);
  bool (*currentlyOn)(CefThreadId threadId);
};

// The binding's implementations of the table's functions (engine.cc), with the table's
// contracts. Programs that link the binding itself reach them through engine/engine.h; the
// module hands them out in its table.
bool Initialize(const CefSettings& settings, CefRefPtr<CefApp> app);
bool CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                   const CefString& url, const CefBrowserSettings& settings);
bool PostTask(CefThreadId threadId, CefRefPtr<CefTask> task);
bool PostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, std::int64_t delayMs);
bool CurrentlyOn(CefThreadId threadId);

// The name under which the module exports its table.
constexpr const char* ENGINE_ENTRY_POINTS_SYMBOL = "velk_engine_entry_points";

}  // namespace engine_webkit
