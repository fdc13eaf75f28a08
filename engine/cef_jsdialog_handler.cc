/*
 * Declines alert, confirmation and prompt alike, so the engine asks the user itself.
 */
#include "engine/cef_jsdialog_handler.h"

bool CefJSDialogHandler::OnJSAlert(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&) {
  return false;
}

bool CefJSDialogHandler::OnJSConfirm(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&,
                                     bool&) {
  // The answer is left unwritten; returning true without setting it would report a choice nobody
  // made.
  return false;
}

bool CefJSDialogHandler::OnJSPrompt(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&,
                                    const CefString&, bool&, CefString&) {
  return false;
}
