#pragma once

// Where a context menu was asked for and what lies under the pointer there.

#include "engine/cef_string.h"

struct CefMenuInfo {
  // The position of the request in the browser window's coordinates.
  int x = 0;
  int y = 0;
  // The address of the link under the pointer, or empty.
  CefString link_url;
  // The address of the image under the pointer, or empty.
  CefString image_url;
  // The selected text, or empty.
  CefString selection_text;
  // True when the pointer is over an editable field.
  bool is_editable = false;
};
