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
// contracts. The module hands them out in its table; every program reaches them through the
// entry points of engine/engine.h, which engine_entry_points.cc defines once for all of them.
bool Initialize(const CefSettings& settings, CefRefPtr<CefApp> app);
bool CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                   const CefString& url, const CefBrowserSettings& settings);
bool PostTask(CefThreadId threadId, CefRefPtr<CefTask> task);
bool PostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, std::int64_t delayMs);
bool CurrentlyOn(CefThreadId threadId);

// The binding's table for the program it serves, waiting while the module that holds it is still
// loading; null when it could not be loaded. Defined by the executable's loader
// (engine_loader.cc), or by engine_linked.cc in programs that link the binding's objects.
const EngineEntryPoints* WaitForEntryPoints();

// The table as it is now, without waiting: null while the module is still loading, and when it
// could not be loaded.
const EngineEntryPoints* LoadedEntryPoints();

// The name under which the module exports its table.
constexpr const char* ENGINE_ENTRY_POINTS_SYMBOL = "velk_engine_entry_points";

}  // namespace engine_webkit

// The binding's table itself (engine_module_entry.cc), part of the binding's objects: exported
// by the module, and taken directly by programs that link those objects.
extern "C" const engine_webkit::EngineEntryPoints velk_engine_entry_points;
