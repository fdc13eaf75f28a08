#pragma once

// The script contexts of a browser's frames. The engine calls these on its own threads. Each
// method's default does nothing.

#include "engine/cef_base.h"
#include "engine/cef_browser.h"
#include "engine/cef_frame.h"
#include "engine/cef_ref_ptr.h"

class CefV8ContextHandler : public virtual CefBase {
 public:
  // Called when `frame` has a new script context. The default does nothing.
  virtual void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);

  // Called when the script context of `frame` goes away. The default does nothing.
  virtual void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);
};
