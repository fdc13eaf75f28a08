#pragma once

// Answers the engine's proxy question for each address it connects to. The engine may ask from
// any of its threads.

#include "engine/cef_base.h"
#include "engine/cef_proxy_info.h"
#include "engine/cef_string.h"

class CefProxyHandler : public virtual CefBase {
 public:
  // Called before connecting to `url`, with `proxyInfo` holding the engine's own choice; the
  // handler may change either field. The default leaves both as they are.
  virtual void GetProxyForUrl(const CefString& url, CefProxyInfo& proxyInfo);
};
