#include "tests/unit/fake_engine/fake_engine.h"

#include "engine/cef_string.h"

namespace fake_engine {
namespace {

int g_initializeCalls = 0;
CefSettings g_settings;
CefRefPtr<CefApp> g_application;
std::vector<BrowserRequest> g_requests;

}  // namespace

void Reset() {
  g_initializeCalls = 0;
  g_settings = CefSettings();
  g_application = nullptr;
  g_requests.clear();
}

int InitializeCalls() { return g_initializeCalls; }
const CefSettings& LastSettings() { return g_settings; }
CefRefPtr<CefApp> LastApplication() { return g_application; }
const std::vector<BrowserRequest>& BrowserRequests() { return g_requests; }

}  // namespace fake_engine

bool CefInitialize(const CefSettings& settings, CefRefPtr<CefApp> app) {
  ++fake_engine::g_initializeCalls;
  fake_engine::g_settings = settings;
  fake_engine::g_application = app;
  return true;
}

bool CefCreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                      const CefString& url, const CefBrowserSettings& settings) {
  fake_engine::g_requests.push_back({windowInfo, client, url.ToString(), settings});
  return true;
}

bool CefPostTask(CefThreadId, CefRefPtr<CefTask> task) {
  // Tests that need a thread run the task themselves; the fake runs it at once.
  task->Execute(TID_FILE);
  return true;
}

bool CefCurrentlyOn(CefThreadId) { return true; }
