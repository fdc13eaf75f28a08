/*
 * Default focus callbacks that record nothing and let the browser take the focus.
 */
#include "engine/cef_focus_handler.h"

void CefFocusHandler::OnTakeFocus(CefRefPtr<CefBrowser>, bool) {}

bool CefFocusHandler::OnSetFocus(CefRefPtr<CefBrowser>) {
  return false;
}

void CefFocusHandler::OnFocusedNodeChanged(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) {}
