/*
 * Default request callbacks that touch no output argument. Their bool results do not share one
 * meaning: true cancels in the first three that return one, but in the last two it claims that the
 * handler filled the output arguments.
 */
#include "engine/cef_request_handler.h"

bool CefRequestHandler::OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                       CefRefPtr<CefRequest>, CefNavigationType, bool) {
  return false;
}

bool CefRequestHandler::OnBeforeResourceLoad(CefRefPtr<CefBrowser>, CefRefPtr<CefRequest>,
                                             CefString&) {
  // The redirect address is left as passed in.
  return false;
}

void CefRequestHandler::OnResourceRedirect(CefRefPtr<CefBrowser>, const CefString&, CefString&) {}

void CefRequestHandler::OnResourceResponse(CefRefPtr<CefBrowser>, const CefString&) {}

bool CefRequestHandler::OnProtocolExecution(CefRefPtr<CefBrowser>, const CefString&, bool&) {
  return false;
}

bool CefRequestHandler::GetDownloadHandler(CefRefPtr<CefBrowser>, const CefString&,
                                           const CefString&, std::int64_t,
                                           CefRefPtr<CefDownloadHandler>&) {
  // No handler is stored here; an override must both store one and return true to receive the
  // data.
  return false;
}

bool CefRequestHandler::GetAuthCredentials(CefRefPtr<CefBrowser>, bool, const CefString&, int,
                                           const CefString&, const CefString&, CefString&,
                                           CefString&) {
  return false;
}
