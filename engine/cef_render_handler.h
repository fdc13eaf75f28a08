#pragma once

// Off-screen painting of a browser whose window rendering is disabled. The engine calls these
// on its own threads. Each method's default paints nothing.

#include "engine/cef_base.h"
#include "engine/cef_browser.h"
#include "engine/cef_ref_ptr.h"
#include "platform/platform.h"

class CefRenderHandler : public virtual CefBase {
 public:
  // Asks for the rectangle of the view the browser paints into. Returning true means the
  // handler filled `rect`; the default returns false.
  virtual bool GetViewRect(CefRefPtr<CefBrowser> browser, platform::Rect& rect);

  // Called with the page's pixels, `width` × `height` premultiplied ARGB, valid only during the
  // call. The default does nothing.
  virtual void OnPaint(CefRefPtr<CefBrowser> browser, const void* buffer, int width, int height);
};
