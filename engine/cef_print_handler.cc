/*
 * Supplies neither print options nor header and footer text, leaving both to the engine.
 */
#include "engine/cef_print_handler.h"

bool CefPrintHandler::GetPrintOptions(CefRefPtr<CefBrowser>) {
  return false;
}

bool CefPrintHandler::GetPrintHeaderFooter(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int, int,
                                           CefString&, CefString&) {
  return false;
}
