#pragma once

// What a browser shows around its page: navigation state, address, size, title, tooltips,
// status text and console messages. The engine calls these on its own threads. Each method's
// default leaves the engine's own behaviour in place.

#include "engine/cef_base.h"
#include "engine/cef_browser.h"
#include "engine/cef_frame.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_string.h"

class CefDisplayHandler : public virtual CefBase {
 public:
  // Called when going back or forward becomes possible or impossible. The default does nothing.
  virtual void OnNavStateChange(CefRefPtr<CefBrowser> browser, bool canGoBack, bool canGoForward);

  // Called when the address of `frame` changes to `url`. The default does nothing.
  virtual void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                               const CefString& url);

  // Called when the size of the contents of `frame` changes. The default does nothing.
  virtual void OnContentsSizeChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    int width, int height);

  // Called when the page title changes. The default does nothing.
  virtual void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title);

  // Called before a tooltip is shown; the handler may change `text`. Returning true suppresses
  // the tooltip; the default returns false.
  virtual bool OnTooltip(CefRefPtr<CefBrowser> browser, CefString& text);

  // Called when the status text changes to `value`. The default does nothing.
  virtual void OnStatusMessage(CefRefPtr<CefBrowser> browser, const CefString& value);

  // Called for a message that the page writes to its console. Returning true keeps the engine
  // from logging it; the default returns false.
  virtual bool OnConsoleMessage(CefRefPtr<CefBrowser> browser, const CefString& message,
                                const CefString& source, int line);
};
