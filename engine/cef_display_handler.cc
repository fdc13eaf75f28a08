/*
 * Supplies empty or false-returning bodies for the display callbacks, so a derived handler
 * overrides just the ones it needs. The parameters are unnamed because no body reads them.
 */
#include "engine/cef_display_handler.h"

void CefDisplayHandler::OnNavStateChange(CefRefPtr<CefBrowser>, bool, bool) {}

void CefDisplayHandler::OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                        const CefString&) {}

void CefDisplayHandler::OnContentsSizeChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int, int) {
}

void CefDisplayHandler::OnTitleChange(CefRefPtr<CefBrowser>, const CefString&) {}

bool CefDisplayHandler::OnTooltip(CefRefPtr<CefBrowser>, CefString&) {
  // The text is also left untouched, so the tooltip appears as the engine proposed it.
  return false;
}

void CefDisplayHandler::OnStatusMessage(CefRefPtr<CefBrowser>, const CefString&) {}

bool CefDisplayHandler::OnConsoleMessage(CefRefPtr<CefBrowser>, const CefString&, const CefString&,
                                         int) {
  return false;
}
