/*
 * Gives each handler getter a default that returns a null reference, so a subclass overrides just
 * those for the events it wants to handle. The defaults share no state and need no order of calls.
 * Because none is pure virtual, a subclass that leaves one out still compiles and yields no
 * handler of that kind.
 */
#include "engine/cef_client.h"

CefRefPtr<CefLifeSpanHandler> CefClient::GetLifeSpanHandler() {
  return nullptr;
}
CefRefPtr<CefLoadHandler> CefClient::GetLoadHandler() {
  return nullptr;
}
CefRefPtr<CefRequestHandler> CefClient::GetRequestHandler() {
  return nullptr;
}
CefRefPtr<CefDisplayHandler> CefClient::GetDisplayHandler() {
  return nullptr;
}
CefRefPtr<CefFocusHandler> CefClient::GetFocusHandler() {
  return nullptr;
}
CefRefPtr<CefKeyboardHandler> CefClient::GetKeyboardHandler() {
  return nullptr;
}
CefRefPtr<CefMenuHandler> CefClient::GetMenuHandler() {
  return nullptr;
}
CefRefPtr<CefPrintHandler> CefClient::GetPrintHandler() {
  return nullptr;
}
CefRefPtr<CefFindHandler> CefClient::GetFindHandler() {
  return nullptr;
}
CefRefPtr<CefJSDialogHandler> CefClient::GetJSDialogHandler() {
  return nullptr;
}
CefRefPtr<CefV8ContextHandler> CefClient::GetV8ContextHandler() {
  return nullptr;
}
CefRefPtr<CefRenderHandler> CefClient::GetRenderHandler() {
  return nullptr;
}
CefRefPtr<CefDragHandler> CefClient::GetDragHandler() {
  return nullptr;
}
