#pragma once

// The loading of a browser's documents. The engine calls these on its own threads. Each
// method's default leaves the engine's own behaviour in place.

#include "engine/cef_base.h"
#include "engine/cef_browser.h"
#include "engine/cef_frame.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_string.h"

class CefLoadHandler : public virtual CefBase {
 public:
  // Called when `frame` starts loading a document. The default does nothing.
  virtual void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);

  // Called when `frame` has finished loading, with the HTTP status of the response. The default
  // does nothing.
  virtual void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                         int httpStatusCode);

  // Called when loading `failedUrl` into `frame` failed with `errorCode` (negative for network
  // errors). The handler may set `errorText` to the page that the engine shows instead. Returning
  // true means the handler dealt with the error itself; the default returns false.
  virtual bool OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int errorCode,
                           const CefString& failedUrl, CefString& errorText);
};
