#pragma once

// Blank popups on WebView2. A page that opens a popup on "" or "about:blank" often sends it on
// afterwards (`w = window.open(''); w.location = '…'`, a payment page's way). WebView2 shows no
// window of its own for a popup the binding handles, but the opener needs one to send on: the
// binding gives it a hidden view of its own, never shown, whose navigations go to the popup's
// client as the popup's navigations, so the same popup rules, flood guard and hand-off to the
// desktop apply; the client closes the popup, and with it the view, once it has decided.

#include <atomic>
#include <cstddef>
#include <utility>

#include "engine/cef_browser.h"
#include "engine/cef_client.h"
#include "engine/cef_ref_counted.h"
#include "engine/cef_ref_ptr.h"

namespace engine_webview2 {

// What every popup of a page has in common, the one on an address (webview2_browser.cc) and the
// blank one with a hidden view: no launcher window, no document of its own to show, no
// developer tools, and a close that its client hears of from a task of its own.
class WindowlessPopup : public CefBrowser, public CefRefCounted {
 public:
  // CefBrowser. CloseBrowser, from any thread, asks the client's DoClose, runs CloseView,
  // delivers OnBeforeClose and then runs Finish, once, from a task on the main thread; DoClose
  // and OnBeforeClose only when the client has heard OnAfterCreated (Announced).
  void ParentWindowWillClose() override {}
  void CloseBrowser() final;
  platform::Window GetWindowHandle() override { return platform::NO_WINDOW; }
  bool IsPopup() override { return true; }
  bool HasDocument() override { return false; }
  void ShowDevTools() override {}

 protected:
  explicit WindowlessPopup(CefRefPtr<CefClient> client) : client(std::move(client)) {}

  // Whether the client has heard OnAfterCreated. Main thread.
  virtual bool Announced() const { return true; }
  // Closes what the popup holds of WebView2, between DoClose and OnBeforeClose. Main thread.
  virtual void CloseView() {}
  // The popup's last step of its close. Main thread.
  virtual void Finish() {}

  // True once a close was asked for, from whichever thread.
  bool Closing() const { return closing.load(); }

  // The popup's client; main thread.
  CefRefPtr<CefClient> client;

 private:
  std::atomic<bool> closing{false};
};

// Hidden popup views that may exist at once, from the request to their close. The client lets
// only a few popups wait (and closes the oldest); this bounds the views that a flood of requests
// makes before the client has heard of them. A blank popup past it gets no view: the page's
// window.open returns none, and one line on standard error names the first of such a burst.
constexpr std::size_t HIDDEN_POPUP_LIMIT = 8;

// How many hidden popup views exist now (main thread), for the tests that check a flood leaves
// nothing behind.
std::size_t HiddenPopupCount();

}  // namespace engine_webview2
