#pragma once

// Sub-frame address changes. The view reports only its main frame's address (notify::uri), so a
// small script runs at the start of every sub-frame's document and again when the frame's
// fragment or history entry changes, and posts the frame's address to the binding. The script
// and its message handler live in a script world of their own: the page's scripts cannot see
// the handler, so a page cannot forge an address report. Address changes made with
// history.pushState or replaceState inside a sub-frame fire no event that the script can see
// and are not reported; neither are frames whose scripts are disabled.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace engine_webkit {

class FrameAddressReporter {
 public:
  // Installs the script and its message handler into `userContent`, which must outlive this
  // object. `report` receives each address a sub-frame posts, on the main thread.
  FrameAddressReporter(WebKitUserContentManager* userContent,
                       std::function<void(const std::string&)> report);
  FrameAddressReporter(const FrameAddressReporter&) = delete;
  FrameAddressReporter& operator=(const FrameAddressReporter&) = delete;

  // Removes the handler, so no report arrives after this object is gone.
  ~FrameAddressReporter();

 private:
  static void OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);

  WebKitUserContentManager* const userContent;
  const std::function<void(const std::string&)> report;
  gulong handlerId = 0;
};

}  // namespace engine_webkit
