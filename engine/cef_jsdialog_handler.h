#pragma once

// Script dialogs (alert, confirm, prompt) that a page opens. The engine calls these on its own
// threads. Each method's default lets the engine show its own dialog.

#include "engine/cef_base.h"
#include "engine/cef_browser.h"
#include "engine/cef_frame.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_string.h"

class CefJSDialogHandler : public virtual CefBase {
 public:
  // Called for an alert with `message`. Returning true means the handler dealt with it; the
  // default returns false.
  virtual bool OnJSAlert(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                         const CefString& message);

  // Called for a confirmation; the handler puts the answer in `accepted`. Returning true means
  // it did; the default returns false.
  virtual bool OnJSConfirm(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           const CefString& message, bool& accepted);

  // Called for a prompt proposing `defaultValue`; the handler puts the answer in `accepted` and
  // `result`. Returning true means it did; the default returns false.
  virtual bool OnJSPrompt(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                          const CefString& message, const CefString& defaultValue, bool& accepted,
                          CefString& result);
};
