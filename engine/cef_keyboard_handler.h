#pragma once

// Key events of a browser, offered before the page sees them. The engine calls this on its own
// threads. The default leaves the engine's own behaviour in place.

#include "engine/cef_base.h"
#include "engine/cef_browser.h"
#include "engine/cef_ref_ptr.h"

class CefKeyboardHandler : public virtual CefBase {
 public:
  // Called for a key event: `eventType` is the key message (platform::WM_KEYDOWN, WM_CHAR, ...),
  // `keyCode` the key or character, `modifiers` the held modifier keys. Returning true consumes
  // the event; the default returns false.
  virtual bool OnKeyEvent(CefRefPtr<CefBrowser> browser, int eventType, int keyCode, int modifiers,
                          bool isSystemKey);
};
