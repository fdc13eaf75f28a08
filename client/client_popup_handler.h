#pragma once

// The client of every popup a page opens. The popup is created hidden and never shown: its
// first navigation to an address is caught, a web address is handed to the desktop's default
// handler (for web pages, the user's web browser), the popup is closed and the navigation is
// cancelled, so the popup never loads anything itself. Addresses that are not http or https are
// not handed on at all. The engine's own load of a blank page is no such navigation: a blank
// popup (opened on "" or "about:blank", written into by its opener or not) waits, unseen, until
// its opener sends it to an address or closes it, however long that takes; at most a few wait at
// once (PopupWaitingList), the oldest going first. A popup whose address the page asked for is
// never handed on (a file, a script, another program's scheme) is closed at once. A popup hands
// at most one address to the desktop. At most a few popups reach the desktop in a short time
// (PopupFloodGuard), except the one that the player's own action opened. A popup may not open
// popups of its own: the engine would show those as ordinary windows.

#include <atomic>
#include <memory>
#include <string>

#include "client/popup_flood_guard.h"
#include "client/popup_waiting_list.h"
#include "engine/cef_browser.h"
#include "engine/cef_client.h"
#include "engine/cef_life_span_handler.h"
#include "engine/cef_ref_counted.h"

class ClientPopupHandler : public CefClient,
                           public CefRequestHandler,
                           public CefLifeSpanHandler,
                           public CefRefCounted {
 public:
  // What the popup was opened by, as the engine said.
  struct Origin {
    // The address the page asked the popup for (UTF-8, may be empty).
    std::string url;
    // The player's own action opened it (CefPopupFeatures::user_gesture): its hand-off does not
    // count against the flood guard.
    bool playerOpened = false;
  };

  // Keeps a reference to the launcher's main browser, which may be none, until the popup's first
  // navigation decision. `floodGuard` and `waiting`, shared by every popup, limit the hand-offs
  // to the desktop and the popups that wait.
  ClientPopupHandler(CefRefPtr<CefBrowser> parentBrowser, Origin origin,
                     std::shared_ptr<PopupFloodGuard> floodGuard,
                     std::shared_ptr<PopupWaitingList> waiting);
  ~ClientPopupHandler() override;

  // How many popup clients exist in the process, for the tests that check a closed popup leaves
  // nothing behind.
  static int LiveCount();

  // CefClient. The popup's navigations and life come to this handler, as a new reference; every
  // other kind of event is left to the engine (none).
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }

  // CefLifeSpanHandler.
  // When the popup's address is neither a web address nor blank, writes a line on standard error
  // naming its scheme and asks the popup to close at once. Otherwise the popup waits
  // (PopupWaitingList); when that makes the oldest waiting popup go, it is asked to close, and
  // the first of a burst of such closes is reported on standard error.
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  // Writes a line on standard error and returns true, cancelling the popup that the popup asked
  // for; nothing else changes.
  bool OnBeforePopup(CefRefPtr<CefBrowser> parentBrowser, const CefPopupFeatures& popupFeatures,
                     CefWindowInfo& windowInfo, const CefString& url, CefRefPtr<CefClient>& client,
                     CefBrowserSettings& settings) override;
  // The popup is gone: it no longer waits, and the main browser is dropped.
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefRequestHandler. A navigation to a blank page goes ahead (false) while nothing has asked
  // the popup to close: the popup goes on waiting. Any other navigation is cancelled (true): the
  // first one hands a web address to the desktop when the player opened the popup or the flood
  // guard allows it, and writes a line on standard error instead for any other address and for
  // the first popup of a flood; every one asks `browser` (the popup) to close and drops the main
  // browser. No later navigation reaches the desktop.
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request, CefNavigationType navType,
                      bool isRedirect) override;

 private:
  // Asks `browser` to close and takes this popup off the waiting list.
  void Close(CefRefPtr<CefBrowser> browser);
  // Hands `target`, a web address, to the desktop unless the flood guard refuses it.
  void HandOff(const std::string& target);

  // Touched only by the engine's calls for this popup, which it never makes at the same time.
  CefRefPtr<CefBrowser> parentBrowser;
  const Origin origin;
  const std::shared_ptr<PopupFloodGuard> floodGuard;
  const std::shared_ptr<PopupWaitingList> waiting;
  // Set by the first navigation that is not to a blank page, or the first close request.
  std::atomic<bool> closeRequested{false};
};
