#pragma once

// The boundary between the launcher's executable and an engine binding built as a loadable
// module (velk-engine-webkit.so on Linux, velk-engine-webview2.dll on Windows). The executable
// carries the engine interface layer and the desktop backend; the module carries the binding,
// links its engine and hands back its entry points through one table. Neither side includes an
// engine header here, so the executable never links the engine.

#include <cstdint>

#include "engine/engine.h"

namespace engine_module {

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

// The binding's table for the program it serves, waiting while the module that holds it is still
// loading; null when it could not be loaded. Defined by the executable's loader of each binding,
// or, in programs that link a binding's objects, by that binding's linked form.
const EngineEntryPoints* WaitForEntryPoints();

// The table as it is now, without waiting: null while the module is still loading, and when it
// could not be loaded.
const EngineEntryPoints* LoadedEntryPoints();

// Finds and loads the binding's module and returns its table, or null after one line on
// standard error saying why it could not be had. Runs once: on the loading thread that
// StartLoadingEngine starts, or on the first caller of WaitForEntryPoints when nothing started
// the loading. Defined by each binding's loader in the executable; module_loading.cc runs it and
// provides, for every binding alike, StartLoadingEngine, IsEngineLoadingOver and
// AbandonEngineLoading of engine.h and the two functions above.
const EngineEntryPoints* LoadBindingModule();

// The name under which a module exports its table.
constexpr const char* ENGINE_ENTRY_POINTS_SYMBOL = "velk_engine_entry_points";

}  // namespace engine_module

// A binding's table itself, part of the binding's objects: exported by the module, and taken
// directly by programs that link those objects.
extern "C" const engine_module::EngineEntryPoints velk_engine_entry_points;
