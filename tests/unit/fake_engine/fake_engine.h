#pragma once

// A fake engine for unit tests of the launcher's portable logic: it records the start and the
// browser requests instead of running a browser, and hands out browsers that record what the
// launcher asks of them.

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/cef_drag_data.h"
#include "engine/cef_ref_counted.h"
#include "engine/cef_request.h"
#include "engine/engine.h"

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

// Drag data with fixed content, as the engine binding would describe a drag.
class FakeDragData : public CefDragData, public CefRefCounted {
 public:
  FakeDragData(bool link, bool file, std::string extension, std::string linkUrl = "")
      : link(link), file(file), extension(std::move(extension)), linkUrl(std::move(linkUrl)) {}

  bool IsLink() override { return link; }
  bool IsFile() override { return file; }
  CefString GetFileExtension() override { return CefString(extension); }
  CefString GetLinkURL() override { return CefString(linkUrl); }

  const bool link;
  const bool file;
  const std::string extension;
  const std::string linkUrl;
};

// A request for a fixed address.
class FakeRequest : public CefRequest, public CefRefCounted {
 public:
  explicit FakeRequest(std::string url) : url(std::move(url)) {}

  CefString GetURL() override { return CefString(url); }

  const std::string url;
};

struct BrowserRequest {
  CefWindowInfo windowInfo;
  CefRefPtr<CefClient> client;
  std::string url;
  CefBrowserSettings settings;
};

struct DelayedTask {
  CefThreadId threadId;
  CefRefPtr<CefTask> task;
  std::int64_t delayMs;
};

// What IsEngineLoadingOver answers (true unless set), and how often AbandonEngineLoading was
// called; an abandoned loading is over, as in the launcher. Setting it over after it was not ends
// the loading: the message PostWhenEngineLoadingEnds asked for is posted then, as the loading
// thread posts it, and never after AbandonEngineLoading.
void SetEngineLoadingOver(bool over);
int AbandonCalls();
// How often StartLoadingEngine was called.
int LoadingStartCalls();

// Forgets every recording.
void Reset();

// What IsEngineBindingPresent answers; true unless set, and again after Reset.
void SetEngineBindingPresent(bool present);

// What CefInitialize answers; true unless set, and again after Reset.
void SetInitializeResult(bool result);

// How many times CefInitialize ran, and the settings and application of the last call.
int InitializeCalls();
const CefSettings& LastSettings();
CefRefPtr<CefApp> LastApplication();

// Every CefCreateBrowser request, in order.
const std::vector<BrowserRequest>& BrowserRequests();

// The tasks posted with a delay, in posting order, that have not run yet. They run only when a
// test calls RunDelayedTasks, which posts every one of them as CefPostTask would, whatever its
// delay, and forgets them.
const std::vector<DelayedTask>& DelayedTasks();
void RunDelayedTasks();

// By default a task posted to any thread runs at once on the posting thread. Between
// StartFileThread and StopFileThread, tasks posted to TID_FILE run instead on a real worker
// (TaskThread) one at a time in posting order, and CefCurrentlyOn(TID_FILE) is true only there.
// Start and stop from the test's own thread, while no other thread of the test posts.
void StartFileThread();
// Runs everything still queued on the file thread, then ends it; later posts run at once again.
void StopFileThread();
// Waits until every task posted to the file thread before this call has run. Does nothing when
// no file thread was started.
void WaitForFileThread();

}  // namespace fake_engine
