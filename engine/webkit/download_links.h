#pragma once

// Links marked for download (the `download` attribute) start their download at once. WebKit
// turns such a click into a navigation that becomes a download only once its response is in, so
// a page's next navigation (the next of several links a script clicks one after the other)
// replaces it, and of five links clicked together only the last one was saved. A small script
// in a script world of its own watches clicks on same-origin http and https links that carry the
// attribute, keeps the navigation from starting, and posts the link's address to the binding,
// which starts the download itself (webkit_web_view_download_uri), so every click gives its own
// download. The page's scripts cannot see the channel, so a page can only start downloads this
// way by a click on a link of its own origin, as it could before. A click that the page itself
// cancelled, and every other link, keep WebKit's handling.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace engine_webkit {

class DownloadLinkWatcher {
 public:
  // Installs the script and its message handler into `userContent`, which must outlive this
  // object. `download` receives the address of each clicked download link, on the main thread.
  DownloadLinkWatcher(WebKitUserContentManager* userContent,
                      std::function<void(const std::string&)> download);
  DownloadLinkWatcher(const DownloadLinkWatcher&) = delete;
  DownloadLinkWatcher& operator=(const DownloadLinkWatcher&) = delete;

  // Removes the handler, so no address arrives after this object is gone.
  ~DownloadLinkWatcher();

 private:
  static void OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);

  WebKitUserContentManager* const userContent;
  const std::function<void(const std::string&)> download;
  gulong handlerId = 0;
};

}  // namespace engine_webkit
