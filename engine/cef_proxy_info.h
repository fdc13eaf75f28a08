#pragma once

// The answer to the engine's proxy question for one address. The engine passes it holding its
// own values and reads both fields back after asking.

#include "engine/cef_proxy_type.h"
#include "engine/cef_string.h"

struct CefProxyInfo {
  ProxyType proxy_type = PROXY_TYPE_DIRECT;
  // The proxies ("host:port" entries) for a named proxy, the script's address for a PAC proxy.
  CefString proxy_list;
};
