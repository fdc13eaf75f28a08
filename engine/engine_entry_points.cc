// The engine entry points of engine/engine.h, defined once for every program that uses a
// binding: each forwards to the binding's table (engine/engine_module.h), which the launcher's
// executable finds in the module it loads and a program that links the binding itself has at
// hand.

#include <cstdint>
#include <utility>

#include "engine/engine.h"
#include "engine/engine_module.h"

using engine_module::EngineEntryPoints;

bool CefInitialize(const CefSettings& settings, CefRefPtr<CefApp> app) {
  const EngineEntryPoints* engine = engine_module::WaitForEntryPoints();
  return engine != nullptr && engine->initialize(settings, std::move(app));
}

bool IsEngineBindingPresent() {
  return engine_module::LoadedEntryPoints() != nullptr;
}

// The other entry points never wait: before the module is loaded there is no engine, and they
// answer as the binding does without a started engine.
bool CefCreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                      const CefString& url, const CefBrowserSettings& settings) {
  const EngineEntryPoints* engine = engine_module::LoadedEntryPoints();
  return engine != nullptr && engine->createBrowser(windowInfo, std::move(client), url, settings);
}

bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task) {
  const EngineEntryPoints* engine = engine_module::LoadedEntryPoints();
  return engine != nullptr && engine->postTask(threadId, std::move(task));
}

bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, std::int64_t delayMs) {
  const EngineEntryPoints* engine = engine_module::LoadedEntryPoints();
  return engine != nullptr && engine->postDelayedTask(threadId, std::move(task), delayMs);
}

bool CefCurrentlyOn(CefThreadId threadId) {
  const EngineEntryPoints* engine = engine_module::LoadedEntryPoints();
  return engine != nullptr && engine->currentlyOn(threadId);
}
