#pragma once

// The launcher's side of the WebKitGTK binding: the executable does not link WebKit, whose
// loading alone would cost about as long as showing the skin, but loads the binding's module
// from its own folder. engine_loader.cc implements engine/engine.h by forwarding to it.

namespace engine_webkit {

// Starts loading the binding's module on a worker thread of its own, so that the loading
// overlaps whatever the main thread does meanwhile. The module is taken only from the
// executable's own folder, by absolute path. Does nothing after the first call. A module that
// cannot be loaded is reported with one line on standard error; the engine then stays away
// (CefInitialize returns false) and nothing else changes. Calling this is optional: without it
// CefInitialize loads the module itself.
void StartLoadingEngine();

}  // namespace engine_webkit
