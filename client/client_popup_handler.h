#pragma once

// The client of every popup a page opens, apart from the engine's developer tools. The popup is
// created hidden and never shown: its first navigation is caught, a web address is handed to the
// desktop's default handler (for web pages, the user's web browser), the popup is closed and the
// navigation is cancelled, so the popup never loads anything itself. Addresses that are not http
// or https are not handed on at all; the popup is closed just the same. A popup that never
// navigates (a blank one that its opener writes into) may not open popups of its own: the engine
// would show those as ordinary windows.

#include "engine/cef_browser.h"
#include "engine/cef_client.h"
#include "engine/cef_life_span_handler.h"
#include "engine/cef_ref_counted.h"

class ClientPopupHandler : public CefClient,
                           public CefRequestHandler,
                           public CefLifeSpanHandler,
                           public CefRefCounted {
 public:
  // Keeps a reference to the launcher's main browser, which may be none, until the popup's first
  // navigation decision.
  explicit ClientPopupHandler(CefRefPtr<CefBrowser> parentBrowser);

  // CefClient. The popup's navigations and the popups it asks for come to this handler, as a
  // new reference; every other kind of event is left to the engine (none).
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }

  // CefLifeSpanHandler. Writes a line on standard error and returns true, cancelling the popup
  // that the popup asked for; nothing else changes.
  bool OnBeforePopup(CefRefPtr<CefBrowser> parentBrowser, const CefPopupFeatures& popupFeatures,
                     CefWindowInfo& windowInfo, const CefString& url, CefRefPtr<CefClient>& client,
                     CefBrowserSettings& settings) override;

  // CefRequestHandler. Hands a web address to the desktop's default handler, writes a line on
  // standard error instead for any other address, asks `browser` (the popup) to close, drops the
  // main browser and returns true, cancelling the navigation. Every call does all of this.
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request, CefNavigationType navType,
                      bool isRedirect) override;

 private:
  // Touched only by the constructor, OnBeforeBrowse and the destructor, which the engine never
  // runs at the same time for one popup.
  CefRefPtr<CefBrowser> parentBrowser;
};
