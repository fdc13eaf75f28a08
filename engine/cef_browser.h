#pragma once

// One embedded browser, as the launcher sees it. The engine binding implements it; the launcher
// only calls it. Every method may be called from any thread.

#include "engine/cef_base.h"
#include "platform/platform.h"

class CefBrowser : public virtual CefBase {
 public:
  // Tells the browser that its parent window is about to close, so it can let go of the window
  // before it disappears.
  virtual void ParentWindowWillClose() = 0;

  // Asks the browser to close. The close is asynchronous: the client's DoClose and then
  // OnBeforeClose follow later on an engine thread.
  virtual void CloseBrowser() = 0;

  // The handle of the browser's own window. It stays the same for the browser's whole life.
  virtual platform::Window GetWindowHandle() = 0;

  // True when the browser was opened as a popup of another browser.
  virtual bool IsPopup() = 0;

  // True once the browser has a document loaded.
  virtual bool HasDocument() = 0;

  // Opens the engine's developer tools for this browser.
  virtual void ShowDevTools() = 0;
};
