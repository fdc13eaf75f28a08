#pragma once

// Navigations, resource requests and downloads of a browser. The engine calls these on its own
// threads. Each method's default leaves the engine's own behaviour in place, so every navigation
// and request goes ahead unchanged.

#include <cstdint>

#include "engine/cef_base.h"
#include "engine/cef_browser.h"
#include "engine/cef_download_handler.h"
#include "engine/cef_frame.h"
#include "engine/cef_navigation_type.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_request.h"
#include "engine/cef_string.h"

class CefRequestHandler : public virtual CefBase {
 public:
  // Called before `frame` navigates to `request`. Returning true cancels the navigation; the
  // default returns false.
  virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                              CefRefPtr<CefRequest> request, CefNavigationType navType,
                              bool isRedirect);

  // Called before a resource is requested. The handler may set `redirectUrl` to load another
  // address instead. Returning true cancels the request; the default returns false.
  virtual bool OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefRequest> request,
                                    CefString& redirectUrl);

  // Called when a resource request is redirected from `oldUrl` to `newUrl`, which the handler may
  // change. The default does nothing.
  virtual void OnResourceRedirect(CefRefPtr<CefBrowser> browser, const CefString& oldUrl,
                                  CefString& newUrl);

  // Called when the response for `url` has arrived. The default does nothing.
  virtual void OnResourceResponse(CefRefPtr<CefBrowser> browser, const CefString& url);

  // Called for an address whose scheme the engine does not handle. The handler may set
  // `allowOSExecution` to hand it to the desktop. Returning true cancels it; the default returns
  // false.
  virtual bool OnProtocolExecution(CefRefPtr<CefBrowser> browser, const CefString& url,
                                   bool& allowOSExecution);

  // Called when a response is to be downloaded rather than shown. The handler may store a new
  // reference in `handler` (releasing the one it held) to receive the data. Returning true
  // means the download goes to `handler`; the default returns false and the download is
  // dropped.
  virtual bool GetDownloadHandler(CefRefPtr<CefBrowser> browser, const CefString& mimeType,
                                  const CefString& fileName, std::int64_t contentLength,
                                  CefRefPtr<CefDownloadHandler>& handler);

  // Called when a server or proxy at `host` asks for credentials for `realm`. Returning true
  // means the handler filled `username` and `password`; the default returns false.
  virtual bool GetAuthCredentials(CefRefPtr<CefBrowser> browser, bool isProxy,
                                  const CefString& host, int port, const CefString& realm,
                                  const CefString& scheme, CefString& username,
                                  CefString& password);
};
