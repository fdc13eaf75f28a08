#pragma once

// What every view of a browser answers alike, whether the view is shown (WebView2Browser) or a
// blank popup's hidden one (webview2_popups.cc): how a navigation's start reaches the client's
// OnBeforeBrowse, and the script dialogs and downloads its pages start. Main thread.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/cef_browser.h"
#include "engine/cef_client.h"
#include "engine/cef_ref_ptr.h"
#include "engine/webview2/webview2_api.h"
#include "engine/webview2/webview2_script_dialogs.h"

namespace engine_webview2 {

// A navigation's start as WebView2's arguments describe it.
struct NavigationStart {
  std::string url;
  bool userInitiated = false;
  bool redirected = false;
  std::uint64_t id = 0;
};

// Reads `args`; what it cannot read stays empty, false or 0.
NavigationStart ReadNavigationStart(ICoreWebView2NavigationStartingEventArgs* args);

// Asks `client`'s request handler whether `browser` may go where `start` leads, in its main
// frame or a sub-frame, as the Linux binding asks: a navigation the player started is a link
// click, any other is "other". True when the client cancels it; false without a request handler.
bool AskBeforeBrowse(CefClient& client, CefBrowser* browser, const NavigationStart& start,
                     bool mainFrame);

// Registers on `view` the handlers of its pages' script dialogs (under `dialogs`' limit, shown
// over `owner` when the client does not take them) and of their downloads, both the launcher's
// way. `client` is asked at each event for the browser's client; once it gives none (the
// browser let its client go), a dialog is answered unseen as cancelled and a download is
// cancelled. The handlers hold `browser`, which owns `dialogs`, until the view drops them. False
// when the view cannot hand downloads on (a runtime older than the fourth view).
bool AddDialogAndDownloadHandlers(ICoreWebView2* view, CefRefPtr<CefBrowser> browser,
                                  ScriptDialogs* dialogs, HWND owner,
                                  std::function<CefRefPtr<CefClient>()> client);

}  // namespace engine_webview2
