#pragma once

// The application object handed to the engine when it starts. The engine keeps a reference to
// it for as long as it runs and asks it for the process-wide handlers.

#include "engine/cef_base.h"
#include "engine/cef_proxy_handler.h"
#include "engine/cef_ref_ptr.h"

class CefApp : public virtual CefBase {
 public:
  // Returns a new reference to the proxy handler, or none (the default), which leaves proxies to
  // the engine.
  virtual CefRefPtr<CefProxyHandler> GetProxyHandler();
};
