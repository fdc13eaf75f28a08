#pragma once

// A request that a browser is about to make. The engine binding implements it; the launcher
// only calls it.

#include "engine/cef_base.h"
#include "engine/cef_string.h"

class CefRequest : public virtual CefBase {
 public:
  // The address being requested.
  virtual CefString GetURL() = 0;
};
