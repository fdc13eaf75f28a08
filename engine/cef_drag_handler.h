#pragma once

// Drags out of and into a browser. The engine calls these on its own threads. Each method's
// default lets the drag go on.

#include <cstdint>

#include "engine/cef_base.h"
#include "engine/cef_browser.h"
#include "engine/cef_drag_data.h"
#include "engine/cef_ref_ptr.h"

// The drag operations (copy, link, move, ...) that the drag's source allows, one bit each.
using CefDragOperationsMask = std::uint32_t;

class CefDragHandler : public virtual CefBase {
 public:
  // Called when a drag starts in the page. Returning true cancels the drag; the default returns
  // false.
  virtual bool OnDragStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> dragData,
                           CefDragOperationsMask mask);

  // Called when a drag enters the browser from outside. Returning true cancels the drag; the
  // default returns false.
  virtual bool OnDragEnter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> dragData,
                           CefDragOperationsMask mask);
};
