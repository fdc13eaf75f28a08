/*
 * Consumes no key event, so each one goes on to the page.
 */
#include "engine/cef_keyboard_handler.h"

bool CefKeyboardHandler::OnKeyEvent(CefRefPtr<CefBrowser>, int, int, int, bool) {
  return false;
}
