#pragma once

// What a drag carries. The engine binding implements it; the launcher only calls it.

#include "engine/cef_base.h"
#include "engine/cef_string.h"

class CefDragData : public virtual CefBase {
 public:
  // True when the drag carries a link.
  virtual bool IsLink() = 0;

  // True when the drag carries a file, such as an image dragged out of a page.
  virtual bool IsFile() = 0;

  // The extension of the dragged file with its leading dot (".png"), or empty.
  virtual CefString GetFileExtension() = 0;

  // The address of the dragged link, or empty.
  virtual CefString GetLinkURL() = 0;
};
