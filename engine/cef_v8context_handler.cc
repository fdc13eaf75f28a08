/*
 * Empty defaults let a handler override only the notifications it needs.
 */
#include "engine/cef_v8context_handler.h"

void CefV8ContextHandler::OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) {}

void CefV8ContextHandler::OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) {}
