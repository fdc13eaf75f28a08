#pragma once

// Keyboard focus moving into, out of and within a browser. The engine calls these on its own
// threads. Each method's default leaves the engine's own behaviour in place.

#include "engine/cef_base.h"
#include "engine/cef_browser.h"
#include "engine/cef_frame.h"
#include "engine/cef_ref_ptr.h"

class CefFocusHandler : public virtual CefBase {
 public:
  // Called when the focus leaves the browser's last (or, with `next` false, first) element. The
  // default does nothing.
  virtual void OnTakeFocus(CefRefPtr<CefBrowser> browser, bool next);

  // Called before the browser takes the focus. Returning true keeps the focus where it is; the
  // default returns false.
  virtual bool OnSetFocus(CefRefPtr<CefBrowser> browser);

  // Called when the focused element of `frame` changes. The default does nothing.
  virtual void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);
};
