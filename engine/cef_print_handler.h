#pragma once

// Printing of a browser's page. The engine calls these on its own threads. Each method's
// default leaves the engine's own behaviour in place.

#include "engine/cef_base.h"
#include "engine/cef_browser.h"
#include "engine/cef_frame.h"
#include "engine/cef_ref_ptr.h"
#include "engine/cef_string.h"

class CefPrintHandler : public virtual CefBase {
 public:
  // Called before printing starts. Returning true means the handler set the print options
  // itself; the default returns false.
  virtual bool GetPrintOptions(CefRefPtr<CefBrowser> browser);

  // Called for each printed page of `frame`; the handler may fill `header` and `footer`.
  // Returning true means it did; the default returns false and the engine prints its own.
  virtual bool GetPrintHeaderFooter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    int currentPage, int maxPages, CefString& header,
                                    CefString& footer);
};
