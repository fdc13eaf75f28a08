#pragma once

// The life of a browser: its creation, popups it opens, and its close. The engine calls these on
// its own threads. Each method's default leaves the engine's own behaviour in place.

#include "engine/cef_base.h"
#include "engine/cef_browser.h"
#include "engine/cef_browser_settings.h"
#include "engine/cef_popup_features.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_string.h"
#include "engine/cef_window_info.h"

class CefClient;

class CefLifeSpanHandler : public virtual CefBase {
 public:
  // Called before the engine creates a popup of `parentBrowser` for `url`. The handler may change
  // the new window's `windowInfo`, its `settings` and its `client` (which holds the client the
  // engine proposes). Returning true cancels the popup. The default changes nothing and returns
  // false.
  virtual bool OnBeforePopup(CefRefPtr<CefBrowser> parentBrowser,
                             const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                             const CefString& url, CefRefPtr<CefClient>& client,
                             CefBrowserSettings& settings);

  // Called once a browser created with this client exists. The default does nothing.
  virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser);

  // Called when a browser is to run a modal loop. Returning true means the handler ran it; the
  // default returns false and lets the engine run its own.
  virtual bool RunModal(CefRefPtr<CefBrowser> browser);

  // Called when a browser is asked to close. Returning true means the handler takes care of the
  // close and the engine does not close the browser's window itself; the default returns false.
  virtual bool DoClose(CefRefPtr<CefBrowser> browser);

  // Called just before a browser is destroyed; the handler must drop every reference it keeps to
  // it. The default does nothing.
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser);
};
