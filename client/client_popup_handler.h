#pragma once

// The client of every popup a page opens. The popup is created hidden and never shown: its
// first navigation is caught, a web address is handed to the desktop's default handler (for web
// pages, the user's web browser), the popup is closed and the navigation is cancelled, so the
// popup never loads anything itself. Addresses that are not http or https are not handed on at
// all. Every popup is closed whatever its address: at once when the page asked for an address
// that is never handed on (a file, a script, another program's scheme), at its first navigation
// otherwise, and POPUP_NAVIGATION_GRACE after it was made at the latest, so a blank popup that
// its opener never sends anywhere does not stay behind. At most a few popups reach the desktop in
// a short time (PopupFloodGuard). A popup may not open popups of its own: the engine would show
// those as ordinary windows.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "client/popup_flood_guard.h"
#include "engine/cef_browser.h"
#include "engine/cef_client.h"
#include "engine/cef_life_span_handler.h"
#include "engine/cef_ref_counted.h"

// How long a popup may wait for its first navigation, which its opener may start some time after
// opening it blank (a payment page whose address the opener still has to ask its server for).
constexpr std::chrono::seconds POPUP_NAVIGATION_GRACE{10};

class ClientPopupHandler : public CefClient,
                           public CefRequestHandler,
                           public CefLifeSpanHandler,
                           public CefRefCounted {
 public:
  // Keeps a reference to the launcher's main browser, which may be none, until the popup's first
  // navigation decision. `url` is the address the page asked the popup for (UTF-8, may be
  // empty); `floodGuard`, shared by every popup, limits the hand-offs to the desktop.
  ClientPopupHandler(CefRefPtr<CefBrowser> parentBrowser, std::string url,
                     std::shared_ptr<PopupFloodGuard> floodGuard);

  // CefClient. The popup's navigations and life come to this handler, as a new reference; every
  // other kind of event is left to the engine (none).
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }

  // CefLifeSpanHandler.
  // When the popup's address is neither a web address nor blank, writes a line on standard error
  // naming its scheme and asks the popup to close at once. Otherwise posts a task to the
  // user-interface thread that asks it to close POPUP_NAVIGATION_GRACE later, unless something
  // has asked it to close by then.
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  // Writes a line on standard error and returns true, cancelling the popup that the popup asked
  // for; nothing else changes.
  bool OnBeforePopup(CefRefPtr<CefBrowser> parentBrowser, const CefPopupFeatures& popupFeatures,
                     CefWindowInfo& windowInfo, const CefString& url, CefRefPtr<CefClient>& client,
                     CefBrowserSettings& settings) override;

  // CefRequestHandler. Hands a web address to the desktop's default handler when the flood guard
  // allows it, writes a line on standard error instead for any other address and for the first
  // popup of a flood, asks `browser` (the popup) to close, drops the main browser and returns
  // true, cancelling the navigation. Every call does all of this.
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request, CefNavigationType navType,
                      bool isRedirect) override;

 private:
  // Asks `browser` to close unless this popup was asked to before.
  void Close(CefRefPtr<CefBrowser> browser);

  // Touched only by the constructor, OnBeforeBrowse and the destructor, which the engine never
  // runs at the same time for one popup.
  CefRefPtr<CefBrowser> parentBrowser;
  const std::string url;
  const std::shared_ptr<PopupFloodGuard> floodGuard;
  // Set by the first close request: navigation, refusal or grace.
  std::atomic<bool> closeRequested{false};
};
