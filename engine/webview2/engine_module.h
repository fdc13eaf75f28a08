#pragma once

// The WebView2 binding's side of the module boundary (engine/engine_module.h). The executable
// carries the engine interface layer and the desktop backend and exports them; the module,
// velk-engine-webview2.dll, holds the binding and loads WebView2Loader.dll from its own folder.
// The binding's functions for the module's table are those of engine/binding_entry_points.h
// (engine.cc), with the table's contracts. Here engine_binding::Initialize returns false, with
// one line on standard error, when the loader or the WebView2 Runtime is missing, or WebView2
// refuses to make the environment; the environment itself arrives later, and browsers asked for
// before it are made once it is there.

#include "engine/binding_entry_points.h"
#include "engine/engine.h"
#include "engine/engine_module.h"
#include "engine/webview2/webview2_api.h"

namespace engine_webview2 {

// The seam for tests: Initialize takes its environment from these functions instead of
// WebView2Loader.dll's (a test's doubles). Called before Initialize; main thread.
void UseRuntimeEntryPoints(RuntimeEntryPoints entryPoints);

}  // namespace engine_webview2
