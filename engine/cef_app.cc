/*
 * A subclass that does not override the getter supplies no proxy handler.
 */
#include "engine/cef_app.h"

CefRefPtr<CefProxyHandler> CefApp::GetProxyHandler() {
  return nullptr;
}
