/*
 * Default life-span callbacks that keep no browser reference and so have nothing to drop before a
 * browser is destroyed.
 */
#include "engine/cef_life_span_handler.h"

bool CefLifeSpanHandler::OnBeforePopup(CefRefPtr<CefBrowser>, const CefPopupFeatures&,
                                       CefWindowInfo&, const CefString&, CefRefPtr<CefClient>&,
                                       CefBrowserSettings&) {
  return false;
}

void CefLifeSpanHandler::OnAfterCreated(CefRefPtr<CefBrowser>) {}

bool CefLifeSpanHandler::RunModal(CefRefPtr<CefBrowser>) {
  return false;
}

bool CefLifeSpanHandler::DoClose(CefRefPtr<CefBrowser>) {
  // False leaves closing the window to the engine; an override that returns true takes on that
  // work.
  return false;
}

void CefLifeSpanHandler::OnBeforeClose(CefRefPtr<CefBrowser>) {}
