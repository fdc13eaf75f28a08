/*
 * Leaves the proxy info untouched, so the engine's own choice stands.
 */
#include "engine/cef_proxy_handler.h"

void CefProxyHandler::GetProxyForUrl(const CefString&, CefProxyInfo&) {}
