#pragma once

// A frame of a browser's page. The engine binding implements it; the launcher only calls it.

#include "engine/cef_base.h"
#include "engine/cef_string.h"

class CefFrame : public virtual CefBase {
 public:
  // The address of the frame's current document.
  virtual CefString GetURL() = 0;

  // True for the page's main (top-level) frame.
  virtual bool IsMain() = 0;
};
