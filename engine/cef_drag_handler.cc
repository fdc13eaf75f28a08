/*
 * Default drag callbacks that veto nothing in either direction; a true here would cancel drags for
 * each handler that does not override them.
 */
#include "engine/cef_drag_handler.h"

bool CefDragHandler::OnDragStart(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData>,
                                 CefDragOperationsMask) {
  return false;
}

bool CefDragHandler::OnDragEnter(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData>,
                                 CefDragOperationsMask) {
  return false;
}
