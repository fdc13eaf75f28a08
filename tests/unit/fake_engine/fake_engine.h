#pragma once

// A fake engine for unit tests of the launcher's portable logic: it records the start and the
// browser requests instead of running a browser, and hands out browsers that record what the
// launcher asks of them.

#include <atomic>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/cef_ref_counted.h"

namespace fake_engine {

// A browser with a fixed window handle that counts the calls made on it. Safe from any thread.
class FakeBrowser : public CefBrowser, public CefRefCounted {
 public:
  explicit FakeBrowser(platform::Window window, bool popup = false)
      : window(window), popup(popup) {}

  void ParentWindowWillClose() override { ++parentWindowWillCloseCalls; }
  void CloseBrowser() override { ++closeBrowserCalls; }
  platform::Window GetWindowHandle() override { return window; }
  bool IsPopup() override { return popup; }
  bool HasDocument() override { return hasDocument; }
  void ShowDevTools() override {}

  const platform::Window window;
  const bool popup;
  std::atomic<bool> hasDocument{false};
  std::atomic<int> parentWindowWillCloseCalls{0};
  std::atomic<int> closeBrowserCalls{0};
};

struct BrowserRequest {
  CefWindowInfo windowInfo;
  CefRefPtr<CefClient> client;
  std::string url;
  CefBrowserSettings settings;
};

// Forgets every recording.
void Reset();

// How many times CefInitialize ran, and the settings and application of the last call.
int InitializeCalls();
const CefSettings& LastSettings();
CefRefPtr<CefApp> LastApplication();

// Every CefCreateBrowser request, in order.
const std::vector<BrowserRequest>& BrowserRequests();

}  // namespace fake_engine
