#pragma once

// What the engine GUI tests share: pumping GTK's main loop until a condition holds, a real
// top-level window as the browsers' parent, screen pixels, and running this executable again as a
// child process for tests that need engine-wide settings of their own (the engine starts once per
// process).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace engine_gui {

// Runs GTK's main loop until `condition` holds or `timeoutMs` has passed; returns whether it
// holds.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

// Runs GTK's main loop for `milliseconds`.
void PumpFor(int milliseconds);

// The regular files directly inside `folder`.
std::vector<std::string> FilesIn(const std::string& folder);

// `size` bytes in which every position has its own pattern, so a lost, doubled or reordered
// chunk of a download shows; another `seed` gives other bytes of the same length.
std::string PatternedPayload(std::size_t size, std::uint32_t seed = 2166136261u);

// A visible top-level window of the launcher's kind, painted white, as a browser's parent.
class ParentWindow {
 public:
  ParentWindow(int x, int y, int width, int height);
  ~ParentWindow();
  ParentWindow(const ParentWindow&) = delete;
  ParentWindow& operator=(const ParentWindow&) = delete;
  platform::Window handle() const { return window; }

 private:
  platform::Window window = platform::NO_WINDOW;
};

// The colour of the screen pixel at (x, y), as 0xRRGGBB, read from the X server over GDK's own
// connection, so it shows everything this process has drawn; 0xFFFFFFFF, which is no colour,
// when the pixel cannot be read.
std::uint32_t ScreenPixel(int x, int y);

// The cache folder of this process's engine.
const std::string& EngineCachePath();
void SetEngineCachePath(const std::string& path);

struct ChildResult {
  int exitStatus = -1;
  std::string output;
  std::string errors;
};

// Runs this test executable again with `arguments` and waits for it to end.
ChildResult RunChild(const std::vector<std::string>& arguments);

// The value of the line "key:value" that a child printed, or empty.
std::string ChildValue(const ChildResult& result, const std::string& key);

}  // namespace engine_gui

#include "engine/engine.h"
#include "tests/engine_gui/test_client.h"

namespace engine_gui {

// Where a test browser goes inside its parent.
struct BrowserPlacement {
  int x = 20;
  int y = 20;
  int width = 400;
  int height = 300;
  bool visible = true;
};

// Asks the engine for a browser of `client` in `parent` showing `url` and waits until the client
// has heard OnAfterCreated; returns the browser, or none when the request failed or timed out.
CefRefPtr<CefBrowser> OpenBrowser(TestClient* client, platform::Window parent,
                                  const std::string& url,
                                  const CefBrowserSettings& settings = CefBrowserSettings(),
                                  BrowserPlacement placement = BrowserPlacement());

// Waits until `client` has seen `count` load ends or load errors in all.
bool WaitForLoads(TestClient* client, std::size_t count = 1, int timeoutMs = 20000);

}  // namespace engine_gui
