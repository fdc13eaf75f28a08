#pragma once

// Links marked for download (the `download` attribute) start their download at once. WebKit
// turns such a click into a navigation that becomes a download only once its response is in, so
// a page's next navigation (the next of several links a script clicks one after the other)
// replaces it, and of five links clicked together only the last one was saved. A small script
// in a script world of its own watches clicks on links that carry the attribute and lead to the
// frame's own origin (http, https, or a blob: the frame made) or to data:, keeps the navigation
// from starting, and posts the link's address, the name it asks for and whether the player's own
// click (not a script's) did it to the binding, which starts the download itself
// (webkit_web_view_download_uri), so every click gives its own download. The page's scripts
// cannot see the channel, so a page can only start downloads this way by a click on such a link,
// as it could before. A click that the page itself cancelled, and every other link, keep WebKit's
// handling.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace engine_webkit {

// One click on a download link.
struct LinkDownload {
  // The link's whole address.
  std::string url;
  // The value of its download attribute, which may be empty.
  std::string name;
  // True when the player clicked it; false for a click that a page's script made.
  bool byPlayer = false;
};

class DownloadLinkWatcher {
 public:
  // Installs the script and its message handler into `userContent`, which must outlive this
  // object. `download` receives each click on a download link, on the main thread.
  DownloadLinkWatcher(WebKitUserContentManager* userContent,
                      std::function<void(const LinkDownload&)> download);
  DownloadLinkWatcher(const DownloadLinkWatcher&) = delete;
  DownloadLinkWatcher& operator=(const DownloadLinkWatcher&) = delete;

  // Removes the handler, so no address arrives after this object is gone.
  ~DownloadLinkWatcher();

 private:
  static void OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);

  WebKitUserContentManager* const userContent;
  const std::function<void(const LinkDownload&)> download;
  gulong handlerId = 0;
};

}  // namespace engine_webkit
