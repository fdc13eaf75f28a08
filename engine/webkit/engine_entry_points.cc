// The engine entry points of engine/engine.h, defined once for every program that uses the
// binding: each forwards to the binding's table, which the launcher's executable finds in the
// module it loads (engine_loader.cc) and a program that links the binding itself has at hand
// (engine_linked.cc).

#include <cstdint>
#include <utility>

#include "engine/engine.h"
#include "engine/webkit/engine_module.h"

using engine_webkit::EngineEntryPoints;

bool CefInitialize(const CefSettings& settings, CefRefPtr<CefApp> app) {
  const EngineEntryPoints* engine = engine_webkit::WaitForEntryPoints();
  return engine != nullptr && engine->initialize(settings, std::move(app));
}

// The other entry points never wait: before the module is loaded there is no engine, and they
// answer as the binding does without a started engine.
bool CefCreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                      const CefString& url, const CefBrowserSettings& settings) {
  const EngineEntryPoints* engine = engine_webkit::LoadedEntryPoints();
  return engine != nullptr && engine->createBrowser(windowInfo, std::move(client), url, settings);
}

bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task) {
  const EngineEntryPoints* engine = engine_webkit::LoadedEntryPoints();
  return engine != nullptr && engine->postTask(threadId, std::move(task));
}

bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, std::int64_t delayMs) {
  const EngineEntryPoints* engine = engine_webkit::LoadedEntryPoints();
  return engine != nullptr && engine->postDelayedTask(threadId, std::move(task), delayMs);
}

bool CefCurrentlyOn(CefThreadId threadId) {
  const EngineEntryPoints* engine = engine_webkit::LoadedEntryPoints();
  return engine != nullptr && engine->currentlyOn(threadId);
}
