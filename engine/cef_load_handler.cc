/*
 * Ignores load progress and claims no failure as handled.
 */
#include "engine/cef_load_handler.h"

void CefLoadHandler::OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) {}

void CefLoadHandler::OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int) {}

bool CefLoadHandler::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int, const CefString&,
                                 CefString&) {
  // The error text stays as the engine passed it in.
  return false;
}
