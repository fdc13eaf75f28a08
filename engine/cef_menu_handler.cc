/*
 * Leaves the menu, its labels and its actions to the engine; each callback can be overridden on
 * its own.
 */
#include "engine/cef_menu_handler.h"

bool CefMenuHandler::OnBeforeMenu(CefRefPtr<CefBrowser>, const CefMenuInfo&) {
  return false;
}

void CefMenuHandler::GetMenuLabel(CefRefPtr<CefBrowser>, int, CefString&) {}

bool CefMenuHandler::OnMenuAction(CefRefPtr<CefBrowser>, int) {
  return false;
}
