/*
 * Reports no view rectangle and discards the pixels it is given.
 */
#include "engine/cef_render_handler.h"

bool CefRenderHandler::GetViewRect(CefRefPtr<CefBrowser>, platform::Rect&) {
  return false;
}

void CefRenderHandler::OnPaint(CefRefPtr<CefBrowser>, const void*, int, int) {}
